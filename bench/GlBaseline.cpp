// The benchmark's baseline: the captured frame's triangles through the
// leanest GL loop that still draws them with the same states.
#include "bench/GlBaseline.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/GlApi.h"

namespace bench {

namespace {

// Screen vertices are pixels on an 800x600 picture: x = 400 maps to 0 and y = 0 maps to 1, the
// top. World vertices go through uWvp, whose depth runs from 0 to w, and 2 * z - w stretches that
// to the -w to w range GL clips against. Lit colour is emissive plus ambient plus diffuse scaled
// by the angle to the light; alpha is left as it was.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec2 aUV;
uniform bool uScreen;
uniform mat4 uWvp;
uniform mat3 uNormal;
uniform bool uLit;
uniform bool uVertexColor;
uniform vec3 uLightDir;
uniform vec3 uLightDiffuse;
uniform vec3 uAmbient;
uniform vec4 uDiffuse;
uniform vec3 uEmissive;
out vec4 vColor;
out vec2 vUV;
void main() {
  if (uScreen) {
    gl_Position = vec4(aPos.x / 400.0 - 1.0, 1.0 - aPos.y / 300.0, aPos.z * 2.0 - 1.0, 1.0);
    vColor = aColor;
  } else {
    vec4 p = uWvp * vec4(aPos.xyz, 1.0);
    gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);
    vec4 d = uVertexColor ? aColor : uDiffuse;
    if (uLit) d.rgb = uEmissive + uAmbient + uLightDiffuse * d.rgb * max(0.0, dot(uNormal * aNormal, -uLightDir));
    vColor = clamp(d, 0.0, 1.0);
  }
  vUV = aUV;
}
)";

// The alpha test compares on the 0-255 scale of the captured reference value. With a reference of
// 8, a pixel of alpha 7/255 is discarded and one of 8/255 is kept.
const char* kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uTexture;
uniform bool uAlphaTest;
uniform float uAlphaRef;
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUV);
  if (uAlphaTest && c.a * 255.0 < uAlphaRef) discard;
  fragColor = c;
}
)";

// One layout for all draw kinds, so that a single buffer and vertex array serve the whole frame.
// The attribute offsets set below come from these fields.
struct Vertex {
  float x, y, z, w;
  std::uint32_t color;
  float nx, ny, nz;
  float u, v;
};

// source points into the captured frame, which must outlive the list.
struct Draw {
  const CapturedDraw* source;
  GLuint texture;
  // A byte offset into the index buffer, as glDrawElements expects, not an index number.
  std::size_t firstIndex;
  GLsizei count;
};

// A failed compile prints the log to stderr, and the shader name is returned either way.
GLuint Compile(const sdl::GlApi& gl, GLenum kind, const char* text) {
  const GLuint s = gl.CreateShader(kind);
  gl.ShaderSource(s, 1, &text, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "baseline shader: %s\n", log);
  }
  return s;
}

