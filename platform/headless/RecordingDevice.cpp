/*
 * Turns graphics calls into data that can be inspected afterwards. Texture calls keep their pixels
 * in RecordedTexture objects, mesh calls copy their arrays, and each draw appends a DrawCall to
 * `draws` with a copy of State() as it is at that moment, so later state changes leave the log
 * alone. Textures and meshes belong to the caller; the log only points at them.
 */
#include "platform/headless/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace headless {

void RecordingDevice::Clear(std::uint32_t argb, float) {
  ++clearCount;
  lastClearColor = argb;
}

std::unique_ptr<gfx::Texture> RecordingDevice::CreateTexture(int width, int height,
                                                             const std::uint32_t* argb) {
  if (width <= 0 || height <= 0) return nullptr;
  auto t = std::make_unique<RecordedTexture>(width, height);
  // Without a source the pixels stay zero, as the vector made them; a source must hold width x
  // height values.
  if (argb) std::copy(argb, argb + t->pixels.size(), t->pixels.begin());
  ++texturesCreated;
  return t;
}

std::unique_ptr<gfx::Texture> RecordingDevice::CreateCompressedTexture(
    gfx::CompressedFormat format, int width, int height, const void*, std::size_t) {
  if (width <= 0 || height <= 0) return nullptr;
  auto t = std::make_unique<RecordedTexture>(width, height);
  // The block data is not kept. UpdateTexture goes by the flag and so does not index the emptied
  // vector.
  t->pixels.clear();
  t->compressed = true;
  t->format = format;
  ++texturesCreated;
  return t;
}

void RecordingDevice::UpdateTexture(gfx::Texture* texture, int x, int y, int width, int height,
                                    const std::uint32_t* argb) {
  auto* t = dynamic_cast<RecordedTexture*>(texture);
  if (!t || t->compressed || !argb) return;
  for (int row = 0; row < height; ++row) {
    const int ty = y + row;
    // Clips pixel by pixel instead of refusing the whole patch: with x = -1, source column 0 is
    // dropped and column 1 lands in texture column 0.
    if (ty < 0 || ty >= t->height) continue;
    for (int col = 0; col < width; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= t->width) continue;
      t->pixels[static_cast<size_t>(ty) * t->width + tx] = argb[row * width + col];
    }
  }
}

std::unique_ptr<gfx::MeshBuffer> RecordingDevice::CreateMeshBuffer(
    const gfx::MeshVertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
    std::size_t indexCount) {
  auto m = std::make_unique<RecordedMesh>();
  m->vertices.assign(vertices, vertices + vertexCount);
  m->indices.assign(indices, indices + indexCount);
  return m;
}

void RecordingDevice::DrawScreenQuads(const gfx::ScreenVertex* vertices, int quadCount) {
  DrawCall call;
  call.kind = DrawCall::Kind::ScreenQuads;
  call.state = State();
  // Four vertices per quad, copied so that the caller's array may change after the call.
  call.screenVertices.assign(vertices, vertices + 4 * quadCount);
  draws.push_back(std::move(call));
}

void RecordingDevice::DrawWorldQuads(const gfx::WorldVertex* vertices, int quadCount) {
  DrawCall call;
  call.kind = DrawCall::Kind::WorldQuads;
  call.state = State();
  call.worldVertices.assign(vertices, vertices + 4 * quadCount);
  draws.push_back(std::move(call));
}

void RecordingDevice::DrawWorldTriangles(const gfx::WorldVertex* vertices, int triangleCount) {
  DrawCall call;
  call.kind = DrawCall::Kind::WorldTriangles;
  call.state = State();
  call.worldVertices.assign(vertices, vertices + 3 * triangleCount);
  draws.push_back(std::move(call));
}

void RecordingDevice::DrawMesh(gfx::MeshBuffer* mesh, std::uint32_t firstIndex,
                               std::uint32_t indexCount) {
  DrawCall call;
  call.kind = DrawCall::Kind::Mesh;
  call.state = State();
  call.mesh = mesh;
  call.firstIndex = firstIndex;
  call.indexCount = indexCount;
  draws.push_back(std::move(call));
}

void RecordingDevice::ResetLog() {
  draws.clear();
  // lastClearColor and texturesCreated are left out, so they carry on across resets.
  clearCount = beginCount = endCount = presentCount = 0;
}

}  // namespace headless
