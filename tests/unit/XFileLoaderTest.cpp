/*
 * Feeds .x files held in memory to platform::ParseXFile and checks the mesh, the materials and the
 * error text that come back. Triangles are compared corner by corner through the index list, so
 * their order is fixed while the numbering of the vertices is left to the reader. The text sample
 * kTwoMaterials serves several tests, and BinaryX assembles the smaller binary samples token by
 * token. The later tests hand over damaged or shortened files: a failed load has to leave the mesh
 * empty, and a prefix that still loads has to keep its indices within the vertices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/XFileLoader.h"

// Assimp 5.2's .x parser (the oracle in XFileOracleTest) leaks the half-built
// scene of a file it gives up on. That is the library's, not ours; the
// sanitizer build is told so. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

// A framed mesh moved by +10 in x: a quad split in two and one more triangle.
// The first face uses material 1, so subsets must follow the material order,
// not the face order. No normals in the file.
const char kTwoMaterials[] = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;;
 }
 Mesh quad {
  5;
  0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;, 2.0;0.0;3.0;;
  3;
  3;0,3,4;, 3;0,1,2;, 3;0,2,3;;
  MeshTextureCoords {
   5;
   0.0;0.25;, 0.0;0.0;, 1.0;0.0;, 1.0;0.75;, 0.5;0.5;;
  }
  MeshMaterialList {
   2;
   3;
   1, 0, 0;;
   Material {
    1.0;0.0;0.0;0.5;;
    10.0;
    0.1;0.2;0.3;;
    0.0;0.0;0.4;;
    TextureFilename { "Plate.bmp"; }
   }
   Material {
    0.0;1.0;0.0;1.0;;
    5.0;
    0.0;0.0;0.0;;
    0.5;0.0;0.0;;
   }
  }
 }
}
)";

// The index is a place in the index list, not a vertex number: place 4 is the second corner of the
// second triangle. Both at() calls throw when out of range, which gtest turns into a failed test
// instead of a stray read.
gfx::Vec3 Pos(const platform::XFileMesh& m, std::uint32_t index) {
  const gfx::MeshVertex& v = m.vertices.at(m.indices.at(index));
  return {v.x, v.y, v.z};
}

void ExpectPos(const gfx::Vec3& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

// The comparison can be exact because the sample's coordinates are small whole numbers, so 1 + 10
// is 11 without rounding. The first match will do, as a position in the sample has one texture
// coordinate however many faces share it. The result refers into m and lives no longer than it.
const gfx::MeshVertex& VertexAt(const platform::XFileMesh& m, float x, float y, float z) {
  for (const gfx::MeshVertex& v : m.vertices)
    if (v.x == x && v.y == y && v.z == z) return v;
  ADD_FAILURE() << "no vertex at " << x << "," << y << "," << z;
  // The failure above doesn't leave the function, so some vertex must still be returned; with no
  // vertices at all, at(0) throws.
  return m.vertices.at(0);
}

TEST(XFileLoaderTest, KeepsTheFilesPositionsWindingAndTextureCoordinates) {
  platform::XFileMesh m;
  std::string error;
  ASSERT_TRUE(platform::ParseXFile(kTwoMaterials, m, &error)) << error;
  // An ASSERT, because the subsets are indexed without a range check below.
  ASSERT_EQ(m.subsets.size(), 2u);
  // Subset 0 holds the file's faces 1 and 2, in that order and with their
  // own vertex order (clockwise seen from -z), moved by the frame.
  const std::uint32_t first = m.subsets[0].firstIndex;
  // The frame's last matrix row is its offset, so the file's (0,0,0) becomes (10,0,0) and (1,1,0)
  // becomes (11,1,0).
  ExpectPos(Pos(m, first + 0), 10, 0, 0);
  ExpectPos(Pos(m, first + 1), 10, 1, 0);
  ExpectPos(Pos(m, first + 2), 11, 1, 0);
  ExpectPos(Pos(m, first + 3), 10, 0, 0);
  ExpectPos(Pos(m, first + 4), 11, 1, 0);
  ExpectPos(Pos(m, first + 5), 11, 0, 0);
  const std::uint32_t second = m.subsets[1].firstIndex;
  // The file's face 0 is 3;0,3,4 with material 1, so it moves behind the other two. Its corners
  // (0,0,0), (1,0,0) and (2,0,3) arrive in the same order, each 10 further in x.
  ExpectPos(Pos(m, second + 0), 10, 0, 0);
  ExpectPos(Pos(m, second + 1), 11, 0, 0);
  ExpectPos(Pos(m, second + 2), 12, 0, 3);
  // v runs downward as in the file, not flipped.
  EXPECT_FLOAT_EQ(VertexAt(m, 10, 0, 0).v, 0.25f);
  EXPECT_FLOAT_EQ(VertexAt(m, 11, 0, 0).u, 1.0f);
  EXPECT_FLOAT_EQ(VertexAt(m, 11, 0, 0).v, 0.75f);
  // 0.5 stays 0.5 even when flipped, so this line only shows that the fifth vertex kept its own
  // coordinate; the 0.25 and 0.75 above settle the direction.
  EXPECT_FLOAT_EQ(VertexAt(m, 12, 0, 3).v, 0.5f);
  EXPECT_FALSE(m.hasNormals);
  EXPECT_TRUE(m.hasTextureCoords);
}

TEST(XFileLoaderTest, OneSubsetPerMaterialInFileOrderWithColoursAndAlpha) {
  platform::XFileMesh m;
  ASSERT_TRUE(platform::ParseXFile(kTwoMaterials, m));
  ASSERT_EQ(m.materials.size(), 2u);
  // Material 0 has two triangles and material 1 has one: 6 indices from place 0, then 3 from place
  // 6. The total of 9 shows that no index lies outside the two ranges.
  EXPECT_EQ(m.subsets[0].indexCount, 6u);
  EXPECT_EQ(m.subsets[1].firstIndex, 6u);
  EXPECT_EQ(m.subsets[1].indexCount, 3u);
  EXPECT_EQ(m.indices.size(), 9u);

  // The material's numbers come in the order colour with alpha, power, specular, emissive, so a
  // reader that slips by one value fails several of these checks.
  const platform::XFileMaterial& a = m.materials[0];
  EXPECT_FLOAT_EQ(a.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(a.diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(a.diffuse.a, 0.5f);  // the face colour's alpha
  EXPECT_FLOAT_EQ(a.power, 10.0f);
  EXPECT_FLOAT_EQ(a.specular.r, 0.1f);
  EXPECT_FLOAT_EQ(a.specular.b, 0.3f);
  EXPECT_FLOAT_EQ(a.emissive.b, 0.4f);
  EXPECT_EQ(a.textureFile, "Plate.bmp");

  const platform::XFileMaterial& b = m.materials[1];
  EXPECT_FLOAT_EQ(b.diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(b.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(b.power, 5.0f);
  EXPECT_FLOAT_EQ(b.emissive.r, 0.5f);
  // The second material names no texture, and the first one's name must not carry over.
  EXPECT_EQ(b.textureFile, "");
}

// The binary form: a header, then 16-bit tokens; names carry a length,
// number lists a count.
class BinaryX {
 public:
  // The header is exactly 16 bytes and the first token follows directly, with no line end between.
  BinaryX() : bytes_("xof 0302bin 0032") {}
  // The length goes before the bytes, with no closing zero and no padding. Returning the builder
  // lets the calls read like the text form.
  BinaryX& Name(const std::string& s) { return Token(1).Dword(static_cast<std::uint32_t>(s.size())).Raw(s); }
  BinaryX& Open() { return Token(10); }
  BinaryX& Close() { return Token(11); }
  // One list may span several members: {1, 3, 0, 1, 2} is a face count, a corner count and three
  // vertex indices.
  BinaryX& Ints(const std::vector<std::uint32_t>& v) {
    Token(6).Dword(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t i : v) Dword(i);
    return *this;
  }
  // The bits are copied out of the float and written as a Dword, so both kinds of list share one
  // byte order.
  BinaryX& Floats(const std::vector<float>& v) {
    Token(7).Dword(static_cast<std::uint32_t>(v.size()));
    for (float f : v) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Dword(bits);
    }
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  // Low byte first: Token(10) appends 0x0A, then 0x00.
  BinaryX& Token(std::uint16_t t) {
    bytes_.push_back(static_cast<char>(t & 0xFF));
    bytes_.push_back(static_cast<char>(t >> 8));
    return *this;
  }
  // Shifting keeps the output little-endian on any host; 0x01020304 is written as 04 03 02 01.
  BinaryX& Dword(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  BinaryX& Raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  std::string bytes_;
};

TEST(XFileLoaderTest, ReadsTheBinaryForm) {
  BinaryX x;
  x.Name("Mesh").Name("tri").Open();
  // One count and then nine floats, three for each vertex; the third vertex is (3,0,0).
  x.Ints({3}).Floats({0, 0, 0, 0, 2, 0, 3, 0, 0});
  x.Ints({1, 3, 0, 1, 2});
  x.Name("MeshTextureCoords").Open().Ints({3}).Floats({0, 0.25f, 0, 0, 1, 0.75f}).Close();
  x.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  // Eleven floats in a single list: four of colour, one of power, three of specular and three of
  // emissive. That makes 0.8 the alpha and 7 the power.
  x.Name("Material").Open().Floats({0.2f, 0.4f, 0.6f, 0.8f, 7, 0.1f, 0.1f, 0.1f, 0, 0, 0}).Close();
  // The first Close ends the material list, the second the mesh.
  x.Close().Close();

  platform::XFileMesh m;
  std::string error;
  ASSERT_TRUE(platform::ParseXFile(x.Bytes(), m, &error)) << error;
  ASSERT_EQ(m.indices.size(), 3u);
  ExpectPos(Pos(m, 0), 0, 0, 0);
  ExpectPos(Pos(m, 1), 0, 2, 0);
  ExpectPos(Pos(m, 2), 3, 0, 0);
  EXPECT_FLOAT_EQ(m.vertices[m.indices[2]].v, 0.75f);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_FLOAT_EQ(m.materials[0].diffuse.a, 0.8f);
  EXPECT_FLOAT_EQ(m.materials[0].power, 7.0f);
}

// All three corners share the file's single normal (0,1,0), and no frame turns it, so ny is 1 at
// every vertex. The missing MeshTextureCoords block must show in its flag.
TEST(XFileLoaderTest, NormalsOfTheFileAreReported) {
  const char kWithNormals[] = R"(xof 0303txt 0032
Mesh tri {
 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1; 3;0,1,2;;
 MeshNormals { 1; 0.0;1.0;0.0;; 1; 3;0,0,0;; }
 MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
)";
  platform::XFileMesh m;
  ASSERT_TRUE(platform::ParseXFile(kWithNormals, m));
  EXPECT_TRUE(m.hasNormals);
  EXPECT_FALSE(m.hasTextureCoords);
  for (const gfx::MeshVertex& v : m.vertices) EXPECT_FLOAT_EQ(v.ny, 1.0f);
}

TEST(XFileLoaderTest, RejectsWhatIsNoMesh) {
  // The 120 bytes of the truncated case end inside the frame's matrix, before the mesh begins. A
  // mesh with vertices but a face count of 0 is an error too, not an empty success.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not an x file", "hello, this is not a mesh at all, not even close"},
      {"truncated", std::string(kTwoMaterials, 120)},
      {"no faces", "xof 0303txt 0032\nMesh m { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 0;; }\n"},
  };
  for (const auto& c : cases) {
    platform::XFileMesh m;
    // Stale indices go in first, so the check for emptiness shows that a failed load clears what
    // the caller's mesh held.
    m.indices = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(platform::ParseXFile(c.bytes, m, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(m.indices.empty() && m.vertices.empty() && m.materials.empty()) << c.what;
  }
}

// Damaged files fail to load, whatever is damaged: never a crash, an assert,
// a hang or an allocation the file cannot back.
TEST(XFileLoaderTest, RefusesMalformedFilesWithAFailedLoad) {
  const std::string head = "xof 0303txt 0032\n";
  // Many cases repeat one good triangle and spoil a single thing, so the label tells the cause.
  // With three vertices, for example, index 3 is the first one out of range. 1e300 fits a double
  // but not a float, whose limit is about 3.4e38, while 1e999 fits neither.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header only", head},
      {"short header", "xof 0303txt"},
      {"compressed form", "xof 0303tzip0032" + std::string(40, 'x')},
      {"float size", "xof 0303txt 0016\nMesh m { }"},
      {"vertex count past the file", head + "Mesh m { 4000000000; 0.0;0.0;0.0;; }"},
      {"face corner count past the file", head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 99999999;0,1,2;; }"},
      {"vertex index out of range", head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }"},
      {"negative index", head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,-1,2;; }"},
      {"fractional count", head + "Mesh m { 2.5; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
      {"normal index out of range",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
      {"normal faces differ",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 0;; } }"},
      {"texture coordinates short",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"material index out of range",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
      {"material count differs",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
      {"reference to no material",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
      {"unclosed string", head + "Material x { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"abc; } }"},
      {"number that is not one", head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;1e999;; 1; 3;0,1,2;; }"},
      {"vertex moved past a float",
       head + "Frame f { FrameTransformMatrix { 1e300,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } "
              "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; } }"},
      {"texture coordinate past a float",
       head + "Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0;0;, 1e300;0;, 0;0;; } }"},
      {"nesting without end", head + std::string(100000, '{')},
      {"frames nested too deep", head + [] {
         // 5000 frames are opened and none is closed; the lambda runs on the spot to build the
         // string inside the table.
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "Frame f {";
         return s;
       }()},
      {"unclosed frame", head + "Frame f { Mesh m { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
      {"binary list past the file", std::string("xof 0302bin 0032\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x06\x00\xff\xff\xff\x7f", 30)},
  };
  for (const auto& c : cases) {
    platform::XFileMesh m;
    std::string error;
    // The checks don't stop the loop, so one run reports every case that misbehaves, by its label.
    EXPECT_FALSE(platform::ParseXFile(c.bytes, m, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(m.indices.empty() && m.vertices.empty()) << c.what;
  }
}

// Every prefix of a good file, text and binary, fails or loads cleanly (the
// sanitizer build checks that no byte outside the file is read).
TEST(XFileLoaderTest, EveryTruncationOfAGoodFileIsSafe) {
  // The binary sample gets its own cuts because they fall in other places: within a token, a
  // length, a count or a float.
  BinaryX x;
  x.Name("Mesh").Name("tri").Open();
  x.Ints({3}).Floats({0, 0, 0, 0, 2, 0, 3, 0, 0});
  x.Ints({1, 3, 0, 1, 2});
  x.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  x.Name("Material").Open().Floats({0.2f, 0.4f, 0.6f, 0.8f, 7, 0.1f, 0.1f, 0.1f, 0, 0, 0}).Close();
  x.Close().Close();
  for (const std::string& whole : {std::string(kTwoMaterials), x.Bytes()}) {
    // Starts at the empty file and stops one byte short of the whole.
    for (size_t n = 0; n < whole.size(); ++n) {
      platform::XFileMesh m;
      // Success is allowed: the text without its final newline, for one, still has all its closing
      // braces. What loads must then be a usable mesh.
      if (platform::ParseXFile(whole.substr(0, n), m)) {
        EXPECT_FALSE(m.indices.empty());
        for (std::uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
      }
    }
  }
}

}  // namespace
