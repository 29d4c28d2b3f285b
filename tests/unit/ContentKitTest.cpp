// The content tools' writers against the game's own readers: a picture comes
// back texel for texel in every format the demo uses, and a built mesh loads
// with every face looking outward.
#include <gtest/gtest.h>

#include "Picture.h"
#include "XMesh.h"
#include "platform/ImageLoader.h"
#include "platform/XFileLoader.h"

namespace {

// Alpha alternates between 255 and 128, while the second and third colour arguments grow with x
// and y, up to 160 each. All 15 texels therefore differ, so a flipped row, a swapped axis or a
// lost channel shows up as a mismatch.
content::Picture Checker() {
  content::Picture p(5, 3);  // odd width: BMP rows are padded
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.At(x, y) = content::Argb((x + y) % 2 ? 128 : 255, 40 * x, 80 * y, 200);
  return p;
}

TEST(ContentKitTest, PicturesDecodeToTheirTexels) {
  const content::Picture p = Checker();
  struct Case {
    const char* name;
    std::string bytes;
    bool keepsAlpha;
  };
  const Case cases[] = {{"tga", content::TgaBytes(p), true},
                        {"bmp", content::BmpBytes(p), false},
                        {"dds", content::DdsBytes(p), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DecodedImage img;
    ASSERT_TRUE(platform::DecodeImage(c.bytes, img));
    ASSERT_EQ(img.width, p.width);
    ASSERT_EQ(img.height, p.height);
    for (int i = 0; i < p.width * p.height; ++i) {
      // A format without alpha must come back opaque: a texel written with alpha 0x80 is expected
      // as 0xFF with its colour unchanged.
      const std::uint32_t want = c.keepsAlpha ? p.argb[i] : (p.argb[i] | 0xFF000000u);
      EXPECT_EQ(img.argb[i], want) << "texel " << i;
    }
  }
}

// The face normal of a clockwise triangle, as the game culls it.
void ExpectOutward(const platform::XFileMesh& mesh, float cx, float cy, float cz) {
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const auto& a = mesh.vertices[mesh.indices[i]];
    const auto& b = mesh.vertices[mesh.indices[i + 1]];
    const auto& c = mesh.vertices[mesh.indices[i + 2]];
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // This is the cross product of the edges a to b and a to c, so its sign follows the order of
    // the indices.
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float mx = (a.x + b.x + c.x) / 3 - cx, my = (a.y + b.y + c.y) / 3 - cy,
                mz = (a.z + b.z + c.z) / 3 - cz;
    // A positive dot product with the way from the given centre to the triangle's middle means
    // outward. That holds only for a centre inside a convex shape, so callers pass such a point.
    EXPECT_GT(nx * mx + ny * my + nz * mz, 0) << "triangle " << i / 3;
    EXPECT_GT(a.nx * mx + a.ny * my + a.nz * mz, 0) << "stored normal of triangle " << i / 3;
  }
}

TEST(ContentKitTest, BoxAndPrismLoadWithOutwardFaces) {
  content::XMesh mesh;
  const auto plate = content::XMaterial::Textured("Plate.bmp");
  const int m0 = mesh.AddMaterial(plate);
  const int m1 = mesh.AddMaterial(content::XMaterial::Plain(0.2f, 0.2f, 0.2f));
  mesh.AddBox({-1, 0, -2}, {1, 1, 2}, m0);
  platform::XFileMesh box;
  std::string error;
  ASSERT_TRUE(platform::ParseXFile(mesh.Text("Box"), box, &error)) << error;
  // Six sides of two triangles each, three indices per triangle.
  EXPECT_EQ(box.indices.size(), 12u * 3);
  ExpectOutward(box, 0, 0.5f, 0);
  EXPECT_EQ(box.materials[0].textureFile, "Plate.bmp");

  content::XMesh prism;
  // The same two materials go in, in the same order as above, because m1 was handed out by the
  // first mesh and is used again here.
  prism.AddMaterial(plate);
  prism.AddMaterial(content::XMaterial::Plain(0.2f, 0.2f, 0.2f));
  // The points are not listed in order round the outline: joined as they stand, the sides would
  // cross.
  prism.AddPrism({{1, 0}, {-1, 0}, {0, 1.5f}, {0, -1.5f}, {0.8f, 1}}, 0, 2, m1);
  platform::XFileMesh loaded;
  ASSERT_TRUE(platform::ParseXFile(prism.Text("Prism"), loaded, &error)) << error;
  ExpectOutward(loaded, 0.1f, 1, 0);
}

}  // namespace
