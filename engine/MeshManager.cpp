/*
 * Keeps one shared table of loaded models, keyed by file name, and fills it on demand. Init must
 * supply the folders and the device first; Acquire then returns an existing entry or creates one
 * through LoadResource and LoadXFile, which turns the decoded file into materials, textures and a
 * Mesh. Entries stay until ReleaseAll, and callers hold plain pointers to them, so those pointers
 * end with it.
 */
#include "engine/MeshManager.h"

#include <map>

#include "engine/FileReport.h"
#include "engine/TextureManager.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"
#include "platform/GraphicsDevice.h"
#include "platform/XFileLoader.h"

namespace {

struct MeshTable {
  gfx::GraphicsDevice* device = nullptr;
  // Keys compare byte by byte, as the CP932 names are stored.
  std::map<std::string, std::unique_ptr<MeshResource>> resources;
  std::string textureFolder;
  std::string xFileFolder;
};

// The table is built on the first call, so it does not depend on the order in which static objects
// are initialised.
MeshTable& Table() {
  static MeshTable table;
  return table;
}

}  // namespace

namespace {

// The bytes must be given back while the textures still exist, hence before the clear.
void ReturnTextures(MeshResource& resource) {
  for (const auto& texture : resource.textures) ReturnTextureBytes(texture.get());
  resource.textures.clear();
}

}  // namespace

MeshResource::~MeshResource() { ReturnTextures(*this); }

void MeshResource::ComputeBoundingBox() {
  if (!mesh) return;
  mesh->ComputeBoundingBox(boundingBoxMin, boundingBoxMax);
}

// Replaces the folders and device but leaves loaded entries alone; they keep the mesh made on the
// earlier device until ReleaseAll.
void MeshManager::Init(const std::string& xFileFolder, const std::string& textureFolder,
                       gfx::GraphicsDevice* device) {
  MeshTable& t = Table();
  t.xFileFolder = xFileFolder;
  t.textureFolder = textureFolder;
  t.device = device;
}

void MeshManager::ReleaseAll() {
  MeshTable& t = Table();
  // Each entry's destructor returns its texture bytes here. The folders are kept, but loads fail
  // until Init sets a device again.
  t.resources.clear();
  t.device = nullptr;
}

void MeshManager::Preload(const std::string& name) {
  Acquire(name);
}

void MeshManager::LoadResource(MeshResource* resource, const std::string& name) {
  if (!resource) return;
  resource->name = name;
  IgnoreFailure(LoadXFile(resource, name),
      "a model that does not load is named on standard error and draws nothing");
}

Result MeshManager::LoadXFile(MeshResource* resource, const std::string& name) {
  MeshTable& t = Table();
  // Without a device the load fails quietly, with neither a report nor a problem text.
  if (!resource || !t.device) return kFail;
  platform::XFileMesh file;
  const std::string path = t.xFileFolder + name;
  std::string error;
  if (!platform::LoadXFile(path, file, &error)) {
    // Said once per load, that is once a scene; a scene that needs the
    // model names it again with what it does about it.
    resource->problem = platform::GameFileExists(path) ? "cannot be decoded: " + error : "is missing";
    ReportFileProblem(path, platform::Cp932ToMessage(resource->problem));
    return kFail;
  }
  resource->problem.clear();

  resource->materials.clear();
  // On a reload the old textures go back to the budget before new ones are loaded, so the two sets
  // are not held together.
  ReturnTextures(*resource);
  for (const platform::XFileMaterial& m : file.materials) {
    gfx::Material mat;
    mat.diffuse = m.diffuse;
    mat.ambient = m.diffuse;  // lit by the light's ambient in the material's own colour
    mat.specular = m.specular;
    mat.emissive = m.emissive;
    mat.power = m.power;
    resource->materials.push_back(mat);
    // A material without a texture still adds a null entry, which keeps textures[i] matched to
    // materials[i].
    resource->textures.push_back(
        m.textureFile.empty() ? nullptr
                              : LoadTextureFile(*t.device, t.textureFolder + m.textureFile, false));
  }
  resource->materialCount = static_cast<std::uint32_t>(resource->materials.size());

  // The file's normals are kept only when its vertices carry exactly a
  // position, a normal and one texture coordinate set; any other layout is
  // converted to that one and gets computed normals.
  const bool keepNormals = file.hasNormals && file.hasTextureCoords && !file.hasVertexColors;
  // Has to run before the vertices and indices are moved into the Mesh below.
  if (!keepNormals) ComputeVertexNormals(file.vertices, file.indices);

  std::vector<MeshSubset> subsets;
  for (const platform::XFileSubset& s : file.subsets) subsets.push_back({s.firstIndex, s.indexCount});
  resource->mesh = std::make_unique<Mesh>(t.device, std::move(file.vertices),
                                          std::move(file.indices), std::move(subsets));
  return kOk;
}

Result MeshManager::CloneScaledMesh(std::unique_ptr<Mesh>& out, const Mesh* source,
                                    float factor) {
  out.reset();
  if (!source) return kFail;
  // Works on a copy, so the source mesh, which other objects may be drawing, keeps its size.
  std::vector<gfx::MeshVertex> vertices = source->Vertices();
  for (gfx::MeshVertex& v : vertices) {
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
  }
  out = std::make_unique<Mesh>(source->Device(), std::move(vertices), source->Indices(),
                               source->Subsets());
  return kOk;
}

MeshResource* MeshManager::Find(const std::string& name) {
  MeshTable& t = Table();
  auto it = t.resources.find(name);
  return it == t.resources.end() ? nullptr : it->second.get();
}

MeshResource* MeshManager::Acquire(const std::string& name) {
  if (MeshResource* found = Find(name)) return found;
  auto resource = std::make_unique<MeshResource>();
  LoadResource(resource.get(), name);
  // Taken before the move empties the local pointer. It stays valid as the table grows, because
  // the table holds the owning pointer and the resource itself does not move.
  MeshResource* raw = resource.get();
  Table().resources.emplace(name, std::move(resource));
  return raw;
}

gfx::GraphicsDevice* MeshManager::Device() { return Table().device; }
