#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/sdl/GlApi.h"

namespace sdl {

// SDL stays initialised while anything made with it lives.
struct SdlSession {
  Uint32 subsystems = 0;  // what this session initialised
  SdlSession() = default;
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

// The main window and its GL context. Textures and mesh buffers the game
// frees after the device (the texture manager empties itself at shut-down,
// after the window is gone) keep this alive, so their GL names are deleted
// while the context still exists; the window goes with the last of them.
struct GlWindow {
  std::shared_ptr<SdlSession> session;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GlApi gl;
  bool hasS3tc = false;

  GlWindow() = default;
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
};

// The device on OpenGL 3.3 core: draws into an offscreen picture of the back
// buffer's size; Present scales it, letterboxed, into the window and swaps.
// The fixed-function states the game sets are reproduced by one shader
// program.
class GlDevice final : public gfx::GraphicsDevice {
 public:
  // Null (the reason on standard error) when the pipeline cannot be built.
  static std::unique_ptr<GlDevice> Create(std::shared_ptr<GlWindow> window, int width,
                                          int height);
  ~GlDevice() override;

  int BackBufferWidth() const override { return width_; }
  int BackBufferHeight() const override { return height_; }
  void Clear(std::uint32_t argb, float z) override;
  void BeginScene() override {}
  void EndScene() override {}
  void Present() override;

  int MaxTextureSize() const override;
  std::unique_ptr<gfx::Texture> CreateTexture(int width, int height,
                                              const std::uint32_t* argb) override;
  std::unique_ptr<gfx::Texture> CreateCompressedTexture(gfx::CompressedFormat format, int width,
                                                        int height, const void* data,
                                                        std::size_t size) override;
  void UpdateTexture(gfx::Texture* texture, int x, int y, int width, int height,
                     const std::uint32_t* argb) override;
  std::unique_ptr<gfx::MeshBuffer> CreateMeshBuffer(const gfx::MeshVertex* vertices,
                                                    std::size_t vertexCount,
                                                    const std::uint32_t* indices,
                                                    std::size_t indexCount) override;

  void DrawScreenQuads(const gfx::ScreenVertex* vertices, int quadCount) override;
  void DrawWorldQuads(const gfx::WorldVertex* vertices, int quadCount) override;
  void DrawWorldTriangles(const gfx::WorldVertex* vertices, int triangleCount) override;
  void DrawMesh(gfx::MeshBuffer* mesh, std::uint32_t firstIndex,
                std::uint32_t indexCount) override;

  bool ReadBackBuffer(std::vector<std::uint32_t>& argb) override;

 private:
  GlDevice(std::shared_ptr<GlWindow> window, int width, int height);
  bool Init();
  enum class VertexKind { Screen, World, Mesh };
  // Applies the device state to GL and the program's uniforms.
  void ApplyState(VertexKind kind);
  void ApplyRasterStates(VertexKind kind);
  void ApplyTextureStage();
  void ApplyLighting(const gfx::Matrix4& worldView);
  void EnsureQuadIndices(int quadCount);
  void StreamVertices(const void* data, std::size_t bytes);

  std::shared_ptr<GlWindow> window_;
  const GlApi& gl_;
  int width_, height_;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  GLuint program_ = 0;
  GLuint screenVao_ = 0, worldVao_ = 0;
  GLuint streamVbo_ = 0, quadEbo_ = 0;
  int quadIndexCapacity_ = 0;  // in quads
  GLuint whiteTexture_ = 0;
  GLuint sampler_ = 0;
  struct Uniforms;
  std::unique_ptr<Uniforms> u_;
};

}  // namespace sdl
