/*
 * Checks loading, sharing, scaling, drawing and ray tests of models, then the command, rotation
 * and box operations of MeshObject. MeshTest builds a small game folder on disk and points
 * MeshManager at it; SetMesh then loads through the manager's table, so objects naming the same
 * model share one resource. A RecordingDevice logs uploads and draw calls in place of a real
 * screen. The table is static state, so Init() must precede loading and ReleaseAll() must follow
 * before the device goes away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"
#include "engine/TextureManager.h"
#include "platform/GamePath.h"
#include "platform/headless/RecordingDevice.h"

namespace fs = std::filesystem;

namespace {

// A 2 x 2 quad in the plane z = 5 facing -z (clockwise from there), with UVs
// and normals; one material with a texture, one without (used by a second
// quad at z = 6, facing +z).
const char kPanels[] = R"(xof 0303txt 0032
Mesh panels {
 8;
 -1.0;-1.0;5.0;, -1.0;1.0;5.0;, 1.0;1.0;5.0;, 1.0;-1.0;5.0;,
 -1.0;-1.0;6.0;, 1.0;-1.0;6.0;, 1.0;1.0;6.0;, -1.0;1.0;6.0;;
 2; 4;0,1,2,3;, 4;4,5,6,7;;
 MeshNormals { 2; 0.0;0.0;-1.0;, 0.0;0.0;1.0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
 MeshTextureCoords { 8; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
 MeshMaterialList {
  2; 2; 0, 1;;
  Material { 1.0;1.0;1.0;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; TextureFilename { "Panel.bmp"; } }
  Material { 0.3;0.4;0.5;1.0;; 2.0; 0.0;0.0;0.0;; 0.1;0.0;0.0;; }
 }
}
)";

// One triangle in z = 0, clockwise from -z, with a normal in the file that
// is plainly not the face's (to tell kept normals from computed ones).
std::string Triangle(bool normals, bool uvs) {
  // The corners run (0,0,0), (0,1,0), (1,0,0), so the computed normal is (0,0,-1), while the one
  // written to the file is (0,1,0). The two flags choose which optional blocks the loader finds.
  std::string s = "xof 0303txt 0032\nMesh tri {\n 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;\n 1; 3;0,1,2;;\n";
  if (normals) s += " MeshNormals { 1; 0.0;1.0;0.0;; 1; 3;0,0,0;; }\n";
  if (uvs) s += " MeshTextureCoords { 3; 0.0;1.0;, 0.0;0.0;, 1.0;1.0;; }\n";
  s += " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n";
  return s;
}

// A 2 x 2 24-bit BMP, bottom row first: red, green / blue, white.
std::string TinyBmp() {
  std::string b = "BM";
  // Writes the lowest byte first, as BMP requires, whatever the byte order of the machine.
  auto put32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&b](std::uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  // 54 bytes of headers plus 16 of pixels. A row of two 3-byte pixels is 6 bytes, padded to 8
  // because BMP rows are multiples of four, and there are two rows.
  put32(54 + 16);
  put32(0);
  put32(54);
  put32(40);
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  put32(0);
  put32(16);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  // Pixels are stored blue, green, red, so 0, 0, 255 is red.
  const unsigned char rows[16] = {0, 0, 255, 0, 255, 0, 0, 0,   // bottom: red, green
                                  255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
  b.append(reinterpret_cast<const char*>(rows), 16);
  return b;
}

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldRoot_ = platform::GameRoot();
    // Process id and test name keep tests running side by side out of each other's folders. The
    // folder is emptied first in case an earlier process with the same id left one behind.
    root_ = fs::temp_directory_path() /
            ("tg-mesh-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "GameData" / "XFile");
    fs::create_directories(root_ / "GameData" / "Texture" / "XFile");
    platform::SetGameRoot(root_);
    Write("GameData/XFile/Panels.x", kPanels);
    Write("GameData/Texture/XFile/Panel.bmp", TinyBmp());
    MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &device);
  }
  void TearDown() override {
    // Loaded resources hold textures and meshes made by the device member, so they are released
    // while the device still exists.
    MeshManager::ReleaseAll();
    platform::SetGameRoot(oldRoot_);
    fs::remove_all(root_);
  }
  void Write(const std::string& rel, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a loader opens the file. The folder must already exist.
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }

  headless::RecordingDevice device;
  fs::path oldRoot_, root_;
};

void ExpectVec(const gfx::Vec3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(MeshTest, SetMeshLoadsOnceAndTakesTheBox) {
  MeshObject a, b;
  a.SetMesh("Panels.x");
  b.SetMesh("Panels.x");
  ASSERT_NE(a.resource, nullptr);
  // The same pointer, not an equal copy: a change to one object's resource shows in the other.
  EXPECT_EQ(a.resource, b.resource);
  EXPECT_EQ(a.resource, MeshManager::Find("Panels.x"));
  EXPECT_EQ(a.resource->name, "Panels.x");
  ExpectVec(a.boxMin, -1, -1, 5);
  ExpectVec(a.boxMax, 1, 1, 6);
  ExpectVec(a.resource->boundingBoxMax, 1, 1, 6);

  const MeshResource& r = *a.resource;
  ASSERT_EQ(r.materialCount, 2u);
  // Ambient takes the diffuse colour.
  EXPECT_FLOAT_EQ(r.materials[1].ambient.r, 0.3f);
  EXPECT_FLOAT_EQ(r.materials[1].ambient.g, 0.4f);
  EXPECT_FLOAT_EQ(r.materials[1].ambient.b, 0.5f);
  EXPECT_FLOAT_EQ(r.materials[1].emissive.r, 0.1f);
  EXPECT_FLOAT_EQ(r.materials[0].power, 8.0f);
  // The texture is uploaded as stored: no colour key, top row first.
  ASSERT_NE(r.textures[0], nullptr);
  EXPECT_EQ(r.textures[1], nullptr);
  const auto* tex = static_cast<const headless::RecordedTexture*>(r.textures[0].get());
  ASSERT_EQ(tex->pixels.size(), 4u);
  // Blue, white, red, green as alpha, red, green, blue. The file has its bottom row first, so the
  // loader turned the rows over and made each pixel opaque.
  EXPECT_EQ(tex->pixels[0], 0xFF0000FFu);
  EXPECT_EQ(tex->pixels[1], 0xFFFFFFFFu);
  EXPECT_EQ(tex->pixels[2], 0xFFFF0000u);
  EXPECT_EQ(tex->pixels[3], 0xFF00FF00u);
  // Two objects use the model, but its picture was uploaded once.
  EXPECT_EQ(device.texturesCreated, 1);

  // The device got the same data the CPU keeps.
  ASSERT_NE(a.GetD3DXMesh(), nullptr);
  // Each of the two quads is split into two triangles.
  EXPECT_EQ(a.GetD3DXMesh()->FaceCount(), 4u);
}

TEST_F(MeshTest, NormalsAreKeptOnlyForPositionNormalAndUvFiles) {
  const struct {
    const char* file;
    bool normals, uvs;
    float expectedNy, expectedNz;
  } cases[] = {
      {"Both.x", true, true, 1.0f, 0.0f},           // the file's (odd) normal
      {"NoUv.x", true, false, 0.0f, -1.0f},         // converted: computed normal
      {"NoNormals.x", false, true, 0.0f, -1.0f},    // computed, facing the front side
  };
  // Every case has its own file name, because a name already in the table would bring back the
  // model loaded first.
  for (const auto& c : cases) {
    Write(std::string("GameData/XFile/") + c.file, Triangle(c.normals, c.uvs));
    MeshObject o;
    o.SetMesh(c.file);
    ASSERT_NE(o.GetD3DXMesh(), nullptr) << c.file;
    for (const gfx::MeshVertex& v : o.GetD3DXMesh()->Vertices()) {
      EXPECT_NEAR(v.ny, c.expectedNy, 1e-6f) << c.file;
      EXPECT_NEAR(v.nz, c.expectedNz, 1e-6f) << c.file;
    }
  }
}

TEST_F(MeshTest, VerticesNoFaceUsesDoNotWidenTheBox) {
  // The fourth vertex, at (100,100,100), belongs to no face. It must be dropped: kept, it would
  // stretch the box, and with it the collisions, far beyond what is seen.
  Write("GameData/XFile/Stray.x",
        "xof 0303txt 0032\nMesh m { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, "
        "100.0;100.0;100.0;; 1; 3;0,2,1;; }\n");
  MeshObject o;
  o.SetMesh("Stray.x");
  ASSERT_NE(o.GetD3DXMesh(), nullptr);
  EXPECT_EQ(o.GetD3DXMesh()->Vertices().size(), 3u);
  ExpectVec(o.boxMax, 1, 1, 0);
}

TEST(MeshNormalsTest, LargerFacesWeighMore) {
  // Two faces share vertex 0: a big one facing -z and a small one facing +y.
  std::vector<gfx::MeshVertex> v(5);
  auto at = [&v](int i, float x, float y, float z) { v[i].x = x, v[i].y = y, v[i].z = z; };
  at(0, 0, 0, 0);
  at(1, 0, 4, 0);
  at(2, 4, 0, 0);
  at(3, 1, 0, 0);
  at(4, 0, 0, 1);
  // The cross product of two edges is twice the face's area, which gives the weighting: areas 8
  // and 0.5 contribute lengths 16 and 1. With equal weights the shared normal would lean 45
  // degrees instead of about 3.6.
  ComputeVertexNormals(v, {0, 1, 2, 0, 4, 3});
  // Sum (0, 0, -16) + (0, 1, 0), normalised.
  const float len = std::sqrt(16.0f * 16.0f + 1.0f);
  EXPECT_NEAR(v[0].ny, 1.0f / len, 1e-6f);
  EXPECT_NEAR(v[0].nz, -16.0f / len, 1e-6f);
  // Vertices 1 and 4 each belong to a single face and so take its normal unchanged.
  EXPECT_NEAR(v[1].nz, -1.0f, 1e-6f);
  EXPECT_NEAR(v[4].ny, 1.0f, 1e-6f);
}

TEST_F(MeshTest, CloneScaledMeshHalvesTheBoxAndKeepsTheRest) {
  MeshObject o;
  o.SetMesh("Panels.x");
  const Mesh* source = o.GetD3DXMesh();
  ASSERT_NE(source, nullptr);
  std::unique_ptr<Mesh> half;
  ASSERT_EQ(MeshManager::CloneScaledMesh(half, source, 0.5f), kOk);
  ASSERT_NE(half, nullptr);
  gfx::Vec3 mn, mx;
  ASSERT_TRUE(half->ComputeBoundingBox(mn, mx));
  // Scaling is about the origin, so the mesh also moves nearer: z from 5 and 6 becomes 2.5 and 3.
  ExpectVec(mn, -0.5f, -0.5f, 2.5f);
  ExpectVec(mx, 0.5f, 0.5f, 3.0f);
  ASSERT_EQ(half->Vertices().size(), source->Vertices().size());
  for (std::size_t i = 0; i < source->Vertices().size(); ++i) {
    // Normals are directions and must stay of unit length, so a uniform scale leaves them as they
    // were.
    EXPECT_EQ(half->Vertices()[i].nz, source->Vertices()[i].nz);
    EXPECT_EQ(half->Vertices()[i].u, source->Vertices()[i].u);
    EXPECT_EQ(half->Vertices()[i].v, source->Vertices()[i].v);
  }
  EXPECT_EQ(half->Indices(), source->Indices());
  ASSERT_EQ(half->Subsets().size(), 2u);
  EXPECT_EQ(half->Subsets()[1].indexCount, source->Subsets()[1].indexCount);

  std::unique_ptr<Mesh> none;
  // A model that failed to load has no mesh, so a null source must give a failure code and leave
  // the output empty.
  EXPECT_TRUE(Failed(MeshManager::CloneScaledMesh(none, nullptr, 0.5f)));
  EXPECT_EQ(none, nullptr);
}

TEST_F(MeshTest, RayHitsFromBothFacesInDirectionUnits) {
  MeshObject o;
  o.SetMesh("Panels.x");
  const Mesh* mesh = o.GetD3DXMesh();
  ASSERT_NE(mesh, nullptr);
  // Distances count in lengths of the direction vector: from z = 0 with (0,0,2), the panels at 5
  // and 6 lie at 2.5 and 3. The point (0.5, 0.25) is on neither diagonal of a quad, so a ray meets
  // one triangle per panel and no distance appears twice.
  const struct {
    const char* what;
    gfx::Vec3 origin, direction;
    std::vector<float> distances;  // sorted
  } cases[] = {
      {"front faces, direction of length 2", {0.5f, 0.25f, 0}, {0, 0, 2}, {2.5f, 3.0f}},
      {"back faces, from behind", {0.5f, 0.25f, 10}, {0, 0, -1}, {4.0f, 5.0f}},
      {"between the panels", {0.5f, 0.25f, 5.5f}, {0, 0, 1}, {0.5f}},
      {"pointing away", {0.5f, 0.25f, 0}, {0, 0, -1}, {}},
      {"beside the panels", {3, 0, 0}, {0, 0, 1}, {}},
      {"parallel to them", {-5, 0, 5}, {1, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    std::vector<MeshHit> hits;
    EXPECT_EQ(IntersectMesh(mesh, c.origin, c.direction, hits), !c.distances.empty()) << c.what;
    std::vector<float> got;
    for (const MeshHit& h : hits) got.push_back(h.distance);
    // The order of the hits is not part of what is checked, so they are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), c.distances.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.distances[i], 1e-5f) << c.what;
  }

  // The barycentric weights place the hit on its face.
  std::vector<MeshHit> hits;
  ASSERT_TRUE(mesh->Intersect({0.5f, 0.25f, 0}, {0, 0, 1}, hits));
  for (const MeshHit& h : hits) {
    const auto& vs = mesh->Vertices();
    const auto& is = mesh->Indices();
    const gfx::MeshVertex& p0 = vs[is[h.faceIndex * 3]];
    const gfx::MeshVertex& p1 = vs[is[h.faceIndex * 3 + 1]];
    const gfx::MeshVertex& p2 = vs[is[h.faceIndex * 3 + 2]];
    // u weighs the second corner and v the third; the first gets what is left, 1 - u - v. A swap
    // of u and v would put the point elsewhere on the face.
    EXPECT_NEAR(p0.x + h.u * (p1.x - p0.x) + h.v * (p2.x - p0.x), 0.5f, 1e-5f);
    EXPECT_NEAR(p0.y + h.u * (p1.y - p0.y) + h.v * (p2.y - p0.y), 0.25f, 1e-5f);
  }
}

TEST_F(MeshTest, AMeshThatFailsToLoadIsTriedOnceAndDrawsNothing) {
  MeshObject a, b;
  a.SetMesh("Late.x");
  // A failed load still leaves a resource, without a mesh, so callers have to test the mesh and
  // not the resource. That entry is also what stops a second attempt.
  ASSERT_NE(a.resource, nullptr);
  EXPECT_EQ(a.resource->mesh, nullptr);
  // The file turning up later in the same scene is not looked at again.
  Write("GameData/XFile/Late.x", kPanels);
  b.SetMesh("Late.x");
  EXPECT_EQ(b.resource, a.resource);
  EXPECT_EQ(b.GetD3DXMesh(), nullptr);
  ExpectVec(b.boxMin, 0, 0, 0);
  ExpectVec(b.boxMax, 0, 0, 0);
  std::vector<MeshHit> hits;
  // A null mesh counts as a miss.
  EXPECT_FALSE(IntersectMesh(b.GetD3DXMesh(), {0, 0, 0}, {0, 0, 1}, hits));
  EXPECT_TRUE(hits.empty());
  device.ResetLog();
  a.Render();
  b.Render();
  EXPECT_TRUE(device.draws.empty());
  EXPECT_TRUE(Failed(MeshManager::LoadXFile(a.resource, "Missing.x")));

  // The next scene tries again.
  MeshManager::ReleaseAll();
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &device);
  MeshObject c;
  c.SetMesh("Late.x");
  EXPECT_NE(c.GetD3DXMesh(), nullptr);
}

// A model that is there but cannot be read is not called missing; the
// scenes that need it repeat the resource's reason.
TEST_F(MeshTest, AModelThatFailsSaysWhyOncePerLoad) {
  Write("GameData/XFile/Random.x", std::string("\x13\x9c\xf0 not a model at all", 22));
  // Begins as a real model and breaks off half way, so the header alone does not give it away.
  Write("GameData/XFile/Cut.x", std::string(kPanels).substr(0, std::string(kPanels).size() / 2));
  struct Case {
    const char* name;
    const char* problem;  // the start of it
  };
  const Case cases[] = {{"Gone.x", "is missing"},
                        {"Random.x", "cannot be decoded: "},
                        {"Cut.x", "cannot be decoded: "},
                        {"Panels.x", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    MeshObject a, b;
    a.SetMesh(c.name);
    // The second request finds the failed entry and must print nothing. The exact comparison with
    // a single line below would catch a repeat.
    b.SetMesh(c.name);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(a.resource, nullptr);
    const std::string& problem = a.resource->problem;
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem);
    if (*c.problem) {
      EXPECT_GT(problem.size(), std::string(c.problem).size() - 1);
      EXPECT_EQ(said, "tessarin-grux: GameData\\XFile\\" + std::string(c.name) + ": " + problem + "\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST_F(MeshTest, PreloadFillsTheTable) {
  EXPECT_EQ(MeshManager::Find("Panels.x"), nullptr);
  MeshManager::Preload("Panels.x");
  MeshResource* r = MeshManager::Find("Panels.x");
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->mesh, nullptr);
  // Preloading a known name must keep the existing resource, since objects may already point at
  // it.
  MeshManager::Preload("Panels.x");
  EXPECT_EQ(MeshManager::Find("Panels.x"), r);
  // Names compare byte by byte.
  EXPECT_EQ(MeshManager::Find("panels.x"), nullptr);
}

// A model's textures count against the texture budget while the model is
// held, and are given back with it at the scene change.
TEST_F(MeshTest, ReleasedModelsGiveTheirTexturesBudgetBack) {
  // Measured first, so textures held elsewhere do not disturb the result.
  const std::size_t before = TextureBytesHeld();
  MeshManager::Preload("Panels.x");
  // Four bytes for each of the four pixels, 16 in all, although the file stores three per pixel.
  EXPECT_EQ(TextureBytesHeld(), before + 2 * 2 * 4);  // the 2 x 2 panel picture
  MeshManager::ReleaseAll();
  EXPECT_EQ(TextureBytesHeld(), before);
}

TEST_F(MeshTest, EachObjectDrawsWithItsOwnAlpha) {
  MeshObject a, b;
  a.SetMesh("Panels.x");
  b.SetMesh("Panels.x");
  // Both objects draw one shared resource, so each must put its own alpha into the materials when
  // it renders. Alpha is multiplied by 0.004: 255 gives 1.02, slightly above 1 and not clamped,
  // and 128 gives 0.512.
  a.alpha = 255;
  b.alpha = 128;
  a.SetPosition(1, 2, 3);
  b.SetPosition(-4, 0, 0);
  device.ResetLog();
  a.Render();
  b.Render();
  ASSERT_EQ(device.draws.size(), 4u);  // two subsets each
  const struct {
    float alpha, worldX;
    bool textured;
  } expected[] = {{1.02f, 1, true}, {1.02f, 1, false}, {0.512f, -4, true}, {0.512f, -4, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    const headless::DrawCall& d = device.draws[i];
    EXPECT_EQ(d.kind, headless::DrawCall::Kind::Mesh);
    const gfx::Material& m = d.state.material;
    EXPECT_FLOAT_EQ(m.diffuse.a, expected[i].alpha) << i;
    EXPECT_FLOAT_EQ(m.ambient.a, expected[i].alpha) << i;
    EXPECT_FLOAT_EQ(m.specular.a, expected[i].alpha) << i;
    EXPECT_FLOAT_EQ(m.emissive.a, expected[i].alpha) << i;
    // With row vectors, the translation is in the last row of the world matrix.
    EXPECT_EQ(d.state.world.m[3][0], expected[i].worldX) << i;
    EXPECT_EQ(d.state.texture0 != nullptr, expected[i].textured) << i;
    EXPECT_EQ(d.indexCount, 6u) << i;
  }
  // The first subset uses indices 0 to 5, two triangles, so the second starts at 6.
  EXPECT_EQ(device.draws[1].firstIndex, 6u);
  EXPECT_EQ(device.State().texture0, nullptr);  // unbound after drawing
}

TEST_F(MeshTest, NothingMeansNoMesh) {
  MeshObject o;
  o.SetMesh("Panels.x");
  ASSERT_NE(o.resource, nullptr);
  // "Nothing" is a reserved name that takes the mesh away. It is set after a real model to show
  // that the resource and the box are cleared too, while the name itself is kept.
  o.SetMesh("Nothing");
  EXPECT_EQ(o.resource, nullptr);
  EXPECT_EQ(o.meshName, "Nothing");
  EXPECT_EQ(o.GetD3DXMesh(), nullptr);
  ExpectVec(o.boxMin, 0, 0, 0);
  ExpectVec(o.boxMax, 0, 0, 0);
  device.ResetLog();
  o.Render();
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshTest, SetResourceDrawsAnotherResourceKeepingNameAndBox) {
  MeshObject o;
  o.SetMesh("Panels.x");
  MeshResource own;
  // Loads into a resource outside the table, so changing it leaves other users of Panels.x alone.
  MeshManager::LoadResource(&own, "Panels.x");
  ASSERT_NE(own.mesh, nullptr);
  IgnoreFailure(MeshManager::CloneScaledMesh(own.mesh, MeshManager::Find("Panels.x")->mesh.get(), 0.5f),
      "without a source mesh there is nothing to scale");
  o.SetResource(&own);
  EXPECT_EQ(o.meshName, "Panels.x");
  // The box still has the size of the original, z up to 6, although the mesh drawn ends at 3.
  // Collisions therefore do not follow the scaled look.
  ExpectVec(o.boxMax, 1, 1, 6);
  device.ResetLog();
  o.Render();
  ASSERT_EQ(device.draws.size(), 2u);
  const auto* drawn = static_cast<const headless::RecordedMesh*>(device.draws[0].mesh);
  EXPECT_FLOAT_EQ(drawn->vertices[0].z, own.mesh->Vertices()[0].z);
  // The first vertex moved from z = 5 to 2.5; a value near 5 would mean the table's mesh was
  // drawn.
  EXPECT_LT(drawn->vertices[0].z, 3.01f);
}

TEST(MeshDemoContentTest, TheTestTankHasTwoMaterialsAndItsTexture) {
  const fs::path oldRoot = platform::GameRoot();
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  headless::RecordingDevice device;
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &device);
  {
    MeshObject tank;
    tank.SetMesh("TestTank.x");
    ASSERT_NE(tank.GetD3DXMesh(), nullptr);
    ASSERT_EQ(tank.resource->materialCount, 2u);
    ASSERT_NE(tank.resource->textures[0], nullptr);
    EXPECT_EQ(tank.resource->textures[0]->Width(), 64);
    EXPECT_EQ(tank.resource->textures[1], nullptr);
    EXPECT_GT(tank.boxMax.z, 1.9f);  // the barrel points along +z
    EXPECT_FLOAT_EQ(tank.boxMin.y, 0.0f);
    // Every face winds clockwise seen from outside: its normal (from the
    // file) agrees with the face's own.
    const Mesh& m = *tank.GetD3DXMesh();
    for (std::uint32_t f = 0; f < m.FaceCount(); ++f) {
      const gfx::MeshVertex& a = m.Vertices()[m.Indices()[f * 3]];
      const gfx::MeshVertex& b = m.Vertices()[m.Indices()[f * 3 + 1]];
      const gfx::MeshVertex& c = m.Vertices()[m.Indices()[f * 3 + 2]];
      const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
      const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
      // Cross product of the two edges from the first corner, left unnormalised because only the
      // sign of the dot product matters. A face without area gives 0 and fails too.
      const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
      EXPECT_GT(nx * a.nx + ny * a.ny + nz * a.nz, 0.0f) << "face " << f;
    }
  }
  MeshManager::ReleaseAll();
  platform::SetGameRoot(oldRoot);
}

// --- the object's own operations

TEST(MeshObjectTest, CommandsAreKeptOncePerKindInOrder) {
  MeshObject o;
  // A new object already holds the start command, so the two added below become entries 1 and 2.
  EXPECT_EQ(o.HasCommand(CommandKind::kStart), 1);
  EXPECT_EQ(o.HasCommand(CommandKind::kTurnLeft), 0);
  o.commands.emplace_back(CommandKind::kForward, 1.0f, 2.0f, 3.0f);
  o.commands.emplace_back(CommandKind::kTurnRight, 0.0f, 0.0f, 0.0f);
  // The four work values start at zero whatever the x, y and z of the command.
  EXPECT_EQ(o.commands[1].work, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(o.commands[1].z, 3.0f);

  // Removal closes the gap and keeps the order: start (0) and turn right (201) remain, now at 0
  // and 1.
  o.RemoveCommand(CommandKind::kForward);
  ASSERT_EQ(o.commands.size(), 2u);
  EXPECT_EQ(o.commands[0].kind, 0);
  EXPECT_EQ(o.commands[1].kind, 201);
  o.RemoveCommand(CommandKind::kForward);  // none left: nothing changes
  EXPECT_EQ(o.commands.size(), 2u);

  o.ClearCommands();
  EXPECT_TRUE(o.commands.empty());
  EXPECT_EQ(o.HasCommand(CommandKind::kStart), 0);
  EXPECT_EQ(o.HasCommand(CommandKind::kTurnLeft), 0);
}

TEST(MeshObjectTest, SetRotationKeepsThePositionAndRotateTurnsAboutTheOrigin) {
  MeshObject o;
  o.SetPosition(1, 2, 3);
  o.SetRotation(0, 90, 0);
  gfx::Vec3 p;
  ExpectVec(*o.GetPosition(&p), 1, 2, 3);
  EXPECT_EQ(o.angleY, 90.0f);
  // Yaw 90 turns +z (the model's front) to +x.
  EXPECT_NEAR(o.objectMatrix.m[2][0], 1.0f, 1e-6f);

  MeshObject r;
  r.SetPosition(1, 0, 0);
  // Rotate turns the whole matrix, position included, so (1,0,0) swings round to (0,0,-1).
  // SetRotation above turned the object on the spot.
  r.Rotate(0, 90, 0);
  ExpectVec(*r.GetPosition(&p), 0, 0, -1, 1e-6f);
  EXPECT_EQ(r.angleY, 0.0f);  // Rotate leaves the angles alone
  // Stores all three angles but must leave the position where Rotate put it.
  r.SetOrientation(10, 20, 30);
  EXPECT_EQ(r.angleX, 10.0f);
  EXPECT_EQ(r.angleZ, 30.0f);
  ExpectVec(*r.GetPosition(&p), 0, 0, -1, 1e-6f);
}

// Holds one object whose box the tests set directly, without loading a model. The box is given
// relative to the object and moves with its position.
class BoxTest : public ::testing::Test {
 protected:
  // W: this object's box at its position.
  void Place(gfx::Vec3 min, gfx::Vec3 max, gfx::Vec3 position = {}) {
    object.boxMin = min;
    object.boxMax = max;
    object.SetPosition(position.x, position.y, position.z);
  }
  MeshObject object;
};

TEST_F(BoxTest, KeepBoxInside) {
  const struct {
    gfx::Vec3 oMin, oMax, expected;
  } cases[] = {
      {{9.8f, 0, 0}, {10.5f, 1, 1}, {8.5f, 7, 7}},      // out x only
      {{-9.9f, 0, 0}, {-9, 1, 1}, {-8.5f, 7, 7}},
      {{-9.9f, 0, 0}, {9.9f, 1, 1}, {8.5f, 7, 7}},      // both sides: the max side wins
      {{0, 0, 9.0f}, {1, 1, 9.8f}, {7, 7, 8.5f}},
      {{0, 0, -9.8f}, {1, 1, -9}, {7, 7, -8.5f}},
      {{-9.7f, 0, -9.7f}, {9.7f, 1, 9.7f}, {7, 7, 7}},  // exactly 0.3 inside: left alone
  };
  // Walls at -10 and 10 with a margin of 0.3: a maximum of 9.8 is beyond 9.7, so the corrected
  // position is 10 - 1.5 = 8.5 whatever the other box's size. At the minimum side it is -10 + 1.5
  // = -8.5.
  Place({-10, 0, -10}, {10, 5, 10});
  for (const auto& c : cases) {
    Correction out;
    // 7 marks an axis as untouched: a 7 that comes back means no correction was written there.
    out.SetAll({7, 7, 7});
    object.KeepBoxInside(c.oMin.x, c.oMin.y, c.oMin.z, c.oMax.x, c.oMax.y, c.oMax.z, out);
    ExpectVec(out.AppliedTo({}), c.expected.x, c.expected.y, c.expected.z);
  }
  // The object's position moves its box; y is never written.
  Place({-10, 0, -10}, {10, 5, 10}, {100, 50, 0});
  Correction out;
  out.SetAll({7, 7, 7});
  // The box now spans 90 to 110 in x, so 109.8 is past 109.7 and x becomes 110 - 1.5 = 108.5.
  object.KeepBoxInside(109.8f, 0, 0, 110.5f, 1, 1, out);
  ExpectVec(out.AppliedTo({}), 108.5f, 7, 7);
}

TEST_F(BoxTest, PushBoxOutside) {
  const struct {
    gfx::Vec3 oMin, oMax, expected;
  } cases[] = {
      {{-1, 0, 1}, {0.2f, 1, 2}, {-1.2f, 7, 7}},   // just entered from -x
      {{-1, 0, 1}, {0.5f, 1, 2}, {7, 7, 7}},       // more than 0.3 inside: not pushed
      {{3.9f, 0, 1}, {5, 1, 2}, {5.2f, 7, 7}},     // from +x
      {{1, 0, 3.8f}, {2, 1, 5}, {7, 7, 5.2f}},     // from +z
      {{1, 0, -1}, {2, 1, 0.1f}, {7, 7, -1.2f}},   // from -z
      {{-1, 0, 5}, {0.2f, 1, 6}, {7, 7, 7}},       // beside in z: no overlap
      // Every comparison is strict: touching or exactly 0.3 inside is no push.
      {{-1, 0, 1}, {0, 1, 2}, {7, 7, 7}},                       // touching at -x
      {{-1, 0, 1}, {0.3f, 1, 2}, {7, 7, 7}},                    // exactly 0.3 in from -x
      {{4.0f - 0.3f, 0, 1}, {5, 1, 2}, {7, 7, 7}},              // exactly 0.3 in from +x
      {{4, 0, 1}, {5, 1, 2}, {7, 7, 7}},                        // touching at +x
      {{1, 0, 4.0f - 0.3f}, {2, 1, 5}, {7, 7, 7}},              // exactly 0.3 in from +z
      {{1, 0, -1}, {2, 1, 0.3f}, {7, 7, 7}},                    // exactly 0.3 in from -z
      {{-1, 0, -1}, {0.2f, 1, 0}, {7, 7, 7}},                   // z touching: no overlap
      {{-1, 0, 4}, {0.2f, 1, 5}, {7, 7, 7}},                    // z touching at the far side
      {{0, 0, -1}, {2, 1, 0.1f}, {7, 7, -1.2f}},                // x touching at -x still overlaps
  };
  // Pushes leave 1.2 between the position and the side entered: -1.2 at the side at 0, and 4 + 1.2
  // = 5.2 at the side at 4. Only an entry shallower than 0.3 is pushed, so a box already deep
  // inside is not thrown out.
  Place({0, 0, 0}, {4, 2, 4});
  for (const auto& c : cases) {
    Correction out;
    out.SetAll({7, 7, 7});
    object.PushBoxOutside(c.oMin.x, c.oMin.y, c.oMin.z, c.oMax.x, c.oMax.y, c.oMax.z, out);
    ExpectVec(out.AppliedTo({}), c.expected.x, c.expected.y, c.expected.z);
  }
}

}  // namespace
