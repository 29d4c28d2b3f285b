/*
 * Forwards the game's graphics calls to the real device and, on the side, builds the data needed
 * to draw one frame again. Textures and meshes are copied at creation, whether or not a capture is
 * running, because a captured draw may use one made long before. Draw calls first push the current
 * state to the inner device, then forward the call, then append a copy of the vertices and state
 * to the frame if capturing. CaptureHost is what puts this device between the game and the real
 * one.
 */
#include "bench/CaptureDevice.h"

#include <cstring>

namespace bench {

// Four vertices make a quad and a quad counts as two triangles, so 8 screen vertices give 8 / 4 *
// 2 = 4. Meshes count by the index range drawn, not by the size of the mesh.
int CapturedDraw::Triangles() const {
  switch (kind) {
    case Kind::ScreenQuads: return static_cast<int>(screen.size() / 4 * 2);
    case Kind::WorldQuads: return static_cast<int>(world.size() / 4 * 2);
    case Kind::WorldTriangles: return static_cast<int>(world.size() / 3);
    case Kind::Mesh: return static_cast<int>(indexCount / 3);
  }
  return 0;
}

int CapturedFrame::Triangles() const {
  int n = 0;
  for (const CapturedDraw& d : draws) n += d.Triangles();
  return n;
}

// Render, stage, transform, material, light and texture state set on this device does not reach
// the inner one by itself, so each draw must call this before forwarding. It sends the full set
// every time, with no check for what changed.
void CaptureDevice::Sync() {
  const gfx::DeviceState& s = State();
  for (int i = 0; i < static_cast<int>(gfx::RenderState::Count); ++i)
    inner_->SetRenderState(static_cast<gfx::RenderState>(i), s.render[static_cast<size_t>(i)]);
  for (int i = 0; i < static_cast<int>(gfx::TextureStageState::Count); ++i)
    inner_->SetTextureStageState(static_cast<gfx::TextureStageState>(i), s.stage0[static_cast<size_t>(i)]);
  inner_->SetTransform(gfx::TransformKind::World, s.world);
  inner_->SetTransform(gfx::TransformKind::View, s.view);
  inner_->SetTransform(gfx::TransformKind::Projection, s.projection);
  inner_->SetMaterial(s.material);
  inner_->SetLight(0, s.light0);
  inner_->LightEnable(0, s.light0Enabled);
  inner_->SetTexture(0, s.texture0);
}

void CaptureDevice::Clear(std::uint32_t argb, float z) {
  // If a frame clears more than once during a capture, the last colour wins; the depth value is
  // not kept.
  if (capturing_) frame_.clearColor = argb;
  inner_->Clear(argb, z);
}

std::unique_ptr<gfx::Texture> CaptureDevice::CreateTexture(int width, int height,
                                                           const std::uint32_t* argb) {
  auto texture = inner_->CreateTexture(width, height, argb);
  if (texture) {
    // The raw pointer is only a map key here. The caller owns the texture, and argb must hold
    // width * height pixels.
    CapturedTexture& t = textures_[texture.get()];
    t.width = width;
    t.height = height;
    t.argb.assign(argb, argb + static_cast<size_t>(width) * height);
  }
  return texture;
}

std::unique_ptr<gfx::Texture> CaptureDevice::CreateCompressedTexture(gfx::CompressedFormat format,
                                                                     int width, int height,
                                                                     const void* data,
                                                                     std::size_t size) {
  auto texture = inner_->CreateCompressedTexture(format, width, height, data, size);
  if (texture) {
    CapturedTexture& t = textures_[texture.get()];
    t.width = width;
    t.height = height;
    t.compressed = true;
    t.format = format;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    t.blocks.assign(bytes, bytes + size);
  }
  return texture;
}

void CaptureDevice::UpdateTexture(gfx::Texture* texture, int x, int y, int width, int height,
                                  const std::uint32_t* argb) {
  inner_->UpdateTexture(texture, x, y, width, height, argb);
  auto it = textures_.find(texture);
  // Compressed entries hold blocks and have no pixel array to patch, so only uncompressed copies
  // follow an update.
  if (it == textures_.end() || it->second.compressed) return;
  CapturedTexture& t = it->second;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const int tx = x + col, ty = y + row;
      // The patch is clipped to the copy pixel by pixel. With x = -1, column 0 is dropped and
      // column 1 lands at tx = 0, still read from its own place in the source row.
      if (tx >= 0 && ty >= 0 && tx < t.width && ty < t.height)
        t.argb[static_cast<size_t>(ty) * t.width + tx] = argb[static_cast<size_t>(row) * width + col];
    }
}

