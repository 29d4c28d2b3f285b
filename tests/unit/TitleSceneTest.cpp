#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/AscTime.h"
#include "engine/MusicPlayer.h"
#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "platform/headless/HeadlessHost.h"
#include "scenes/SlotText.h"
#include "TestGameFolder.h"

namespace {

enum Flag { kUp = 5, kDown = 6, kDecide = 7, kCancel = 8 };

std::tm MakeTime(int sec, int min, int hour, int mday, int mon, int year, int wday) {
  std::tm t{};
  t.tm_sec = sec;
  t.tm_min = min;
  t.tm_hour = hour;
  t.tm_mday = mday;
  t.tm_mon = mon;
  t.tm_year = year;
  t.tm_wday = wday;
  return t;
}

// The title played as a player would: the App on the headless host, one
// logic step per 33 ms of a manual clock, the input flags set as the poll
// would set them while a key is held.
class TitleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { host.AttachClock(&clock); }
  void TearDown() override {
    if (started) IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
  }

  // Starts the game on the demo data. The start-up reads the save slots, so
  // slots a test fills (SaveIn) show once the title is entered again
  // (app.ChangeScene(0)), as it is after the ending.
  void Start() {
    ASSERT_EQ(app.Create(), kOk);
    started = true;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      ASSERT_EQ(app.RenderFrame(), kOk);
    }
  }
  void Hold(int flag) { app.InputState[flag] = 1; }
  void Release(int flag) { app.InputState[flag] = 0; }
  // From the start to the menu: the fade, then decide pressed for one step.
  void ToMenu() {
    Steps(52);
    ASSERT_EQ(app.ScenePhase, 1);
    Hold(kDecide);
    Steps(1);
    Release(kDecide);
    ASSERT_EQ(app.ScenePhase, 2);
  }
  PopupMenu& Menu() { return *app.title.menu; }
  void SaveIn(int slot, int money, const std::tm& when) {
    app.gameSlots[slot].holdsGame = 1;
    app.gameSlots[slot].money = money;
    app.gameSlots[slot].saveTime = when;
  }
  // What the title asked of the music player and the input manager.
  const std::string& MusicPlaying() { return app.musicPlayer->CurrentFile(); }
  // The key-configuration screen is modal and gathers the raw input queued on
  // the host (the title's own steps here do not): an Escape pressed for it is
  // taken only when the screen opens, and closes it.
  void QueueEscape() {
    host.QueueRawInput({platform::RawInput::Type::KeyDown, 0, kEscapeScancode, 0});
    host.QueueRawInput({platform::RawInput::Type::KeyUp, 0, kEscapeScancode, 0});
  }
  bool ScreenTookTheEscape() const { return host.PendingRawInputs() == 0; }
  static constexpr int kEscapeScancode = 41;

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;  // the demo GameData, for the masters and "Title.mid"
  headless::HeadlessHost host;
  App app{host, nullptr};
  bool started = false;
};

TEST_F(TitleSceneTest, FadesInOver51StepsThenTheLabelBlinks) {
  Start();
  EXPECT_EQ(app.SceneIndex, 0);
  EXPECT_EQ(MusicPlaying(), "Title.mid");
  Sprite& picture = *app.title.picture;
  EXPECT_EQ(picture.textureName, "Title1.tga");
  EXPECT_FLOAT_EQ(picture.x, 90);
  EXPECT_FLOAT_EQ(picture.y, 100);
  EXPECT_FLOAT_EQ(picture.w, 630);
  EXPECT_FLOAT_EQ(picture.h, 100);
  EXPECT_EQ(picture.zTest, 0);
  EXPECT_EQ(picture.GetAlpha(), 0);
  EXPECT_EQ(Menu().GetCursorAlpha(), 0);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 0);
  EXPECT_EQ(Menu().GetSelection(), "Table1：");  // open from the start, "ロード" disabled

  Steps(1);
  EXPECT_EQ(picture.GetAlpha(), 5);
  Steps(49);
  EXPECT_EQ(picture.GetAlpha(), 250);
  Steps(1);  // the 51st fade step
  EXPECT_EQ(picture.GetAlpha(), 255);
  EXPECT_EQ(app.ScenePhase, 0);
  Steps(1);  // sees the target and sets everything to it
  EXPECT_EQ(app.ScenePhase, 1);
  EXPECT_EQ(app.title.label->GetAlpha(), 255);
  EXPECT_EQ(Menu().GetCursorAlpha(), 255);
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 255);
  EXPECT_EQ(app.title.label->Text(), "Push Spase Key!!");  // drawn in phase 1

  // 255 -> 5 -> 255 in steps of 10, one per 0.03 s.
  std::vector<int> seen;
  for (int i = 0; i < 51; ++i) {
    Steps(1);
    seen.push_back(app.title.label->GetAlpha());
  }
  EXPECT_EQ(seen[0], 245);
  EXPECT_EQ(seen[23], 15);
  EXPECT_EQ(seen[24], 5);
  EXPECT_EQ(seen[25], 15);
  EXPECT_EQ(seen[49], 255);
  EXPECT_EQ(seen[50], 245);
  EXPECT_EQ(app.ScenePhase, 1);
}

