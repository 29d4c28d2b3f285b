// The garage and the two shops on the real OpenGL device, played to their
// grids of turning part models: the buttons, the models, the tank and the
// message window show where they should. The pictures go to garage.png,
// parts-shop.png and customize-shop.png in the build folder (and to docs/
// with TG_UPDATE_DOCS=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/gl/GlFixture.h"
#include "tests/unit/TestGameFolder.h"
#include "app/App.h"
#include "engine/ActionMap.h"
#include "platform/Clock.h"
#include "platform/ImageWriter.h"
#include "script/MessageWindow.h"

namespace {

class GarageShopGlTest : public GlFixture {
 protected:
  void Steps(App& app, int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      ASSERT_EQ(app.RenderFrame(), kOk);
    }
  }
  void Press(App& app, int flag) {
    app.InputState[flag] = 1;
    for (int i = 0; i < 20 && app.InputState[flag]; ++i) Steps(app, 1);
    app.InputState[flag] = 0;
  }
  // Pages the dialogue until the scene leaves `phase`.
  void Talk(App& app, int phase) {
    for (int i = 0; i < 400 && app.ScenePhase == phase; ++i) {
      Steps(app, 1);
      if (!app.messageWindow->IsTyping()) Press(app, ActionId::Decide);
    }
  }
  std::vector<std::uint32_t> Picture(App& app) {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(app.Device()->ReadBackBuffer(px));
    EXPECT_EQ(px.size(), 800u * 600u);
    return px;
  }
  static int LitPixels(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (At(px, x, y) & 0x00FFFFFFu) != 0;
    return n;
  }
  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
};

TEST_F(GarageShopGlTest, TheGarageShowsTheTankTheButtonAndThePartModels) {
  answers = {platform::MessageBoxAnswer::Yes};
  App app(*host, nullptr);
  ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
  app.liveGame = app.gameSlots[0];
  app.ChangeScene(SceneId::Garage);
  Steps(app, 60);
  ASSERT_EQ(app.ScenePhase, 2);
  Press(app, ActionId::Decide);  // "装備変更"
  Press(app, ActionId::Decide);  // the first pilot's tank
  Steps(app, 4);
  Press(app, ActionId::Decide);  // "武器"
  Steps(app, 40);
  ASSERT_EQ(app.ScenePhase, 105);
  const auto px = Picture(app);
  EXPECT_GT(LitPixels(px, 230, 50, 390, 114), 160 * 64 * 9 / 10);  // the category button
  EXPECT_GT(LitPixels(px, 450, 80, 760, 300), 2000);                // the part models
  EXPECT_GT(LitPixels(px, 250, 430, 700, 500), 500);                // the stats text
  KeepPicture(px, "garage.png", "garage.png");
}

TEST_F(GarageShopGlTest, ThePartsShopShowsItsButtonsAndTheGrid) {
  answers = {platform::MessageBoxAnswer::Yes};
  App app(*host, nullptr);
  ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
  app.liveGame = app.gameSlots[0];
  app.money = 12800;
  app.ChangeScene(SceneId::PartsShop);
  Steps(app, 70);
  Talk(app, 1);
  ASSERT_EQ(app.ScenePhase, 2);
  Press(app, ActionId::Decide);  // "武器"
  Steps(app, 40);
  ASSERT_EQ(app.ScenePhase, 3);
  const auto px = Picture(app);
  for (int i = 0; i < 4; ++i) EXPECT_GT(LitPixels(px, 50, 50 + 80 * i, 210, 114 + 80 * i), 9000) << i;
  EXPECT_GT(LitPixels(px, 420, 60, 780, 260), 2000);  // the models
  EXPECT_GT(LitPixels(px, 270, 320, 370, 335), 200);  // the money
  KeepPicture(px, "parts-shop.png", "parts-shop.png");
}

TEST_F(GarageShopGlTest, TheCustomizeShopAsksItsPriceWithTheAnswerButtons) {
  answers = {platform::MessageBoxAnswer::Yes};
  App app(*host, nullptr);
  ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
  app.liveGame = app.gameSlots[0];
  app.money = 4600;
  app.ChangeScene(SceneId::CustomizeShop);
  Steps(app, 70);
  Talk(app, 1);
  ASSERT_EQ(app.ScenePhase, 2);
  Press(app, ActionId::MoveBack);
  Press(app, ActionId::Decide);  // "ボディ"
  Steps(app, 4);
  Press(app, ActionId::Decide);
  Steps(app, 40);
  ASSERT_EQ(app.ScenePhase, 4);
  const auto px = Picture(app);
  for (int i = 0; i < 2; ++i) EXPECT_GT(LitPixels(px, 230, 50 + 80 * i, 390, 114 + 80 * i), 9000) << i;
  EXPECT_GT(LitPixels(px, 420, 60, 780, 260), 1000);  // the models
  KeepPicture(px, "customize-shop.png", "customize-shop.png");
}

}  // namespace
