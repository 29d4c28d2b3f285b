#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "app/App.h"

namespace {

// The App polls the devices at the start of every step, before it looks at
// the restart flag.
TEST_F(InputTest, AppPollsBeforeTheRestartTest) {
  headless::HeadlessHost appHost;
  App app(appHost, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  ASSERT_TRUE(app.inputManager);
  EXPECT_EQ(app.inputManager->MapName(), "Tessarin Grux Ver1.00");

  appHost.QueueRawInput({T::KeyDown, 0, Key::Left, 0});
  appHost.PeekMessage();
  ASSERT_EQ(app.StepFrame(), kOk);
  EXPECT_EQ(app.InputState[3], 1);

  appHost.QueueRawInput({T::KeyDown, 0, Key::F5, 0});
  appHost.PeekMessage();
  ASSERT_EQ(app.StepFrame(), kOk);
  EXPECT_EQ(app.InputState[11], 0);
  EXPECT_EQ(app.InputState[3], 0) << "the scene was loaded again, which clears every flag";

  // Minimised: the poll reads nothing, the mouse still reaches decide.
  appHost.Post(platform::MessageId::Activate, 1);
  appHost.Post(platform::MessageId::LButtonDown);
  appHost.QueueRawInput({T::KeyDown, 0, Key::Z, 0});
  int code = 0;
  app.RunOnePass(code);
  app.RunOnePass(code);
  ASSERT_EQ(app.StepFrame(), kOk);
  EXPECT_EQ(app.InputState[9], 0);
  EXPECT_EQ(app.InputState[7], 1);
}

}  // namespace
