/*
 * Keeps a table of OpenGL function pointers whose members and loading code both grow out of one
 * macro list. The list is expanded once here to declare the members of GlApi and once in
 * GlApi::Load to fill them, so the two cannot drift apart. Load has to succeed with a context
 * current before a member is called, because until then the pointers are null. Users then call
 * through an instance, as in gl.Clear(...), without the usual gl prefix.
 */
#pragma once
// The OpenGL 3.3 core entry points the device uses, loaded at run time through
// SDL_GL_GetProcAddress, so that the same code runs on EGL (SDL's offscreen
// driver) and on GLX (X11) without linking either.
#include <GL/glcorearb.h>

namespace sdl {

// Each entry gives the pointer type from glcorearb.h and the function name without its gl prefix.
// The name serves twice: as the member's identifier and, turned into text, as the string that is
// looked up, so it must match GL's spelling exactly. The type must belong to that function, since
// Load casts to it unchecked and a wrong one would still compile. Every line but the last needs
// its closing backslash, and a // comment inside the list would swallow the entries after it,
// because lines are joined before comments are removed. The order matters only for which missing
// function is reported first.
#define TG_GL_FUNCTIONS(X)                                                        \
  X(PFNGLGETSTRINGPROC, GetString)                                                \
  X(PFNGLGETSTRINGIPROC, GetStringi)                                              \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                            \
  X(PFNGLGETERRORPROC, GetError)                                                  \
  X(PFNGLVIEWPORTPROC, Viewport)                                                  \
  X(PFNGLSCISSORPROC, Scissor)                                                    \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                              \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                              \
  X(PFNGLCLEARPROC, Clear)                                                        \
  X(PFNGLENABLEPROC, Enable)                                                      \
  X(PFNGLDISABLEPROC, Disable)                                                    \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                                \
  X(PFNGLCULLFACEPROC, CullFace)                                                  \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                                            \
  X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                    \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                            \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                            \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                      \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                            \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                        \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                              \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                        \
  X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                          \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                        \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                                            \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                      \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                            \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                              \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                        \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                              \
  X(PFNGLBUFFERDATAPROC, BufferData)                                              \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                    \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                              \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                    \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                    \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                  \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                            \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                      \
  X(PFNGLCREATESHADERPROC, CreateShader)                                          \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                          \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                        \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                            \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                  \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                          \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                        \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                          \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                            \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                          \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                        \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                              \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                              \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                  \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                  \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                    \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                              \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                    \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                    \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                      \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                  \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                            \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                  \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                            \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                    \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                              \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                          \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                              \
  X(PFNGLFINISHPROC, Finish)

// A plain value with no clean-up of its own: the pointers belong to the GL library, and copying
// the struct copies just the addresses. On some platforms an address is valid only for the context
// it was asked from, so the table belongs with the context that was current during Load. In
// GlDevice.cpp it is reached through GlWindow, next to that context.
struct GlApi {
// Turns an entry such as X(PFNGLCLEARPROC, Clear) into the member `PFNGLCLEARPROC Clear =
// nullptr;`. The null start value makes a call before Load fail at once instead of jumping to a
// random address on common platforms.
#define TG_GL_DECLARE(type, name) type name = nullptr;
  // A function added to the list gets its member here and its lookup in Load without further
  // edits. The helper macro is removed right after, so that it does not leak into files that
  // include this header.
  TG_GL_FUNCTIONS(TG_GL_DECLARE)
#undef TG_GL_DECLARE

  // Loads every entry point from the current context; false (naming the
  // first missing one on standard error) when one is absent.
  bool Load();
};

}  // namespace sdl
