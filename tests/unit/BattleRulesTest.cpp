#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "data/Records.h"
#include "engine/Mesh.h"

namespace {

// Faces of a fixture mesh, each a quad with its normal (out of what it
// bounds; the settling tells a top from an underside by it).
struct Faces {
  std::vector<gfx::MeshVertex> v;
  std::vector<std::uint32_t> i;
  void Quad(gfx::Vec3 a, gfx::Vec3 b, gfx::Vec3 c, gfx::Vec3 d, gfx::Vec3 n) {
    const std::uint32_t base = static_cast<std::uint32_t>(v.size());
    for (const gfx::Vec3& p : {a, b, c, d}) v.push_back({p.x, p.y, p.z, n.x, n.y, n.z, 0, 0});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) i.push_back(base + k);
  }
  // A closed box, every face looking out.
  void Box(gfx::Vec3 l, gfx::Vec3 h) {
    Quad({l.x, h.y, l.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, l.z}, {0, 1, 0});
    Quad({l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}, {0, -1, 0});
    Quad({l.x, l.y, l.z}, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}, {-1, 0, 0});
    Quad({h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}, {1, 0, 0});
    Quad({l.x, l.y, l.z}, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, l.y, l.z}, {0, 0, -1});
    Quad({l.x, l.y, h.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}, {0, 0, 1});
  }
  std::unique_ptr<Mesh> Make() {
    const std::uint32_t count = static_cast<std::uint32_t>(i.size());
    return std::make_unique<Mesh>(nullptr, std::move(v), std::move(i),
                                  std::vector<MeshSubset>{{0, count}});
  }
};

// A floor at y = 0 from -10 to 10, a ceiling at y = 3 over x 4..6, and a wall
// at x = 8 (a quad in the plane x = 8, y 0..5): enough to show each ray.
std::unique_ptr<Mesh> FloorCeilingWall() {
  Faces f;
  f.Quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {0, 1, 0});
  f.Quad({4, 3, -10}, {4, 3, 10}, {6, 3, 10}, {6, 3, -10}, {0, 1, 0});
  f.Quad({8, 0, -10}, {8, 5, -10}, {8, 5, 10}, {8, 0, 10}, {0, 1, 0});
  return f.Make();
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
// (y 2), a closed block 2 high over x -6..-4, and a roof at y 3 over x 6..8 (its
// face looking down). Each face's normal points out of what it bounds.
std::unique_ptr<Mesh> FloorSlopeBlockRoof() {
  Faces f;
  f.Quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {0, 1, 0});
  f.Quad({0, 0, -10}, {0, 0, 10}, {4, 2, 10}, {4, 2, -10}, {-0.45f, 0.9f, 0});
  f.Box({-6, 0, -10}, {-4, 2, 10});
  f.Quad({6, 3, -10}, {6, 3, 10}, {8, 3, 10}, {8, 3, -10}, {0, -1, 0});
  return f.Make();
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

// What stands over the floor at 0 (-20..20) in the drive and climb fixtures,
// over x -5..5 and z 0..10 (the blocks over x 2..4).
enum class Over { kDeck, kDoubledDeck, kClosedDeck, kBlock, kRampToDeck };

std::unique_ptr<Mesh> FloorWith(Over what, float y0, float y1 = 0) {
  Faces f;
  f.Quad({-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}, {0, 1, 0});
  switch (what) {
    case Over::kDeck:  // one face looking up: a bridge's deck
      f.Quad({-5, y0, 0}, {-5, y0, 10}, {5, y0, 10}, {5, y0, 0}, {0, 1, 0});
      break;
    case Over::kDoubledDeck:  // two faces back to back, its top listed first
      f.Quad({-5, y0, 0}, {-5, y0, 10}, {5, y0, 10}, {5, y0, 0}, {0, 1, 0});
      f.Quad({-5, y0, 0}, {5, y0, 0}, {5, y0, 10}, {-5, y0, 10}, {0, -1, 0});
      break;
    case Over::kClosedDeck: f.Box({-5, y0, 0}, {5, y1, 10}); break;
    case Over::kBlock: f.Box({2, 0, -10}, {4, y0, 10}); break;
    case Over::kRampToDeck:  // rising along +x to a deck box, open at its high end
      f.Box({4, 0, -10}, {8, y0, 10});
      f.Quad({0, 0, -10}, {0, 0, 10}, {4, y0, 10}, {4, y0, -10}, {-y0, 4, 0});
      f.Quad({0, 0, -10}, {4, 0, -10}, {4, y0, -10}, {4, y0, -10}, {0, 0, -1});
      f.Quad({0, 0, 10}, {4, 0, 10}, {4, y0, 10}, {4, y0, 10}, {0, 0, 1});
      break;
  }
  return f.Make();
}

// A tank driven straight on, `step` a step, through the fight step's ground
// rules (the rays from where it stood, then the settling); where it ends and
// the highest it stood.
struct Drive {
  gfx::Vec3 end;
  float highest = -1000;
};

