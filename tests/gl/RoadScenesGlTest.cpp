// The city map and the save menu played on the real OpenGL device: the map
// model lit under its menu board with a place's menu open, and the save
// menu's slot list. The pictures go to citymap.png and savemenu.png in the
// build folder, and the save menu's (which no end-to-end run reaches before
// the battle is built) to docs/ with TG_UPDATE_DOCS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "tests/gl/GlFixture.h"
#include "app/App.h"
#include "engine/ActionMap.h"
#include "engine/PopupMenu.h"
#include "platform/Clock.h"
#include "platform/GamePath.h"
#include "platform/ImageWriter.h"
#include "scenes/StageMenuSet.h"
#include "script/MessageWindow.h"

namespace {

std::uint32_t Texel(const std::vector<std::uint32_t>& px, int x, int y) {
  return px[static_cast<std::size_t>(y) * 800 + x];
}

int LitPixels(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (Texel(px, x, y) & 0x00FFFFFFu) != 0;
  return n;
}

// Pixels brighter than most of the map: text and frames.
int BrightPixels(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t c = Texel(px, x, y);
      n += ChR(c) > 200 && ChG(c) > 200 && ChB(c) > 200;
    }
  return n;
}

// Pixels that differ between two pictures inside a box.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0,
              int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(600, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(800, x1); ++x) n += Texel(a, x, y) != Texel(b, x, y);
  return n;
}

class RoadScenesGlTest : public GlFixture {
 protected:
  void Steps(App& app, int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      ASSERT_EQ(app.RenderFrame(), kOk);
    }
  }
  static std::vector<std::uint32_t> Picture(App& app) {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(app.Device()->ReadBackBuffer(px));
    EXPECT_EQ(px.size(), 800u * 600u);
    return px;
  }
  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
};

TEST_F(RoadScenesGlTest, TheCityMapAndTheSaveMenuOnTheRealDevice) {
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  {
    App app(*host, nullptr);
    ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
    app.liveGame = app.gameSlots[0];
    app.liveGame.stages["北港"] = {1, 3, 3};
    app.liveGame.stages["鉄工街"] = {1, 1, 0};
    app.liveGame.stages["砂丘基地"] = {1, 1, 0};
    app.money = app.liveGame.money;
    app.ChangeScene(SceneId::CityMap);
    Steps(app, 60);
    ASSERT_EQ(app.ScenePhase, 1);
    StageMenuSet& board = *app.cityMap.stageMenus;
    board.SelectNext();  // 北港, the first place
    board.Open();
    board.SelectNext();
    ASSERT_EQ(board.GetSelection(), "北港：Stage2");
    Steps(app, 1);
    const auto map = Picture(app);
    // The map model fills the middle of the screen, lit.
    EXPECT_GT(LitPixels(map, 0, 100, 800, 380), 800 * 280 * 8 / 10);
    // The captions: the city's and every place's.
    EXPECT_GT(BrightPixels(map, 370, 400, 520, 420), 40);
    for (const auto& [id, place] : app.mapItems)
      EXPECT_GT(BrightPixels(map, static_cast<int>(place.x), static_cast<int>(place.y),
                             static_cast<int>(place.x) + 70, static_cast<int>(place.y) + 20),
                20)
          << id;
    // 北港's menu: three stages in a frame below its caption.
    EXPECT_GT(BrightPixels(map, 180, 420, 290, 520), 60);
    KeepPicture(map, "citymap.png", "");

    app.gameSlots[2] = app.liveGame;
    app.gameSlots[2].holdsGame = 1;
    std::tm when{};
    when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 19, when.tm_wday = 6;
    when.tm_hour = 7, when.tm_min = 40, when.tm_sec = 12;
    app.gameSlots[2].saveTime = when;
    app.stage.nextStageFile = "Nothing";
    app.ChangeScene(SceneId::SaveMenu);
    Steps(app, 60);
    ASSERT_EQ(app.ScenePhase, 1);
    PopupMenu& menu = *app.saveMenu.menu;
    menu.SelectNext();
    menu.Open();  // the slot list beside "セーブする"
    menu.SelectNext();
    Steps(app, 1);
    const auto save = Picture(app);
    EXPECT_GT(BrightPixels(save, 100, 50, 240, 116), 40);   // the two choices
    EXPECT_GT(BrightPixels(save, 240, 40, 640, 140), 80);   // the three slots
    KeepPicture(save, "savemenu.png", "");  // docs/ shows it in play
  }
  platform::SetGameRoot(std::filesystem::current_path());
}

