#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/ActionMap.h"
#include "engine/AscTime.h"
#include "engine/PopupMenu.h"
#include "platform/GamePath.h"
#include "SceneTestSupport.h"

namespace {

namespace A = ActionId;

class SaveMenuTest : public PlayedSceneTest {
 protected:
  void TearDown() override {
    platform::SetWriteFaultInjector(nullptr);
    PlayedSceneTest::TearDown();
  }
  // A game being played after a won stage, slot 2 holding an older save.
  void EnterSaveMenu(const char* nextStage = "Nothing") {
    Start();
    app.liveGame = app.gameSlots[0];
    app.money = 4321;
    app.liveGame.stages["北港"].unlockedStage = 2;
    app.gameSlots[2] = app.gameSlots[0];
    app.gameSlots[2].money = 50;
    app.gameSlots[2].saveTime.tm_year = 120;
    app.stage.nextStageFile = nextStage;
    app.ChangeScene(SceneId::SaveMenu);
    ASSERT_EQ(app.SceneIndex, SceneId::SaveMenu);
  }
  PopupMenu& Menu() { return *app.saveMenu.menu; }
  // The save menu leaves its direction flags set (a held key repeats), so a
  // press is held until the menu has looked at its keys once.
  void Tap(int flag) {
    app.InputState[flag] = 1;
    for (int i = 0; i < 5; ++i) {
      Steps(1);
      if (app.sceneTimers[1].Elapsed() == 0) break;
    }
    app.InputState[flag] = 0;
  }
  void FadeIn() {
    Steps(50);
    ASSERT_EQ(app.ScenePhase, 0);
    Steps(1);
    ASSERT_EQ(app.ScenePhase, 1);
  }
  std::string SlotFile(int slot) const {
    std::ifstream in(folder.Root() / ("GameData/Save/SaveData" + std::to_string(slot) + "E.Dat"),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // From "セーブしない" to slot `slot` of the list.
  void ToSlot(int slot) {
    Tap(A::MoveBack);
    ASSERT_TRUE(Press(A::Decide));
    for (int i = 1; i < slot; ++i) Tap(A::MoveBack);
    ASSERT_EQ(Menu().GetSelectedIndex(), slot);
  }
};


TEST_F(SaveMenuTest, ListsTheSlotsWithTheirDatesAndSavesIntoOne) {
  EnterSaveMenu();
  EXPECT_EQ(Menu().GetSelection(), "Table1：セーブしない");
  EXPECT_EQ(Menu().GetCursorAlpha(), 0);
  FadeIn();
  ToSlot(1);
  EXPECT_EQ(Menu().GetSelection(), "Table2：Data1:None");
  Tap(A::MoveBack);
  EXPECT_EQ(Menu().GetSelection(),
            "Table2：Data2:" + AscTimeText(app.gameSlots[2].saveTime));  // line feed kept
  EXPECT_EQ(Menu().GetSelection().back(), '\n');

  ASSERT_TRUE(Press(A::Decide));
  EXPECT_EQ(app.ScenePhase, 2);
  EXPECT_EQ(app.gameSlots[2].money, 4321);
  EXPECT_EQ(app.gameSlots[2].stages.at("北港").unlockedStage, 2u);
  EXPECT_EQ(app.gameSlots[2].saveTime.tm_year, app.liveGame.saveTime.tm_year);
  EXPECT_GT(app.liveGame.saveTime.tm_year, 120);
  EXPECT_TRUE(SlotFile(1).empty());

  // Read back as the title would after a restart.
  const GameRecord saved = app.gameSlots[2];
  ASSERT_EQ(app.LoadSaveSlots(), kOk);
  EXPECT_EQ(app.gameSlots[2].holdsGame, 1);
  EXPECT_EQ(app.gameSlots[2].money, 4321);
  EXPECT_EQ(app.gameSlots[2].saveTime.tm_min, saved.saveTime.tm_min);
  EXPECT_EQ(app.gameSlots[2].stages.at("北港").unlockedStage, 2u);

  Steps(50);
  EXPECT_EQ(app.SceneIndex, SceneId::SaveMenu);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);  // no next stage file
}

// The choice and the slot list: each frame where it stands and how big, and
// where its first text starts. The list opens to the right of the choice,
// 28 pixels higher.
TEST_F(SaveMenuTest, BothTablesHaveTheirFramesAndInsets) {
  EnterSaveMenu();
  FadeIn();
  struct Geometry {
    float x, y, insetX, insetY, width, rowHeight;
    int items;
  };
  const Geometry table1{100, 50, 10, 10, 140, 33, 2};
  const Geometry table2{240, 22, 32, 8, 400, 29, 3};
  PopupMenu::DrawReport report;
  Menu().AttachDrawReport(&report);
  Steps(1);
  const size_t frames1 = report.frames.size();
  Tap(A::MoveBack);
  ASSERT_TRUE(Press(A::Decide));
  Steps(1);
  Menu().AttachDrawReport(nullptr);
  ASSERT_EQ(frames1, 1u);
  ASSERT_EQ(report.frames.size(), 2u);
  ASSERT_EQ(report.texts.size(), 5u);
  size_t firstText = 0;
  for (size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const Geometry& g = t == 0 ? table1 : table2;
    const PopupMenu::DrawnQuad& f = report.frames[t];
    EXPECT_FLOAT_EQ(f.x, g.x);
    EXPECT_FLOAT_EQ(f.y, g.y);
    EXPECT_FLOAT_EQ(f.w, g.width);
    EXPECT_FLOAT_EQ(f.h, g.items * g.rowHeight);
    const TextRect& r = report.texts[firstText].rect;
    EXPECT_EQ(r.left, static_cast<int>(g.x + g.insetX));
    EXPECT_EQ(r.top, static_cast<int>(g.y + g.insetY));
    EXPECT_EQ(r.right, static_cast<int>(g.x + g.width - g.insetX));
    EXPECT_EQ(r.bottom, static_cast<int>(g.y + f.h - g.insetY));
    firstText += static_cast<size_t>(g.items);
  }
  EXPECT_EQ(report.texts[2].text, "Data1:None");
}

TEST_F(SaveMenuTest, AHeldDecideActsOnceAndWritesNothing) {
  EnterSaveMenu();
  FadeIn();
  Tap(A::MoveBack);
  app.InputState[A::Decide] = 1;  // held down from here on, as the poll leaves it
  Steps(30);
  EXPECT_EQ(Menu().GetDepth(), 2);  // the slot list opened, nothing chosen
  EXPECT_EQ(app.ScenePhase, 1);
  EXPECT_TRUE(SlotFile(1).empty());
  EXPECT_EQ(app.gameSlots[1].holdsGame, 0);
  // A held direction still repeats.
  app.InputState[A::MoveBack] = 1;
  Steps(3);
  EXPECT_EQ(Menu().GetSelectedIndex(), 2);
  Steps(3);
  EXPECT_EQ(Menu().GetSelectedIndex(), 3);
}

TEST_F(SaveMenuTest, AFailedSaveKeepsTheOldFileAndCopy) {
  EnterSaveMenu();
  // Slot 2's older save on disk.
  const int liveMoney = app.money;
  app.money = 50;
  ASSERT_EQ(app.WriteSaveData(app.saveFilePaths[2]), kOk);
  app.money = liveMoney;
  const std::string old = SlotFile(2);
  ASSERT_FALSE(old.empty());
  app.gameSlots[2].saveTime = app.liveGame.saveTime;
  app.ChangeScene(SceneId::SaveMenu);  // the list shows that date
  FadeIn();
  ToSlot(2);

  platform::SetWriteFaultInjector([](const char* step) { return std::string(step) == "rename"; });
  app.InputState[A::Decide] = 1;
  bool failed = false;
  for (int i = 0; i < 5 && !failed; ++i) {
    clock.Advance(33);
    failed = app.RenderFrame() == kFail;  // the frame loop then asks to quit
  }
  platform::SetWriteFaultInjector(nullptr);
  EXPECT_TRUE(failed);
  EXPECT_EQ(SlotFile(2), old);
  EXPECT_EQ(app.gameSlots[2].money, 50);
  EXPECT_EQ(app.ScenePhase, 1);  // not saved: the choice is still open
  EXPECT_EQ(Menu().GetSelectedIndex(), 2);
}

TEST_F(SaveMenuTest, NotSavingGoesOnToTheNextStageFile) {
  EnterSaveMenu("鉄工街1.stg");
  FadeIn();
  ASSERT_TRUE(Press(A::Decide));
  EXPECT_EQ(app.ScenePhase, 2);
  Steps(51);
  EXPECT_EQ(app.SceneIndex, SceneId::Battle);
  EXPECT_EQ(app.stageFileName, "鉄工街1.stg");
  EXPECT_TRUE(SlotFile(1).empty());
}

}  // namespace
