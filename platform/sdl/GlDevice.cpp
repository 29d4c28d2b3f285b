/*
 * Draws a fixed-function style pipeline with OpenGL 3.3: one shader program reads the device's
 * render, texture stage, light and material state as uniforms. Each draw call checks its input,
 * applies the whole current state, and then draws from the shared stream buffer or from a mesh's
 * own buffers. Everything lands in an offscreen framebuffer of fixed size, which Present scales
 * into the window and ReadBackBuffer copies out. Textures and meshes share ownership of the
 * window, because their GL names can only be deleted while its context exists.
 */
#include "platform/sdl/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace sdl {

using gfx::RenderState;
using gfx::TextureStageState;

// SDL counts the starts of each subsystem, so this gives back only the session's own share and
// leaves a subsystem running that was also started elsewhere.
SdlSession::~SdlSession() {
  SDL_QuitSubSystem(subsystems);
  // Others (the audio backend) may still use SDL; the last one out quits it.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// The context goes before the window it was made for. Textures, meshes and the device hold shared
// pointers to this object, so it is destroyed only after the last of them.
GlWindow::~GlWindow() {
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
}

// Looks up the entry points by name and stops at the first one missing, so false can leave the
// table partly filled. A GL context has to exist before this is called.
bool GlApi::Load() {
// The macro runs once per entry of the function list. The member name doubles as the GL name
// without its prefix: CreateShader is looked up as glCreateShader.
#define TG_GL_LOAD(type, name)                                                  \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));             \
  if (!name) {                                                                  \
    std::fprintf(stderr, "tessarin-grux: OpenGL entry point gl%s missing\n", #name); \
    return false;                                                               \
  }
  TG_GL_FUNCTIONS(TG_GL_LOAD)
#undef TG_GL_LOAD
  return true;
}

namespace {

// One program for every draw. Screen vertices are already in back-buffer
// pixels (y from the top) with z straight into the depth buffer; the others go
// through world x view x projection (row vectors) and depth 0..w is moved to
// GL's -w..w. Lighting is per vertex, in view space, with the colour-vertex
// rule: a vertex colour stands in for the material's diffuse colour.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec2 aUV;
uniform bool uPreTransformed;
uniform vec2 uTargetSize;
uniform mat4 uWorldViewProj;
uniform mat3 uNormalMatrix;
uniform bool uLighting;
uniform bool uHasColor;
uniform bool uLightOn;
uniform vec3 uLightDir;
uniform vec3 uLightDiffuse;
uniform vec3 uLightAmbient;
uniform vec4 uMatDiffuse;
uniform vec3 uMatAmbient;
uniform vec3 uMatEmissive;
uniform vec3 uGlobalAmbient;
out vec4 vColor;
flat out vec4 vFlatColor;
out vec2 vUV;
void main() {
  vec4 c;
  if (uPreTransformed) {
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 ndc = vec2(aPos.x / uTargetSize.x * 2.0 - 1.0, 1.0 - aPos.y / uTargetSize.y * 2.0);
    gl_Position = vec4(ndc * w, (aPos.z * 2.0 - 1.0) * w, w);
    c = aColor;
  } else {
    vec4 p = uWorldViewProj * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);
    if (uLighting) {
      vec4 diffuse = uHasColor ? aColor : uMatDiffuse;
      vec3 rgb = uMatEmissive + uGlobalAmbient * uMatAmbient;
      if (uLightOn) {
        vec3 n = uNormalMatrix * aNormal;
        rgb += uLightAmbient * uMatAmbient +
               uLightDiffuse * diffuse.rgb * max(0.0, dot(n, -uLightDir));
      }
      c = vec4(rgb, diffuse.a);
    } else {
      c = uHasColor ? aColor : vec4(1.0);
    }
  }
  c = clamp(c, 0.0, 1.0);
  vColor = c;
  vFlatColor = c;
  vUV = aUV;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
flat in vec4 vFlatColor;
in vec2 vUV;
uniform sampler2D uTexture;
uniform bool uFlat;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColor;
// Arguments: 0 diffuse, 1 current (the diffuse colour on stage 0), 2 texture.
vec4 Arg(int a, vec4 tex, vec4 diffuse) { return a == 2 ? tex : diffuse; }
// Operations: 1 disable, 2 select arg 1, 3 select arg 2, 4 modulate.
vec4 Op(int op, vec4 a1, vec4 a2, vec4 diffuse) {
  if (op == 1) return diffuse;
  if (op == 2) return a1;
  if (op == 3) return a2;
  return a1 * a2;
}
bool Compare(int f, float a, float r) {
  if (f == 1) return false;
  if (f == 2) return a < r;
  if (f == 3) return a == r;
  if (f == 4) return a <= r;
  if (f == 5) return a > r;
  if (f == 6) return a != r;
  if (f == 7) return a >= r;
  return true;
}
void main() {
  vec4 diffuse = uFlat ? vFlatColor : vColor;
  vec4 tex = texture(uTexture, vUV);
  vec3 rgb = Op(uColorOp, Arg(uColorArg1, tex, diffuse), Arg(uColorArg2, tex, diffuse), diffuse).rgb;
  int alphaOp = uColorOp == 1 ? 1 : uAlphaOp;
  float a = Op(alphaOp, Arg(uAlphaArg1, tex, diffuse), Arg(uAlphaArg2, tex, diffuse), diffuse).a;
  if (uAlphaTest && !Compare(uAlphaFunc, floor(a * 255.0 + 0.5), uAlphaRef)) discard;
  fragColor = vec4(rgb, a);
}
)";

// Returns 0 on failure, which GL never uses as a shader name, after printing the compiler's log
// and deleting the failed shader.
GLuint CompileShader(const GlApi& gl, GLenum type, const char* source) {
  GLuint s = gl.CreateShader(type);
  gl.ShaderSource(s, 1, &source, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "tessarin-grux: shader does not compile: %s\n", log);
    gl.DeleteShader(s);
    return 0;
  }
  return s;
}

// Maps the device's blend constants to GL's. A value outside the list counts as One.
GLenum BlendFactor(std::uint32_t b) {
  switch (b) {
    case gfx::Blend::Zero: return GL_ZERO;
    case gfx::Blend::One: return GL_ONE;
    case gfx::Blend::SrcColor: return GL_SRC_COLOR;
    case gfx::Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case gfx::Blend::SrcAlpha: return GL_SRC_ALPHA;
    case gfx::Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case gfx::Blend::DestAlpha: return GL_DST_ALPHA;
    case gfx::Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case gfx::Blend::DestColor: return GL_DST_COLOR;
    case gfx::Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Serves the depth test only; the alpha test has its own copy of these rules in the fragment
// shader. In both, a value outside the list always passes.
GLenum CompareFunc(std::uint32_t c) {
  switch (c) {
    case gfx::Compare::Never: return GL_NEVER;
    case gfx::Compare::Less: return GL_LESS;
    case gfx::Compare::Equal: return GL_EQUAL;
    case gfx::Compare::LessEqual: return GL_LEQUAL;
    case gfx::Compare::Greater: return GL_GREATER;
    case gfx::Compare::NotEqual: return GL_NOTEQUAL;
    case gfx::Compare::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Clamp uses the edge texel, so no border colour bleeds in. Anything but Mirror and Clamp repeats.
GLint AddressMode(std::uint32_t a) {
  switch (a) {
    case gfx::Address::Mirror: return GL_MIRRORED_REPEAT;
    case gfx::Address::Clamp: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

using M4 = gfx::Matrix4;

// With row vectors the left matrix acts first, so world x view means world, then view. The result
// is built in its own matrix, so an argument may be overwritten with it by the caller.
M4 Multiply(const M4& a, const M4& b) {
  M4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Normals of row vectors transform by the inverse transpose of the 3 x 3
// part; not renormalised, as the fixed-function pipeline leaves them.
void NormalMatrix(const M4& wv, float out[9]) {
  const float a = wv.m[0][0], b = wv.m[0][1], c = wv.m[0][2];
  const float d = wv.m[1][0], e = wv.m[1][1], f = wv.m[1][2];
  const float g = wv.m[2][0], h = wv.m[2][1], i = wv.m[2][2];
  // A, B and C are the cofactors of the first row; they give the determinant and are also the
  // first row of the result.
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A matrix that flattens space has no inverse. Its normals become zero, which leaves the diffuse
  // light out instead of dividing by zero.
  const float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // The cofactor matrix divided by the determinant is inverse-transposed.
  const float cof[9] = {A, B, C,
                        -(b * i - c * h), a * i - c * g, -(a * h - b * g),
                        b * f - c * e, -(a * f - c * d), a * e - b * d};
  // Scale stays in the result: for a uniform scale of 2 the diagonal cofactors are 4 and the
  // determinant is 8, so normals come out at 0.5 of their length and the diffuse light is halved.
  for (int k = 0; k < 9; ++k) out[k] = cof[k] * inv;
}

// Owns one GL texture name. The shared window keeps the context alive for the destructor even when
// the texture outlives the device. The compressed flag is what makes UpdateTexture refuse
// block-compressed images, which cannot take plain ARGB pixels.
class GlTexture final : public gfx::Texture {
 public:
  GlTexture(std::shared_ptr<GlWindow> w, GLuint id, int width, int height, bool compressed)
      : window(std::move(w)), name(id), width_(width), height_(height), compressed(compressed) {}
  ~GlTexture() override { window->gl.DeleteTextures(1, &name); }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::shared_ptr<GlWindow> window;
  GLuint name;
  int width_, height_;
  bool compressed;
};

// Owns a mesh's vertex array, vertex buffer and index buffer. The names start at 0, which GL's
// delete calls ignore. The index count is kept so that DrawMesh can check a requested range.
class GlMesh final : public gfx::MeshBuffer {
 public:
  explicit GlMesh(std::shared_ptr<GlWindow> w) : window(std::move(w)) {}
  ~GlMesh() override {
    const GlApi& gl = window->gl;
    gl.DeleteVertexArrays(1, &vao);
    gl.DeleteBuffers(1, &vbo);
    gl.DeleteBuffers(1, &ebo);
  }
  std::shared_ptr<GlWindow> window;
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::size_t indexCount = 0;
};

}  // namespace

// Uniform locations, looked up once after linking. Init fills this by position and every member is
// a GLint, so a member added or moved here must change in the same place there; the compiler would
// not notice a swap.
struct GlDevice::Uniforms {
  GLint preTransformed, targetSize, worldViewProj, normalMatrix, lighting, hasColor, lightOn,
      lightDir, lightDiffuse, lightAmbient, matDiffuse, matAmbient, matEmissive, globalAmbient,
      texture, flat, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, alphaTest,
      alphaFunc, alphaRef;
};

// The function table is taken from the member window_, because the parameter has been moved from
// by then. That needs window_ to be declared ahead of gl_ in the class.
GlDevice::GlDevice(std::shared_ptr<GlWindow> window, int width, int height)
    : window_(std::move(window)), gl_(window_->gl), width_(width), height_(height) {}

// Hands out a device only when Init has succeeded. On failure the half-built device is destroyed
// here, and its destructor releases what Init had made.
std::unique_ptr<GlDevice> GlDevice::Create(std::shared_ptr<GlWindow> window, int width,
                                           int height) {
  std::unique_ptr<GlDevice> d(new GlDevice(std::move(window), width, height));
  if (!d->Init()) return nullptr;
  return d;
}

bool GlDevice::Init() {
  const GlApi& gl = gl_;
  // The picture the game draws into.
  gl.GenRenderbuffers(1, &colorRb_);
  // Colour and depth live in renderbuffers, not textures, since the picture is only ever blitted
  // or read back and never sampled.
  gl.BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  gl.GenRenderbuffers(1, &depthRb_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  gl.GenFramebuffers(1, &fbo_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  // The driver decides whether this pair of formats can be drawn to, so it has to be asked before
  // anything relies on the framebuffer.
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "tessarin-grux: the offscreen picture cannot be created\n");
    return false;
  }

  const GLuint vs = CompileShader(gl, GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = CompileShader(gl, GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  program_ = gl.CreateProgram();
  gl.AttachShader(program_, vs);
  gl.AttachShader(program_, fs);
  gl.LinkProgram(program_);
  // The linked program keeps the attached shaders alive. Deleting them now only marks them, and
  // they go when the program does.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint linked = 0;
  gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    gl.GetProgramInfoLog(program_, sizeof log, nullptr, log);
    std::fprintf(stderr, "tessarin-grux: shader program does not link: %s\n", log);
    return false;
  }
  // Uniform calls act on the program in use, so this must come before the first of them below.
  gl.UseProgram(program_);
  u_ = std::make_unique<Uniforms>();
  auto loc = [&](const char* n) { return gl.GetUniformLocation(program_, n); };
  *u_ = Uniforms{loc("uPreTransformed"), loc("uTargetSize"), loc("uWorldViewProj"),
                 loc("uNormalMatrix"), loc("uLighting"), loc("uHasColor"), loc("uLightOn"),
                 loc("uLightDir"), loc("uLightDiffuse"), loc("uLightAmbient"),
                 loc("uMatDiffuse"), loc("uMatAmbient"), loc("uMatEmissive"),
                 loc("uGlobalAmbient"), loc("uTexture"), loc("uFlat"), loc("uColorOp"),
                 loc("uColorArg1"), loc("uColorArg2"), loc("uAlphaOp"), loc("uAlphaArg1"),
                 loc("uAlphaArg2"), loc("uAlphaTest"), loc("uAlphaFunc"), loc("uAlphaRef")};
  // The texture unit and the target size never change afterwards, so they are set once here and
  // not per draw.
  gl.Uniform1i(u_->texture, 0);
  gl.Uniform2f(u_->targetSize, static_cast<float>(width_), static_cast<float>(height_));

  // Quads and triangles stream through one buffer, with a vertex layout each.
  gl.GenBuffers(1, &streamVbo_);
  // Shared by both stream layouts and still without storage here; EnsureQuadIndices fills it
  // before quads are drawn.
  gl.GenBuffers(1, &quadEbo_);
  // Screen and world vertices share a layout apart from the position's size.
  auto streamLayout = [&](GLuint& vao, GLint positionSize, GLsizei stride, std::size_t diffuse,
                          std::size_t uv) {
    gl.GenVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    // An attribute pointer remembers the array buffer bound when it is set, so the stream buffer
    // must be bound first. The index buffer binding is recorded in the vertex array itself.
    gl.BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo_);
    gl.EnableVertexAttribArray(0);
    // The null offset means that the position must be the first member of both vertex structs.
    gl.VertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl.EnableVertexAttribArray(1);
    // Colours are 0xAARRGGBB words, which lie in memory as B, G, R, A on a little-endian machine.
    // GL_BGRA puts them back in order, and normalising turns 255 into 1.0.
    gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<void*>(diffuse));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uv));
  };
  streamLayout(screenVao_, 4, sizeof(gfx::ScreenVertex), offsetof(gfx::ScreenVertex, diffuse),
               offsetof(gfx::ScreenVertex, u));
  streamLayout(worldVao_, 3, sizeof(gfx::WorldVertex), offsetof(gfx::WorldVertex, diffuse),
               offsetof(gfx::WorldVertex, u));
  // Unbound so that a later index buffer binding cannot change the last layout by accident.
  gl.BindVertexArray(0);

  // Unbound textures sample as opaque white.
  const std::uint32_t white = 0xFFFFFFFFu;
  gl.GenTextures(1, &whiteTexture_);
  gl.BindTexture(GL_TEXTURE_2D, whiteTexture_);
  // With one level only, the texture must say so, or GL would treat the mipmap chain as
  // incomplete.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  gl.GenSamplers(1, &sampler_);
  // A sampler bound to the unit overrides the filter and wrap settings of whichever texture is
  // bound there. ApplyTextureStage can therefore change one object and leave the textures alone.
  gl.BindSampler(0, sampler_);

  gl.ActiveTexture(GL_TEXTURE0);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // Flat shading takes the first vertex's colour.
  gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  gl.Viewport(0, 0, width_, height_);
  // The picture has no alpha of its own, like the desktop-format back
  // buffer: destination alpha always reads 1.
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  // GL errors stay recorded until read, so this one check covers the set-up calls above it.
  if (gl.GetError() != GL_NO_ERROR) {
    std::fprintf(stderr, "tessarin-grux: the graphics pipeline cannot be set up\n");
    return false;
  }
  return true;
}

GlDevice::~GlDevice() {
  const GlApi& gl = gl_;
  gl.DeleteSamplers(1, &sampler_);
  gl.DeleteTextures(1, &whiteTexture_);
  gl.DeleteVertexArrays(1, &screenVao_);
  gl.DeleteVertexArrays(1, &worldVao_);
  gl.DeleteBuffers(1, &streamVbo_);
  gl.DeleteBuffers(1, &quadEbo_);
  gl.DeleteProgram(program_);
  gl.DeleteFramebuffers(1, &fbo_);
  gl.DeleteRenderbuffers(1, &colorRb_);
  gl.DeleteRenderbuffers(1, &depthRb_);
}

// Clears colour and depth of the offscreen picture. The alpha of the argument is ignored and 1 is
// written: 0x00336699 gives red 0.2, green 0.4, blue 0.6 and alpha 1.
void GlDevice::Clear(std::uint32_t argb, float z) {
  const GlApi& gl = gl_;
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // glClear obeys the scissor and both write masks, so whatever the last draw left set would
  // otherwise limit the clear.
  gl.Disable(GL_SCISSOR_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.DepthMask(GL_TRUE);
  gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                (argb & 0xFF) / 255.0f, 1.0f);
  gl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Alpha writes go off again, so draws keep the 1 just written and blending with destination
  // alpha reads it.
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// Copies the offscreen picture to the window and swaps. When the drawable has no area nothing is
// shown, but the framebuffer and viewport are still put back for the next draw.
void GlDevice::Present() {
  const GlApi& gl = gl_;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_->window, &dw, &dh);
  if (dw > 0 && dh > 0) {
    // Scale the picture to fit, keeping its aspect; the rest stays black.
    const double scale = std::min(static_cast<double>(dw) / width_,
                                  static_cast<double>(dh) / height_);
    // A 640 x 480 picture in a 1920 x 1080 window scales by min(3, 2.25) = 2.25 to 1440 x 1080,
    // and the offset below becomes x = 240, y = 0. The lower bound of 1 keeps a tiny window from
    // giving an empty rectangle.
    const int w = std::max(1, static_cast<int>(std::lround(width_ * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(height_ * scale)));
    const int x = (dw - w) / 2, y = (dh - h) / 2;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, dw, dh);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The clear is needed only when bars remain around the picture; otherwise the blit covers
    // every pixel.
    if (w != dw || h != dh) {  // software renderers pay for every clear
      gl.ClearColor(0, 0, 0, 1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    // At the original size the pixels are copied exactly; any other size is smoothed.
    gl.BlitFramebuffer(0, 0, width_, height_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                       (w == width_ && h == height_) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_->window);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }
  // Binding to GL_FRAMEBUFFER resets both the read and the draw target that were split above.
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl.Viewport(0, 0, width_, height_);
}

// Gives the picture as 0xAARRGGBB words with the top row first. The output is resized only after
// the read has succeeded, so a failure leaves it as it was.
bool GlDevice::ReadBackBuffer(std::vector<std::uint32_t>& argb) {
  const GlApi& gl = gl_;
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width_) * height_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // The reversed packed type puts blue in the lowest byte of each word. Rows of four-byte pixels
  // always meet the pack alignment of 4, so there is no padding between them.
  gl.ReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  if (gl.GetError() != GL_NO_ERROR) return false;
  // GL's rows run from the bottom.
  argb.resize(rows.size());
  for (int y = 0; y < height_; ++y)
    std::memcpy(&argb[static_cast<std::size_t>(y) * width_],
                &rows[static_cast<std::size_t>(height_ - 1 - y) * width_],
                sizeof(std::uint32_t) * width_);
  return true;
}

int GlDevice::MaxTextureSize() const {
  GLint maxSize = 0;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  return maxSize;
}

// Creates a texture with a single level from tightly packed 0xAARRGGBB pixels, top row first.
// Sizes that are not positive or exceed the driver's limit give null. A null pixel pointer
// reserves storage with undefined contents, to be filled through UpdateTexture.
std::unique_ptr<gfx::Texture> GlDevice::CreateTexture(int width, int height,
                                                      const std::uint32_t* argb) {
  if (width <= 0 || height <= 0) return nullptr;
  GLint maxSize = 0;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return nullptr;
  GLuint id = 0;
  gl_.GenTextures(1, &id);
  gl_.BindTexture(GL_TEXTURE_2D, id);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  return std::make_unique<GlTexture>(window_, id, width, height, false);
}

// Uploads S3TC blocks as they are, without unpacking them. Null comes back when the context lacks
// the extension, so a caller has to be ready to supply plain pixels instead.
std::unique_ptr<gfx::Texture> GlDevice::CreateCompressedTexture(gfx::CompressedFormat format,
                                                                int width, int height,
                                                                const void* data,
                                                                std::size_t size) {
  if (!window_->hasS3tc || width <= 0 || height <= 0 || !data) return nullptr;
  // Dxt1 is the starting assumption, with 8 bytes per block; the other two formats take 16.
  GLenum internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  std::size_t blockBytes = 8;
  if (format == gfx::CompressedFormat::Dxt3) {
    internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    blockBytes = 16;
  } else if (format == gfx::CompressedFormat::Dxt5) {
    internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    blockBytes = 16;
  }
  // Blocks cover 4 x 4 texels and partial ones count in full: 10 x 6 texels need 3 x 2 blocks,
  // which is 48 bytes for Dxt1 and 96 for Dxt5.
  const std::size_t need =
      static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) *
      blockBytes;
  if (size < need) return nullptr;  // a truncated file must not be read past its end
  GLint maxSize = 0;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return nullptr;
  GLuint id = 0;
  gl_.GenTextures(1, &id);
  gl_.BindTexture(GL_TEXTURE_2D, id);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // GL wants exactly the size that the format and dimensions imply, so extra bytes in the data,
  // such as smaller levels, are left out of the count.
  gl_.CompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0,
                           static_cast<GLsizei>(need), data);
  // The driver may still refuse the upload, and then the texture name has to be released here
  // because no GlTexture owns it yet.
  if (gl_.GetError() != GL_NO_ERROR) {
    gl_.DeleteTextures(1, &id);
    return nullptr;
  }
  return std::make_unique<GlTexture>(window_, id, width, height, true);
}

// Replaces a rectangle of an uncompressed texture with tightly packed pixels. Requests that do not
// fit are dropped whole, not clipped.
void GlDevice::UpdateTexture(gfx::Texture* texture, int x, int y, int width, int height,
                             const std::uint32_t* argb) {
  auto* t = dynamic_cast<GlTexture*>(texture);
  if (!t || t->compressed || !argb || width <= 0 || height <= 0) return;
  // Subtracting from the texture size avoids overflow in x + width. With a texture 256 wide and a
  // rectangle 64 wide, x may go up to 192.
  if (x < 0 || y < 0 || x > t->Width() - width || y > t->Height() - height) return;
  gl_.BindTexture(GL_TEXTURE_2D, t->name);
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    argb);
}

// Copies vertices and indices into GL buffers of their own, so the caller's arrays are not needed
// afterwards. Empty input or a bad index gives null before any GL object is made.
std::unique_ptr<gfx::MeshBuffer> GlDevice::CreateMeshBuffer(const gfx::MeshVertex* vertices,
                                                            std::size_t vertexCount,
                                                            const std::uint32_t* indices,
                                                            std::size_t indexCount) {
  if (!vertices || !indices || vertexCount == 0 || indexCount == 0) return nullptr;
  // An index past the vertices would make the GPU read outside the buffer.
  for (std::size_t i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return nullptr;
  const GlApi& gl = gl_;
  auto m = std::make_unique<GlMesh>(window_);
  m->indexCount = indexCount;
  gl.GenVertexArrays(1, &m->vao);
  gl.GenBuffers(1, &m->vbo);
  gl.GenBuffers(1, &m->ebo);
  // The vertex array must be bound before the index buffer, because that binding is stored in it
  // and DrawMesh binds nothing else.
  gl.BindVertexArray(m->vao);
  gl.BindBuffer(GL_ARRAY_BUFFER, m->vbo);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(gfx::MeshVertex)),
                vertices, GL_STATIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                static_cast<GLsizeiptr>(indexCount * sizeof(std::uint32_t)), indices,
                GL_STATIC_DRAW);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(gfx::MeshVertex),
                         reinterpret_cast<void*>(offsetof(gfx::MeshVertex, x)));
  // Attribute 1, the colour, stays disabled for meshes; ApplyState supplies a constant in its
  // place.
  gl.EnableVertexAttribArray(2);
  gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(gfx::MeshVertex),
                         reinterpret_cast<void*>(offsetof(gfx::MeshVertex, nx)));
  gl.EnableVertexAttribArray(3);
  gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(gfx::MeshVertex),
                         reinterpret_cast<void*>(offsetof(gfx::MeshVertex, u)));
  gl.BindVertexArray(0);
  return m;
}

