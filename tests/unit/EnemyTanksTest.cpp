#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BattleTestSupport.h"

namespace {

// One scripted run of an enemy: where the player stands (from a step on),
// and what the tank must show after given steps. Steps are 33 ms; the
// behaviour timers act once they read strictly more than their time.
struct Checkpoint {
  int step;
  int phase;
  const char* commands;
};
struct Scenario {
  const char* name;
  const char* kind;
  float radius;
  gfx::Vec3 player;
  std::vector<gfx::Vec3> route;
  int switchStep;  // from this step on the player stands at `playerLater` (0: never)
  gfx::Vec3 playerLater;
  std::vector<Checkpoint> checkpoints;
};

const gfx::Vec3 kFar{500, 0, 500};

const std::vector<Scenario> kScenarios = {
    // The drive cycle: forward 3.0 s, back 1.0 s, right 1.0 s, level 1.3 s.
    // The tank's own Move drops 202 once the camera is level (step 157),
    // before the cycle's own removal (step 194).
    {"Enemy1 drive cycle", "Enemy1", 10, kFar, {}, 0, {},
     {{1, 1, "0 203"}, {91, 1, "0 203"}, {92, 2, "0 204"}, {122, 2, "0 204"},
      {123, 3, "0 201"}, {154, 4, "0 202"}, {156, 4, "0 202"}, {157, 4, "0"},
      {193, 4, "0"}, {194, 0, "0"}, {195, 1, "0 203"}}},
    {"Enemy2 weave", "Enemy2", 10, kFar, {}, 0, {},
     {{1, 1, "0 203 201"}, {152, 1, "0 203 201"}, {153, 2, "0 204 200"},
      {201, 2, "0 204 200"}, {202, 3, "0 201"}, {247, 3, "0 201"}, {248, 0, "0"},
      {249, 1, "0 203 201"}}},
    {"Enemy3 drive and stand", "Enemy3", 10, kFar, {}, 0, {},
     {{1, 1, "0 203"}, {152, 1, "0 203"}, {153, 2, "0"}, {198, 2, "0"}, {199, 999, "0"},
      {200, 1000, "0"}, {201, 0, "0"}, {202, 1, "0 203"}}},
    // Near all the time (a huge radius): the cycle one phase later.
    {"RootTracer1 near", "RootTracer1", 1000, {0, 0, 60}, {{0, 0, 30}}, 0, {},
     {{1, 2, "0 203"}, {91, 2, "0 203"}, {92, 3, "0 204"}, {123, 4, "0 201"},
      {154, 5, "0 202"}, {157, 5, "0"}, {194, 0, "0"}, {195, 2, "0 203"}}},
    // Leaving the near cycle while backing keeps 204 on the far route.
    {"RootTracer1 near then far", "RootTracer1", 1000, {0, 0, 60}, {{0, 0, 30}}, 100,
     {0, 0, 5000},
     {{99, 3, "0 204"}, {100, 0, "0 204"}, {101, 1, "0 204"}, {102, 1, "0 204 203"},
      {200, 1, "0 204 203"}}},
    {"RootTracer2 route", "RootTracer2", 10, kFar, {{0, 0, 30}, {0, 0, -30}}, 0, {},
     {{1, 1, "0"}, {2, 1, "0 203"}, {300, 1, "0 203"}}},
    {"Hornet1 approach", "Hornet1", 1000, {0, 0, 60}, {{0, 0, 30}}, 0, {},
     {{1, 1, "0"}, {2, 2, "0 203"}, {92, 2, "0 203"}, {93, 3, "0"}, {138, 3, "0"},
      {139, 0, "0"}, {140, 1, "0"}, {141, 2, "0 203"}}},
    {"Hornet1 close", "Hornet1", 1000, {0, 0, 5}, {{0, 0, 30}}, 0, {},
     {{1, 1, "0"}, {2, 1, "0"}, {100, 1, "0"}}},
    {"Hornet1 far route", "Hornet1", 10, kFar, {{0, 0, 30}}, 0, {},
     {{1, 1, "0"}, {2, 1, "0 203"}, {100, 1, "0 203"}}},
    // Far, the second hornet wanders on the drive cycle; coming near while
    // backing, the approach keeps its 204.
    {"Hornet2 far then approach", "Hornet2", 100, kFar, {}, 100, {0, 0, -15},
     {{1, 1, "0 203"}, {92, 2, "0 204"}, {99, 2, "0 204"}, {100, 2, "0 204"},
      {182, 2, "0 204"}, {183, 3, "0 204"}}},
    // Meeting the player while following its route (phase 1) starts the near
    // cycle at once, as phase 0 would.
    {"RootTracer1 far then near", "RootTracer1", 10, kFar, {{0, 0, 30}}, 20, {0, 0, 10},
     {{1, 1, "0"}, {19, 1, "0 203"}, {20, 2, "0 203"}, {25, 2, "0 203"}}},
    {"Hornet2 close", "Hornet2", 1000, {0, 0, 5}, {}, 0, {},
     {{1, 1, "0"}, {2, 1, "0"}, {60, 1, "0"}}},
};

class EnemyTanksTest : public BattleTest {};

TEST_F(EnemyTanksTest, EachKindFollowsItsTimedCycle) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    auto t = MakeTank(s.kind, "ガトリング砲", s.radius);
    if (!s.route.empty()) t->SetRoute(s.route);
    t->Reset();
    std::size_t next = 0;
    const int last = s.checkpoints.back().step;
    for (int step = 1; step <= last; ++step) {
      Step();
      t->targetPoint = s.switchStep && step >= s.switchStep ? s.playerLater : s.player;
      t->Move();
      t->FinishFrame();
      if (next < s.checkpoints.size() && s.checkpoints[next].step == step) {
        EXPECT_EQ(t->behaviourPhase, s.checkpoints[next].phase) << "step " << step;
        EXPECT_EQ(Commands(*t), s.checkpoints[next].commands) << "step " << step;
        ++next;
      }
    }
  }
}

