/*
 * Keeps triangle meshes for drawing and for geometric tests. The Mesh constructor first repairs
 * the index and subset lists, then uploads them, so drawing and ray tests work from the same
 * faces. IntersectMesh adds a null check in front of Mesh::Intersect, which runs IntersectTriangle
 * on one face after another. ComputeVertexNormals works on plain vertex and index lists, before a
 * Mesh is built from them.
 */
#include "engine/Mesh.h"

#include <cmath>

#include "engine/Math3D.h"
#include "platform/GraphicsDevice.h"

namespace {
gfx::Vec3 Position(const gfx::MeshVertex& v) { return {v.x, v.y, v.z}; }
}  // namespace

Mesh::Mesh(gfx::GraphicsDevice* device, std::vector<gfx::MeshVertex> vertices,
           std::vector<std::uint32_t> indices, std::vector<MeshSubset> subsets)
    : device_(device),
      vertices_(std::move(vertices)),
      indices_(std::move(indices)),
      subsets_(std::move(subsets)) {
  // Only whole triangles that name existing vertices reach the device.
  indices_.resize(indices_.size() / 3 * 3);
  // A bad index is redirected to vertex 0 rather than removed, since removal would shift the later
  // faces out of their subset ranges.
  for (std::uint32_t& i : indices_)
    if (i >= vertices_.size()) i = 0;
  for (MeshSubset& s : subsets_) {
    const auto total = static_cast<std::uint32_t>(indices_.size());
    // firstIndex is clamped first so that the unsigned total - firstIndex below cannot wrap. With
    // 12 indices, a subset starting at 9 with count 6 is cut to count 3.
    if (s.firstIndex > total) s.firstIndex = total;
    if (s.indexCount > total - s.firstIndex) s.indexCount = total - s.firstIndex;
  }
  if (device_ && !vertices_.empty() && !indices_.empty())
    buffer_ = device_->CreateMeshBuffer(vertices_.data(), vertices_.size(), indices_.data(),
                                        indices_.size());
}

Mesh::~Mesh() = default;

void Mesh::DrawSubset(std::uint32_t subset) const {
  if (!device_ || !buffer_ || subset >= subsets_.size()) return;
  const MeshSubset& s = subsets_[subset];
  if (s.indexCount == 0) return;
  device_->DrawMesh(buffer_.get(), s.firstIndex, s.indexCount);
}

bool Mesh::ComputeBoundingBox(gfx::Vec3& min, gfx::Vec3& max) const {
  min = max = gfx::Vec3{};
  if (vertices_.empty()) return false;
  // Starts from a real vertex, not from zero, so the box does not stretch to the model origin when
  // the mesh lies away from it.
  min = max = Position(vertices_[0]);
  for (const gfx::MeshVertex& v : vertices_) {
    min.x = std::fmin(min.x, v.x);
    min.y = std::fmin(min.y, v.y);
    min.z = std::fmin(min.z, v.z);
    max.x = std::fmax(max.x, v.x);
    max.y = std::fmax(max.y, v.y);
    max.z = std::fmax(max.z, v.z);
  }
  return true;
}

// Tests the faces one by one without sorting, so a caller that wants the nearest hit must compare
// the distances itself. Earlier contents of hits are dropped even when nothing is hit.
bool Mesh::Intersect(const gfx::Vec3& origin, const gfx::Vec3& direction,
                     std::vector<MeshHit>& hits) const {
  hits.clear();
  for (std::uint32_t f = 0; f < FaceCount(); ++f) {
    MeshHit hit;
    if (IntersectTriangle(Position(vertices_[indices_[f * 3]]),
                          Position(vertices_[indices_[f * 3 + 1]]),
                          Position(vertices_[indices_[f * 3 + 2]]), origin, direction, hit.u,
                          hit.v, hit.distance)) {
      hit.faceIndex = f;
      hits.push_back(hit);
    }
  }
  return !hits.empty();
}

bool IntersectMesh(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction,
                   std::vector<MeshHit>& hits) {
  hits.clear();
  return mesh ? mesh->Intersect(origin, direction, hits) : false;
}

// Solves origin + d * direction = p0 + u * edge1 + v * edge2 with cross and dot products, leaving
// as soon as u or v falls outside the triangle. For p0 (0,0,0), p1 (1,0,0), p2 (0,1,0), a ray from
// (0.25,0.25,-2) along (0,0,1) has det -1 and gives u 0.25, v 0.25, distance 2; along (0,0,2) the
// distance is 1. The outputs are written only on a hit.
bool IntersectTriangle(const gfx::Vec3& p0, const gfx::Vec3& p1, const gfx::Vec3& p2,
                       const gfx::Vec3& origin, const gfx::Vec3& direction, float& u, float& v,
                       float& distance) {
  const gfx::Vec3 edge1 = math::Subtract(p1, p0);
  const gfx::Vec3 edge2 = math::Subtract(p2, p0);
  const gfx::Vec3 p = math::Cross(direction, edge2);
  const float det = math::Dot(edge1, p);
  // No culling: a negative determinant is the back face, equally a hit.
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float inv = 1.0f / det;
  const gfx::Vec3 t = math::Subtract(origin, p0);
  const float uu = math::Dot(t, p) * inv;
  if (uu < 0.0f || uu > 1.0f) return false;
  const gfx::Vec3 q = math::Cross(t, edge1);
  const float vv = math::Dot(direction, q) * inv;
  if (vv < 0.0f || uu + vv > 1.0f) return false;
  const float d = math::Dot(edge2, q) * inv;
  // Written as a negation so that a NaN distance is rejected too.
  if (!(d >= 0.0f)) return false;
  u = uu;
  v = vv;
  distance = d;
  return true;
}

void ComputeVertexNormals(std::vector<gfx::MeshVertex>& vertices,
                          const std::vector<std::uint32_t>& indices) {
  std::vector<gfx::Vec3> sums(vertices.size());
  for (std::size_t f = 0; f + 2 < indices.size(); f += 3) {
    const std::uint32_t a = indices[f], b = indices[f + 1], c = indices[f + 2];
    // The indices may come straight from a file, before the Mesh constructor has repaired them, so
    // a face naming a missing vertex is skipped whole.
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    const gfx::Vec3 p0 = Position(vertices[a]);
    const gfx::Vec3 n = math::Cross(math::Subtract(Position(vertices[b]), p0),
                                    math::Subtract(Position(vertices[c]), p0));
    for (std::uint32_t i : {a, b, c}) sums[i] = math::Add(sums[i], n);
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // A vertex that no face uses has a zero sum and keeps a zero normal.
    const gfx::Vec3 n = math::Normalize(sums[i]);
    vertices[i].nx = n.x;
    vertices[i].ny = n.y;
    vertices[i].nz = n.z;
  }
}