TEST_F(TitleSceneTest, SpaceShowsTheMenuAndANewGameFadesToThePrologue) {
  Start();
  const int initialMoney = app.gameSlots[0].money;
  ASSERT_TRUE(app.gameSlots[0].holdsGame);
  app.money = initialMoney + 777;  // what a finished game held
  Steps(52);
  Hold(kDecide);
  Steps(1);
  EXPECT_EQ(app.ScenePhase, 2);
  EXPECT_EQ(app.title.label->GetAlpha(), 0);
  EXPECT_EQ(app.title.picture->GetAlpha(), 255);
  EXPECT_EQ(Menu().GetCursorAlpha(), 255);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 255);
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 255);
  Release(kDecide);

  // The menu is drawn from phase 2 on.
  PopupMenu::DrawReport report;
  Menu().AttachDrawReport(&report);
  Steps(1);
  ASSERT_EQ(report.frames.size(), 1u);
  EXPECT_FLOAT_EQ(report.frames[0].x, 20);
  EXPECT_FLOAT_EQ(report.frames[0].y, 440);

  Hold(kDown);
  Steps(3);  // the menu keys act 0.1 s after the menu opened
  Release(kDown);
  EXPECT_EQ(Menu().GetSelection(), "Table1：最初から始める");
  Hold(kDecide);
  Steps(4);
  EXPECT_EQ(app.ScenePhase, 4);
  EXPECT_EQ(app.money, initialMoney);
  EXPECT_EQ(app.liveGame.money, initialMoney);
  EXPECT_EQ(app.liveGame.tanksByPilot.size(), app.gameSlots[0].tanksByPilot.size());
  Menu().AttachDrawReport(nullptr);

  // The fade out: 51 steps to 0, then music off and the prologue.
  Steps(51);
  EXPECT_EQ(app.SceneIndex, 0);
  EXPECT_EQ(app.title.picture->GetAlpha(), 0);
  EXPECT_EQ(MusicPlaying(), "Title.mid");
  Steps(1);
  EXPECT_EQ(app.SceneIndex, 7);
  EXPECT_EQ(MusicPlaying(), "Prologue.mid");  // the title stopped its own; the prologue plays its
  EXPECT_EQ(app.title.picture, nullptr);
  EXPECT_TRUE(app.scenePopupMenus.empty());
  EXPECT_EQ(app.InputState[kDecide], 0);  // the scene load cleared the held key
  EXPECT_NE(PopupMenu::SharedFrame(), nullptr);  // made again for the new scene
}

TEST_F(TitleSceneTest, AHeldKeyRepeatsEveryTenthOfASecond) {
  Start();
  ToMenu();
  Hold(kDown);
  std::vector<int> selected;
  for (int i = 0; i < 9; ++i) {
    Steps(1);
    selected.push_back(Menu().GetSelectedIndex());
  }
  // 33 ms steps: the 0.1 s is due at the 4th step, then 4 steps later.
  EXPECT_EQ(selected, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3, 3}));
  Release(kDown);
  Hold(kUp);
  Steps(4);
  EXPECT_EQ(Menu().GetSelectedIndex(), 2);
}

TEST_F(TitleSceneTest, WithNoSavedGameLoadIsDisabledAndDecideOnItDoesNothing) {
  Start();
  ToMenu();
  EXPECT_EQ(Menu().GetSelectedIndex(), 1);
  EXPECT_EQ(Menu().IsSelectedItemEnabled(), 0);
  Hold(kDecide);
  Steps(12);
  EXPECT_EQ(app.ScenePhase, 2);
  EXPECT_EQ(Menu().GetDepth(), 1);
  EXPECT_EQ(Menu().GetSelection(), "Table1：");
  EXPECT_EQ(app.SceneIndex, 0);
}

TEST_F(TitleSceneTest, AHeldDecideOpensTheSlotsAndThenLoadsSlotOne) {
  Start();
  SaveIn(1, 4321, MakeTime(7, 5, 9, 4, 2, 123, 6));
  app.ChangeScene(0);
  Steps(52);
  Hold(kDecide);  // held from here on
  Steps(1);
  ASSERT_EQ(app.ScenePhase, 2);
  Steps(3);
  EXPECT_EQ(Menu().GetDepth(), 1);
  Steps(1);  // 0.1 s after the menu showed: "ロード" opens the slots
  EXPECT_EQ(Menu().GetDepth(), 2);
  EXPECT_EQ(Menu().GetSelection(), "Table2：Data1:Sat Mar  4 09:05:07 2023");
  Steps(3);
  EXPECT_EQ(app.ScenePhase, 2);
  Steps(1);  // another 0.1 s: slot 1 is loaded
  EXPECT_EQ(app.ScenePhase, 3);
  EXPECT_EQ(app.money, 4321);
  EXPECT_EQ(app.liveGame.money, 4321);
  EXPECT_EQ(app.liveGame.holdsGame, 1);
  Steps(52);
  EXPECT_EQ(app.SceneIndex, 1);
  EXPECT_EQ(MusicPlaying(), "StageSelect.mid");  // the title's tune stopped, the city map's plays
}