std::unique_ptr<gfx::MeshBuffer> CaptureDevice::CreateMeshBuffer(const gfx::MeshVertex* vertices,
                                                                 std::size_t vertexCount,
                                                                 const std::uint32_t* indices,
                                                                 std::size_t indexCount) {
  auto mesh = inner_->CreateMeshBuffer(vertices, vertexCount, indices, indexCount);
  if (mesh) {
    CapturedMesh& m = meshes_[mesh.get()];
    m.vertices.assign(vertices, vertices + vertexCount);
    m.indices.assign(indices, indices + indexCount);
  }
  return mesh;
}

void CaptureDevice::DrawScreenQuads(const gfx::ScreenVertex* vertices, int quadCount) {
  Sync();
  inner_->DrawScreenQuads(vertices, quadCount);
  // The inner draw has already happened, so this return only skips the recording. Empty draws are
  // left out of the frame.
  if (!capturing_ || quadCount <= 0) return;
  // The initialisers follow the field order of CapturedDraw, so reordering the struct means
  // changing each draw method.
  CapturedDraw d{CapturedDraw::Kind::ScreenQuads, State(), {}, {}, nullptr, 0, 0};
  d.screen.assign(vertices, vertices + quadCount * 4);
  frame_.draws.push_back(std::move(d));
}

void CaptureDevice::DrawWorldQuads(const gfx::WorldVertex* vertices, int quadCount) {
  Sync();
  inner_->DrawWorldQuads(vertices, quadCount);
  if (!capturing_ || quadCount <= 0) return;
  CapturedDraw d{CapturedDraw::Kind::WorldQuads, State(), {}, {}, nullptr, 0, 0};
  d.world.assign(vertices, vertices + quadCount * 4);
  frame_.draws.push_back(std::move(d));
}

void CaptureDevice::DrawWorldTriangles(const gfx::WorldVertex* vertices, int triangleCount) {
  Sync();
  inner_->DrawWorldTriangles(vertices, triangleCount);
  if (!capturing_ || triangleCount <= 0) return;
  CapturedDraw d{CapturedDraw::Kind::WorldTriangles, State(), {}, {}, nullptr, 0, 0};
  d.world.assign(vertices, vertices + triangleCount * 3);
  frame_.draws.push_back(std::move(d));
}

void CaptureDevice::DrawMesh(gfx::MeshBuffer* mesh, std::uint32_t firstIndex, std::uint32_t indexCount) {
  Sync();
  inner_->DrawMesh(mesh, firstIndex, indexCount);
  if (!capturing_ || !mesh || indexCount == 0) return;
  // Only the mesh pointer and range are stored; the geometry is looked up later in meshes_.
  frame_.draws.push_back({CapturedDraw::Kind::Mesh, State(), {}, {}, mesh, firstIndex, indexCount});
}

std::unique_ptr<gfx::GraphicsDevice> CaptureHost::CreateDevice(bool windowed) {
  auto inner = inner_.CreateDevice(windowed);
  if (!inner) return nullptr;
  auto device = std::make_unique<CaptureDevice>(std::move(inner));
  // Ownership goes to the caller, so this pointer is good only while the caller keeps the device.
  device_ = device.get();
  return device;
}

}  // namespace bench