// Depth, culling, fill and blending.
void GlDevice::ApplyRasterStates(VertexKind kind) {
  const GlApi& gl = gl_;
  const gfx::DeviceState& s = State();
  // Render states are stored as plain 32-bit values indexed by the enum, so flags are tested
  // against zero.
  auto rs = [&s](RenderState r) { return s.render[static_cast<int>(r)]; };
  // Depth: "Z off" turns off the test and the writes.
  if (rs(RenderState::ZEnable)) {
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(CompareFunc(rs(RenderState::ZFunc)));
    gl.DepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  } else {
    // GL writes no depth while the test is disabled, so the depth mask need not be touched here.
    gl.Disable(GL_DEPTH_TEST);
  }
  // Screen vertices are never clipped by their depth.
  if (kind == VertexKind::Screen) gl.Enable(GL_DEPTH_CLAMP);
  else gl.Disable(GL_DEPTH_CLAMP);

  // Culling names the winding as seen on screen: CCW culls the triangles that
  // appear counter-clockwise. GL's window y runs up, which leaves what the
  // viewer sees unchanged, so its front face is the clockwise one here.
  const std::uint32_t cull = rs(RenderState::CullMode);
  // Any other cull value draws both sides.
  if (cull == gfx::Cull::CCW || cull == gfx::Cull::CW) {
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(cull == gfx::Cull::CCW ? GL_CW : GL_CCW);
  } else {
    gl.Disable(GL_CULL_FACE);
  }

  const std::uint32_t fill = rs(RenderState::FillMode);
  // The core profile accepts only front and back together. Unknown fill values draw solid.
  gl.PolygonMode(GL_FRONT_AND_BACK,
                 fill == gfx::Fill::Point ? GL_POINT : (fill == gfx::Fill::Wireframe ? GL_LINE : GL_FILL));

  if (rs(RenderState::AlphaBlendEnable)) {
    gl.Enable(GL_BLEND);
    // The same two factors apply to colour and alpha, but the alpha result is masked off.
    gl.BlendFunc(BlendFactor(rs(RenderState::SrcBlend)), BlendFactor(rs(RenderState::DestBlend)));
  } else {
    gl.Disable(GL_BLEND);
  }
}

