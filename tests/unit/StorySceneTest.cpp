// The prologue, event and ending played step by step on the fake clock, as a
// player would: decide held or pressed, one logic step per 33 ms.
#include <gtest/gtest.h>

#include <cmath>

#include "app/App.h"
#include "data/TextCipher.h"
#include "data/TokenFile.h"
#include "engine/ActionMap.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/TextLabel.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "TestGameFolder.h"

namespace {

class StorySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
    for (const char* m : {"Prologue.mid", "Ending.mid", "Event.mid"})
      folder.Put(std::string("GameData/Music/MIDI/") + m, "MThd");
  }
  void TearDown() override {
    if (started) IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
    SetCipherTraceStream(stdout);
  }
  void WriteScript(const std::string& name, TokenList words) {
    std::filesystem::create_directories(folder.Root() / "GameData/Text/Prologue");
    std::filesystem::create_directories(folder.Root() / "GameData/Text/Ending");
    std::filesystem::create_directories(folder.Root() / "GameData/Text/Event");
    TokenFile file(1);
    ASSERT_EQ(file.WriteTokens("GameData\\Text\\" + name, &words), kOk);
  }
  // Starts the game and goes straight into a story scene.
  void Enter(int scene) {
    ASSERT_EQ(app.Create(), kOk);
    started = true;
    app.ChangeScene(scene);
    ASSERT_EQ(app.SceneIndex, scene);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      ASSERT_EQ(app.RenderFrame(), kOk);
    }
  }
  // Through phase 0 and the 51-step fade in to the script.
  void ToScript() {
    Steps(53);
    ASSERT_EQ(app.ScenePhase, 2);
  }
  // Holds decide until the script has ended (phase 3, the fade out).
  void DecideToTheEnd() {
    HoldDecide(true);
    for (int i = 0; i < 200 && app.ScenePhase == 2; ++i) Steps(1);
    ASSERT_EQ(app.ScenePhase, 3);
  }
  MessageWindow& Window() { return *app.messageWindow; }
  int CrystalAlpha() { return app.story.crystalModel->alpha; }
  void HoldDecide(bool held) { app.InputState[ActionId::Decide] = held ? 1 : 0; }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  App app{host, nullptr};
  bool started = false;
};

TEST_F(StorySceneTest, ThePrologueFadesInWithItsWindowAndTheCrystalTurns) {
  WriteScript("Prologue\\Prologue1.Dat", {"カイト：", "はじめまして"});
  Enter(SceneId::Prologue);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "Prologue.mid");
  EXPECT_EQ(app.story.crystalModel->meshName, "Crystal.x");
  EXPECT_EQ(CrystalAlpha(), 0);
  EXPECT_EQ(Window().Text()->GetAlpha(), 0);
  EXPECT_EQ(Window().CurrentScript(), "Prologue\\Prologue1.Dat");
  Steps(1);
  EXPECT_EQ(app.ScenePhase, 1);
  Steps(1);
  EXPECT_EQ(CrystalAlpha(), 5);
  EXPECT_EQ(Window().Text()->GetAlpha(), 5);
  EXPECT_EQ(Window().ShownText(), "");  // nothing types during the fade in
  Steps(51);
  EXPECT_EQ(app.ScenePhase, 2);
  EXPECT_EQ(Window().Text()->GetAlpha(), 255);
  // 53 steps of 2 degrees about the vertical axis.
  const float angle = 106.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(app.story.crystalModel->objectMatrix.m[0][0], std::cos(angle), 1e-4);
  Steps(1);
  EXPECT_EQ(Window().ShownText(), "カ");
}

TEST_F(StorySceneTest, TheEndingShowsItsWindowAtFullAlphaFromTheStart) {
  WriteScript("Ending\\Ending1.Dat", {"おわり"});
  Enter(SceneId::Ending);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "Ending.mid");
  EXPECT_EQ(CrystalAlpha(), 0);
  EXPECT_EQ(Window().Text()->GetAlpha(), 255);
}

TEST_F(StorySceneTest, DecideWhileTypingDoesNotTurnThePage) {
  WriteScript("Prologue\\Prologue1.Dat", {"あいうえおかきくけこさしすせそ", ".", "二"});
  Enter(SceneId::Prologue);
  ToScript();
  HoldDecide(true);
  Steps(14);  // the page types one character per step
  EXPECT_EQ(Window().PageText(), "あいうえおかきくけこさしすせそ\n\n");
  EXPECT_EQ(app.ScenePhase, 2);
  for (int i = 0; i < 20 && Window().IsTyping(); ++i) Steps(1);
  Steps(4);  // the next look at decide
  EXPECT_EQ(Window().PageText(), "二\n\n");
}

TEST_F(StorySceneTest, AHeldDecideTurnsAPageAtMostOnceATenthOfASecond) {
  TokenList pages;
  for (char c = 'a'; c <= 'z'; ++c) {
    pages.push_back(std::string(1, c));
    pages.push_back(".");
  }
  WriteScript("Prologue\\Prologue1.Dat", pages);
  Enter(SceneId::Prologue);
  ToScript();
  HoldDecide(true);
  std::vector<int> turns;
  std::string last = Window().PageText();
  for (int i = 0; i < 40; ++i) {
    Steps(1);
    if (Window().PageText() != last) turns.push_back(i);
    last = Window().PageText();
  }
  ASSERT_GE(turns.size(), 5u);
  for (size_t i = 1; i < turns.size(); ++i) EXPECT_GE(turns[i] - turns[i - 1], 4);
  EXPECT_LE(turns.size(), 10u);
}

