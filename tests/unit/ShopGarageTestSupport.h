#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/App.h"
#include "engine/ActionMap.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "TestGameFolder.h"

// The garage or a shop entered directly on the demo data, played as a player
// would: one logic step per 33 ms of a manual clock, a key held until the
// scene takes it (the scenes clear what they act on).
class ShopGarageVisit {
 public:
  ShopGarageVisit() {
    host.AttachClock(&clock);
  }
  ~ShopGarageVisit() {
    if (started) IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
  }

  // Starts the game, takes the new game's data, sets the money and enters
  // the scene.
  void Enter(int scene, int money = 3000) {
    ASSERT_EQ(app.Create(), kOk);
    started = true;
    app.liveGame = app.gameSlots[0];
    app.money = money;
    app.ChangeScene(scene);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      ASSERT_EQ(app.RenderFrame(), kOk);
    }
  }
  // Steps until `done` holds; false when it did not within `limit` steps.
  bool Until(const std::function<bool()>& done, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Steps(1);
    }
    return done();
  }
  bool InPhase(int phase, int limit = 400) {
    return Until([&] { return app.ScenePhase == phase; }, limit);
  }
  // Holds the key until the scene has taken it, then lets go.
  void Press(int flag) {
    app.InputState[flag] = 1;
    Until([&] { return app.InputState[flag] == 0; }, 20);
    EXPECT_EQ(app.InputState[flag], 0) << "key " << flag << " was not taken";
    app.InputState[flag] = 0;
  }
  // Lets the page type out, then presses decide.
  void Page() {
    Until([&] { return !Window().IsTyping() && Window().TypedCount() >= static_cast<int>(Window().PageText().size()); });
    Press(ActionId::Decide);
  }
  MessageWindow& Window() { return *app.messageWindow; }
  // The last line the scene built, without its speaker word and ".".
  std::string Line() {
    const TokenList& t = Window().Tokens();
    return t.size() >= 2 ? t[t.size() - 2] : "";
  }
  std::string Speaker() {
    const TokenList& t = Window().Tokens();
    return t.empty() ? "" : t.front();
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  App app{host, nullptr};
  bool started = false;
};
