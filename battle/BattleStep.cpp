// The battle's frame step (scene 2): a fade-in, the stage's opening script,
// the fight, then the win (ending script, progress, the next scene) or the
// loss (time up or the player's tank gone: the money gained taken back, the
// city map). The fight step turns input into tank commands, moves the tanks,
// picks up coins, tests projectiles, pushes tanks apart, keeps the lock
// lists, follows the ground, counts the clock, tests for a win and applies
// damage and destruction, in that order.
#include <map>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "data/Records.h"
#include "engine/Mesh.h"

namespace {

constexpr float kGroundSnap = 0.5f;   // down and up rays: put onto what lies this close
constexpr float kWallReach = 0.7f;    // side rays: a wall this close pushes back
constexpr float kLowBoxTop = 1.0f;    // a model box whose top is not above this...
constexpr float kLowSideRise = 0.5f;  // ...casts its side rays this high

// Every hit of one ray, nearest first.
using HitTable = std::multimap<float, MeshHit>;

HitTable CastRay(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction) {
  std::vector<MeshHit> hits;
  HitTable table;
  if (IntersectMesh(mesh, origin, direction, hits))
    for (const MeshHit& hit : hits) table.emplace(hit.distance, hit);
  return table;
}

// The nearest hit farther than `above` (or at it when `orAt`); false when none.
bool Nearest(const HitTable& table, float above, bool orAt, float& distance) {
  for (const auto& [d, hit] : table) {
    if (d > above || (orAt && d == above)) {
      distance = d;
      return true;
    }
  }
  return false;
}

}  // namespace

FallChange FollowGround(const Mesh* stageMesh, const gfx::Vec3& previous, const gfx::Vec3& boxMin,
                        const gfx::Vec3& boxMax, gfx::Vec3& correction) {
  FallChange fall = FallChange::kNone;
  float d = 0;
  if (Nearest(CastRay(stageMesh, previous, {0, -1, 0}), 0, true, d)) {
    if (d > kGroundSnap) {
      fall = FallChange::kPush;
    } else {
      correction.y = previous.y - d;
      fall = FallChange::kRemove;
    }
  }
  // Run after the down ray, so a low ceiling's y wins.
  if (Nearest(CastRay(stageMesh, previous, {0, 1, 0}), 0, false, d) && d < kGroundSnap)
    correction.y = previous.y + d;

  const float rise = boxMax.y > kLowBoxTop ? (boxMax.y - boxMin.y) * 0.5f : kLowSideRise;
  const gfx::Vec3 start{previous.x, previous.y + rise, previous.z};
  struct Side {
    gfx::Vec3 direction;
    float sign;  // the correction moves against the ray
    float gfx::Vec3::*axis;
  };
  const Side sides[] = {{{1, 0, 0}, -1, &gfx::Vec3::x},
                        {{-1, 0, 0}, 1, &gfx::Vec3::x},
                        {{0, 0, 1}, -1, &gfx::Vec3::z},
                        {{0, 0, -1}, 1, &gfx::Vec3::z}};
  for (const Side& side : sides) {
    if (Nearest(CastRay(stageMesh, start, side.direction), 0, true, d) && d < kWallReach)
      correction.*side.axis = start.*side.axis + side.sign * d;
  }
  return fall;
}

int ApplyWinOutcome(const StageRecord& stage, std::int32_t endingSeen, GameRecord& live) {
  auto it = live.stages.find(stage.place);
  if (it != live.stages.end()) {
    const std::uint32_t next = static_cast<std::uint32_t>(stage.stageNumber) + 1u;
    if (it->second.unlockedStage < next) it->second.unlockedStage = next;
  }
  for (const std::string& place : stage.addedPlaces) {
    StageProgress opened;
    opened.open = 1;
    opened.unlockedStage = 1;
    opened.startedStage = 0;
    live.stages.emplace(place, opened);  // an existing entry stays as it is
  }
  if (stage.nextCycle == "Nothing") return SceneId::SaveMenu;
  if (stage.nextCycle == "エンディング") return SceneId::Ending;
  if (stage.nextCycle == "イベント") return endingSeen ? SceneId::SaveMenu : SceneId::Event;
  return SceneId::Battle;  // any other word: the same stage again
}
