// Our .x reader against Assimp's on every model the demo ships and on the
// loader tests' own files: the same subsets, materials and triangles, corner
// by corner. Assimp is kept for this comparison only; the game never calls it.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/XFileLoader.h"

namespace fs = std::filesystem;

namespace {

// Normal and texture coordinate stay 0 where a file has none. ReadWithOurs fills this by position,
// so the order of the members matters.
struct Corner {
  float x, y, z, nx, ny, nz, u, v;
};

// Corners are written out in full rather than indexed, so the two readers may merge vertices
// differently and still compare equal. A subset's place in the list is its material's number.
struct Model {
  std::vector<platform::XFileMaterial> materials;
  std::vector<std::vector<Corner>> subsets;  // three corners per face
  bool hasNormals = false, hasUv = false;
};

// Assimp's AI_MATKEY_ macros expand to three arguments, a key, a type and an index, which is why
// the calls seem to pass only one.
gfx::ColorValue Color(const aiMaterial* m, const char* key, unsigned type, unsigned index) {
  // Opaque black is what remains when the material lacks the key.
  aiColor4D c(0, 0, 0, 1.0f);
  m->Get(key, type, index, c);
  return {c.r, c.g, c.b, c.a};
}

// Tries one texture kind after another, since it doesn't matter here under which kind Assimp files
// the name. No texture gives an empty string, as in our reader.
std::string Texture(const aiMaterial* m) {
  for (int kind = aiTextureType_DIFFUSE; kind <= aiTextureType_UNKNOWN; ++kind) {
    aiString path;
    if (m->GetTextureCount(static_cast<aiTextureType>(kind)) > 0 &&
        m->GetTexture(static_cast<aiTextureType>(kind), 0, &path) == AI_SUCCESS)
      return std::string(path.data, path.length);
  }
  return {};
}

// Assimp's view, converted back to the file's own left-handed space.
bool ReadWithAssimp(const std::string& bytes, Model& out) {
  // The importer owns the scene and frees it on return, so everything needed is copied into out.
  Assimp::Importer importer;
  // The first flag mirrors the space, the winding and v together. Pre-transforming applies the
  // frames' matrices to the vertices, and triangulating splits quads, as our reader's output has
  // both done.
  const unsigned flags = aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices |
                         aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;
  // Data in memory has no file name, so the "x" tells Assimp which format to expect.
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), flags, "x");
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0) return false;
  // Both start true and one mesh without the data clears them. A scene with no meshes has already
  // been turned away, so they can't stay true for want of any.
  out.hasNormals = out.hasUv = true;
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    const aiMaterial* m = scene->mMaterials[i];
    platform::XFileMaterial mat;
    mat.diffuse = Color(m, AI_MATKEY_COLOR_DIFFUSE);
    mat.specular = Color(m, AI_MATKEY_COLOR_SPECULAR);
    mat.emissive = Color(m, AI_MATKEY_COLOR_EMISSIVE);
    m->Get(AI_MATKEY_SHININESS, mat.power);
    mat.textureFile = Texture(m);
    out.materials.push_back(mat);
  }
  // Sized by material, not by mesh: a material without triangles keeps an empty subset, and
  // mMaterialIndex can be used directly below.
  out.subsets.resize(out.materials.size());
  for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
    const aiMesh* mesh = scene->mMeshes[mi];
    out.hasNormals &= mesh->HasNormals();
    out.hasUv &= mesh->HasTextureCoords(0);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      // Triangulating leaves points and lines alone, so they are passed over here.
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned i = face.mIndices[k];
        Corner c{mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z, 0, 0, 0, 0, 0};
        if (mesh->HasNormals()) c.nx = mesh->mNormals[i].x, c.ny = mesh->mNormals[i].y, c.nz = mesh->mNormals[i].z;
        if (mesh->HasTextureCoords(0)) c.u = mesh->mTextureCoords[0][i].x, c.v = mesh->mTextureCoords[0][i].y;
        // Meshes that share a material add to the same subset, in the order of the scene.
        out.subsets[mesh->mMaterialIndex].push_back(c);
      }
    }
  }
  return true;
}

bool ReadWithOurs(const std::string& bytes, Model& out, std::string& error) {
  platform::XFileMesh m;
  if (!platform::ParseXFile(bytes, m, &error)) return false;
  out.materials = m.materials;
  out.hasNormals = m.hasNormals;
  out.hasUv = m.hasTextureCoords;
  for (const platform::XFileSubset& s : m.subsets) {
    std::vector<Corner> corners;
    // A subset is a run in the index list: first 6 and count 3 give places 6, 7 and 8.
    for (std::uint32_t i = s.firstIndex; i < s.firstIndex + s.indexCount; ++i) {
      const gfx::MeshVertex& v = m.vertices.at(m.indices.at(i));
      corners.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
    }
    out.subsets.push_back(corners);
  }
  return true;
}

// The tolerance is absolute, since a comparison relative to the value would be very strict near 0.
void ExpectColor(const gfx::ColorValue& a, const gfx::ColorValue& b, const std::string& what) {
  EXPECT_NEAR(a.r, b.r, 1e-5) << what;
  EXPECT_NEAR(a.g, b.g, 1e-5) << what;
  EXPECT_NEAR(a.b, b.b, 1e-5) << what;
  EXPECT_NEAR(a.a, b.a, 1e-5) << what;
}

