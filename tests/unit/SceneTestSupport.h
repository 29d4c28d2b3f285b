#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "data/TokenFile.h"
#include "platform/headless/HeadlessHost.h"
#include "TestGameFolder.h"

// A scene played as a player would: the App on the headless host in a copy of
// the demo GameData, one logic step per 33 ms of a manual clock, input flags
// set as the poll sets them while a key is held.
class PlayedSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { host.AttachClock(&clock); }
  void TearDown() override {
    if (started) IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
  }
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
  // Holds a key until the scene has taken it (it clears the flag), then lets
  // go; false when it was not taken within `limit` steps.
  bool Press(int flag, int limit = 10) {
    app.InputState[flag] = 1;
    for (int i = 0; i < limit && app.InputState[flag]; ++i) Steps(1);
    const bool taken = app.InputState[flag] == 0;
    app.InputState[flag] = 0;
    return taken;
  }
  // Writes a data file through the game's own token writer.
  void WriteData(const std::string& path, TokenList tokens) {
    ASSERT_EQ(app.tokenFile->WriteTokens(path, &tokens), kOk);
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  App app{host, nullptr};
  bool started = false;
};
