#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GfxTypes.h"

// DirectX .x meshes (text and binary) read into plain arrays by our own
// reader, in the file's own left-handed space with its own winding (clockwise
// front faces) and texture coordinates (v down). All meshes and frames of a
// file are collapsed into one mesh with the frame transforms applied, its
// faces grouped by material: one subset per material, in the file's material
// order (meshes in file order). Polygons become fans from their first corner.
// A damaged file gives false, never a crash.

namespace platform {

struct XFileMaterial {
  gfx::ColorValue diffuse;  // the alpha is the file's face-colour alpha
  gfx::ColorValue specular;
  gfx::ColorValue emissive;
  float power = 0;
  std::string textureFile;  // as the file spells it (CP932); empty for none
};

// A range of the index list, three indices per face.
struct XFileSubset {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

struct XFileMesh {
  std::vector<gfx::MeshVertex> vertices;  // missing normals or UVs are zero
  std::vector<std::uint32_t> indices;     // a triangle list
  std::vector<XFileMaterial> materials;
  std::vector<XFileSubset> subsets;       // one per material, same order
  bool hasNormals = false;
  bool hasTextureCoords = false;
  bool hasVertexColors = false;
};

// Parses the bytes of a .x file. False (and `error` set) when it does not
// parse or holds no triangles.
bool ParseXFile(const std::string& bytes, XFileMesh& out, std::string* error = nullptr);

// Reads a game path and parses it.
bool LoadXFile(const std::string& gamePath, XFileMesh& out, std::string* error = nullptr);

}  // namespace platform
