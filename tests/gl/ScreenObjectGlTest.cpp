// Screen objects on the real OpenGL device: a colour-keyed texel lets the
// clear colour through, a sprite covers exactly its pixels, a number display
// shows its digit cells.
#include <string>
#include <vector>

#include "app/AppFramework.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/TextureManager.h"
#include "tests/gl/GlFixture.h"
#include "tests/unit/ImageFiles.h"
#include "tests/unit/TestGameFolder.h"

namespace {

using gfx::RenderState;
using gfx::TextureStageState;

constexpr std::uint32_t kClear = 0xFF102030u;


class ScreenObjectGlTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    OpenDevice();
    SetDefaultRenderStates(*device);
    TextureManager::Init("GameData\\Texture\\", device.get());
  }
  void TearDown() override {
    TextureManager::ReleaseAll();
    GlFixture::TearDown();
  }
  TestGameFolder folder{false};
};

TEST_F(ScreenObjectGlTest, KeyedBlackShowsTheClearColourAndTheSpriteCoversItsPixels) {
  // 2 x 2: opaque black top-left (keyed away), red, green and blue.
  folder.Put("GameData/Texture/Key.bmp",
             imagefiles::Bmp24(2, 2, {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}));
  Sprite s;
  s.SetTexture("Key.bmp");
  ASSERT_NE(s.texture, nullptr);
  s.Init(100, 100, 0.5f, 40, 40, 0, 255, 0);
  s.filter = 0;  // point sampling: each texel a clean 20 x 20 square
  device->Clear(kClear, 1.0f);
  device->BeginScene();
  s.Render();
  device->EndScene();
  const auto px = Pixels();
  EXPECT_EQ(At(px, 110, 110), kClear);       // the keyed texel
  EXPECT_EQ(At(px, 100, 100), kClear);
  EXPECT_EQ(At(px, 120, 100), 0xFFFF0000u);  // first red pixel column
  EXPECT_EQ(At(px, 139, 119), 0xFFFF0000u);
  EXPECT_EQ(At(px, 100, 120), 0xFF00FF00u);
  EXPECT_EQ(At(px, 139, 139), 0xFF0000FFu);  // the last pixel inside
  EXPECT_EQ(At(px, 140, 139), kClear);       // and just outside
  EXPECT_EQ(At(px, 139, 140), kClear);
  EXPECT_EQ(At(px, 119, 99), kClear);
  EXPECT_EQ(At(px, 99, 130), kClear);
}

TEST_F(ScreenObjectGlTest, NumberDisplayShowsItsCells) {
  // Ten cells of 8 x 1 texels, cell d all of the grey level d * 20 + 40.
  std::vector<std::uint32_t> cells;
  for (int d = 0; d < 10; ++d) {
    const std::uint32_t g = static_cast<std::uint32_t>(d * 20 + 40);
    for (int i = 0; i < 8; ++i) cells.push_back(0xFF000000u | g << 16 | g << 8 | g);
  }
  folder.Put("GameData/Texture/Digits.tga", imagefiles::Tga(80, 1, cells));
  NumberDisplay n;
  n.Load("Digits.tga");
  n.Init(200, 300, 0.5f, 20, 10, 0, 255, 0);
  n.SetValue(507);
  device->Clear(kClear, 1.0f);
  device->BeginScene();
  n.Render();
  device->EndScene();
  const auto px = Pixels();
  // Places 2, 3 and 4 (x from 240) show 5, 0 and 7; linear filtering blends
  // only at a cell's edges, so look at the middle.
  auto grey = [](int d) { return d * 20 + 40; };
  EXPECT_EQ(At(px, 230, 305), kClear);  // a hidden leading place
  EXPECT_NEAR(ChR(At(px, 250, 305)), grey(5), 2);
  EXPECT_NEAR(ChR(At(px, 270, 305)), grey(0), 2);
  EXPECT_NEAR(ChR(At(px, 290, 305)), grey(7), 2);
  EXPECT_EQ(At(px, 282, 311), kClear);  // below the digits
}

}  // namespace
