#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/MoneyItems.h"
#include "battle/Tank.h"
#include "data/TextCipher.h"
#include "engine/ActionMap.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "TestGameFolder.h"

// The demo stages as a newcomer meets them: each must be winnable within its
// time limit by a plain tactic (face the nearest enemy, drive at it, shoot;
// then drive over the coins), and lost by a player who does nothing.
namespace {

struct DemoStage {
  const char* file;
  const char* place;
  int sceneAfterWin;
};

const DemoStage kStages[] = {
    {"北港1.stg", "北港", SceneId::SaveMenu},     {"北港2.stg", "北港", SceneId::Event},
    {"北港3.stg", "北港", SceneId::SaveMenu},     {"鉄工街1.stg", "鉄工街", SceneId::SaveMenu},
    {"鉄工街2.stg", "鉄工街", SceneId::Battle},   {"砂丘基地1.stg", "砂丘基地", SceneId::Ending},
};

class DemoBattlesTest : public ::testing::TestWithParam<DemoStage> {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
  }
  void TearDown() override {
    if (started) app->ReleaseSceneResources();
    SetCipherTraceStream(stdout);
  }
  void Enter(const DemoStage& stage) {
    ASSERT_EQ(app->Create(), kOk);
    started = true;
    app->liveGame = app->gameSlots[0];
    app->money = app->gameSlots[0].money;
    // Every place open at its first stage, as the road there would leave it.
    for (const char* place : {"北港", "鉄工街", "砂丘基地"})
      app->liveGame.stages.emplace(place, StageProgress{1, 1, 0});
    app->stageFileName = stage.file;
    app->ChangeScene(SceneId::Battle);
    ASSERT_FALSE(app->battle.loadFailed) << platform::Cp932ToUtf8(stage.file);
  }
  void Step() {
    clock.Advance(33);
    ASSERT_EQ(app->RenderFrame(), kOk);
  }

