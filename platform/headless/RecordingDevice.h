/*
 * Defines a graphics device for tests together with the objects it hands out. Scene calls are only
 * counted, draw calls are stored in order, and textures and meshes keep their contents in public
 * fields. A test can call ResetLog, let the game draw, and then read `draws` and the counters.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "platform/GraphicsDevice.h"

namespace headless {

// A texture that keeps its pixels, so tests can look at what was uploaded.
class RecordedTexture final : public gfx::Texture {
 public:
  // One zeroed pixel per position. The cast comes first so that the product is computed in size_t
  // and not in int.
  RecordedTexture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  int Width() const override { return width; }
  int Height() const override { return height; }
  int width, height;
  std::vector<std::uint32_t> pixels;  // packed ARGB; empty for compressed textures
  // When set, `format` holds the block format; otherwise `format` is just its default.
  bool compressed = false;
  gfx::CompressedFormat format = gfx::CompressedFormat::Dxt1;
};

// Holds copies of the arrays given to CreateMeshBuffer, so the caller's arrays may go away after
// the call.
class RecordedMesh final : public gfx::MeshBuffer {
 public:
  std::vector<gfx::MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// One draw call with the whole state it was drawn with.
struct DrawCall {
  enum class Kind { ScreenQuads, WorldQuads, WorldTriangles, Mesh };
  Kind kind = Kind::ScreenQuads;
  gfx::DeviceState state;
  // The kind decides which fields carry data: screenVertices for ScreenQuads (4 per quad),
  // worldVertices for WorldQuads (4 per quad) and WorldTriangles (3 per triangle), and mesh with
  // its index range for Mesh.
  std::vector<gfx::ScreenVertex> screenVertices;
  std::vector<gfx::WorldVertex> worldVertices;
  // Not owned, so it may be followed only while the mesh buffer lives.
  const gfx::MeshBuffer* mesh = nullptr;
  std::uint32_t firstIndex = 0, indexCount = 0;
};

// The headless device: draws nothing, records everything.
class RecordingDevice final : public gfx::GraphicsDevice {
 public:
  RecordingDevice(int width = 800, int height = 600) : width_(width), height_(height) {}

  int BackBufferWidth() const override { return width_; }
  int BackBufferHeight() const override { return height_; }
  void Clear(std::uint32_t argb, float z) override;
  void BeginScene() override { ++beginCount; }
  void EndScene() override { ++endCount; }
  void Present() override { ++presentCount; }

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

  // There is no picture to read, so the answer is false and the vector is left alone.
  bool ReadBackBuffer(std::vector<std::uint32_t>&) override { return false; }

  // What happened since the last ResetLog.
  void ResetLog();
  std::vector<DrawCall> draws;
  int clearCount = 0, beginCount = 0, endCount = 0, presentCount = 0;
  std::uint32_t lastClearColor = 0;
  int texturesCreated = 0;

 private:
  int width_, height_;
};

}  // namespace headless
