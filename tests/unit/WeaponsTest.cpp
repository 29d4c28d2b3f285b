/*
 * Fires a tank's weapon by hand and checks what becomes of its shots: launch, thrust, homing, and
 * removal by tanks, obstacles, walls or the stage's edge. Shots come from ShootFrom; a test then
 * either advances them, with Step() before UpdateProjectiles() or the tank's FinishFrame(), or
 * overwrites a shot's position and calls one collision method. Results are read from the weapon's
 * projectiles and explosion puffs, the Correction passed in and the number of sounds played. The
 * last test checks FacingRotation without a tank.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "BattleTestSupport.h"
#include "engine/Mesh.h"

namespace {

class WeaponsTest : public BattleTest {
 protected:
  // One shot from a standing tank at the origin facing +z.
  Projectile& ShootFrom(Tank& t, std::vector<TargetKey> keys = {}) {
    t.weapon->Fire(t.position, t.orientation, t.velocity, std::move(keys), 50, 1.5f);
    // With several keys this is the last shot launched. Use the reference before firing again or
    // erasing shots, since either can move or remove the element.
    return t.weapon->projectiles.back();
  }
};

TEST_F(WeaponsTest, AShotStartsAboveAndAheadAndSettlesAtThreeQuartersAStep) {
  auto t = MakeTank();
  Projectile& p = ShootFrom(*t);
  // Depth 0.5: (0, 0.5, 0.5 + 0.5) scaled by 1.25.
  EXPECT_FLOAT_EQ(p.position.x, 0.0f);
  EXPECT_FLOAT_EQ(p.position.y, 0.625f);
  EXPECT_FLOAT_EQ(p.position.z, 1.25f);
  EXPECT_EQ(p.lastDisplacement.z, 0.0f);  // nothing moved yet
  EXPECT_EQ(p.homing, 0);
  EXPECT_EQ(p.damage, 50);
  Step();
  t->weapon->UpdateProjectiles();
  // Velocity follows v = 0.9 v + 1, so the first step gives v = 1 and a move of 0.075.
  EXPECT_FLOAT_EQ(t->weapon->projectiles[0].lastDisplacement.z, 0.075f);
  for (int i = 0; i < 150; ++i) {
    Step();
    t->weapon->UpdateProjectiles();
  }
  // The same rule levels off at v = 1 / (1 - 0.9) = 10, a move of 0.75. After 151 steps the
  // remaining gap is far below the tolerance.
  EXPECT_NEAR(t->weapon->projectiles[0].lastDisplacement.z, 0.75f, 1e-4f);
}

TEST_F(WeaponsTest, DrawingShotsLeavesTheNextLaunchWhereTheFirstWas) {
  auto t = MakeTank();
  // Copied by value, because the shot itself moves on before the comparison.
  const gfx::Vec3 first = ShootFrom(*t).position;
  for (int i = 0; i < 10; ++i) {
    Step();
    t->weapon->UpdateProjectiles();
  }
  // Makes sure the first shot has really left the muzzle; otherwise a launch point that drifted
  // with the drawn shot could go unnoticed.
  ASSERT_GT(t->weapon->projectiles[0].position.z, first.z + 1.0f);
  t->weapon->Draw();
  const gfx::Vec3 second = ShootFrom(*t).position;
  EXPECT_FLOAT_EQ(second.x, first.x);
  EXPECT_FLOAT_EQ(second.y, first.y);
  EXPECT_FLOAT_EQ(second.z, first.z);
}

TEST_F(WeaponsTest, ThreeKeysLaunchThreeHomingShotsWithOneSound) {
  auto t = MakeTank("", "レーザー砲");
  // These keys belong to no tank. That is enough here, as the shots are inspected before any
  // update looks for a target.
  ShootFrom(*t, {7, 8, 9});
  ASSERT_EQ(t->weapon->projectiles.size(), 3u);
  for (const Projectile& p : t->weapon->projectiles) EXPECT_EQ(p.homing, 1);
  // Shots are stored in the order of the keys, so index 2 holds the third key.
  EXPECT_EQ(t->weapon->projectiles[2].target, 9u);
  EXPECT_EQ(Plays("Laser1.wav"), 1);
  auto g = MakeTank("", "ガトリング砲");
  ShootFrom(*g);
  EXPECT_EQ(Plays("MissileEx.wav"), 0);  // the gatling fires silently
}

TEST_F(WeaponsTest, AHomingShotSteersOnlyInItsWindowAndNeverOvershoots) {
  auto t = MakeTank();
  auto target = MakeTank("Enemy1");
  target->position = {3, 0, 6};
  // The position was set directly, so the lock point has to be brought up to date before it is
  // read as the aim below.
  target->RefreshLockPoint();
  Projectile& first = ShootFrom(*t, {target->Key()});
  const math::Quaternion start = first.orientation;
  const gfx::Vec3 aim = target->lockPoint;
  bool steeredEarly = false, reachedX = false;
  for (int step = 1; step <= 60; ++step) {
    Step();
    t->weapon->UpdateProjectiles();
    const Projectile& p = t->weapon->projectiles[0];
    // With 0.033 a step, step 12 is at 0.396 and still unguided, step 13 at 0.429 is the first
    // inside the window and step 45 at 1.485 the last.
    const float age = 0.033f * static_cast<float>(step);
    if (age < 0.4f && (p.orientation.y != start.y)) steeredEarly = true;
    if (age >= 0.4f && age < 1.5f) {
      EXPECT_LE(p.position.x, aim.x) << step;
      EXPECT_LE(p.position.z, aim.z) << step;
      // Exact equality is intended: the shot must land on the aim's x, not merely come near it,
      // while the checks above forbid passing it.
      reachedX = reachedX || p.position.x == aim.x;
    }
  }
  EXPECT_FALSE(steeredEarly);
  EXPECT_TRUE(reachedX);
}

TEST_F(WeaponsTest, AShotWhoseTargetIsDeletedFliesOnUnguided) {
  auto t = MakeTank();
  auto target = MakeTank("Enemy1");
  target->position = {0, 0, 30};
  target->RefreshLockPoint();
  ShootFrom(*t, {target->Key()});
  // Twenty steps bring the shot to age 0.66, inside the homing window, so it is being guided when
  // the target goes.
  for (int i = 0; i < 20; ++i) {
    Step();
    t->FinishFrame();
  }
  target.reset();  // destroyed and removed while the shot flies
  // Read before the step, since the expected speed is worked out from the previous one.
  const float vz = t->weapon->projectiles[0].velocity.z;
  Step();
  t->FinishFrame();
  const Projectile& p = t->weapon->projectiles[0];
  EXPECT_EQ(p.homing, 0);
  EXPECT_FLOAT_EQ(p.velocity.z, vz * 0.9f + 1.0f);  // full thrust, no steering
  for (int i = 0; i < 20; ++i) {
    Step();
    t->FinishFrame();
  }
  // A NaN from steering at a missing target would spread through every later step and show up
  // here.
  EXPECT_TRUE(std::isfinite(t->weapon->projectiles[0].position.z));
}

TEST_F(WeaponsTest, HitTankCountsOnlyEdgesJustInsideASide) {
  // Target box -1..1 in x and z; the shot is 0.2 wide and 0.5 deep. Each case
  // puts the shot's leading edge `depth` inside one side.
  const struct { const char* side; float x, z; bool hit; } cases[] = {
      {"left 0.2", -1 + 0.2f - 0.1f, 0, true},   {"left 0.6", -1 + 0.6f - 0.1f, 0, false},
      {"right 0.2", 1 - 0.2f + 0.1f, 0, true},   {"right 0.6", 1 - 0.6f + 0.1f, 0, false},
      {"near 0.2", 0, -1 + 0.2f - 0.25f, true},  {"near 0.6", 0, -1 + 0.6f - 0.25f, false},
      {"far 0.2", 0, 1 - 0.2f + 0.25f, true},    {"far 0.6", 0, 1 - 0.6f + 0.25f, false},
      {"outside", -3, 0, false},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh tank, as a hit removes the shot and leaves a puff behind.
    auto t = MakeTank("", "ミサイル砲");
    Projectile& p = ShootFrom(*t);
    p.position = {c.x, 0.5f, c.z};
    Correction correction;
    // The -1 shows whether HitTank wrote the total: a miss leaves it alone, and a hit gives 50
    // rather than 49, so the value is set, not added to.
    int total = -1;
    const gfx::Vec3 targetAt{0, 0, 0.5f};
    t->weapon->HitTank(targetAt, {-1, 0, -1}, {1, 1.2f, 1}, correction, &total);
    EXPECT_EQ(t->weapon->projectiles.empty(), c.hit) << c.side;
    EXPECT_EQ(total, c.hit ? 50 : -1) << c.side;
    EXPECT_EQ(correction.z.value_or(-1), c.hit ? 0.5f : -1) << c.side;
    EXPECT_EQ(correction.x.value_or(-1), c.hit ? 0.0f : -1) << c.side;  // held in place, 0 too
    EXPECT_EQ(t->weapon->explosions->puffs.size(), c.hit ? 1u : 0u) << c.side;
  }
}

// A hit holds the target where it stands after its move, in all three
// components, whatever the step's earlier tests wrote for it.
TEST_F(WeaponsTest, AHitHoldsTheTargetsWholePlace) {
  auto t = MakeTank("", "ミサイル砲");
  // Same geometry as a shallow left hit: the shot's right edge is at 1.1 + 0.1 = 1.2, which is 0.2
  // inside the side at x = 1.
  ShootFrom(*t).position = {2 - 0.9f, 2, -3};
  Correction correction;
  // Filled with values unlike the target's place, so a component the hit failed to overwrite would
  // stay 9.
  correction.SetAll({9, 9, 9});
  t->weapon->HitTank({2, 1.5f, -3}, {1, 1.5f, -4}, {3, 2.7f, -2}, correction, nullptr);
  ASSERT_TRUE(t->weapon->projectiles.empty());  // it hit
  EXPECT_EQ(correction.x, std::optional<float>(2.0f));
  EXPECT_EQ(correction.y, std::optional<float>(1.5f));
  EXPECT_EQ(correction.z, std::optional<float>(-3.0f));
}

TEST_F(WeaponsTest, TwoHitsAddUpAndGatlingHitsDoNotExplode) {
  auto t = MakeTank("", "ガトリング砲");
  ShootFrom(*t);
  ShootFrom(*t);
  for (Projectile& p : t->weapon->projectiles) p.position = {-0.9f, 0.5f, 0};
  Correction correction;
  int total = -1;
  t->weapon->HitTank({0, 0, 0}, {-1, 0, -1}, {1, 1.2f, 1}, correction, &total);
  EXPECT_EQ(total, 100);
  EXPECT_TRUE(t->weapon->projectiles.empty());
  EXPECT_TRUE(t->weapon->explosions->puffs.empty());
  EXPECT_EQ(Plays("Hit1.wav"), 2);
}

TEST_F(WeaponsTest, CullOutsideErasesShotsWithinThreeTenthsOfAStageSide) {
  // The shot's box reaches `gap` from one side of the stage box -10..10.
  const struct { float x, z; bool erased; } cases[] = {
      {-10 + 0.29f + 0.1f, 0, true}, {-10 + 0.31f + 0.1f, 0, false},
      {10 - 0.29f - 0.1f, 0, true},  {10 - 0.31f - 0.1f, 0, false},
      {0, -10 + 0.29f + 0.25f, true}, {0, -10 + 0.31f + 0.25f, false},
      {0, 10 - 0.29f - 0.25f, true},  {0, 10 - 0.31f - 0.25f, false},
  };
  for (const auto& c : cases) {
    auto t = MakeTank();
    ShootFrom(*t).position = {c.x, 0.5f, c.z};
    // For x = -10 + 0.29 + 0.1 the shot's left edge is at -9.71, a gap of 0.29, and it is erased;
    // a gap of 0.31 keeps it.
    t->weapon->CullOutside({-10, -5, -10}, {10, 5, 10});
    EXPECT_EQ(t->weapon->projectiles.empty(), c.erased) << c.x << "," << c.z;
  }
  EXPECT_EQ(Plays("Hit1.wav"), 0);
}

TEST_F(WeaponsTest, HitGroundSeesWallsAlongTheDiagonalsButNeverTheFlatFloor) {
  folder.Put("GameData/XFile/FloorWall.x", battle_fixture::FloorMesh(20, 10, false));
  MeshObject stage;
  stage.SetMesh("FloorWall.x");
  const Mesh* mesh = stage.GetD3DXMesh();
  ASSERT_NE(mesh, nullptr);
  // The rays run along (1, 0, 1) and (-1, 0, -1): a wall at z = 10 is met
  // after t = 10 - z.
  const struct { float z; bool hit; } cases[] = {
      {9.7f, true}, {9.4f, false}, {10.3f, true}, {0.0f, false}};
  for (const auto& c : cases) {
    auto t = MakeTank("", "ミサイル砲");
    Projectile& p = ShootFrom(*t);
    p.position = {0, 0.5f, c.z};
    // Set by hand because no step has run, and the explosion's place is derived from it: 9.7 - 1.5
    // * 0.2 = 9.4.
    p.lastDisplacement = {0, 0, 0.2f};
    // From z = 9.7 the forward ray meets the wall at t = 0.3, from 9.4 only at 0.6, which is too
    // far. At 10.3 the shot is already past the wall and the backward ray finds it at 0.3.
    t->weapon->HitGround(mesh);
    EXPECT_EQ(t->weapon->projectiles.empty(), c.hit) << c.z;
    if (c.hit) {
      ASSERT_EQ(t->weapon->explosions->puffs.size(), 1u);
      // 1.5 displacements back, in the puff's translation row.
      EXPECT_NEAR(t->weapon->explosions->puffs[0].world.m[3][2], c.z - 0.3f, 1e-5f);
    }
  }
  // A shot skimming the floor all the way across is never taken by it.
  auto t = MakeTank("", "ミサイル砲");
  // The rays have no y component, so they run parallel to the floor even 0.05 above it. Twenty
  // steps cover about 9 units, which ends well short of the wall.
  ShootFrom(*t).position = {0, 0.05f, -9};
  for (int i = 0; i < 20; ++i) {
    Step();
    t->weapon->UpdateProjectiles();
    t->weapon->HitGround(mesh);
  }
  EXPECT_EQ(t->weapon->projectiles.size(), 1u);
}

TEST_F(WeaponsTest, ObstaclesStopShotsLikeTanksDo) {
  auto t = MakeTank("", "ミサイル砲");
  ShootFrom(*t).position = {-0.9f, 0.5f, 0};
  ShootFrom(*t).position = {5, 0.5f, 5};
  t->weapon->HitObstacles({Box{{-1, 0, -1}, {1, 1, 1}}});
  ASSERT_EQ(t->weapon->projectiles.size(), 1u);
  // The survivor must be the shot outside the box, not just any one of the two.
  EXPECT_EQ(t->weapon->projectiles[0].position.x, 5.0f);
  EXPECT_EQ(t->weapon->explosions->puffs.size(), 1u);
}

TEST_F(WeaponsTest, FacingTurnsPlusZTowardThePointOrKeepsTheOldTurn) {
  const struct { gfx::Vec3 at; bool turns; } cases[] = {
      {{3, 0, 4}, true}, {{-1, 2, -1}, true}, {{0, 0, 0}, false}, {{0, 5, 0}, false},
      {{0, -5, 0}, false}};
  for (const auto& c : cases) {
    // Starts from a turn that is not the identity, so a reset to no rotation would be noticed in
    // the cases that must keep it.
    math::Quaternion q{0.1f, 0.2f, 0.3f, 0.9f};
    const math::Quaternion before = q;
    EXPECT_EQ(FacingRotation({0, 0, 0}, c.at, q), c.turns);
    if (!c.turns) {
      EXPECT_EQ(q.w, before.w);  // untouched: no look-at of a zero direction
      continue;
    }
    // Turns +z by the result and compares it with the unit direction: (3, 0, 4) must give (0.6, 0,
    // 0.8).
    const gfx::Vec3 ahead = math::TransformNormal({0, 0, 1}, math::RotationQuaternion(q));
    const gfx::Vec3 want = math::Normalize(c.at);
    EXPECT_NEAR(ahead.x, want.x, 1e-5f);
    EXPECT_NEAR(ahead.y, want.y, 1e-5f);
    EXPECT_NEAR(ahead.z, want.z, 1e-5f);
  }
}

}  // namespace
