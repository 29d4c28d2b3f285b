// One scene drawn with every kind of object the engine has, on the real
// OpenGL device: a textured, lit mesh, sprites, a number display and
// Japanese text. It checks that each shows where it should, measures the
// frame time, and writes the picture to showcase.png in the build folder
// (and to docs/ with TG_UPDATE_DOCS=1).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/gl/GlFixture.h"
#include "app/AppFramework.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "engine/TextureManager.h"
#include "platform/Clock.h"
#include "platform/GamePath.h"
#include "platform/ImageWriter.h"

namespace {

class ShowcaseSceneTest : public GlFixture {
 public:
  using GlFixture::At;
};

// Pixels of a rectangle that are not the clear colour (black).
int LitPixels(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (ShowcaseSceneTest::At(px, x, y) & 0x00FFFFFFu) != 0;
  return n;
}

TEST_F(ShowcaseSceneTest, MeshSpritesNumbersAndTextTogether) {
  OpenDevice();
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  gfx::GraphicsDevice& d = *device;
  SetDefaultRenderStates(d);
  d.SetLight(0, GameLight0());
  d.LightEnable(0, true);
  TextureManager::Init("GameData\\Texture\\", &d);
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &d);
  TextLabel::SetDevice(&d);

  {
    Camera camera;
    camera.Init(&d, 800.0f / 600.0f);
    camera.view = math::LookAtLH({3.5f, 3.0f, -5.0f}, {0, 0.4f, 0}, {0, 1, 0});

    MeshObject tank;
    tank.SetMesh("TestTank.x");
    ASSERT_NE(tank.GetD3DXMesh(), nullptr) << "the demo mesh did not load";
    tank.SetRotation(0, 20, 0);

    Sprite title;
    title.SetTexture("Title1.tga");
    title.Init(90, 20, 0.9f, 630, 100, 0, 255, 0);
    Sprite frame;
    frame.SetTexture("MenuFrame1.tga");
    frame.Init(20, 440, 0.9f, 360, 130, 0, 255, 0);
    NumberDisplay money;
    money.Load("Number1.tga");
    money.Init(600, 480, 0.5f, 32, 48, 0, 255, 0);
    money.SetValue(12345);
    TextLabel label;
    label.Create("ＭＳ ゴシック", 16, 1);
    label.SetColor(255, 255, 255, 255);
    label.x = 40;
    label.y = 460;
    label.SetText("試験場の戦車\n所持金とメニュー枠");

    auto drawFrame = [&] {
      d.Clear(0xFF000000u, 1.0f);
      d.BeginScene();
      camera.Apply();
      tank.Render();
      title.Render();
      frame.Render();
      money.Render();
      label.Draw(nullptr);
      d.EndScene();
      d.Present();
    };
    drawFrame();  // the first frame uploads the glyphs
    const int kFrames = 30;
    platform::SystemClock wallClock;
    const std::uint64_t start = wallClock.NowMs();
    for (int i = 0; i < kFrames; ++i) drawFrame();
    const double ms = static_cast<double>(wallClock.NowMs() - start) / kFrames;
    std::printf("showcase frame time: %.2f ms\n", ms);
    RecordProperty("frame_ms", std::to_string(ms));

    const auto px = Pixels();
    // The tank stands in the middle of the picture, lit (not flat black).
    EXPECT_GT(LitPixels(px, 250, 180, 550, 420), 5000);
    // The title picture covers its sprite's rectangle.
    EXPECT_GT(LitPixels(px, 90, 20, 720, 120), 630 * 100 * 9 / 10);
    EXPECT_EQ(LitPixels(px, 0, 0, 80, 15), 0);
    // Five digits from x = 600, each 32 wide.
    for (int i = 0; i < 5; ++i) EXPECT_GT(LitPixels(px, 600 + 32 * i, 480, 632 + 32 * i, 528), 50) << i;
    // Two lines of text over the frame.
    EXPECT_GT(LitPixels(px, 40, 460, 300, 500), 300);

    KeepPicture(px, "showcase.png", "showcase.png");
  }
  MeshManager::ReleaseAll();
  TextLabel::SetDevice(nullptr);
  TextureManager::ReleaseAll();
  platform::SetGameRoot(std::filesystem::current_path());
}

}  // namespace