  // One step of the plain tactic; returns false once the battle is over.
  bool PlayStep(int step) {
    App& a = *app;
    for (int f : {3, 4, 5, 6, 7, 9}) a.InputState[f] = 0;
    if (a.ScenePhase == BattlePhase::kOpening || a.ScenePhase == BattlePhase::kEnding) {
      a.InputState[ActionId::Decide] = step % 4 == 0;  // page on as a reader would
      return true;
    }
    if (a.ScenePhase != BattlePhase::kFight || a.battle.battleTanks.empty()) return true;
    Tank& me = *a.battle.battleTanks[0];
    if (!me.playerFlag) return true;
    // The nearest live enemy, else the nearest coin.
    gfx::Vec3 target;
    float best = 1e9f;
    bool enemy = false;
    for (auto& t : a.battle.battleTanks) {
      if (!t->enemyFlag || t->HasCommand(CommandKind::kDestroyed) || t->HasCommand(CommandKind::kGone)) continue;
      const float d = Distance(me.position, t->position);
      if (d < best) {
        best = d, enemy = true;
        // Lead it by half of what it travels while the shot flies: a shot
        // is slower than 0.75 a step until it is up to speed.
        const float flight = 0.5f * d / kShotSpeed;
        target = math::Add(t->position, math::Scale(math::Subtract(t->position, t->previousPosition), flight));
      }
    }
    if (!enemy)
      for (const MoneyCoin& c : a.battle.moneyItems->coins) {
        const float d = Distance(me.position, c.position);
        if (d < best) best = d, target = c.position;
      }
    if (best >= 1e9f) return true;
    const gfx::Vec3 f = math::TransformNormal({0, 0, 1}, me.transform);
    const float dx = target.x - me.position.x, dz = target.z - me.position.z;
    const float angle = std::atan2(f.x * dz - f.z * dx, f.x * dx + f.z * dz);  // > 0: to the left

    // Unstick: when the tank has hardly moved for two seconds, drive the
    // other way, turning, for a second.
    if (step % 60 == 0) {
      stuck = Distance(me.position, lastCheck) < 1.0f && wantForward;
      lastCheck = me.position;
      if (stuck) {
        unstickUntil = step + 30;
        escapeForward = backing;
      }
    }
    if (step < unstickUntil) {
      a.InputState[escapeForward ? ActionId::MoveForward : ActionId::MoveBack] = 1;
      a.InputState[ActionId::TurnRight] = 1;
      return true;
    }
    const float aim = std::max(0.02f, 0.5f / std::max(best, 1.0f));
    if (angle > aim) a.InputState[ActionId::TurnLeft] = 1;
    if (angle < -aim) a.InputState[ActionId::TurnRight] = 1;
    // Keep a shooting distance: close in from afar, back off (still facing it)
    // from an enemy that comes too close to be hit.
    wantForward = std::fabs(angle) < 1.0f && (!enemy || best > 12.0f);
    const bool back = enemy && best < 6.0f;
    backing = back;
    a.InputState[ActionId::MoveForward] = wantForward;
    a.InputState[ActionId::MoveBack] = back;
    wantForward = wantForward || back;
    // Shoot when the line of fire passes within a tank's half width: every
    // angle the aim leaves alone, so it never stands turned too little to
    // turn and too much to shoot.
    if (enemy && std::fabs(angle) <= aim && best < 22.0f) {
      a.InputState[ActionId::Decide] = 1;
      if (step % 20 == 0 && !me.GetLockKeys().empty()) a.InputState[ActionId::Homing] = 1;
    }
    return true;
  }
  static constexpr float kShotSpeed = 0.75f;  // a straight shot's step, once up to speed
  static float Distance(const gfx::Vec3& a, const gfx::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  std::unique_ptr<App> app = std::make_unique<App>(host, nullptr);
  bool started = false;
  gfx::Vec3 lastCheck;
  bool stuck = false, wantForward = false, backing = false, escapeForward = false;
  int unstickUntil = 0;
};

TEST_P(DemoBattlesTest, WinnableWithAPlainTactic) {
  const DemoStage& s = GetParam();
  Enter(s);
  const int limit = app->battle.remainingTime;
  int step = 0;
  int fightSteps = 0;
  bool fought = false;
  while (app->SceneIndex == SceneId::Battle && step < 20000) {
    PlayStep(step++);
    if (app->ScenePhase == BattlePhase::kFight) ++fightSteps;
    fought = fought || app->ScenePhase >= BattlePhase::kFight;
    Step();
    if (fought && app->ScenePhase == BattlePhase::kFadeIn) break;  // the same stage again
  }
  EXPECT_EQ(app->SceneIndex, s.sceneAfterWin) << platform::Cp932ToUtf8(s.file);
  EXPECT_GE(app->liveGame.stages[s.place].unlockedStage, 2u);
  const bool won = app->SceneIndex == s.sceneAfterWin;
  std::printf("%s: %s after %.0f s of fighting (time limit %d s)\n", platform::Cp932ToUtf8(s.file).c_str(),
              won ? "won" : "lost", fightSteps * 0.033, limit);
}

TEST_P(DemoBattlesTest, LostByDoingNothing) {
  const DemoStage& s = GetParam();
  Enter(s);
  int step = 0;
  while (app->SceneIndex == SceneId::Battle && step++ < 20000) {
    // Page through the opening, then leave the keys alone.
    app->InputState[ActionId::Decide] = app->ScenePhase == BattlePhase::kOpening && step % 4 == 0;
    Step();
  }
  EXPECT_EQ(app->SceneIndex, SceneId::CityMap) << platform::Cp932ToUtf8(s.file);
  EXPECT_EQ(app->liveGame.stages[s.place].unlockedStage, 1u);
}

// Every script a demo stage names is there and plays to its end.
TEST_P(DemoBattlesTest, ScriptsItNamesPlayToTheEnd) {
  const DemoStage& s = GetParam();
  Enter(s);
  for (const std::string& script : {app->stage.openingScript, app->stage.endingScript}) {
    if (script == "Stage\\Nothing") continue;
    SCOPED_TRACE(platform::Cp932ToUtf8(script));
    ASSERT_TRUE(app->DataFileExists("GameData\\Text\\" + script));
    ASSERT_GE(g_messageWindow->StartScript(script), 0);
    int pages = 0;
    while (g_messageWindow->Continue() >= 0 && pages < 100) ++pages;
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoBattlesTest, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<DemoStage>& info) {
                           return "Stage" + std::to_string(info.index);
                         });

}  // namespace
