#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Mesh.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
class Texture;
}  // namespace gfx

// One loaded .x file, shared by every MeshObject that shows it. Owned by the
// MeshManager's table (or, for the explosions, by their owner).
struct MeshResource {
  std::unique_ptr<Mesh> mesh;  // none when the file could not be loaded
  std::string name;            // the file name as given
  std::vector<gfx::Material> materials;                 // one per subset
  std::vector<std::unique_ptr<gfx::Texture>> textures;  // one per material, may be null
  // A copy that draws with another resource's textures (the scaled
  // explosion meshes) names it here; it then owns none itself.
  const MeshResource* textureSource = nullptr;
  std::uint32_t materialCount = 0;
  gfx::Vec3 boundingBoxMin, boundingBoxMax;  // model space
  // Why there is no mesh ("is missing", "cannot be decoded: ..."); empty
  // when the file loaded.
  std::string problem;

  MeshResource() = default;
  MeshResource(const MeshResource&) = delete;
  MeshResource& operator=(const MeshResource&) = delete;
  // Gives the textures' share of the texture budget back.
  ~MeshResource();

  // The box of the mesh's vertex positions; a resource without mesh keeps a
  // zero box.
  void ComputeBoundingBox();
};

// Loads each .x file once per name from the X-file folder and keeps it until
// the next scene change. Module-wide state with static operations.
class MeshManager {
 public:
  static void Init(const std::string& xFileFolder, const std::string& textureFolder,
                   gfx::GraphicsDevice* device);
  // Frees every resource and forgets the device.
  static void ReleaseAll();
  // Loads a name into the table unless it is there already.
  static void Preload(const std::string& name);
  // name := `name`, then LoadXFile, whose result is not passed on.
  static void LoadResource(MeshResource* resource, const std::string& name);
  // kOk, or kFail when the file does not load; the resource then keeps no mesh.
  static Result LoadXFile(MeshResource* resource, const std::string& name);
  // out := a copy of `source` with every position multiplied by `factor`
  // (normals and texture coordinates kept), on the source's device.
  static Result CloneScaledMesh(std::unique_ptr<Mesh>& out, const Mesh* source, float factor);

  // The table entry of a name, or nullptr.
  static MeshResource* Find(const std::string& name);
  // The table entry of a name, created and loaded when absent (one attempt
  // per scene: a failed load stays in the table without mesh).
  static MeshResource* Acquire(const std::string& name);
  static gfx::GraphicsDevice* Device();
};