Drive DriveStraight(const Mesh* mesh, gfx::Vec3 at, gfx::Vec3 step, int steps, float boxTop) {
  Drive drive;
  for (int n = 0; n < steps; ++n) {
    const gfx::Vec3 moved{at.x + step.x, at.y + step.y, at.z + step.z};
    Correction correction;
    FollowGround(mesh, at, moved.y, {-1, 0, -1.5f}, {1, boxTop, 1.5f}, correction);
    SettleOnGround(mesh, at, moved, correction);
    at = correction.AppliedTo(moved);
    drive.highest = std::max(drive.highest, at.y);
  }
  drive.end = at;
  return drive;
}

struct DriveCase {
  const char* what;
  Over over;
  float y0, y1;
  float startZ;
  float boxTop;  // 1.2 casts the side rays 0.6 up, 2 casts them 1 up
  float endZ, highest;
};

// Driving along z at 0.3 a step for 60 steps: under a deck that the rays do
// not reach the tank drives on at 0, whether it comes from outside or starts
// under it; a block higher than the up ray lifts is not climbed.
TEST(BattleGroundTest, TanksDriveUnderDecksAndClimbNoHigherThanTheUpRay) {
  const DriveCase cases[] = {
      {"a one-faced deck 3 up, approached", Over::kDeck, 3, 0, -6, 1.2f, 12, 0},
      {"a one-faced deck 3 up, started under", Over::kDeck, 3, 0, 5, 1.2f, 23, 0},
      {"a one-faced deck 0.8 up, approached", Over::kDeck, 0.8f, 0, -6, 1.2f, 12, 0},
      {"a one-faced deck 0.8 up, started under", Over::kDeck, 0.8f, 0, 5, 1.2f, 23, 0},
      {"a doubled deck 3 up, approached", Over::kDoubledDeck, 3, 0, -6, 1.2f, 12, 0},
      {"a doubled deck 3 up, started under", Over::kDoubledDeck, 3, 0, 5, 1.2f, 23, 0},
      {"a closed deck 2..2.5, approached", Over::kClosedDeck, 2, 2.5f, -6, 1.2f, 12, 0},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto mesh = FloorWith(c.over, c.y0, c.y1);
    const Drive d = DriveStraight(mesh.get(), {0, 0, c.startZ}, {0, 0, 0.3f}, 60, c.boxTop);
    EXPECT_NEAR(d.end.z, c.endZ, 1e-3f);
    EXPECT_EQ(d.end.y, 0.0f);
    EXPECT_EQ(d.highest, c.highest);
  }
}

// A tall tank's side rays (1 up) pass over a low block, so its feet enter
// the block: one under the up ray's 0.5 is climbed and driven over, one
// higher stops the tank at its side.
TEST(BattleGroundTest, ATallTankClimbsOnlyABlockTheUpRayWouldLift) {
  const struct {
    float height;
    float endX, highest;
  } cases[] = {{0.4f, 8, 0.4f}, {0.7f, 1.75f, 0}, {0.9f, 1.75f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const auto mesh = FloorWith(Over::kBlock, c.height);
    const Drive d = DriveStraight(mesh.get(), {-2, 0, 0}, {0.25f, 0, 0}, 40, 2);
    EXPECT_NEAR(d.end.x, c.endX, 1e-3f);
    EXPECT_NEAR(d.highest, c.highest, 1e-5f);
  }
}

// A tank pushed 1 into something (another tank's push, written as its
// correction's x): lifted onto what is less than the up ray's 0.5 above its
// feet, held where it stood before the move when inside anything higher.
TEST(BattleGroundTest, APushIntoGroundLiftsLessThanTheUpRaysReach) {
  struct Case {
    const char* what;
    Over over;
    float y0, y1;
    FallChange fall;
    Written after;
  };
  const Case cases[] = {
      {"a block 0.3 high", Over::kBlock, 0.3f, 0, FallChange::kLand, {3, 0.3f, {}}},
      {"a block 0.45 high", Over::kBlock, 0.45f, 0, FallChange::kLand, {3, 0.45f, {}}},
      {"a block 0.5 high", Over::kBlock, 0.5f, 0, FallChange::kNone, {1, 0, 0}},
      {"a block 0.7 high", Over::kBlock, 0.7f, 0, FallChange::kNone, {1, 0, 0}},
      {"a block 2 high", Over::kBlock, 2, 0, FallChange::kNone, {1, 0, 0}},
      // Walled in on three sides, the deck's side the fourth.
      {"a ramp up to a deck, 1.5 under it", Over::kRampToDeck, 2, 0, FallChange::kNone, {1, 0, 0}},
      // Its underside is nearest: room under it, nothing lifts the tank through it.
      {"a closed deck 0.1..0.3 up", Over::kClosedDeck, 0.1f, 0.3f, FallChange::kNone, {3, {}, {}}},
      {"a one-faced deck 0.8 up", Over::kDeck, 0.8f, 0, FallChange::kNone, {3, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto mesh = FloorWith(c.over, c.y0, c.y1);
    Correction correction;
    correction.x = 3;
    EXPECT_EQ(SettleOnGround(mesh.get(), {1, 0, 0}, {1.2f, 0, 0.2f}, correction), c.fall);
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
