/*
 * Drives AppFramework and App on a headless host with a hand-moved clock, so start-up, pacing,
 * exit and scene dispatch are checked without a real window or real waiting. The framework tests
 * use a subclass that logs each hook call and can make one hook fail; the order and count of log
 * entries are the evidence. Time moves when a test advances the clock, when a slow step does so
 * itself, or when the host waits with the clock attached. Message box answers are queued on the
 * host before the pass that asks the question. The App tests then check the real hooks, the
 * window-mode question, scene changes, money and mouse input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppFramework.h"
#include "platform/headless/HeadlessHost.h"

namespace {

using headless::HeadlessHost;
using platform::MessageBoxAnswer;
using platform::MessageId;

// A framework whose hooks log their calls and can be told to fail.
class LoggingFramework : public AppFramework {
 public:
  explicit LoggingFramework(HeadlessHost& host) : AppFramework(host, nullptr) {
    // The 32, 33 and 13 ms steps in the pacing tests are worked out from this period; change it
    // and they must change too.
    logicPeriod_ = 0.033f;
  }
  Result InitApp() override { return Log("init"); }
  Result LoadSceneResources() override { return Log("load"); }
  Result StartScene() override { return Log("start"); }
  Result StepFrame() override { return Log("step"); }
  Result DrawScene() override { return Log("draw"); }
  Result ReleaseSceneResources() override { return Log("release"); }
  void ShutdownApp() override { IgnoreFailure(Log("shutdown"), "shutting down cannot fail"); }

  // The call is recorded before the result is chosen, so a hook that fails still appears as the
  // last entry of the log.
  Result Log(const std::string& hook) {
    log.push_back(hook);
    return hook == failing ? kFail : kOk;
  }
  int Count(const std::string& hook) const {
    int n = 0;
    for (const auto& h : log) n += h == hook;
    return n;
  }

  std::vector<std::string> log;
  // Names the one hook that returns kFail. Empty, as at the start, it equals no hook name and all
  // of them succeed.
  std::string failing;
};

// A step that costs time on the clock, as a heavy scene step does.
class SlowStepFramework : public LoggingFramework {
 public:
  // The clock is held by reference and must be the one the fixture has put in force, or the
  // framework would not see the cost of the step.
  SlowStepFramework(HeadlessHost& host, platform::ManualClock& clock, int costMs)
      : LoggingFramework(host), clock_(clock), costMs_(costMs) {}
  Result StepFrame() override {
    // The time passes inside the hook, so the framework finds the later time when the step
    // returns.
    clock_.Advance(costMs_);
    return Log("step");
  }

 private:
  platform::ManualClock& clock_;
  int costMs_;
};

class FrameworkTest : public ::testing::Test {
 protected:
  platform::ManualClock clock{10000};
  // Declared after the clock it refers to, so it is destroyed first and never outlives it.
  platform::ScopedClock scoped{clock};
  HeadlessHost host;
};

TEST_F(FrameworkTest, StartUpRunsTheHooksInOrder) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  EXPECT_EQ(app.log, (std::vector<std::string>{"init", "load", "start"}));
  // An ASSERT, because the lines below dereference the device.
  ASSERT_NE(host.device, nullptr);
  // Light 0 is set and enabled; the default block is applied.
  EXPECT_TRUE(host.device->State().light0Enabled);
  EXPECT_FLOAT_EQ(host.device->State().light0.diffuse.r, 0.8f);
  EXPECT_EQ(host.device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(host.device->GetTextureStageState(gfx::TextureStageState::ColorArg2),
            gfx::TextureArg::Diffuse);
}

// The log must end with the failing hook, which shows that no later hook ran. Window and device
// creation come before InitApp, so their failures leave the log empty.
TEST_F(FrameworkTest, EachStartUpFailureStopsAtItsStepAndNamesIt) {
  struct Case {
    std::string failingHook;
    bool failWindow, failDevice;
    std::vector<std::string> expectedLog;
    std::string step;
  };
  const Case cases[] = {
      {"", true, false, {}, "window creation"},
      {"", false, true, {}, "graphics device creation"},
      {"init", false, false, {"init"}, "game initialisation"},
      {"load", false, false, {"init", "load"}, "first scene load"},
      {"start", false, false, {"init", "load", "start"}, "scene start"},
  };
  for (const Case& c : cases) {
    // A fresh host for each case, so a failure switched on for one does not carry over into the
    // next.
    HeadlessHost h;
    h.FailWindowCreation(c.failWindow);
    h.FailDeviceCreation(c.failDevice);
    LoggingFramework app(h);
    app.failing = c.failingHook;
    EXPECT_TRUE(Failed(app.Create())) << c.step;
    EXPECT_EQ(app.log, c.expectedLog) << c.step;
    EXPECT_EQ(app.FailedStep(), c.step);
  }
}

TEST_F(FrameworkTest, StepIsDue33msAfterThePreviousStepEnded) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  // Drops the three start-up entries, so the counts below cover only the frames that follow.
  app.log.clear();
  clock.Advance(33);
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 1);
  clock.Advance(32);
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");  // 32 ms: not yet, but the frame is drawn again
  EXPECT_EQ(app.Count("step"), 1);
  EXPECT_EQ(app.Count("draw"), 2);
  clock.Advance(1);
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 2);
}

// The period runs from the end of a step: a step that takes 20 ms is not
// followed by another 13 ms later.
TEST_F(FrameworkTest, AStepThatCostsTimeDelaysTheNextByItsCost) {
  // From the start at 10000 the step begins at 10033 and ends at 10053. The frames at 10066 and
  // 10085 come too early, 13 and 32 ms after that end; the one at 10086 is due.
  SlowStepFramework app(host, clock, 20);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  clock.Advance(33);
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");  // steps; the clock is now 20 ms later
  ASSERT_EQ(app.Count("step"), 1);
  clock.Advance(13);  // 33 ms after the step began
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 1);
  clock.Advance(19);
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 1);
  clock.Advance(1);  // 33 ms after it ended
  IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 2);
}

// Every state of the two blocks, and nothing more in the alpha-blend one.
TEST_F(FrameworkTest, TheDefaultAndAlphaBlendBlocksInFull) {
  using gfx::RenderState;
  using gfx::TextureStageState;
  namespace G = gfx;
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  gfx::GraphicsDevice& d = *host.device;
  // Written into every state before a block is applied, so that a state the block leaves alone can
  // be told from one it sets.
  constexpr std::uint32_t kJunk = 0xDEAD;
  // Walks the enums by number from 0 up to Count, so a state added before Count is covered without
  // a change here.
  const auto scribble = [&d] {
    for (int s = 0; s < static_cast<int>(RenderState::Count); ++s) d.SetRenderState(static_cast<RenderState>(s), kJunk);
    for (int s = 0; s < static_cast<int>(TextureStageState::Count); ++s)
      d.SetTextureStageState(static_cast<TextureStageState>(s), kJunk);
  };
  const std::pair<RenderState, std::uint32_t> renderStates[] = {
      {RenderState::CullMode, G::Cull::CCW},       {RenderState::Lighting, 1},
      {RenderState::ShadeMode, G::Shade::Gouraud}, {RenderState::ZEnable, 1},
      {RenderState::ZWriteEnable, 1},              {RenderState::StencilEnable, 0},
      {RenderState::EdgeAntialias, 0},             {RenderState::Clipping, 1},
      {RenderState::ClipPlaneEnable, 0},           {RenderState::VertexBlend, 0},
      {RenderState::IndexedVertexBlendEnable, 0},  {RenderState::FogEnable, 0},
      {RenderState::AlphaBlendEnable, 1},          {RenderState::SrcBlend, G::Blend::SrcAlpha},
      {RenderState::DestBlend, G::Blend::InvSrcAlpha}, {RenderState::FillMode, G::Fill::Solid},
      {RenderState::AlphaTestEnable, 0},
  };
  const std::pair<TextureStageState, std::uint32_t> stageStates[] = {
      {TextureStageState::ColorOp, G::TextureOp::Modulate}, {TextureStageState::ColorArg1, G::TextureArg::Texture},
      {TextureStageState::ColorArg2, G::TextureArg::Diffuse}, {TextureStageState::AlphaOp, G::TextureOp::Modulate},
      {TextureStageState::AlphaArg1, G::TextureArg::Texture}, {TextureStageState::AlphaArg2, G::TextureArg::Diffuse},
      {TextureStageState::MinFilter, G::Filter::None},        {TextureStageState::MagFilter, G::Filter::None},
      {TextureStageState::MipFilter, G::Filter::None},
  };
  scribble();
  app.ApplyDefaultStates();
  for (const auto& [s, v] : renderStates) EXPECT_EQ(d.GetRenderState(s), v) << static_cast<int>(s);
  for (const auto& [s, v] : stageStates) EXPECT_EQ(d.GetTextureStageState(s), v) << static_cast<int>(s);
  // States the block does not name are left as they were.
  for (RenderState s : {RenderState::AlphaRef, RenderState::AlphaFunc, RenderState::ZFunc, RenderState::Ambient})
    EXPECT_EQ(d.GetRenderState(s), kJunk) << static_cast<int>(s);

  // Wipes what the default block wrote. Both blocks set blending to the same three values, so
  // without this a write missing from the alpha-blend block would go unnoticed.
  scribble();
  app.ApplyAlphaBlendState();
  for (int i = 0; i < static_cast<int>(RenderState::Count); ++i) {
    const auto s = static_cast<RenderState>(i);
    // Three states have a value of their own; all others must still hold the junk.
    const std::uint32_t expected = s == RenderState::AlphaBlendEnable ? 1u
                                   : s == RenderState::SrcBlend       ? G::Blend::SrcAlpha
                                   : s == RenderState::DestBlend      ? G::Blend::InvSrcAlpha
                                                                      : kJunk;
    EXPECT_EQ(d.GetRenderState(s), expected) << i;
  }
  for (int i = 0; i < static_cast<int>(TextureStageState::Count); ++i)
    EXPECT_EQ(d.GetTextureStageState(static_cast<TextureStageState>(i)), kJunk) << i;
}

TEST_F(FrameworkTest, ALongStallGivesOneStepNotABurst) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  clock.Advance(5000);
  // 5000 ms would hold 151 periods, but the first frame's step starts the period afresh and the
  // clock then stands still, so the other four frames only draw.
  for (int i = 0; i < 5; ++i) IgnoreFailure(app.RenderFrame(), "the test looks at the picture");
  EXPECT_EQ(app.Count("step"), 1);
  EXPECT_EQ(app.Count("draw"), 5);
}

TEST_F(FrameworkTest, FailedStepDrawsNothingAndAsksToExit) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  app.failing = "step";
  // Queued ahead because the failing step raises the exit question within the same pass. No keeps
  // the program running, so RunOnePass returns false.
  host.QueueAnswer(MessageBoxAnswer::No);
  // 40 ms is past the 33 ms period, so a step is due and can fail.
  clock.Advance(40);
  host.device->ResetLog();
  int code = -1;
  EXPECT_FALSE(app.RunOnePass(code));
  EXPECT_EQ(app.Count("draw"), 0);
  // Checked apart from the draw hook: the old picture must not be presented again either.
  EXPECT_EQ(host.device->presentCount, 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "終了してもよいですか？");
  EXPECT_EQ(host.boxes[0].caption, "終了確認");
  EXPECT_EQ(host.boxes[0].buttons, platform::MessageBoxButtons::YesNo);
}

TEST_F(FrameworkTest, ExitConfirmationNoPlaysOnYesShutsDownInOrder) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  // Answers are used up in this order, one for each close request posted in the loop below.
  host.QueueAnswer(MessageBoxAnswer::No);
  host.QueueAnswer(MessageBoxAnswer::Dismissed);  // counts as No
  host.QueueAnswer(MessageBoxAnswer::Yes);
  // Starts at a value other than 0, so the last check shows that the quit pass wrote the exit
  // code.
  int code = -1;
  for (int i = 0; i < 3; ++i) {
    host.Post(MessageId::Close);
    EXPECT_FALSE(app.RunOnePass(code));
  }
  // The exact list also shows that the two refused requests released nothing, and that a pass
  // spent on a close request neither steps nor draws.
  EXPECT_EQ(app.log, (std::vector<std::string>{"release", "shutdown"}));
  EXPECT_FALSE(host.HasWindow());
  EXPECT_TRUE(app.RunOnePass(code));  // the quit message
  EXPECT_EQ(code, 0);
}

TEST_F(FrameworkTest, CloseRequestsAfterYesAreDropped) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  // The second request was queued while the question was open.
  host.Post(MessageId::Close);
  host.Post(MessageId::Close);
  // One answer for two requests: the single box counted below shows that the second request asked
  // nothing.
  host.QueueAnswer(MessageBoxAnswer::Yes);
  int code = -1;
  bool quit = false;
  // The limit of five passes ends the test even if the quit message never comes.
  for (int i = 0; i < 5 && !quit; ++i) quit = app.RunOnePass(code);
  EXPECT_TRUE(quit);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(app.log, (std::vector<std::string>{"release", "shutdown"}));
  // Messages that arrive after the quit must neither ask again nor run the shutdown hook a second
  // time.
  host.Post(MessageId::Close);
  host.Post(MessageId::Paint);
  app.RunOnePass(code);
  app.RunOnePass(code);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(app.Count("shutdown"), 1);
}

TEST_F(FrameworkTest, MinimisedWindowNeitherStepsNorDraws) {
  LoggingFramework app(host);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  // The parameter 1 marks the window as minimised, and 0 further down brings it back.
  host.Post(MessageId::Activate, 1);
  int code;
  app.RunOnePass(code);
  // Long enough for three periods, so the empty log is due to the minimised window and not to a
  // step that was not yet due.
  clock.Advance(100);
  for (int i = 0; i < 3; ++i) app.RunOnePass(code);
  EXPECT_TRUE(app.log.empty());
  host.Post(MessageId::Activate, 0);
  // Two passes give one draw, since one of them goes to the activation message. The 100 ms spent
  // minimised are not made up: a single step follows.
  app.RunOnePass(code);
  app.RunOnePass(code);
  EXPECT_EQ(app.Count("step"), 1);
  EXPECT_EQ(app.Count("draw"), 1);
}

TEST_F(FrameworkTest, RunPacesTheLoopInsteadOfSpinning) {
  LoggingFramework app(host);
  // Lets the host's waits move the manual clock. Nothing else in this test advances it, so without
  // this no time would pass.
  host.AttachClock(&clock);
  ASSERT_EQ(app.Create(), kOk);
  app.log.clear();
  int code;
  const std::uint64_t start = clock.NowMs();
  for (int i = 0; i < 100; ++i) app.RunOnePass(code);
  // Each pass waits until the next step or the next frame (16 ms) is due, and
  // the logic keeps its own rate of one step per 33 ms meanwhile.
  EXPECT_GT(host.waitCalls, 90);
  const auto elapsed = static_cast<int>(clock.NowMs() - start);
  EXPECT_GE(elapsed, 100 * 10);
  // For example, 1000 ms elapsed gives 1000 / 33 = 30 steps, with one either way allowed for where
  // the run starts and stops. The 100 passes draw 100 times, so drawing runs at a higher rate than
  // the logic.
  EXPECT_NEAR(app.Count("step"), elapsed / 33, 1);
  EXPECT_EQ(app.Count("draw"), 100);
}

// --- the App: window-mode question, dispatch, restart

TEST_F(FrameworkTest, WindowModeQuestionChoosesTheMode) {
  {
    // Each answer gets a host of its own, since the boxes shown and the answers queued are kept on
    // the host.
    HeadlessHost h;
    h.QueueAnswer(MessageBoxAnswer::Yes);
    App app(h, nullptr);
    ASSERT_EQ(app.Create(), kOk);
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_TRUE(h.shownWindowed);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].text, "ウインドウモードでゲームをプレイしますか？");
    EXPECT_EQ(h.boxes[0].caption, "確認");
    EXPECT_EQ(h.windowDesc.captionCp932, "Tessarin Grux Ver1.00");
    EXPECT_EQ(h.windowDesc.clientWidth, 800);
    EXPECT_EQ(h.windowDesc.clientHeight, 600);
  }
  {
    HeadlessHost h;
    h.QueueAnswer(MessageBoxAnswer::No);
    App app(h, nullptr);
    ASSERT_EQ(app.Create(), kOk);
    EXPECT_FALSE(app.IsWindowed());
    EXPECT_FALSE(h.shownWindowed);
    ASSERT_EQ(h.boxes.size(), 2u);  // the full-screen hint follows
    EXPECT_EQ(h.boxes[1].buttons, platform::MessageBoxButtons::Ok);
    EXPECT_EQ(h.boxes[1].text,
              "フルスクリーンモードでのゲームの終了にはＡＬＴキー＋Ｆ４\n"
              "またはＡＬＴキーを押してメニューから終了する事ができます。");
  }
  {
    HeadlessHost h;
    h.QueueAnswer(MessageBoxAnswer::Dismissed);  // the safe answer: windowed
    App app(h, nullptr);
    ASSERT_EQ(app.Create(), kOk);
    EXPECT_TRUE(app.IsWindowed());
  }
}

TEST_F(FrameworkTest, HooksDispatchOnSceneIndex) {
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  for (int scene = 0; scene < SceneId::Count; ++scene) {
    // Sets the index alone, without ChangeScene or a load hook, so step and draw must succeed even
    // for scenes whose resources this loop has not loaded.
    app.SceneIndex = scene;
    EXPECT_EQ(app.StepFrame(), kOk) << scene;
    EXPECT_EQ(app.DrawScene(), kOk) << scene;
  }
  // One index below the range and two beyond the last scene: all five hooks must refuse them. In
  // the running loop a failed step leads to the exit question.
  for (int scene : {-1, 10, 254}) {
    app.SceneIndex = scene;
    EXPECT_EQ(app.StepFrame(), kFail) << scene;
    EXPECT_EQ(app.DrawScene(), kFail) << scene;
    EXPECT_EQ(app.LoadSceneResources(), kFail) << scene;
    EXPECT_EQ(app.StartScene(), kFail) << scene;
    EXPECT_EQ(app.ReleaseSceneResources(), kFail) << scene;
  }
}

TEST_F(FrameworkTest, SceneChangeClearsPhaseAndInput) {
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  // Each field is made non-zero first, so the zeros checked below can only come from the scene
  // change.
  app.ScenePhase = 3;
  app.sceneWork = 1;
  app.InputState[7] = 1;
  // The gain belongs to the scene being left. Carried over, it would be taken from the player by a
  // restart in the next scene.
  app.sceneMoneyGain = 50;
  app.ChangeScene(SceneId::CityMap);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
  EXPECT_EQ(app.ScenePhase, 0);
  EXPECT_EQ(app.sceneWork, 0);
  EXPECT_EQ(app.InputState[7], 0);
  EXPECT_EQ(app.sceneMoneyGain, 0);
}

TEST_F(FrameworkTest, RestartTakesBackTheMoneyGainedInTheScene) {
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  app.SceneIndex = SceneId::Battle;
  app.money = 1300;
  app.sceneMoneyGain = 300;
  // In the battle scene this phase makes the next step restart the scene: 1300 less the 300 gained
  // there leaves 1000.
  app.ScenePhase = 5;
  app.InputState[11] = 1;
  EXPECT_EQ(app.StepFrame(), kOk);
  EXPECT_EQ(app.money, 1000);
  EXPECT_EQ(app.InputState[11], 0);
  EXPECT_EQ(app.ScenePhase, 0);  // the scene started over from its load
  EXPECT_EQ(app.SceneIndex, SceneId::Battle);
}

TEST_F(FrameworkTest, MoneyChangesStopAtTheLimitAndAtZero) {
  // Create is not called, as changing money needs neither a window nor a scene.
  App app(host, nullptr);
  struct Case { int start, delta, expected; bool applied; };
  // A gain may reach 1000000 exactly, but one that would pass it is refused whole: 999900 + 101
  // leaves 999900 and returns false. A loss is cut off at 0 and still counts as applied. The last
  // row is the smallest int, spelt as a subtraction because its digits without the sign do not fit
  // in an int.
  const Case cases[] = {
      {0, 500, 500, true},
      {999900, 100, 1000000, true},
      {999900, 101, 999900, false},
      {1000, -300, 700, true},
      {300, -1000, 0, true},  // never below 0
      {0, -2147483647 - 1, 0, true},
  };
  for (const Case& c : cases) {
    app.money = c.start;
    EXPECT_EQ(app.ChangeMoney(c.delta), c.applied);
    EXPECT_EQ(app.money, c.expected);
  }
}

TEST_F(FrameworkTest, MouseButtonsDriveDecideAndCancel) {
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  int code;
  host.Post(MessageId::LButtonDown);
  host.Post(MessageId::RButtonDown);
  // Two messages are waiting, so two passes are run to take them both.
  app.RunOnePass(code);
  app.RunOnePass(code);
  EXPECT_EQ(app.InputState[7], 1);
  EXPECT_EQ(app.InputState[8], 1);
  host.Post(MessageId::LButtonUp);
  app.RunOnePass(code);
  // Each button has its own entry, which stays 1 while the button is held: releasing the left one
  // clears 7 and leaves 8 set.
  EXPECT_EQ(app.InputState[7], 0);
  EXPECT_EQ(app.InputState[8], 1);
}

}  // namespace