// Texture stage 0, the alpha test and the shading.
void GlDevice::ApplyTextureStage() {
  const GlApi& gl = gl_;
  const gfx::DeviceState& s = State();
  auto rs = [&s](RenderState r) { return s.render[static_cast<int>(r)]; };
  auto ts = [&s](TextureStageState t) { return s.stage0[static_cast<int>(t)]; };
  auto* tex = dynamic_cast<GlTexture*>(s.texture0);
  // The cast gives null both for no texture and for one of another class, and either way the white
  // texture is used. Modulating with it leaves the diffuse colour unchanged.
  gl.BindTexture(GL_TEXTURE_2D, tex ? tex->name : whiteTexture_);
  // Only Linear smooths; every other filter value picks the nearest texel. Mipmaps are not
  // involved, as textures here have one level.
  gl.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                       ts(TextureStageState::MinFilter) == gfx::Filter::Linear ? GL_LINEAR : GL_NEAREST);
  gl.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                       ts(TextureStageState::MagFilter) == gfx::Filter::Linear ? GL_LINEAR : GL_NEAREST);
  gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, AddressMode(ts(TextureStageState::AddressU)));
  gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, AddressMode(ts(TextureStageState::AddressV)));
  // Passes the state number through untranslated, since the fragment shader is written in terms of
  // the same numbers.
  auto stage = [&](GLint loc, TextureStageState t) { gl.Uniform1i(loc, static_cast<GLint>(ts(t))); };
  stage(u_->colorOp, TextureStageState::ColorOp);
  stage(u_->colorArg1, TextureStageState::ColorArg1);
  stage(u_->colorArg2, TextureStageState::ColorArg2);
  stage(u_->alphaOp, TextureStageState::AlphaOp);
  stage(u_->alphaArg1, TextureStageState::AlphaArg1);
  stage(u_->alphaArg2, TextureStageState::AlphaArg2);

  gl.Uniform1i(u_->alphaTest, rs(RenderState::AlphaTestEnable) ? 1 : 0);
  gl.Uniform1i(u_->alphaFunc, static_cast<GLint>(rs(RenderState::AlphaFunc)));
  // Only the low byte counts, which keeps the reference on the 0 to 255 scale that the shader
  // compares on.
  gl.Uniform1f(u_->alphaRef, static_cast<float>(rs(RenderState::AlphaRef) & 0xFF));
  gl.Uniform1i(u_->flat, rs(RenderState::ShadeMode) == gfx::Shade::Flat ? 1 : 0);
}

