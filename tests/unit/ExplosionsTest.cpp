/*
 * Follows explosion puffs from spawn to removal and checks what they draw. The fixture loads the
 * shared meshes, a test spawns puffs into its own manager, and each 250 ms update lowers their
 * life by the manager's step. The stage is the index of the scaled mesh copy a puff shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BattleTestSupport.h"
#include "battle/Explosions.h"
#include "engine/Mesh.h"

namespace {

class ExplosionsTest : public BattleTest {
 protected:
  ExplosionsTest() { LoadExplosionMeshes("Bakuhatu1.x"); }

  // The lives and stages a puff shows, one Update per 0.25 s, until removed.
  struct Course {
    std::vector<int> lives;
    std::vector<int> stages;
  };
  Course Run(int lifeStep) {
    ExplosionManager m;
    m.SetLifeStep(lifeStep);
    m.Spawn({1, 2, 3});
    Course c;
    // The limit of 20 passes ends the loop even if a puff is never removed; the longest course
    // expected here has nine entries.
    for (int i = 0; i < 20 && !m.puffs.empty(); ++i) {
      Advance(250);
      m.Update();
      if (m.puffs.empty()) break;
      c.lives.push_back(m.puffs[0].life);
      c.stages.push_back(m.puffs[0].stage);
    }
    return c;
  }
};

TEST_F(ExplosionsTest, LifeCoursesByOwner) {
  // Life starts at 200, and the smaller copies show only on an exact hit: step 30 passes 140
  // (stage 2) but jumps from 110 to 80, so stage 3 at 100 never appears.
  const struct { int step; std::vector<int> lives, stages; } cases[] = {
      {40, {160, 120, 80, 40}, {1, 1, 1, 1}},
      {30, {170, 140, 110, 80, 50, 20}, {1, 2, 1, 1, 1, 1}},
      {20, {180, 160, 140, 120, 100, 80, 60, 40, 20}, {1, 1, 2, 1, 3, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    const Course course = Run(c.step);
    EXPECT_EQ(course.lives, c.lives) << c.step;
    EXPECT_EQ(course.stages, c.stages) << c.step;
  }
  // The tank's own: one a tick, 0.8 copy at 140, 0.6 copy at 100.
  ExplosionManager tank;
  tank.SetLifeStep(1);
  tank.Spawn({});
  // 60 ticks of one take life from 200 to exactly 140.
  for (int i = 0; i < 60; ++i) {
    Advance(250);
    tank.Update();
  }
  EXPECT_EQ(tank.puffs[0].life, 140);
  EXPECT_EQ(tank.puffs[0].stage, 2);
}

TEST_F(ExplosionsTest, TheCopiesAreScaledAndAFreshPuffDrawsAtFourFifths) {
  ASSERT_EQ(ExplosionMeshCount(), 4);
  const float scales[] = {1.0f, 0.9f, 0.8f, 0.6f};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(ExplosionMesh(i)->mesh, nullptr);
    EXPECT_FLOAT_EQ(ExplosionMesh(i)->mesh->Vertices()[0].x, -0.5f * scales[i]) << i;
  }
  ExplosionManager m;
  m.Spawn({1, 2, 3});
  m.Spawn({4, 5, 6});
  device.ResetLog();
  m.Draw();
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_FLOAT_EQ(device.draws[0].state.material.diffuse.a, 0.8f);
  // Scaled by 1.25 and placed at the spawn point.
  EXPECT_FLOAT_EQ(device.draws[1].state.world.m[0][0], 1.25f);
  EXPECT_FLOAT_EQ(device.draws[1].state.world.m[3][1], 5.0f);
  EXPECT_EQ(device.GetRenderState(gfx::RenderState::DestBlend), gfx::Blend::InvSrcAlpha);
}

TEST_F(ExplosionsTest, AModelThatFailedToLoadIsNeverClonedAndDrawsNothing) {
  LoadExplosionMeshes("Missing.x");
  ASSERT_EQ(ExplosionMeshCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ExplosionMesh(i)->mesh, nullptr);
  ExplosionManager m;
  m.Spawn({});
  device.ResetLog();
  m.Draw();
  EXPECT_TRUE(device.draws.empty());
  FreeExplosionMeshes();
  EXPECT_EQ(ExplosionMeshCount(), 0);
  m.Draw();  // after shut-down too
}

TEST_F(ExplosionsTest, PuffsLeaveInTheirOwnTimeWhileOthersStay) {
  ExplosionManager m;
  m.SetLifeStep(40);
  m.Spawn({0, 0, 0});
  Advance(250);
  m.Update();  // the first at 160
  m.Spawn({1, 0, 0});
  // The first puff goes from 160 to 0 in these four updates, while the second goes from 200 to 40.
  for (int i = 0; i < 4; ++i) {
    Advance(250);
    m.Update();
  }
  ASSERT_EQ(m.puffs.size(), 1u);  // the first went at its fifth step
  EXPECT_EQ(m.puffs[0].life, 40);
  EXPECT_FLOAT_EQ(m.puffs[0].world.m[3][0], 1.0f);
}

}  // namespace
