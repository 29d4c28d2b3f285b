// The SDL host's message queue, and the whole framework on the real host.
#include <unistd.h>

#include "app/App.h"
#include "platform/Clock.h"
#include "tests/gl/GlFixture.h"

namespace {

using platform::Message;
using platform::MessageBoxAnswer;
using platform::MessageId;

TEST_F(GlFixture, PostedMessagesArriveInOrderWithTheirParameters) {
  platform::WindowDesc desc;
  ASSERT_TRUE(host->CreateMainWindow(desc, nullptr));
  host->PostMessage(Message{MessageId::MusicEvent, 7, -3});
  host->PostMessage(Message{MessageId::Close, 0, 0});
  host->PostQuit(5);
  Message m;
  ASSERT_TRUE(host->PeekMessage());
  ASSERT_TRUE(host->GetMessage(m));
  EXPECT_EQ(m.id, MessageId::MusicEvent);
  EXPECT_EQ(m.wParam, 7);
  EXPECT_EQ(m.lParam, -3);
  // Window-system messages (a first Paint) may come between; skip them.
  do ASSERT_TRUE(host->GetMessage(m)); while (m.id == MessageId::Paint);
  EXPECT_EQ(m.id, MessageId::Close);
  do {
    if (!host->GetMessage(m)) break;
  } while (m.id == MessageId::Paint);
  EXPECT_EQ(m.id, MessageId::Quit);
  EXPECT_EQ(m.wParam, 5);
}

TEST_F(GlFixture, WaitMessageWakesOnAPostedMessageAndKeepsIt) {
  platform::WindowDesc desc;
  ASSERT_TRUE(host->CreateMainWindow(desc, nullptr));
  while (host->PeekMessage()) {  // drop what the window system sent first
    Message m;
    host->GetMessage(m);
  }
  platform::SystemClock clock;
  std::uint64_t t0 = clock.NowMs();
  host->WaitMessage(60);  // nothing arrives: the whole timeout passes
  EXPECT_GE(clock.NowMs() - t0, 55u);

  host->PostMessage(Message{MessageId::MusicEvent, 1, 0});
  t0 = clock.NowMs();
  host->WaitMessage(5000);
  EXPECT_LT(clock.NowMs() - t0, 1000u);
  ASSERT_TRUE(host->PeekMessage());
  Message m;
  ASSERT_TRUE(host->GetMessage(m));
  EXPECT_EQ(m.id, MessageId::MusicEvent);
}

TEST_F(GlFixture, WindowIsHiddenUntilShownAndGoneWhenDestroyed) {
  platform::WindowDesc desc;
  bool created = false;
  ASSERT_TRUE(host->CreateMainWindow(desc, [&] {
    created = true;
    EXPECT_TRUE(host->HasWindow());
    EXPECT_FALSE(host->IsActive());  // not shown yet while the question is asked
  }));
  EXPECT_TRUE(created);
  host->ShowMainWindow(true);
  EXPECT_TRUE(host->IsActive());
  host->DestroyMainWindow();
  EXPECT_FALSE(host->HasWindow());
  EXPECT_FALSE(host->IsActive());
}

// The App, stopping itself with a close request after a number of steps.
class ClosingApp : public App {
 public:
  using App::App;
  Result StepFrame() override {
    const Result r = App::StepFrame();
    if (++steps == kSteps) GetHost().PostMessage(Message{MessageId::Close, 0, 0});
    return r;
  }
  Result DrawScene() override {
    ++draws;
    return App::DrawScene();
  }
  static constexpr int kSteps = 10;
  int steps = 0, draws = 0;
};

TEST_F(GlFixture, TheGameRunsOnTheRealHostAndEndsOnYes) {
  // The game reads GameData/ under the current folder.
  ASSERT_EQ(chdir(TG_GAMEDATA_PARENT), 0);
  answers = {MessageBoxAnswer::Yes, MessageBoxAnswer::Yes};  // windowed; then quit
  platform::SystemClock clock;
  int exitCode = -1;
  std::uint64_t elapsed = 0;
  int steps = 0, draws = 0;
  {
    ClosingApp app(*host, nullptr);
    ASSERT_TRUE(Succeeded(app.Create())) << "start-up failed: " << app.FailedStep();
    EXPECT_TRUE(app.IsWindowed());
    ASSERT_TRUE(app.Device());
    EXPECT_TRUE(host->IsActive());
    const std::uint64_t t0 = clock.NowMs();
    exitCode = app.Run();
    elapsed = clock.NowMs() - t0;
    steps = app.steps;
    draws = app.draws;
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(host->HasWindow());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "確認");
  EXPECT_EQ(boxes[1].caption, "終了確認");
  // Ten steps at most once per 0.033 s, each followed by its frame (the loop
  // sleeps until the next step is due, so it does not draw the same picture
  // again in between).
  EXPECT_EQ(steps, ClosingApp::kSteps);
  EXPECT_GE(elapsed, 9u * 33u);
  EXPECT_GE(draws, steps);
}

}  // namespace