// The second hornet's far cycle has a phase 4 that the first hornet's near
// branch never meets: coming near in it, approaching or close, it starts
// the near branch afresh.
TEST_F(EnemyTanksTest, Hornet2LeavesItsFarPhase4WhenThePlayerComesNear) {
  const struct {
    const char* what;
    float distance;  // from the tank to the player once near
  } cases[] = {{"approach", 20}, {"close", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeTank("Hornet2", "ガトリング砲", 30);
    t->targetPoint = kFar;
    for (int i = 0; i < 400 && t->behaviourPhase != 4; ++i) {
      Step();
      t->Move();
      t->FinishFrame();
    }
    ASSERT_EQ(t->behaviourPhase, 4);
    for (int expected : {0, 1}) {
      Step();
      t->targetPoint = {t->position.x + c.distance, t->position.y, t->position.z};
      t->Move();
      t->FinishFrame();
      EXPECT_EQ(t->behaviourPhase, expected);
    }
  }
}

TEST_F(EnemyTanksTest, TimersReadThreeSecondsAsMoreAndOneSecondAsExactlyOne) {
  // In single precision 3000 ms reads 3.0000002 s, 1000 ms exactly 1.0 s.
  auto t = MakeTank("Enemy1");
  t->targetPoint = kFar;
  t->Move();  // phase 0 -> 1, timer started
  Advance(3000);
  t->Move();
  EXPECT_EQ(t->behaviourPhase, 2);
  Advance(1000);
  t->Move();
  EXPECT_EQ(t->behaviourPhase, 2);
  Advance(1);
  t->Move();
  EXPECT_EQ(t->behaviourPhase, 3);
}

TEST_F(EnemyTanksTest, Enemy1HoldsFireOnItsFirstStepOnly) {
  auto player = MakeTank();
  auto enemy = MakeTank("Enemy1");
  enemy->fireRate = 30;
  enemy->targetPoint = kFar;
  enemy->lockList.Add(player->Key(), Viewport{});
  Step();
  enemy->Move();
  EXPECT_TRUE(enemy->weapon->projectiles.empty());
  Step();
  enemy->Move();
  EXPECT_EQ(enemy->weapon->projectiles.size(), 1u);
  EXPECT_EQ(enemy->weapon->projectiles[0].homing, 1);
}

TEST_F(EnemyTanksTest, NearIsMeasuredOnTheGroundOnly) {
  auto t = MakeTank("Hornet1", "ガトリング砲", 10);
  t->SetRoute({{0, 0, 30}});
  t->Reset();
  t->targetPoint = {0, 50, 5};  // far above, close on the ground: near and close
  Step();
  t->Move();
  Step();
  t->Move();
  EXPECT_EQ(Commands(*t), "0");  // the close branch, not the far route's 203
}

TEST_F(EnemyTanksTest, DegenerateAimsAndEmptyRoutesKeepTheTankWhole) {
  // A waypoint under the tank and a player straight above it: nothing to
  // face, so the orientation stays; an empty route skips the route step.
  auto onRoute = MakeTank("RootTracer2");
  onRoute->SetRoute({{0, 0, 0}});
  onRoute->Reset();
  auto above = MakeTank("Enemy1");
  above->targetPoint = {0, 20, 0};
  auto noRoute = MakeTank("RootTracer2");
  auto player = MakeTank();
  noRoute->fireRate = 30;
  noRoute->lockList.Add(player->Key(), Viewport{});
  for (Tank* t : {onRoute.get(), above.get(), noRoute.get()}) {
    for (int i = 0; i < 5; ++i) {
      Step();
      t->Move();
      t->FinishFrame();
    }
    EXPECT_FALSE(std::isnan(t->orientation.w));
    EXPECT_FALSE(std::isnan(t->position.x));
  }
  EXPECT_EQ(noRoute->weapon->projectiles.size(), 5u);  // the fire check still runs
}

TEST_F(EnemyTanksTest, TheRouteCursorMovesOnWithinOneUnitAndWraps) {
  auto t = MakeTank("RootTracer2");
  t->SetRoute({{0, 0, 0.5f}, {0, 0, 10}});
  t->Reset();
  t->targetPoint = kFar;
  t->routeCursor = 1;
  t->position = {0, 0, 9.5f};
  Step();
  t->Move();
  EXPECT_EQ(t->routeCursor, 0u);  // from the last back to the first
  Step();
  t->Move();
  EXPECT_EQ(t->routeCursor, 0u);  // at most one move per step: 0.5 is 9 away
}

TEST_F(EnemyTanksTest, AnyOtherKindWordIsAPlainTankThatNeverActs) {
  auto t = MakeTank("Boss");
  t->targetPoint = {0, 0, 5};
  for (int i = 0; i < 100; ++i) {
    Step();
    t->Move();
  }
  EXPECT_EQ(Commands(*t), "0");
  EXPECT_EQ(t->position.z, 0.0f);
}

}  // namespace