// The key timer restarts at every look, decide or not: a press after a pause
// waits for the next tenth of a second like a held key.
TEST_F(StorySceneTest, TheKeyTimerRestartsAtEveryLookWithOrWithoutDecide) {
  TokenList pages;
  for (int i = 0; i < 40; ++i) {
    pages.push_back("頁");
    pages.push_back(".");
  }
  WriteScript("Prologue\\Prologue1.Dat", pages);
  Enter(SceneId::Prologue);
  ToScript();
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    HoldDecide(held);
    for (int i = 0; i < 30; ++i) {
      Steps(1);
      ASSERT_EQ(app.ScenePhase, 2);
      EXPECT_LT(app.sceneTimers[1].Elapsed(), 0.1f) << "step " << i;
    }
  }
}

TEST_F(StorySceneTest, ThePrologueEndsOnTheCityMap) {
  WriteScript("Prologue\\Prologue1.Dat", {"一", ".", "二"});
  Enter(SceneId::Prologue);
  ToScript();
  DecideToTheEnd();
  Steps(51);
  EXPECT_EQ(app.SceneIndex, SceneId::Prologue);
  EXPECT_EQ(CrystalAlpha(), 0);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
  EXPECT_NE(app.musicPlayer->CurrentFile(), "Prologue.mid");  // stopped; the map plays its own
  EXPECT_EQ(app.story.crystalModel, nullptr);
}

TEST_F(StorySceneTest, TheEventPlaysItsNamedScriptAndEndsOnTheSaveMenu) {
  WriteScript("Event\\Event1.txt", {"事件"});
  ASSERT_EQ(app.Create(), kOk);
  started = true;
  app.eventScript = "Event1.txt";
  app.ChangeScene(SceneId::Event);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "Event.mid");
  EXPECT_EQ(Window().CurrentScript(), "Event\\Event1.txt");
  ToScript();
  DecideToTheEnd();
  Steps(51);
  EXPECT_EQ(app.SceneIndex, SceneId::Event);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::SaveMenu);
}

TEST_F(StorySceneTest, TheEndingTakesOneMoreStepToTheTitle) {
  WriteScript("Ending\\Ending1.Dat", {"完"});
  Enter(SceneId::Ending);
  ToScript();
  DecideToTheEnd();
  Steps(52);
  EXPECT_EQ(app.ScenePhase, 4);
  EXPECT_EQ(app.SceneIndex, SceneId::Ending);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::Title);
}

TEST_F(StorySceneTest, AButtonWithoutItsPictureDoesNotCloseTheGame) {
  WriteScript("Prologue\\Prologue1.Dat", {"ButtonMenu", "{", "フォーマット", "1", "x", "1",
                                          "メニューアイテム", "{", "無い", "1", "$a", "}", "}"});
  Enter(SceneId::Prologue);
  EXPECT_EQ(Window().ButtonMenuOpen(), 1);
  EXPECT_EQ(Window().Render(), kFail);
  EXPECT_EQ(app.DrawScene(), kOk);
  Steps(5);
}

TEST_F(StorySceneTest, AMissingScriptEndsOnTheFirstDecide) {
  Enter(SceneId::Event);  // no event script named
  ToScript();
  DecideToTheEnd();
}

// The prologue left while its page types, as F12 or F5 leaves it: the event
// after it, with a script that is missing or ends at once, ends on decide.
TEST_F(StorySceneTest, AStoryLeftMidPageLeavesNoLaterSceneStuck) {
  WriteScript("Prologue\\Prologue1.Dat", {"ミオ：", "長い長い最初の頁がまだ打たれている途中", "次"});
  WriteScript("Event\\Short.Dat", {"INT", "%x"});
  Enter(SceneId::Prologue);
  for (const char* eventScript : {"Missing.Dat", "Short.Dat"}) {
    SCOPED_TRACE(eventScript);
    app.ChangeScene(SceneId::Prologue);
    ToScript();
    Steps(3);
    ASSERT_EQ(Window().IsTyping(), 1);
    app.eventScript = eventScript;
    app.ChangeScene(SceneId::Event);
    ToScript();
    DecideToTheEnd();
  }
}

}  // namespace

namespace {

// The demo campaign's own story scripts play through, each page fitting the
// box (at most three lines), ending where the scene leads.
TEST_F(StorySceneTest, TheDemoScriptsPlayThrough) {
  struct Case {
    int scene;
    const char* eventScript;
    int next;
  };
  for (const Case& c : {Case{SceneId::Prologue, "", SceneId::CityMap},
                        Case{SceneId::Event, "Event1.txt", SceneId::SaveMenu},
                        Case{SceneId::Ending, "", SceneId::Title}}) {
    SCOPED_TRACE(c.scene);
    if (!started) {
      ASSERT_EQ(app.Create(), kOk);
      started = true;
    }
    app.eventScript = c.eventScript;
    app.ChangeScene(c.scene);
    std::vector<std::string> pages;
    int steps = 0;
    for (; steps < 20000 && app.SceneIndex == c.scene; ++steps) {
      HoldDecide(app.ScenePhase == 2);
      Steps(1);
      if (app.SceneIndex == c.scene && !Window().PageText().empty() &&
          (pages.empty() || pages.back() != Window().PageText()))
        pages.push_back(Window().PageText());
    }
    EXPECT_EQ(app.SceneIndex, c.next);
    EXPECT_GE(pages.size(), 6u);
    for (const std::string& page : pages) {
      size_t lines = 0;
      for (size_t at = 0; (at = page.find("\n\n", at)) != std::string::npos; at += 2) ++lines;
      EXPECT_LE(lines, 3u) << platform::Cp932ToUtf8(page);
    }
  }
}

}  // namespace