// A failed ASSERT leaves only this function, so the caller's loop still goes on to the next model.
void ExpectSameModel(const std::string& name, const std::string& bytes) {
  Model theirs, ours;
  std::string error;
  ASSERT_TRUE(ReadWithAssimp(bytes, theirs)) << name;
  ASSERT_TRUE(ReadWithOurs(bytes, ours, error)) << name << ": " << error;
  EXPECT_EQ(ours.hasNormals, theirs.hasNormals) << name;
  EXPECT_EQ(ours.hasUv, theirs.hasUv) << name;
  // The counts must agree before the loop, which indexes both lists; the same holds for the
  // subsets and their corners below.
  ASSERT_EQ(ours.materials.size(), theirs.materials.size()) << name;
  for (size_t i = 0; i < ours.materials.size(); ++i) {
    const std::string what = name + " material " + std::to_string(i);
    ExpectColor(ours.materials[i].diffuse, theirs.materials[i].diffuse, what);
    ExpectColor(ours.materials[i].specular, theirs.materials[i].specular, what);
    ExpectColor(ours.materials[i].emissive, theirs.materials[i].emissive, what);
    EXPECT_FLOAT_EQ(ours.materials[i].power, theirs.materials[i].power) << what;
    EXPECT_EQ(ours.materials[i].textureFile, theirs.materials[i].textureFile) << what;
  }
  ASSERT_EQ(ours.subsets.size(), theirs.subsets.size()) << name;
  for (size_t s = 0; s < ours.subsets.size(); ++s) {
    ASSERT_EQ(ours.subsets[s].size(), theirs.subsets[s].size()) << name << " subset " << s;
    for (size_t i = 0; i < ours.subsets[s].size(); ++i) {
      const Corner &a = ours.subsets[s][i], &b = theirs.subsets[s][i];
      const std::string what = name + " subset " + std::to_string(s) + " corner " + std::to_string(i);
      EXPECT_NEAR(a.x, b.x, 1e-4) << what;
      EXPECT_NEAR(a.y, b.y, 1e-4) << what;
      EXPECT_NEAR(a.z, b.z, 1e-4) << what;
      // If the flags differ, that has been reported above; here one side would then be all zeros.
      if (ours.hasNormals) {
        EXPECT_NEAR(a.nx, b.nx, 1e-4) << what;
        EXPECT_NEAR(a.ny, b.ny, 1e-4) << what;
        EXPECT_NEAR(a.nz, b.nz, 1e-4) << what;
      }
      if (ours.hasUv) {
        EXPECT_NEAR(a.u, b.u, 1e-5) << what;
        EXPECT_NEAR(a.v, b.v, 1e-5) << what;
      }
    }
  }
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which then fails in ExpectSameModel.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every .x the demo ships, from its sources and from what the tools built.
TEST(XFileOracleTest, EveryDemoModelReadsAsAssimpReadsIt) {
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(TG_SOURCE_DIR) / "content", fs::path(TG_GAMEDATA_PARENT) / "GameData"}) {
    // The directory iterator throws on a missing folder, so a root that isn't there is skipped.
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && (e.path().extension() == ".x" || e.path().extension() == ".X"))
        files.push_back(e.path());
  }
  // Without this the test would pass when neither folder held a model.
  ASSERT_FALSE(files.empty());
  for (const fs::path& p : files) ExpectSameModel(p.string(), ReadAll(p));
}

// The shapes the demo's files do not show: nested frames with rotation and
// scale (normals carried by the inverse transpose), quads, several meshes,
// a short material index list and a named material used by reference. (With
// several meshes we keep the file's order, which Assimp takes only when a
// frame's own meshes come before its child frames, as here.)
TEST(XFileOracleTest, FramesQuadsAndMaterialFormsReadAsAssimpReadsThem) {
  // In the nested case a point takes the inner matrix first: (0,1,0) becomes (0,3,5), then
  // (11,5,3) through the outer one. The inner normal (0,0.6,-0.8) ends up along (-0.4,0.2,0); the
  // plain matrices would give (-1.6,1.8,0). In the short list a single index serves two faces, so
  // both must get material 0.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"nested frames", R"(xof 0303txt 0032
Frame Outer {
 FrameTransformMatrix { 0.0,0.0,-2.0,0.0, 0.0,1.0,0.0,0.0, 2.0,0.0,0.0,0.0, 1.0,2.0,3.0,1.0;; }
 Mesh b {
  3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
  1; 3;0,1,2;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }
  MeshTextureCoords { 3; 0.0;1.0;, 0.0;0.0;, 1.0;1.0;; }
  MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "Red.bmp"; } } }
 }
 Frame Inner {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,3.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,5.0,1.0;; }
  Mesh a {
   4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
   1; 4;0,1,2,3;;
   MeshNormals { 1; 0.0;0.6;-0.8;; 1; 4;0,0,0,0;; }
   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
   MeshMaterialList { 1; 1; 0;; Material { 0.5;0.5;0.5;1.0;; 3.0; 0.1;0.1;0.1;; 0.0;0.0;0.0;; } }
  }
 }
}
)"},
      {"short index list", R"(xof 0303txt 0032
Mesh m {
 4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 1; 1; 0;; Material { 0.2;0.3;0.4;0.5;; 9.0; 0.5;0.5;0.5;; 0.25;0.0;0.0;; } }
}
)"},
      {"material by reference", R"(xof 0303txt 0032
Material Shared { 0.1;0.2;0.3;1.0;; 4.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "Shared.tga"; } }
Mesh m {
 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; { Shared } }
}
)"},
  };
  for (const auto& c : cases) ExpectSameModel(c.name, c.text);
}

}  // namespace