TEST_F(TitleSceneTest, EmptySlotsAreDisabledAndCancelReturnsToLoad) {
  Start();
  SaveIn(2, 900, MakeTime(0, 0, 0, 1, 0, 100, 6));
  app.ChangeScene(0);
  ToMenu();
  Hold(kDecide);
  Steps(4);
  Release(kDecide);
  ASSERT_EQ(Menu().GetDepth(), 2);

  PopupMenu::DrawReport report;
  Menu().AttachDrawReport(&report);
  Steps(1);
  ASSERT_EQ(report.texts.size(), 6u);
  EXPECT_EQ(report.texts[3].text, "Data1:None");
  EXPECT_EQ(report.texts[4].text, "Data2:Sat Jan  1 00:00:00 2000");
  EXPECT_EQ(report.texts[5].text, "Data3:None");
  EXPECT_EQ(report.texts[3].alpha, 165);
  EXPECT_EQ(report.texts[4].alpha, 255);
  EXPECT_EQ(report.texts[5].alpha, 165);
  Menu().AttachDrawReport(nullptr);

  // Decide on the empty slot 1 does nothing.
  Hold(kDecide);
  Steps(8);
  Release(kDecide);
  EXPECT_EQ(app.ScenePhase, 2);
  EXPECT_EQ(Menu().GetSelection(), "Table2：");

  Hold(kCancel);
  Steps(4);
  Release(kCancel);
  EXPECT_EQ(Menu().GetDepth(), 1);
  EXPECT_EQ(Menu().GetSelection(), "Table1：ロード");
  Hold(kCancel);
  Steps(8);  // at the root cancel changes nothing
  Release(kCancel);
  EXPECT_EQ(Menu().GetDepth(), 1);
  EXPECT_EQ(app.ScenePhase, 2);
}

TEST_F(TitleSceneTest, KeyConfigurationOpensOncePerPress) {
  Start();
  ToMenu();
  Hold(kUp);
  Steps(4);
  Release(kUp);
  ASSERT_EQ(Menu().GetSelection(), "Table1：キーコンフィグ");
  QueueEscape();
  Hold(kDecide);
  Steps(4);
  EXPECT_TRUE(ScreenTookTheEscape());
  EXPECT_EQ(app.InputState[kDecide], 0);  // cleared before the screen opened
  QueueEscape();
  Steps(8);
  EXPECT_FALSE(ScreenTookTheEscape()) << "the screen opened again without a new press";
  EXPECT_EQ(app.ScenePhase, 2);
}

TEST_F(TitleSceneTest, EveryEntryRebuildsTheSlotsFromTheRecords) {
  Start();
  EXPECT_EQ(Menu().GetSelection(), "Table1：");
  SaveIn(3, 10, MakeTime(1, 2, 3, 4, 5, 106, 0));
  app.ChangeScene(0);  // as the ending does
  EXPECT_EQ(Menu().GetSelection(), "Table1：ロード");
  Menu().Open();
  Menu().SelectPrevious();
  EXPECT_EQ(Menu().GetSelection(), "Table2：Data3:Sun Jun  4 03:02:01 2006");
}

TEST(SlotItemText, SavedSlotsShowTheirTimeUpToTheYearsLastDigit) {
  struct Case {
    int slot;
    int holds;
    std::tm time;
    std::string text;
  };
  const Case cases[] = {
      {1, 1, MakeTime(7, 5, 9, 4, 2, 123, 6), "Data1:Sat Mar  4 09:05:07 2023"},
      {2, 1, MakeTime(59, 59, 23, 31, 11, 99, 5), "Data2:Fri Dec 31 23:59:59 1999"},
      {3, 0, MakeTime(7, 5, 9, 4, 2, 123, 6), "Data3:None"},
      // Out of range, as a damaged file may hold them: never past the text.
      {1, 1, MakeTime(75, -3, 123, 0, 12, 8100, -1), "Data1:??? ???  0 123:-03:75 10000"},
      {2, 1, MakeTime(0, 0, 0, -7, 99, 2147483647, 7), "Data2:??? ??? -7 00:00:00 2147485547"},
      {3, 1, MakeTime(1, 1, 1, 1, 0, -1900, 0), "Data3:Sun Jan  1 01:01:01 0"},
  };
  for (const Case& c : cases) {
    GameRecord record;
    record.holdsGame = c.holds;
    record.saveTime = c.time;
    EXPECT_EQ(SlotItemText(c.slot, record), c.text);
  }
}

TEST(AscTimeText, MatchesTheLibraryForValidTimes) {
  const std::tm times[] = {
      MakeTime(7, 5, 9, 4, 2, 123, 6),
      MakeTime(0, 0, 0, 1, 0, 70, 4),
      MakeTime(59, 59, 23, 31, 11, 199, 3),
  };
  for (const std::tm& t : times) {
    std::tm copy = t;
    EXPECT_EQ(AscTimeText(t), std::asctime(&copy));
  }
}

}  // namespace