// Translates a captured blend factor to its GL name; a value outside the list becomes GL_ONE.
GLenum Blend(std::uint32_t b) {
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

// Row times column, for matrices that act on row vectors: the result applies a first, then b.
// World, view and projection are therefore multiplied in that order.
gfx::Matrix4 Multiply(const gfx::Matrix4& a, const gfx::Matrix4& b) {
  gfx::Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace

// The counter's starting point is arbitrary, so only the difference between two calls means
// anything. Converting to double first keeps the fractions of a millisecond.
double NowMs() { return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / SDL_GetPerformanceFrequency(); }

// Needs a current GL context; without a name from the driver it returns "unknown".
std::string GlRenderer() {
  auto get = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = get ? get(GL_RENDERER) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "unknown";
}

// Blocks until the GPU has finished the queued work, so that a time taken afterwards includes the
// drawing and not just the submission. The function is looked up once, on the first call.
void FinishGl() {
  static auto finish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
  if (finish) finish();
}

double RunGlBaseline(const CapturedFrame& frame,
                     const std::map<const gfx::Texture*, CapturedTexture>& textures,
                     const std::map<const gfx::MeshBuffer*, CapturedMesh>& meshes, int frames,
                     std::vector<std::uint32_t>& picture) {
  sdl::GlApi gl;
  // A negative result tells the caller that there is no baseline; picture is left untouched.
  if (!gl.Load()) return -1;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return -1;

  // Textures, once each.
  std::map<const gfx::Texture*, GLuint> names;
  for (const CapturedDraw& d : frame.draws) {
    const gfx::Texture* t = d.state.texture0;
    // Many draws share a texture, so one already uploaded is skipped. A draw with no texture, or
    // one without a stored copy, falls back to the white pixel below.
    if (!t || names.count(t)) continue;
    auto it = textures.find(t);
    if (it == textures.end()) continue;
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    const CapturedTexture& c = it->second;
    if (c.compressed) {
      const GLenum format = c.format == gfx::CompressedFormat::Dxt1 ? 0x83F1 : c.format == gfx::CompressedFormat::Dxt3 ? 0x83F2 : 0x83F3;
      gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, format, c.width, c.height, 0,
                              static_cast<GLsizei>(c.blocks.size()), c.blocks.data());
    } else {
      // This format and type pair reads each pixel as a 0xAARRGGBB word, which is how the copies
      // are stored.
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.width, c.height, 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, c.argb.data());
    }
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without this
    // line the texture would count as incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    names[t] = name;
  }
  // Untextured draws sample this, which multiplies their colour by 1 and spares the shader a
  // branch. A 1x1 texture is complete with its single level, so the default filter works.
  GLuint white = 0;
  const std::uint32_t whitePixel = 0xFFFFFFFFu;
  gl.GenTextures(1, &white);
  gl.BindTexture(GL_TEXTURE_2D, white);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &whitePixel);

  // Every draw's vertices and indices in two static buffers.
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<Draw> draws;
  for (const CapturedDraw& d : frame.draws) {
    // Indices count from each draw's own first vertex, so base shifts them to its place in the
    // shared buffer.
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    // Four bytes per index: with 12 indices already stored, this draw starts at byte 48. The count
    // is filled in once its indices are known.
    Draw out{&d, names.count(d.state.texture0) ? names[d.state.texture0] : white, indices.size() * 4, 0};
    auto quads = [&](std::size_t n) {
      // Splits each quad along its 0-2 diagonal. With base = 8, the second quad gives 12, 13, 14,
      // 12, 14, 15.
      for (std::uint32_t q = 0; q < n / 4; ++q)
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + q * 4 + k);
    };
    switch (d.kind) {
      case CapturedDraw::Kind::ScreenQuads:
        for (const gfx::ScreenVertex& v : d.screen) vertices.push_back({v.x, v.y, v.z, v.rhw, v.diffuse, 0, 0, 0, v.u, v.v});
        quads(d.screen.size());
        break;
      case CapturedDraw::Kind::WorldQuads:
      case CapturedDraw::Kind::WorldTriangles:
        for (const gfx::WorldVertex& v : d.world) vertices.push_back({v.x, v.y, v.z, 1, v.diffuse, 0, 0, 0, v.u, v.v});
        if (d.kind == CapturedDraw::Kind::WorldQuads) quads(d.world.size());
        else for (std::uint32_t i = 0; i < d.world.size(); ++i) indices.push_back(base + i);
        break;
      case CapturedDraw::Kind::Mesh: {
        auto it = meshes.find(d.mesh);
        // This continues the outer loop, so the draw is left out before it has added any vertices
        // or indices.
        if (it == meshes.end()) continue;
        // The whole mesh is copied for each draw that uses it, even if only a range is drawn. The
        // white colour is a filler, as meshes take their colour from the material.
        for (const gfx::MeshVertex& v : it->second.vertices)
          vertices.push_back({v.x, v.y, v.z, 1, 0xFFFFFFFFu, v.nx, v.ny, v.nz, v.u, v.v});
        // Stops at the end of the stored indices if the range reaches past them.
        for (std::uint32_t i = 0; i < d.indexCount && d.firstIndex + i < it->second.indices.size(); ++i)
          indices.push_back(base + it->second.indices[d.firstIndex + i]);
        break;
      }
    }
    // Converts the start from bytes back to indices and takes what was added since.
    out.count = static_cast<GLsizei>(indices.size() - out.firstIndex / 4);
    draws.push_back(out);
  }
  GLuint vao = 0, vbo = 0, ebo = 0;
  gl.GenVertexArrays(1, &vao);
  // Must come before the index buffer is bound, because the vertex array records that binding and
  // the attribute setup.
  gl.BindVertexArray(vao);
  gl.GenBuffers(1, &vbo);
  gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  gl.GenBuffers(1, &ebo);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  gl.EnableVertexAttribArray(1);
  // GL_BGRA as the size makes GL swap red and blue, since a 0xAARRGGBB word lies in memory as B,
  // G, R, A on a little-endian machine. Normalising turns 0-255 into 0-1.
  gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
  gl.EnableVertexAttribArray(2);
  gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
  gl.EnableVertexAttribArray(3);
  gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));

  const GLuint program = gl.CreateProgram();
  const GLuint vs = Compile(gl, GL_VERTEX_SHADER, kVertex), fs = Compile(gl, GL_FRAGMENT_SHADER, kFragment);
  gl.AttachShader(program, vs);
  gl.AttachShader(program, fs);
  gl.LinkProgram(program);
  gl.UseProgram(program);
  auto loc = [&](const char* n) { return gl.GetUniformLocation(program, n); };
  const GLint uScreen = loc("uScreen"), uWvp = loc("uWvp"), uNormal = loc("uNormal"), uLit = loc("uLit"),
              uVertexColor = loc("uVertexColor"), uLightDir = loc("uLightDir"), uLightDiffuse = loc("uLightDiffuse"),
              uAmbient = loc("uAmbient"), uDiffuse = loc("uDiffuse"), uEmissive = loc("uEmissive"),
              uAlphaTest = loc("uAlphaTest"), uAlphaRef = loc("uAlphaRef");
  gl.Uniform1i(loc("uTexture"), 0);

  // An offscreen picture of the game's size, shown in the window each frame,
  // as the game's device does.
  GLuint fbo = 0, color = 0, depth = 0;
  gl.GenFramebuffers(1, &fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.GenRenderbuffers(1, &color);
  gl.BindRenderbuffer(GL_RENDERBUFFER, color);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 800, 600);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  gl.GenRenderbuffers(1, &depth);
  gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 800, 600);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  int dw = 800, dh = 600;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  // A sampler object left on unit 0 would override the filters set on the textures above.
  gl.BindSampler(0, 0);
  gl.ActiveTexture(GL_TEXTURE0);

  auto drawFrame = [&] {
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Viewport(0, 0, 800, 600);
    // glClear obeys the depth mask, so a last draw with depth writes off would otherwise leave the
    // old depth in place.
    gl.DepthMask(GL_TRUE);
    const std::uint32_t c = frame.clearColor;
    gl.ClearColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Draw& d : draws) {
      const gfx::DeviceState& s = d.source->state;
      auto rs = [&](gfx::RenderState r) { return s.render[static_cast<size_t>(r)]; };
      if (rs(gfx::RenderState::ZEnable)) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        // Set only on this branch, because GL writes no depth while the depth test is off.
        gl.DepthMask(rs(gfx::RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
      } else {
        gl.Disable(GL_DEPTH_TEST);
      }
      if (rs(gfx::RenderState::CullMode) == gfx::Cull::None) gl.Disable(GL_CULL_FACE);
      else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        // The mode names the winding to drop. For Cull::CCW the clockwise side is the front, so
        // GL_BACK removes the counter-clockwise triangles.
        gl.FrontFace(rs(gfx::RenderState::CullMode) == gfx::Cull::CCW ? GL_CW : GL_CCW);
      }
      if (rs(gfx::RenderState::AlphaBlendEnable)) {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(Blend(rs(gfx::RenderState::SrcBlend)), Blend(rs(gfx::RenderState::DestBlend)));
      } else {
        gl.Disable(GL_BLEND);
      }
      gl.Uniform1i(uAlphaTest, rs(gfx::RenderState::AlphaTestEnable) ? 1 : 0);
      gl.Uniform1f(uAlphaRef, static_cast<float>(rs(gfx::RenderState::AlphaRef) & 0xFF));
      gl.BindTexture(GL_TEXTURE_2D, d.texture);
      const bool screen = d.source->kind == CapturedDraw::Kind::ScreenQuads;
      gl.Uniform1i(uScreen, screen ? 1 : 0);
      if (!screen) {
        // Kept apart from the full product because normals are lit in view space and need the
        // matrix without the projection.
        const gfx::Matrix4 wv = Multiply(s.world, s.view);
        const gfx::Matrix4 wvp = Multiply(wv, s.projection);
        // The matrix is stored by rows for row vectors. GL reads the same floats as columns, which
        // is the transpose that the shader's matrix-times-vector form needs, so no transpose is
        // requested.
        gl.UniformMatrix4fv(uWvp, 1, GL_FALSE, &wvp.m[0][0]);
        const float nm[9] = {wv.m[0][0], wv.m[0][1], wv.m[0][2], wv.m[1][0], wv.m[1][1],
                             wv.m[1][2], wv.m[2][0], wv.m[2][1], wv.m[2][2]};
        gl.UniformMatrix3fv(uNormal, 1, GL_FALSE, nm);
        const bool lit = rs(gfx::RenderState::Lighting) != 0;
        gl.Uniform1i(uLit, lit ? 1 : 0);
        gl.Uniform1i(uVertexColor, d.source->kind == CapturedDraw::Kind::Mesh ? 0 : 1);
        const gfx::Material& m = s.material;
        gl.Uniform4f(uDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
        if (lit) {
          const gfx::Vec3& l = s.light0.direction;
          float v[3];
          // Brings the light into view space to match the normals. A direction has no position, so
          // the view's translation row is left out.
          for (int j = 0; j < 3; ++j) v[j] = l.x * s.view.m[0][j] + l.y * s.view.m[1][j] + l.z * s.view.m[2][j];
          const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
          // A zero direction stays zero instead of dividing by zero, and its diffuse part then
          // vanishes.
          if (len > 0) for (float& x : v) x /= len;
          gl.Uniform3f(uLightDir, v[0], v[1], v[2]);
          gl.Uniform3f(uLightDiffuse, s.light0.diffuse.r, s.light0.diffuse.g, s.light0.diffuse.b);
          gl.Uniform3f(uAmbient, s.light0.ambient.r * m.ambient.r, s.light0.ambient.g * m.ambient.g,
                       s.light0.ambient.b * m.ambient.b);
          gl.Uniform3f(uEmissive, m.emissive.r, m.emissive.g, m.emissive.b);
        }
      }
      gl.DrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(d.firstIndex));
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, dw, dh);
    // Scales the 800x600 picture to the window's drawable size.
    gl.BlitFramebuffer(0, 0, 800, 600, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // Waits inside the frame, so that the timing covers the GPU's work as it does for the game's
    // frames.
    gl.Finish();
  };

  // The first frame can carry one-time driver work, such as finishing uploads, so it is drawn
  // before the clock starts.
  drawFrame();  // warm up
  const double start = NowMs();
  for (int i = 0; i < frames; ++i) drawFrame();
  const double ms = (NowMs() - start) / frames;
  std::vector<std::uint32_t> rows(800 * 600);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  gl.ReadPixels(0, 0, 800, 600, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  picture.resize(rows.size());
  // GL returns the bottom row first, so the rows are reversed: picture row 0 is read from row 599.
  for (int y = 0; y < 600; ++y)
    std::memcpy(&picture[static_cast<size_t>(y) * 800], &rows[static_cast<size_t>(599 - y) * 800], 800 * 4);

  // The caller runs this function once per round, so everything it created is released here.
  // Deleting the bound framebuffer puts framebuffer 0 back, and the program in use is only marked
  // and goes once another replaces it.
  gl.BindVertexArray(0);
  gl.DeleteVertexArrays(1, &vao);
  gl.DeleteBuffers(1, &vbo);
  gl.DeleteBuffers(1, &ebo);
  gl.DeleteProgram(program);
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  for (auto& [t, name] : names) gl.DeleteTextures(1, &name);
  gl.DeleteTextures(1, &white);
  gl.DeleteFramebuffers(1, &fbo);
  gl.DeleteRenderbuffers(1, &color);
  gl.DeleteRenderbuffers(1, &depth);
  return ms;
}

}  // namespace bench