// The prologue, the event and the ending read page by page on the real
// device, each page kept as story-<scene>-<page>.png in the build folder.
// Wherever the inset picture shows, drawing the page without it changes no
// pixel of a standing character's head.
TEST_F(RoadScenesGlTest, TheStoryInsetCoversNoFace) {
  using Part = MessageWindow::Part;
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  {
    App app(*host, nullptr);
    ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
    struct Story {
      int scene;
      const char* eventScript;
      const char* name;
    };
    int insetPages = 0;
    for (const Story& s : {Story{SceneId::Prologue, "", "prologue"}, Story{SceneId::Event, "Event1.txt", "event"},
                           Story{SceneId::Ending, "", "ending"}}) {
      SCOPED_TRACE(s.name);
      app.liveGame = app.gameSlots[0];
      app.eventScript = s.eventScript;
      app.ChangeScene(s.scene);
      MessageWindow& w = *app.messageWindow;
      std::string kept;
      int page = 0;
      for (int i = 0; i < 20000 && app.SceneIndex == s.scene; ++i) {
        // Decide is held only on a page already looked at.
        app.InputState[ActionId::Decide] = !w.IsTyping() && w.PageText() == kept;
        // Only a page looked at is drawn: the real device draws slowly.
        clock.Advance(33);
        ASSERT_EQ(app.StepFrame(), kOk);
        const bool typedOut = !w.IsTyping() && w.TypedCount() >= static_cast<int>(w.PageText().size());
        if (app.SceneIndex != s.scene || app.ScenePhase != 2 || !typedOut || w.PageText().empty() ||
            w.PageText() == kept)
          continue;
        kept = w.PageText();
        ++page;
        ASSERT_EQ(app.RenderFrame(), kOk);  // the clock has not moved: no step, only a picture
        const auto shown = Picture(app);
        KeepPicture(shown, std::string("story-") + s.name + "-" + std::to_string(page) + ".png", "");
        // The prologue opens on a picture over the whole screen: no black
        // band beside the BG layer (which ends at x 630) nor above the box.
        if (s.scene == SceneId::Prologue && page == 1) {
          int black = 0;
          for (int y = 0; y < 390; ++y)
            for (int x = 0; x < 800; ++x) {
              const std::uint32_t c = shown[static_cast<std::size_t>(y) * 800 + x];
              black += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 24;
            }
          EXPECT_LT(black, 800 * 390 / 100) << "black pixels above the message box on the first page";
        }
        Sprite* inset = w.SpriteOf(Part::k2dPoly1);
        if (!inset || !inset->texture || inset->GetAlpha() == 0) continue;
        ++insetPages;
        const int alpha = inset->GetAlpha();
        inset->SetAlpha(0);
        ASSERT_EQ(app.RenderFrame(), kOk);  // the clock has not moved: no step, only a picture
        const auto bare = Picture(app);
        inset->SetAlpha(alpha);
        for (Part layer : {Part::kLeft, Part::kCenter, Part::kRight, Part::kWideCenter}) {
          const Sprite* l = w.SpriteOf(layer);
          if (!l || !l->texture || l->textureName.find("Stand") == std::string::npos) continue;
          // The head: the middle half of the picture's top third.
          const int x = static_cast<int>(l->x), y = static_cast<int>(l->y);
          const int wd = static_cast<int>(l->w), ht = static_cast<int>(l->h);
          EXPECT_EQ(Differing(shown, bare, x + wd / 4, y, x + wd * 3 / 4, y + ht / 3), 0)
              << "page " << page << ": the inset over " << l->textureName;
        }
      }
      app.InputState[ActionId::Decide] = 0;
      EXPECT_GE(page, 6);
      EXPECT_NE(app.SceneIndex, s.scene);
    }
    EXPECT_GE(insetPages, 4);  // the prologue's map
  }
  platform::SetGameRoot(std::filesystem::current_path());
}

}  // namespace
