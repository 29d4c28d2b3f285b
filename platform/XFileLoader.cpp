#include "platform/XFileLoader.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "platform/GamePath.h"

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

gfx::ColorValue ReadColor(const aiMaterial* m, const char* key, unsigned type, unsigned index,
                          float defaultAlpha) {
  aiColor4D c(0, 0, 0, defaultAlpha);
  m->Get(key, type, index, c);
  return {c.r, c.g, c.b, c.a};
}

// An .x material names at most one texture: take it under whichever kind the
// importer filed it.
std::string FirstTexture(const aiMaterial* m) {
  static const aiTextureType kKinds[] = {
      aiTextureType_DIFFUSE,  aiTextureType_HEIGHT,   aiTextureType_NORMALS,
      aiTextureType_SPECULAR, aiTextureType_AMBIENT,  aiTextureType_EMISSIVE,
      aiTextureType_SHININESS, aiTextureType_OPACITY, aiTextureType_UNKNOWN};
  for (aiTextureType kind : kKinds) {
    aiString path;
    if (m->GetTextureCount(kind) > 0 && m->GetTexture(kind, 0, &path) == AI_SUCCESS)
      return std::string(path.data, path.length);
  }
  return {};
}

}  // namespace

bool ParseXFile(const std::string& bytes, XFileMesh& out, std::string* error) {
  out = XFileMesh{};
  if (bytes.empty()) {
    SetError(error, "empty file");
    return false;
  }
  Assimp::Importer importer;
  // The importer turns .x data into right-handed space, reversing the winding
  // and flipping v; converting back to left-handed undoes all three, so the
  // game sees exactly what the file holds.
  const unsigned flags = aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices |
                         aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), flags, "x");
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0) {
    SetError(error, scene ? "no mesh in the file" : importer.GetErrorString());
    return false;
  }

  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    const aiMaterial* m = scene->mMaterials[i];
    XFileMaterial mat;
    mat.diffuse = ReadColor(m, AI_MATKEY_COLOR_DIFFUSE, 1.0f);
    mat.specular = ReadColor(m, AI_MATKEY_COLOR_SPECULAR, 1.0f);
    mat.emissive = ReadColor(m, AI_MATKEY_COLOR_EMISSIVE, 1.0f);
    m->Get(AI_MATKEY_SHININESS, mat.power);
    mat.textureFile = FirstTexture(m);
    out.materials.push_back(std::move(mat));
  }
  out.subsets.resize(out.materials.size());

  // Faces grouped by material in material order, each group keeping the order
  // of the importer's meshes.
  // A mesh that lacks normals or UVs makes the whole file count as lacking them.
  bool allNormals = true, allUv = true, anyColors = false;
  for (unsigned matIndex = 0; matIndex < out.materials.size(); ++matIndex) {
    XFileSubset& subset = out.subsets[matIndex];
    subset.firstIndex = static_cast<std::uint32_t>(out.indices.size());
    for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
      const aiMesh* mesh = scene->mMeshes[mi];
      if (mesh->mMaterialIndex != matIndex) continue;
      const auto base = static_cast<std::uint32_t>(out.vertices.size());
      allNormals &= mesh->HasNormals();
      allUv &= mesh->HasTextureCoords(0);
      anyColors |= mesh->HasVertexColors(0);
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        gfx::MeshVertex mv{};
        mv.x = mesh->mVertices[v].x;
        mv.y = mesh->mVertices[v].y;
        mv.z = mesh->mVertices[v].z;
        if (mesh->HasNormals()) {
          mv.nx = mesh->mNormals[v].x;
          mv.ny = mesh->mNormals[v].y;
          mv.nz = mesh->mNormals[v].z;
        }
        if (mesh->HasTextureCoords(0)) {
          mv.u = mesh->mTextureCoords[0][v].x;
          mv.v = mesh->mTextureCoords[0][v].y;
        }
        out.vertices.push_back(mv);
      }
      for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3) continue;  // points and lines draw nothing
        bool inRange = true;
        for (unsigned k = 0; k < 3; ++k) inRange &= face.mIndices[k] < mesh->mNumVertices;
        if (!inRange) continue;
        for (unsigned k = 0; k < 3; ++k) out.indices.push_back(base + face.mIndices[k]);
      }
    }
    subset.indexCount = static_cast<std::uint32_t>(out.indices.size()) - subset.firstIndex;
  }
  if (out.indices.empty()) {
    out = XFileMesh{};
    SetError(error, "no triangles in the file");
    return false;
  }
  out.hasNormals = allNormals;
  out.hasTextureCoords = allUv;
  out.hasVertexColors = anyColors;
  return true;
}

bool LoadXFile(const std::string& gamePath, XFileMesh& out, std::string* error) {
  out = XFileMesh{};
  std::string bytes;
  if (!ReadGameFile(gamePath, bytes)) {
    SetError(error, "cannot read the file");
    return false;
  }
  return ParseXFile(bytes, out, error);
}

}  // namespace platform
