/*
 * Drives a tank step by step on a fake clock and checks motion, camera, commands, firing,
 * reloading, damage and teardown against numbers worked out by hand. Commands pushed on a tank
 * stay in its list and act in Move, while FinishFrame applies corrections and renews the transform
 * the next Move goes through, so most motion tests run the two as a pair after the clock has
 * advanced. Firing, reloading and damage are called directly, without Move. The figures rest on a
 * step of 33 ms and an acceleration of 0.15, so a change to either shifts many of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "BattleTestSupport.h"

namespace {

using CK = int;
// Commands() prints these as numbers: 202 levels the camera, 203 is forward, 204 backward, 206
// destroyed and 207 gone.
constexpr CK kLeft = CommandKind::kTurnLeft, kRight = CommandKind::kTurnRight,
             kLevel = CommandKind::kLevelCamera, kForward = CommandKind::kForward,
             kBack = CommandKind::kBackward, kDestroyed = CommandKind::kDestroyed,
             kGone = CommandKind::kGone, kFall = CommandKind::kFall;

class TankTest : public BattleTest {
 protected:
  // Move and finish one step, as the fight step does.
  void Run(Tank& t) {
    // The clock goes first because Move reads the age of a command: a fall pushed just before is
    // already 33 ms old in its first Move.
    Step();
    t.Move();
    t.FinishFrame();
  }
};

TEST_F(TankTest, HeldForwardSettlesAtTwelveAndAHalfTimesAccelerationSquared) {
  auto t = MakeTank();
  t->PushCommand(kForward, 0, 0, 0);
  // Velocity 0.15 then 0.285; displacement acceleration x velocity x 1.25.
  const float expected[] = {0.028125f, 0.0815625f};
  // Each step keeps 0.9 of the velocity and adds the acceleration: 0.15 x 0.9 + 0.15 = 0.285. The
  // second step adds 0.15 x 0.285 x 1.25 = 0.0534375 to the first 0.028125.
  for (float z : expected) {
    Run(*t);
    EXPECT_NEAR(t->position.z, z, 1e-6f);
    EXPECT_EQ(t->position.x, 0.0f);
  }
  // Ends up as the position one step before the last, so the difference below is a single step's
  // displacement. Velocity settles where the loss equals the gain, 0.15 / 0.1 = 1.5, and 0.15 x
  // 1.5 x 1.25 = 0.28125 = 12.5 x 0.15 x 0.15.
  float last = t->position.z;
  for (int i = 0; i < 200; ++i) {
    last = t->position.z;
    Run(*t);
  }
  EXPECT_NEAR(t->position.z - last, 12.5f * 0.15f * 0.15f, 1e-5f);
  EXPECT_NEAR(t->velocity.z, 1.5f, 1e-5f);
}

TEST_F(TankTest, MoveTurnsThroughTheTransformOfTheLastFinishOnly) {
  auto t = MakeTank();
  t->PushCommand(kForward, 0, 0, 0);
  t->PushCommand(kRight, 0, 0, 0);
  // Without a finish in between, both steps move along the first heading.
  Step();
  // The turn already builds up turnSpeed here, but x stays exactly 0 because the heading is taken
  // from the transform, which has not been renewed yet.
  t->Move();
  Step();
  t->Move();
  EXPECT_EQ(t->position.x, 0.0f);
  EXPECT_GT(t->turnSpeed, 0.0f);
  t->FinishFrame();
  Run(*t);
  EXPECT_GT(t->position.x, 0.0f);  // a right turn heads toward +x
  // A held turn settles at 0.4 x acceleration radians per step.
  for (int i = 0; i < 200; ++i) Run(*t);
  math::Quaternion before = t->orientation;
  Run(*t);
  // The dot product of two unit quaternions is the cosine of half the angle between them, hence
  // the 2 below. The absolute value is needed because q and -q are the same rotation.
  const float dot = before.x * t->orientation.x + before.y * t->orientation.y +
                    before.z * t->orientation.z + before.w * t->orientation.w;
  EXPECT_NEAR(2 * std::acos(std::fabs(dot)), 0.4f * 0.15f, 1e-3f);
}

TEST_F(TankTest, TheChaseCameraEyeShiftsAndLevelsInFourSteps) {
  auto t = MakeTank();
  t->PushCommand(kLeft, 0, 0, 0);
  // The shift grows by 0.04 a step and stops at 0.16; the fifth entry proves the stop.
  const float held[] = {0.04f, 0.08f, 0.12f, 0.16f, 0.16f};
  for (float x : held) {
    Run(*t);
    EXPECT_FLOAT_EQ(t->cameraEye.x, x);
    EXPECT_FLOAT_EQ(t->cameraLookAt.x, x);
  }
  t->model.RemoveCommand(kLeft);
  // Released: the battle pushes 202 every step.
  const float levelling[] = {0.12f, 0.08f, 0.04f, 0.0f};
  for (float x : levelling) {
    t->PushCommand(kLevel, 0, 0, 0);
    Run(*t);
    EXPECT_FLOAT_EQ(t->cameraEye.x, x);
  }
  EXPECT_EQ(t->cameraEye.x, 0.0f);
  EXPECT_EQ(t->cameraLookAt.x, 0.0f);
  EXPECT_FALSE(t->HasCommand(kLevel));  // removed in the step that reached 0
  // The eye is scaled and turned with the tank: 1.25 x (0, 2.5, -3) from it.
  gfx::Matrix4 inv;
  // The inverse of the view matrix takes the camera's origin back to the world, which gives the
  // eye's real position: 1.25 x 2.5 = 3.125 above the tank.
  ASSERT_TRUE(math::Inverse(t->camera->view, inv));
  const gfx::Vec3 eye = math::TransformCoord({0, 0, 0}, inv);
  EXPECT_NEAR(eye.y, t->position.y + 3.125f, 1e-4f);
}

TEST_F(TankTest, NothingBehindADestroyedCommandRuns) {
  auto t = MakeTank();
  t->PushCommand(kForward, 0, 0, 0);
  t->PushCommand(kDestroyed, 0, 0, 0);
  t->PushCommand(kBack, 0, 0, 0);
  Run(*t);
  EXPECT_FLOAT_EQ(t->velocity.z, 0.15f);  // 203 ran, 204 did not
  // The commands behind the destroyed one are skipped, not dropped: 204 is still in the list after
  // the step.
  EXPECT_EQ(Commands(*t), "0 203 206 204");
}

TEST_F(TankTest, FallingSpeedGrowsWithTheCommandsAgeThroughTheAcceleration) {
  auto t = MakeTank();
  t->PushCommand(kFall, 0, 0, 0);
  Run(*t);
  const float vy = -0.0588f * 0.033f;
  EXPECT_NEAR(t->velocity.y, vy, 1e-7f);
  EXPECT_NEAR(t->position.y, 0.15f * vy * 1.25f, 1e-8f);
  Run(*t);
  // The second step keeps 0.9 of the speed and adds the pull for an age of 66 ms, so the pull
  // itself grows with each step.
  EXPECT_NEAR(t->velocity.y, vy * 0.9f - 0.0588f * 0.066f, 1e-7f);
  // A push with a velocity carries it on sideways.
  auto u = MakeTank();
  u->PushCommand(kFall, 1.0f, 0, 2.0f);
  Run(*u);
  // One step takes a tenth of the pushed velocity: 1.0 gives 0.1 and 2.0 gives 0.2.
  EXPECT_FLOAT_EQ(u->velocity.x, 0.1f);
  EXPECT_FLOAT_EQ(u->velocity.z, 0.2f);
}

// The finish puts the tank where its correction says, component by
// component: a wall or a push may put it at x or z exactly 0, as a floor
// puts it at y 0, and an unwritten component leaves the position's.
TEST_F(TankTest, TheFinishAppliesEachWrittenCorrectionAlsoWhenItIs0) {
  // An optional keeps "not written" apart from "written as 0", which a plain float tested against
  // 0 could not do.
  const struct {
    const char* what;
    std::optional<float> x, y, z;
    gfx::Vec3 end;
  } cases[] = {
      {"x 0", 0.0f, {}, {}, {0, 2, 5}},
      {"z 0", {}, {}, 0.0f, {3, 2, 0}},
      {"y 0", {}, 0.0f, {}, {3, 0, 5}},
      {"x 0 and z 0", 0.0f, {}, 0.0f, {0, 2, 0}},
      {"none", {}, {}, {}, {3, 2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeTank();
    // No component starts at 0, so a correction to 0 that was ignored would show.
    t->position = {3, 2, 5};
    t->correction.x = c.x;
    t->correction.y = c.y;
    t->correction.z = c.z;
    t->FinishFrame();
    EXPECT_EQ(t->position.x, c.end.x);
    EXPECT_EQ(t->position.y, c.end.y);
    EXPECT_EQ(t->position.z, c.end.z);
  }
}

TEST_F(TankTest, SpeedLevelSetsTheAcceleration) {
  auto t = MakeTank();
  // Each level is worth 0.01: level 1 gives 0.1 and level 6 gives 0.15, the acceleration the
  // motion tests count on.
  const struct { int level; float acceleration; } cases[] = {{1, 0.1f}, {6, 0.15f}, {11, 0.2f}};
  for (const auto& c : cases) {
    t->SetSpeedLevel(c.level);
    EXPECT_FLOAT_EQ(t->acceleration, c.acceleration) << c.level;
    EXPECT_EQ(t->speedLevel, c.level);
  }
}

TEST_F(TankTest, TheDestroyedSequenceExplodesBlinksFadesAndEndsWithOnlyGone) {
  auto t = MakeTank();
  t->PushCommand(kForward, 0, 0, 0);
  t->model.ClearCommands();
  t->PushCommand(kDestroyed, 0, 0, 0);
  struct Seen { int step; int alpha; };
  std::vector<Seen> changes;
  int alpha = t->model.alpha;
  int goneAt = 0, explodedAt = 0;
  // Stops at the first step that shows the gone command; 140 is a bound for a sequence that never
  // ends.
  for (int step = 1; step <= 140 && !goneAt; ++step) {
    Run(*t);
    if (!explodedAt && !t->explosions->puffs.empty()) explodedAt = step;
    if (t->model.alpha != alpha) changes.push_back({step, alpha = t->model.alpha});
    if (t->HasCommand(kGone)) goneAt = step;
  }
  EXPECT_EQ(explodedAt, 61);
  EXPECT_EQ(Plays("Explosion.wav"), 1);
  ASSERT_GE(changes.size(), 6u);
  // Alpha flips every 7 steps from 68 on. From 103 it falls by 10 a step, 250, 240 and so on, and
  // reaches 0 after 25 more steps, at 128, the step in which the gone command appears.
  const Seen blinks[] = {{68, -256}, {75, 255}, {82, -256}, {89, 255}, {96, -256}, {103, 250}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(changes[i].step, blinks[i].step) << i;
    EXPECT_EQ(changes[i].alpha, blinks[i].alpha) << i;
  }
  EXPECT_EQ(changes[6].step, 104);
  EXPECT_EQ(changes[6].alpha, 240);
  EXPECT_EQ(goneAt, 128);
  EXPECT_EQ(Commands(*t), "207");
  EXPECT_EQ(t->model.alpha, 0);
}

TEST_F(TankTest, TheFireGateOpensEveryCeilThirtyOverRateSteps) {
  // Rate 3 gives 30 / 3 = 10 steps between shots, rate 7 gives 4.3 rounded up to 5, and rate 0
  // never fires.
  const struct { int rate; std::vector<int> shots; } cases[] = {
      {3, {10, 20, 30}}, {7, {5, 10, 15, 20, 25, 30}}, {0, {}}};
  for (const auto& c : cases) {
    auto t = MakeTank();
    t->fireRate = c.rate;
    std::vector<int> shots;
    for (int step = 1; step <= 30; ++step) {
      Step();
      if (t->Fire(t->GetPosition(), t->GetOrientation(), t->GetVelocity())) shots.push_back(step);
    }
    EXPECT_EQ(shots, c.shots) << c.rate;
    EXPECT_EQ(t->rounds, 100 - static_cast<int>(c.shots.size()));
  }
  // Both keys held: the one counter counts twice a step.
  auto t = MakeTank();
  t->fireRate = 3;
  int shotAt = 0;
  for (int step = 1; step <= 10 && !shotAt; ++step) {
    Step();
    // Both results are stored before they are tested: with the calls inside the condition, a
    // homing shot would skip Fire and its count. Two counts a step reach the 10 of rate 3 on step
    // 5.
    const int homing = t->FireAtLockedTargets(t->GetPosition(), t->GetOrientation(),
                                              t->GetVelocity(), t->GetLockKeys());
    const int plain = t->Fire(t->GetPosition(), t->GetOrientation(), t->GetVelocity());
    if (homing || plain) shotAt = step;
  }
  EXPECT_EQ(shotAt, 5);
}

TEST_F(TankTest, AnEmptyMagazineRefillsOneRoundEverySixTenthsAndNotDuringFire) {
  auto t = MakeTank();
  t->fireRate = 30;  // the gate opens every step
  t->rounds = 0;
  Step();
  EXPECT_EQ(t->Fire(t->position, t->orientation, t->velocity), 0);
  // The gate starts over even though the empty magazine gave no shot.
  EXPECT_EQ(t->fireGate, 0);
  // The wait runs from the last shot (here the construction): 0.6 s is
  // reached on step 19 (627 ms; 594 ms on step 18).
  int reloadStep = 1;
  // The count starts at 1 for the step already taken above; 40 bounds the wait.
  while (reloadStep < 40) {
    Step();
    ++reloadStep;
    if (t->Reload()) break;
  }
  EXPECT_EQ(reloadStep, 19);
  EXPECT_EQ(t->rounds, 1);
  // Sustained fire: every shot restarts the wait, so nothing reloads.
  t->rounds = 20;
  t->fireRate = 7;
  for (int step = 1; step <= 60; ++step) {
    Step();
    t->Fire(t->position, t->orientation, t->velocity);
    EXPECT_EQ(t->Reload(), 0) << step;
  }
  // Rate 7 fires every 5 steps, 165 ms apart and well under 0.6 s, so 60 steps make 12 shots.
  EXPECT_EQ(t->rounds, 20 - 12);
}

TEST_F(TankTest, HomingShotsCostTwoCpPerLockedTarget) {
  // Two targets cost 4 CP. With 3 CP neither shot homes: one unguided shot leaves instead, and the
  // CP still drop to 0. With nothing locked the shot is unguided and free.
  const struct { int cp; int targets; int homing; int unguided; int cpAfter; } cases[] = {
      {4, 2, 2, 0, 0}, {3, 2, 0, 1, 0}, {5, 0, 0, 1, 5}};
  for (const auto& c : cases) {
    auto t = MakeTank();
    // Holds the targets alive for the whole case, since a deleted tank drops out of the lock list.
    std::vector<std::unique_ptr<Tank>> others;
    for (int i = 0; i < c.targets; ++i) {
      others.push_back(MakeTank("Enemy1"));
      Tank& o = *others.back();
      t->lockList.Add(o.Key(), Viewport{});
    }
    t->cp = c.cp;
    t->fireRate = 30;
    Step();
    ASSERT_EQ(t->FireAtLockedTargets(t->position, t->orientation, t->velocity, t->GetLockKeys()), 1);
    int homing = 0, unguided = 0;
    for (const Projectile& p : t->weapon->projectiles) (p.homing ? homing : unguided)++;
    EXPECT_EQ(homing, c.homing) << c.cp;
    EXPECT_EQ(unguided, c.unguided) << c.cp;
    EXPECT_EQ(t->cp, c.cpAfter) << c.cp;
    // A plain shot never costs CP and never homes.
    Step();
    ASSERT_EQ(t->Fire(t->position, t->orientation, t->velocity), 1);
    EXPECT_EQ(t->cp, c.cpAfter);
    EXPECT_EQ(t->weapon->projectiles.back().homing, 0);
  }
}

TEST_F(TankTest, DamageIsTheTotalLessFivePerDefencePointAndAtLeastOne) {
  // 49 - 5 x 10 = -1 is raised to 1, as is a total of 0, but a total that is itself negative does
  // no damage. 60 - 5 x 2 = 50 is the plain case.
  const struct { int total, defence, hpAfter; } cases[] = {
      {49, 10, 99}, {-1, 0, 100}, {60, 2, 50}, {0, 0, 99}, {100, 0, 0}};
  for (const auto& c : cases) {
    auto t = MakeTank();
    t->defence = c.defence;
    t->TakeDamage(c.total);
    EXPECT_EQ(t->hp, c.hpAfter) << c.total;
  }
}

TEST_F(TankTest, AnUnknownWeaponRefusesTheSetUpAndNothingLaterTouchesIt) {
  Tank t(10);
  t.SetWeaponKind("水鉄砲");
  EXPECT_EQ(t.Setup("Nothing"), kFail);
  EXPECT_EQ(t.GetWeapon(), nullptr);
  // Without rounds and an open gate, the calls below could return 0 for those reasons and hide
  // what a missing weapon does.
  t.rounds = t.maxRounds = 5;
  t.fireRate = 30;
  t.Reset();
  Step();
  EXPECT_EQ(t.Fire(t.position, t.orientation, t.velocity), 0);
  EXPECT_EQ(t.FireAtLockedTargets(t.position, t.orientation, t.velocity, {}), 0);
  t.Move();
  t.FinishFrame();
  t.DrawWeapon();
}

TEST_F(TankTest, EachWeaponPartGetsItsWeaponAndExplosionLife) {
  const struct { const char* part; const char* model; int life; } cases[] = {
      {"ミサイル砲", "Missile1.x", 30},         {"バックパック付きミサイル砲", "Missile1.x", 30},
      {"コンボミサイル砲", "Missile1.x", 30},   {"ガトリング砲", "GatlingMissile1.x", 40},
      {"レーザー砲", "Lazer1.x", 40}};
  for (const auto& c : cases) {
    auto t = MakeTank("", c.part);
    ASSERT_NE(t->GetWeapon(), nullptr) << c.part;
    EXPECT_EQ(t->weapon->projectileModel.meshName, c.model);
    EXPECT_EQ(t->weapon->explosions->lifeStep, c.life);
    EXPECT_EQ(t->explosions->lifeStep, 1);  // the tank's own explosion
  }
}

TEST_F(TankTest, ADeletedTankLeavesNoLockBehind) {
  auto player = MakeTank();
  auto enemy = MakeTank("Enemy1");
  player->lockList.Add(enemy->Key(), Viewport{});
  // Copied while the enemy exists, because the lookup below needs the key after the tank is gone.
  const TargetKey key = enemy->Key();
  enemy.reset();
  // The lock goes with the tank itself, before any FinishFrame of the player.
  EXPECT_TRUE(player->lockList.targets.empty());
  EXPECT_EQ(Tank::Find(key), nullptr);
  player->FinishFrame();  // the lock list's update touches nothing that is gone
}

}  // namespace
