#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "data/Records.h"
#include "engine/Mesh.h"

namespace {

// A floor at y = 0 from -10 to 10, a ceiling at y = 3 over x 4..6, and a wall
// at x = 8 (a quad in the plane x = 8, y 0..5): enough to show each ray.
std::unique_ptr<Mesh> FloorCeilingWall() {
  std::vector<gfx::MeshVertex> v;
  std::vector<std::uint32_t> i;
  auto quad = [&](gfx::Vec3 a, gfx::Vec3 b, gfx::Vec3 c, gfx::Vec3 d) {
    const std::uint32_t base = static_cast<std::uint32_t>(v.size());
    for (const gfx::Vec3& p : {a, b, c, d}) v.push_back({p.x, p.y, p.z, 0, 1, 0, 0, 0});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
  };
  quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
  quad({4, 3, -10}, {4, 3, 10}, {6, 3, 10}, {6, 3, -10});
  quad({8, 0, -10}, {8, 5, -10}, {8, 5, 10}, {8, 0, 10});
  const std::uint32_t count = static_cast<std::uint32_t>(i.size());
  return std::make_unique<Mesh>(nullptr, std::move(v), std::move(i),
                                std::vector<MeshSubset>{{0, count}});
}

struct GroundCase {
  const char* what;
  gfx::Vec3 previous;
  FallChange fall;
  gfx::Vec3 correction;  // 0 means untouched
};

TEST(BattleGroundTest, RaysFromThePositionBeforeTheMove) {
  const auto mesh = FloorCeilingWall();
  const gfx::Vec3 boxMin{-1, 0, -1}, boxMax{1, 0.8f, 1};  // a low box: side rays 0.5 up
  const GroundCase cases[] = {
      {"on the floor", {0, 0, 0}, FallChange::kRemove, {0, 0, 0}},
      {"0.4 above: put onto it", {0, 0.4f, 0}, FallChange::kRemove, {0, 0, 0}},
      {"0.6 above: falls", {0, 0.6f, 0}, FallChange::kPush, {0, 0, 0}},
      {"under a ceiling 0.3 up", {5, 2.7f, 0}, FallChange::kPush, {0, 3.0f, 0}},
      {"0.5 from a wall in +x", {7.5f, 0, 0}, FallChange::kRemove, {7.0f, 0, 0}},
      {"0.8 from the wall: free", {7.2f, 0, 0}, FallChange::kRemove, {0, 0, 0}},
      {"beyond the floor's edge", {20, 1, 0}, FallChange::kNone, {0, 0, 0}},
  };
  for (const GroundCase& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::Vec3 correction;
    EXPECT_EQ(FollowGround(mesh.get(), c.previous, boxMin, boxMax, correction), c.fall);
    EXPECT_FLOAT_EQ(correction.x, c.correction.x);
    EXPECT_NEAR(correction.y, c.correction.y, 1e-5f);
    EXPECT_FLOAT_EQ(correction.z, c.correction.z);
  }
}

TEST(BattleGroundTest, TallBoxCastsSideRaysAtHalfItsHeight) {
  const auto mesh = FloorCeilingWall();
  // Half of a 12-high box: the side rays start at y 6, above the 5-high wall.
  gfx::Vec3 correction;
  FollowGround(mesh.get(), {7.5f, 0, 0}, {-1, 0, -1}, {1, 12, 1}, correction);
  EXPECT_FLOAT_EQ(correction.x, 0);
  FollowGround(mesh.get(), {7.5f, 0, 0}, {-1, 0, -1}, {1, 8, 1}, correction);
  EXPECT_FLOAT_EQ(correction.x, 7.0f);
}

TEST(BattleGroundTest, NoStageMeshGivesNoHits) {
  gfx::Vec3 correction;
  EXPECT_EQ(FollowGround(nullptr, {0, 5, 0}, {-1, 0, -1}, {1, 1, 1}, correction), FallChange::kNone);
  EXPECT_FLOAT_EQ(correction.x, 0);
  EXPECT_FLOAT_EQ(correction.y, 0);
  EXPECT_FLOAT_EQ(correction.z, 0);
}

// The win's effect on the progress and the scene that follows.
struct WinCase {
  const char* nextCycle;
  std::int32_t endingSeen;
  int scene;
};

TEST(BattleWinOutcomeTest, NextCycleWordsAndTheSeenFlag) {
  const WinCase cases[] = {
      {"Nothing", 0, SceneId::SaveMenu},  {"Nothing", 1, SceneId::SaveMenu},
      {"エンディング", 0, SceneId::Ending}, {"エンディング", 1, SceneId::Ending},
      {"イベント", 0, SceneId::Event},      {"イベント", 1, SceneId::SaveMenu},
      {"Again", 0, SceneId::Battle},      {"", 1, SceneId::Battle},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.nextCycle);
    StageRecord stage;
    stage.place = "北港";
    stage.stageNumber = 2;
    stage.nextCycle = c.nextCycle;
    GameRecord live;
    EXPECT_EQ(ApplyWinOutcome(stage, c.endingSeen, live), c.scene);
  }
}

TEST(BattleWinOutcomeTest, RaisesTheUnlockedStageAndAddsPlaces) {
  StageRecord stage;
  stage.place = "北港";
  stage.stageNumber = 2;
  stage.nextCycle = "Nothing";
  stage.addedPlaces = {"鉄工街", "砂丘基地"};
  GameRecord live;
  live.stages["北港"] = {1, 2, 2};
  live.stages["砂丘基地"] = {0, 4, 1};  // already known: kept as it is
  ApplyWinOutcome(stage, 0, live);
  EXPECT_EQ(live.stages["北港"].unlockedStage, 3u);
  EXPECT_EQ(live.stages["北港"].startedStage, 2);
  EXPECT_EQ(live.stages["鉄工街"].open, 1);
  EXPECT_EQ(live.stages["鉄工街"].unlockedStage, 1u);
  EXPECT_EQ(live.stages["鉄工街"].startedStage, 0);
  EXPECT_EQ(live.stages["砂丘基地"].open, 0);
  EXPECT_EQ(live.stages["砂丘基地"].unlockedStage, 4u);

  // Never lowered; compared unsigned, so a huge stored value stays.
  live.stages["北港"].unlockedStage = 7;
  ApplyWinOutcome(stage, 0, live);
  EXPECT_EQ(live.stages["北港"].unlockedStage, 7u);
  live.stages["北港"].unlockedStage = 0xFFFFFFF0u;
  ApplyWinOutcome(stage, 0, live);
  EXPECT_EQ(live.stages["北港"].unlockedStage, 0xFFFFFFF0u);

  // A place without progress gains none.
  stage.place = "どこか";
  ApplyWinOutcome(stage, 0, live);
  EXPECT_EQ(live.stages.count("どこか"), 0u);
}

}  // namespace
