/*
 * Declares the recorded form of a frame and the two wrappers that produce it. CaptureHost wraps a
 * real host and hands the game a CaptureDevice in place of the real device. The user then brackets
 * one rendered frame with StartCapture and StopCapture and reads the result through Frame,
 * Textures and Meshes. A recorded draw refers to its texture and mesh by pointer, and those
 * pointers are the keys into the two maps, so a replay needs all three results together.
 */
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/Host.h"

// A device that hands every call to the real one and, while capturing, keeps
// each draw with the whole state it was drawn with, and every texture and
// mesh the game made, so that the same frame can be drawn again elsewhere.
namespace bench {

struct CapturedTexture {
  int width = 0, height = 0;
  bool compressed = false;
  // Has meaning only when compressed is true; an uncompressed entry keeps this default.
  gfx::CompressedFormat format = gfx::CompressedFormat::Dxt1;
  // Row by row, width * height entries, with pixel (x, y) at y * width + x.
  std::vector<std::uint32_t> argb;  // uncompressed pixels
  std::vector<std::uint8_t> blocks;  // compressed top level
};

struct CapturedMesh {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// One draw call. Only the fields that fit the kind are filled: screen for ScreenQuads, world for
// WorldQuads and WorldTriangles, and the mesh pointer with its index range for Mesh.
struct CapturedDraw {
  enum class Kind { ScreenQuads, WorldQuads, WorldTriangles, Mesh } kind;
  // A full copy, since the game changes its state between draws.
  gfx::DeviceState state;
  std::vector<gfx::ScreenVertex> screen;
  std::vector<gfx::WorldVertex> world;
  // Not owned, and used by the replay as a lookup key rather than followed.
  const gfx::MeshBuffer* mesh = nullptr;
  std::uint32_t firstIndex = 0, indexCount = 0;
  int Triangles() const;
};

struct CapturedFrame {
  std::uint32_t clearColor = 0;
  std::vector<CapturedDraw> draws;
  int Triangles() const;
};

class CaptureDevice final : public gfx::GraphicsDevice {
 public:
  explicit CaptureDevice(std::unique_ptr<gfx::GraphicsDevice> inner) : inner_(std::move(inner)) {}

  // Drops the previous frame, so a reference taken from Frame earlier shows the new contents from
  // here on.
  void StartCapture() {
    frame_ = CapturedFrame{};
    capturing_ = true;
  }
  void StopCapture() { capturing_ = false; }
  const CapturedFrame& Frame() const { return frame_; }
  // Holds the contents after the latest create or update, not as they were at the moment of a
  // draw. Entries stay in the map when the game frees a texture.
  const std::map<const gfx::Texture*, CapturedTexture>& Textures() const { return textures_; }
  const std::map<const gfx::MeshBuffer*, CapturedMesh>& Meshes() const { return meshes_; }

  int BackBufferWidth() const override { return inner_->BackBufferWidth(); }
  int BackBufferHeight() const override { return inner_->BackBufferHeight(); }
  void Clear(std::uint32_t argb, float z) override;
  // Needs no state pushed first, since the draw methods do that themselves.
  void BeginScene() override { inner_->BeginScene(); }
  void EndScene() override { inner_->EndScene(); }
  void Present() override { inner_->Present(); }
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
  void DrawMesh(gfx::MeshBuffer* mesh, std::uint32_t firstIndex, std::uint32_t indexCount) override;
  bool ReadBackBuffer(std::vector<std::uint32_t>& argb) override { return inner_->ReadBackBuffer(argb); }

 private:
  // The real device draws with the state the game set on this one.
  void Sync();

  // Owned here, so the real device lives exactly as long as this wrapper.
  std::unique_ptr<gfx::GraphicsDevice> inner_;
  bool capturing_ = false;
  CapturedFrame frame_;
  std::map<const gfx::Texture*, CapturedTexture> textures_;
  std::map<const gfx::MeshBuffer*, CapturedMesh> meshes_;
};

// The real host with its devices wrapped in a CaptureDevice.
class CaptureHost final : public platform::Host {
 public:
  // Keeps a reference, so the real host must outlive this one.
  explicit CaptureHost(platform::Host& inner) : inner_(inner) {}
  // Null until CreateDevice has succeeded, so callers check it after the game has started.
  CaptureDevice* Device() const { return device_; }

  bool CreateMainWindow(const platform::WindowDesc& desc, const std::function<void()>& onCreate) override {
    return inner_.CreateMainWindow(desc, onCreate);
  }
  void ShowMainWindow(bool windowed) override { inner_.ShowMainWindow(windowed); }
  void DestroyMainWindow() override { inner_.DestroyMainWindow(); }
  bool HasWindow() const override { return inner_.HasWindow(); }
  std::unique_ptr<gfx::GraphicsDevice> CreateDevice(bool windowed) override;
  platform::MessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                            platform::MessageBoxButtons buttons,
                                            platform::MessageBoxIcon icon) override {
    return inner_.ShowMessageBox(text, caption, buttons, icon);
  }
  bool PeekMessage() override { return inner_.PeekMessage(); }
  bool GetMessage(platform::Message& out) override { return inner_.GetMessage(out); }
  void WaitMessage(int timeoutMs) override { inner_.WaitMessage(timeoutMs); }
  void PostMessage(const platform::Message& message) override { inner_.PostMessage(message); }
  void PostQuit(int exitCode) override { inner_.PostQuit(exitCode); }
  void SetRawInputSink(platform::RawInputSink* sink) override { inner_.SetRawInputSink(sink); }
  bool IsActive() const override { return inner_.IsActive(); }

 private:
  platform::Host& inner_;
  CaptureDevice* device_ = nullptr;
};

}  // namespace bench
