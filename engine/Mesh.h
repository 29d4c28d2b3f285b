#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxTypes.h"

namespace gfx {
class GraphicsDevice;
class MeshBuffer;
}  // namespace gfx

// A range of a mesh's index list drawn with one material.
struct MeshSubset {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// One hit of a ray: the face (triangle index), the barycentric weights of the
// hit point (p0 + u (p1 - p0) + v (p2 - p0)) and the distance in units of the
// ray's direction as given (not normalised).
struct MeshHit {
  std::uint32_t faceIndex = 0;
  float u = 0, v = 0;
  float distance = 0;
};

// A loaded mesh: vertices and a triangle list grouped into subsets, kept on
// the CPU for the box and ray tests beside the copy on the device.
class Mesh {
 public:
  // Uploads the data to `device` (may be null: then nothing is drawn).
  Mesh(gfx::GraphicsDevice* device, std::vector<gfx::MeshVertex> vertices,
       std::vector<std::uint32_t> indices, std::vector<MeshSubset> subsets);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  gfx::GraphicsDevice* Device() const { return device_; }
  const std::vector<gfx::MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const std::vector<MeshSubset>& Subsets() const { return subsets_; }
  std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(indices_.size() / 3); }

  // Draws the faces of one subset with the device's current state; a subset
  // the mesh does not have draws nothing.
  void DrawSubset(std::uint32_t subset) const;

  // The axis-aligned box of the vertex positions; false (and a zero box) for
  // a mesh without vertices.
  bool ComputeBoundingBox(gfx::Vec3& min, gfx::Vec3& max) const;

  // Every face the ray crosses, tested from both sides, with a distance of 0
  // or more, in face order. True when there is at least one hit.
  bool Intersect(const gfx::Vec3& origin, const gfx::Vec3& direction,
                 std::vector<MeshHit>& hits) const;

 private:
  gfx::GraphicsDevice* device_;
  std::vector<gfx::MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<MeshSubset> subsets_;
  std::unique_ptr<gfx::MeshBuffer> buffer_;
};

// The ray test the battle uses on a model that may have failed to load: no
// mesh gives no hits.
bool IntersectMesh(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction,
                   std::vector<MeshHit>& hits);

// One triangle against a ray from both sides; false when the ray misses it,
// runs parallel to it or meets it behind the origin.
bool IntersectTriangle(const gfx::Vec3& p0, const gfx::Vec3& p1, const gfx::Vec3& p2,
                       const gfx::Vec3& origin, const gfx::Vec3& direction, float& u, float& v,
                       float& distance);

// Vertex normals for a mesh whose file gave none: each face adds its
// unnormalised normal (so larger faces weigh more) to its three vertices,
// then every sum is normalised. The face normal follows the clockwise front
// face of left-handed space.
void ComputeVertexNormals(std::vector<gfx::MeshVertex>& vertices,
                          const std::vector<std::uint32_t>& indices);
