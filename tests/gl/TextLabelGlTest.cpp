// Text labels on the real OpenGL device (SDL's offscreen driver).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/TextLabel.h"
#include "platform/GamePath.h"
#include "platform/sdl/SdlPlatform.h"

// Compiled like the game: the literals are CP932.

namespace {

TEST(TextLabelGl, TextPixelsLieInsideTheRectangle) {
  std::unique_ptr<platform::Host> host = sdl::CreateHost();
  if (!host) GTEST_SKIP() << "no SDL host can be made here (the window system is not available)";
  platform::WindowDesc desc;
  desc.captionCp932 = "TextLabelGl";
  ASSERT_TRUE(host->CreateMainWindow(desc, [] {}));
  host->ShowMainWindow(true);
  std::unique_ptr<gfx::GraphicsDevice> device = host->CreateDevice(true);
  if (!device) GTEST_SKIP() << "no OpenGL device can be made here";

  const std::filesystem::path savedRoot = platform::GameRoot();
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  TextLabel::SetDevice(device.get());
  const TextRect rect{100, 200, 300, 240};
  {
    TextLabel label;
    label.Create("ＭＳ ゴシック", 16, 1);
    label.SetColor(255, 255, 255, 255);
    // Longer than the rectangle is wide, and a second line below its bottom.
    label.SetText("テキスト表示のテストです。ソ表\n二行目");
    device->Clear(0xFF000000u, 1.0f);
    device->BeginScene();
    label.Draw(&rect);
    device->EndScene();

    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(device->ReadBackBuffer(pixels));
    const int w = device->BackBufferWidth(), h = device->BackBufferHeight();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
    int inside = 0, outside = 0, grey = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = pixels[static_cast<size_t>(y) * w + x];
        const int g = (p >> 8) & 0xFF;
        if (g == 0) continue;
        const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        (in ? inside : outside)++;
        if (g > 0 && g < 255) ++grey;
      }
    }
    EXPECT_GT(inside, 200);  // some text is lit
    EXPECT_EQ(outside, 0);   // and none of it leaks past the rectangle
    EXPECT_GT(grey, 0);      // antialiased edges
    device->Present();
  }
  TextLabel::SetDevice(nullptr);
  platform::SetGameRoot(savedRoot);
}

}  // namespace