// The light and the material, in view space.
void GlDevice::ApplyLighting(const gfx::Matrix4& worldView) {
  const GlApi& gl = gl_;
  const gfx::DeviceState& s = State();
  auto rs = [&s](RenderState r) { return s.render[static_cast<int>(r)]; };
  float nm[9];
  NormalMatrix(worldView, nm);
  gl.UniformMatrix3fv(u_->normalMatrix, 1, GL_FALSE, nm);
  // Only light 0 is looked at, and only when it is directional. Otherwise the shader keeps just
  // the emissive and global ambient terms.
  const bool lightOn = s.light0Enabled && s.light0.type == gfx::LightType::Directional;
  gl.Uniform1i(u_->lightOn, lightOn ? 1 : 0);
  // The light's direction in view space, normalised.
  const gfx::Vec3& d = s.light0.direction;
  float v[3];
  // A direction has no position, so only the upper three rows of the view matrix take part and its
  // translation is left out.
  for (int j = 0; j < 3; ++j) v[j] = d.x * s.view.m[0][j] + d.y * s.view.m[1][j] + d.z * s.view.m[2][j];
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero direction stays zero; its dot product with any normal is 0, so only the light's ambient
  // part remains.
  if (len > 0) for (float& c : v) c /= len;
  gl.Uniform3f(u_->lightDir, v[0], v[1], v[2]);
  const gfx::Light& L = s.light0;
  gl.Uniform3f(u_->lightDiffuse, L.diffuse.r, L.diffuse.g, L.diffuse.b);
  gl.Uniform3f(u_->lightAmbient, L.ambient.r, L.ambient.g, L.ambient.b);
  const gfx::Material& m = s.material;
  gl.Uniform4f(u_->matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
  gl.Uniform3f(u_->matAmbient, m.ambient.r, m.ambient.g, m.ambient.b);
  gl.Uniform3f(u_->matEmissive, m.emissive.r, m.emissive.g, m.emissive.b);
  const std::uint32_t amb = rs(RenderState::Ambient);
  // The global ambient colour is packed as 0xAARRGGBB and its alpha is not used.
  gl.Uniform3f(u_->globalAmbient, ((amb >> 16) & 0xFF) / 255.0f, ((amb >> 8) & 0xFF) / 255.0f,
               (amb & 0xFF) / 255.0f);
}

// Sends the whole device state to GL before every draw, with no caching, so a state change needs
// no other notification. The vertex kind decides how much is needed: screen vertices skip the
// matrices and the light.
void GlDevice::ApplyState(VertexKind kind) {
  const GlApi& gl = gl_;
  const gfx::DeviceState& s = State();
  auto rs = [&s](RenderState r) { return s.render[static_cast<int>(r)]; };

  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl.UseProgram(program_);
  ApplyRasterStates(kind);
  ApplyTextureStage();

  gl.Uniform1i(u_->preTransformed, kind == VertexKind::Screen ? 1 : 0);
  // The shader's screen branch reads none of the uniforms below, so old values in them do no harm.
  if (kind == VertexKind::Screen) return;

  const M4 worldView = Multiply(s.world, s.view);
  const M4 wvp = Multiply(worldView, s.projection);
  // Row-major rows of a row-vector matrix are the columns GL expects.
  gl.UniformMatrix4fv(u_->worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
  const bool lit = rs(RenderState::Lighting) != 0;
  gl.Uniform1i(u_->lighting, lit ? 1 : 0);
  // World vertices bring their own colour, which replaces the material's diffuse. Meshes use the
  // material when lit and plain white when not.
  gl.Uniform1i(u_->hasColor, kind == VertexKind::World ? 1 : 0);
  // A disabled attribute array reads a constant that belongs to the context, not to the vertex
  // array, so it is set again per draw.
  if (kind == VertexKind::Mesh) gl.VertexAttrib4f(1, 1, 1, 1, 1);
  else gl.VertexAttrib4f(2, 0, 0, 0, 0);  // world vertices carry no normal
  // The shader does not look at the light or the material while lighting is off, so the upload is
  // skipped.
  if (lit) ApplyLighting(worldView);
}

// Grows the shared index buffer to at least the given number of quads and never shrinks it. The
// pattern is the same for every quad, so it is rebuilt only on growth.
void GlDevice::EnsureQuadIndices(int quadCount) {
  if (quadCount <= quadIndexCapacity_) return;
  // Starting at 64 and doubling keeps rebuilds rare: 100 quads lead to a capacity of 128, or 768
  // indices.
  int cap = std::max(64, quadIndexCapacity_);
  while (cap < quadCount) cap *= 2;
  std::vector<std::uint32_t> idx(static_cast<std::size_t>(cap) * 6);
  for (int q = 0; q < cap; ++q) {
    const std::uint32_t b = static_cast<std::uint32_t>(q) * 4;
    // Splits each quad along the diagonal from its first to its third corner, so corners must come
    // in order around the edge. Quad 1 gives 4, 5, 6 and 4, 6, 7. Both triangles start at the
    // first corner, whose colour flat shading then uses for the whole quad.
    const std::uint32_t tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::copy(tri, tri + 6, &idx[static_cast<std::size_t>(q) * 6]);
  }
  // The element buffer binding lives in each vertex array; both share it.
  gl_.BindVertexArray(screenVao_);
  // New storage goes under the same buffer name, so the world vertex array sees it without being
  // bound.
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
  gl_.BindVertexArray(0);
  quadIndexCapacity_ = cap;
}

// Replaces the stream buffer's contents. Giving it fresh storage each time lets the driver keep
// the old data for draws still under way. The vertex arrays refer to the buffer by name, so their
// layouts stay valid.
void GlDevice::StreamVertices(const void* data, std::size_t bytes) {
  gl_.BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

// Takes four vertices per quad, already in picture pixels. A null pointer or a count of zero or
// less draws nothing.
void GlDevice::DrawScreenQuads(const gfx::ScreenVertex* vertices, int quadCount) {
  if (!vertices || quadCount <= 0) return;
  // Must run before the vertex array is bound below, since growing the buffer ends by unbinding
  // it.
  EnsureQuadIndices(quadCount);
  ApplyState(VertexKind::Screen);
  // ApplyState returns early for screen vertices, so the constant for the unused normal is set
  // here.
  gl_.VertexAttrib4f(2, 0, 0, 0, 0);
  StreamVertices(vertices, sizeof(gfx::ScreenVertex) * 4 * static_cast<std::size_t>(quadCount));
  gl_.BindVertexArray(screenVao_);
  gl_.DrawElements(GL_TRIANGLES, quadCount * 6, GL_UNSIGNED_INT, nullptr);
  gl_.BindVertexArray(0);
}

// Works like the screen version, but the vertices go through the matrices and, if it is on, the
// lighting.
void GlDevice::DrawWorldQuads(const gfx::WorldVertex* vertices, int quadCount) {
  if (!vertices || quadCount <= 0) return;
  EnsureQuadIndices(quadCount);
  ApplyState(VertexKind::World);
  StreamVertices(vertices, sizeof(gfx::WorldVertex) * 4 * static_cast<std::size_t>(quadCount));
  gl_.BindVertexArray(worldVao_);
  gl_.DrawElements(GL_TRIANGLES, quadCount * 6, GL_UNSIGNED_INT, nullptr);
  gl_.BindVertexArray(0);
}

// Every three vertices form a triangle of their own, so no index buffer is involved and the
// capacity check is not needed.
void GlDevice::DrawWorldTriangles(const gfx::WorldVertex* vertices, int triangleCount) {
  if (!vertices || triangleCount <= 0) return;
  const std::size_t n = static_cast<std::size_t>(triangleCount) * 3;
  ApplyState(VertexKind::World);
  StreamVertices(vertices, sizeof(gfx::WorldVertex) * n);
  gl_.BindVertexArray(worldVao_);
  gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
  gl_.BindVertexArray(0);
}

// Draws a range of a mesh's indices, usually one material's worth. The caller sets material and
// texture beforehand, as this only applies the current state.
void GlDevice::DrawMesh(gfx::MeshBuffer* mesh, std::uint32_t firstIndex,
                        std::uint32_t indexCount) {
  auto* m = dynamic_cast<GlMesh*>(mesh);
  if (!m || indexCount == 0) return;
  // Written without adding the two numbers, which could wrap around in 32 bits. In a mesh of 36
  // indices, a start of 30 allows a count of 6 but not 7.
  if (firstIndex > m->indexCount || indexCount > m->indexCount - firstIndex) return;
  ApplyState(VertexKind::Mesh);
  gl_.BindVertexArray(m->vao);
  // The last argument is a byte offset into the bound index buffer, not a pointer: index 30 starts
  // at byte 120.
  gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstIndex) * 4));
  gl_.BindVertexArray(0);
}

}  // namespace sdl
