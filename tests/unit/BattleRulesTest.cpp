#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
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

// The components a ground test wrote; nullopt where it wrote none.
struct Written {
  std::optional<float> x, y, z;
};

void ExpectWritten(const Correction& c, const Written& w) {
  for (const auto& [got, want, axis] :
       {std::tuple{c.x, w.x, "x"}, std::tuple{c.y, w.y, "y"}, std::tuple{c.z, w.z, "z"}}) {
    SCOPED_TRACE(axis);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
      EXPECT_NEAR(*got, *want, 1e-5f);
    }
  }
}

struct GroundCase {
  const char* what;
  gfx::Vec3 previous;
  float movedY;  // the height the move reached
  FallChange fall;
  Written correction;
};

TEST(BattleGroundTest, RaysFromThePositionBeforeTheMove) {
  const auto mesh = FloorCeilingWall();
  const gfx::Vec3 boxMin{-1, 0, -1}, boxMax{1, 0.8f, 1};  // a low box: side rays 0.5 up
  const GroundCase cases[] = {
      // The floor's top is at 0: putting the tank there is a correction too.
      {"on the floor", {0, 0, 0}, 0, FallChange::kLand, {{}, 0, {}}},
      {"0.4 above: put onto it", {0, 0.4f, 0}, 0.4f, FallChange::kLand, {{}, 0, {}}},
      {"0.6 above: falls", {0, 0.6f, 0}, 0.55f, FallChange::kPush, {}},
      {"0.6 above, the move goes below: lands", {0, 0.6f, 0}, -0.3f, FallChange::kLand, {{}, 0, {}}},
      {"2 above, the move reaches the floor: lands", {0, 2, 0}, 0, FallChange::kLand, {{}, 0, {}}},
      {"under a ceiling 0.3 up", {5, 2.7f, 0}, 2.7f, FallChange::kPush, {{}, 3.0f, {}}},
      {"0.5 from a wall in +x", {7.5f, 0, 0}, 0, FallChange::kLand, {7.0f, 0, {}}},
      {"0.8 from the wall: free", {7.2f, 0, 0}, 0, FallChange::kLand, {{}, 0, {}}},
      {"beyond the floor's edge", {20, 1, 0}, 0, FallChange::kNone, {}},
  };
  for (const GroundCase& c : cases) {
    SCOPED_TRACE(c.what);
    Correction correction;
    EXPECT_EQ(FollowGround(mesh.get(), c.previous, c.movedY, boxMin, boxMax, correction), c.fall);
    ExpectWritten(correction, c.correction);
  }
}

TEST(BattleGroundTest, TallBoxCastsSideRaysAtHalfItsHeight) {
  const auto mesh = FloorCeilingWall();
  // Half of a 12-high box: the side rays start at y 6, above the 5-high wall.
  Correction correction;
  FollowGround(mesh.get(), {7.5f, 0, 0}, 0, {-1, 0, -1}, {1, 12, 1}, correction);
  EXPECT_FALSE(correction.x.has_value());
  FollowGround(mesh.get(), {7.5f, 0, 0}, 0, {-1, 0, -1}, {1, 8, 1}, correction);
  EXPECT_FLOAT_EQ(correction.x.value_or(0), 7.0f);
}

TEST(BattleGroundTest, NoStageMeshGivesNoHits) {
  Correction correction;
  EXPECT_EQ(FollowGround(nullptr, {0, 5, 0}, 5, {-1, 0, -1}, {1, 1, 1}, correction), FallChange::kNone);
  ExpectWritten(correction, {});
  EXPECT_EQ(SettleOnGround(nullptr, {0, 5, 0}, {0, 5, 0}, correction), FallChange::kNone);
  ExpectWritten(correction, {});
}

// A floor at y = 0 over -10..10, a slope rising from x 0 (y 0) to x 4
// (y 2), a block 2 high over x -6..-4, and a roof at y 3 over x 6..8 (its
// face looking down). Each face's normal points out of what it bounds.
std::unique_ptr<Mesh> FloorSlopeBlockRoof() {
  std::vector<gfx::MeshVertex> v;
  std::vector<std::uint32_t> i;
  auto quad = [&](gfx::Vec3 a, gfx::Vec3 b, gfx::Vec3 c, gfx::Vec3 d, gfx::Vec3 n) {
    const std::uint32_t base = static_cast<std::uint32_t>(v.size());
    for (const gfx::Vec3& p : {a, b, c, d}) v.push_back({p.x, p.y, p.z, n.x, n.y, n.z, 0, 0});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
  };
  quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {0, 1, 0});
  quad({0, 0, -10}, {0, 0, 10}, {4, 2, 10}, {4, 2, -10}, {-0.45f, 0.9f, 0});
  quad({-6, 2, -10}, {-6, 2, 10}, {-4, 2, 10}, {-4, 2, -10}, {0, 1, 0});   // the block's top
  quad({-6, 0, -10}, {-6, 2, -10}, {-6, 2, 10}, {-6, 0, 10}, {-1, 0, 0});  // and its sides
  quad({-4, 0, -10}, {-4, 2, -10}, {-4, 2, 10}, {-4, 0, 10}, {1, 0, 0});
  quad({6, 3, -10}, {6, 3, 10}, {8, 3, 10}, {8, 3, -10}, {0, -1, 0});
  const std::uint32_t count = static_cast<std::uint32_t>(i.size());
  return std::make_unique<Mesh>(nullptr, std::move(v), std::move(i),
                                std::vector<MeshSubset>{{0, count}});
}

struct SettleCase {
  const char* what;
  gfx::Vec3 previous, moved;
  Written before;  // what the step's other tests wrote
  FallChange fall;
  Written after;
};

// Where a tank ends its step: never under the ground, whatever put it there.
TEST(BattleGroundTest, NoTankEndsTheStepUnderTheGround) {
  const auto mesh = FloorSlopeBlockRoof();
  const SettleCase cases[] = {
      {"on the floor", {-2, 0, 0}, {-2, 0, 0}, {}, FallChange::kNone, {}},
      {"a fall put back onto the floor at 0", {-2, 0.6f, 0}, {-2, -0.3f, 0}, {{}, 0, {}},
       FallChange::kNone, {{}, 0, {}}},
      {"a fall 0.3 through the floor", {-2, 0.6f, 0}, {-2, -0.3f, 0}, {}, FallChange::kLand,
       {{}, 0, {}}},
      {"pushed up the slope", {1, 0.5f, 0}, {1, 0.5f, 0}, {1.6f, {}, {}}, FallChange::kLand,
       {1.6f, 0.8f, {}}},
      {"pushed into the block", {-3, 0, 0}, {-3.1f, 0, 0.2f}, {-4.5f, {}, {}}, FallChange::kNone,
       {-3, 0, 0}},
      {"under the roof", {7, 0, 0}, {7, 0, 0}, {}, FallChange::kNone, {}},
      {"falling above the floor", {-2, 1.8f, 0}, {-2, 1.5f, 0}, {}, FallChange::kNone, {}},
      {"over nothing", {20, -4, 0}, {20, -5, 0}, {}, FallChange::kNone, {}},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Correction correction;
    correction.x = c.before.x;
    correction.y = c.before.y;
    correction.z = c.before.z;
    EXPECT_EQ(SettleOnGround(mesh.get(), c.previous, c.moved, correction), c.fall);
    ExpectWritten(correction, c.after);
  }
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
