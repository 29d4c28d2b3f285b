#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Correction.h"
#include "platform/GfxTypes.h"

class EnergyGauge;
class Mesh;
class MeshObject;
class MoneyItems;
class NumberDisplay;
class Quad3D;
class Sprite;
class Tank;
struct GameRecord;
struct StageRecord;

// The battle's phases (ScenePhase while the battle runs). The step runs
// two switches one after the other: the first handles 0 to 3, the second the
// rest, so a fight frame that ends the fight runs the new phase at once.
namespace BattlePhase {
enum : int {
  kFadeIn = 0,
  kOpening = 1,
  kFadeToFull = 2,
  kFight = 3,
  kWinFade = 4,
  kEndingStart = 5,
  kEnding = 6,
  kFadeOut = 7,
  kResult = 8,
  kToCityMap = 1000,
  kTimeUp = 1010,
  kLoseFade = 1020,
};
}  // namespace BattlePhase

// The time-up message's slide: where it started and where it goes. One
// glide at a time; the battle load starts it afresh.
struct SpriteGlide {
  int state = 0;  // 0 idle, 1 moving, 2 arrived
  gfx::Vec3 start, target;
};

// What only the battle (scene 2) holds. The load makes it, the release
// empties it; the step and the render use it. Scene timers: 0 paces the
// script's advance, 7 the fades and the battle clock.
struct BattleSceneState {
  BattleSceneState();
  ~BattleSceneState();
  BattleSceneState(const BattleSceneState&) = delete;
  BattleSceneState& operator=(const BattleSceneState&) = delete;

  // The player's tank first, then one per enemy in pilot-name order.
  std::vector<std::unique_ptr<Tank>> battleTanks;
  std::unique_ptr<MeshObject> stageObject;  // its alpha leads every battle fade
  std::unique_ptr<Quad3D> skyBoard;
  std::unique_ptr<NumberDisplay> hpDisplay;
  std::unique_ptr<NumberDisplay> enemyCountDisplay;
  std::unique_ptr<NumberDisplay> timeDisplay;
  std::unique_ptr<Sprite> ammoIcon;
  std::unique_ptr<NumberDisplay> ammoDisplay;
  std::unique_ptr<EnergyGauge> energyGauge;
  std::unique_ptr<MoneyItems> moneyItems;
  int remainingTime = 0;  // seconds
  SpriteGlide glide;
  // Set when the load could not build the battle; the first step then goes
  // back to the city map and nothing else runs.
  bool loadFailed = false;
};

// What the ground under a tank decided about its fall (command 208): the
// tank is falling, or it has landed (the fall and its vertical speed end).
enum class FallChange { kNone, kPush, kLand };

// Ground following of one tank against the stage model, in the model's own
// coordinates: rays from the position before the move, writing the
// correction's components where a ray finds the ground, a ceiling or a wall
// close enough. The tank lands on the ground found under it when that lies
// within the snap distance, or when the move (`movedY`, the height the move
// reached) would carry it down past that ground. `boxMin`/`boxMax` are the
// tank model's local box. Without a mesh no ray hits, so nothing changes.
FallChange FollowGround(const Mesh* stageMesh, const gfx::Vec3& previous, float movedY,
                        const gfx::Vec3& boxMin, const gfx::Vec3& boxMax, Correction& correction);

// The last word on where a tank ends its step: `moved` is its position after
// the move, `correction` what every test of the step wrote. When that place
// lies under the ground (the nearest face above the tank's feet is the top
// of something: a push up a slope, a fall, a long step), the tank is put onto
// it if that is less than the up ray's reach above its feet (kLand). When
// more, inside closed ground (pushed into a wall, a ledge or a block) it keeps
// its place from before the move; under a deck it stays where it is.
FallChange SettleOnGround(const Mesh* stageMesh, const gfx::Vec3& previous, const gfx::Vec3& moved,
                          Correction& correction);

// A won stage's effect on the live game: the place's highest unlocked stage
// raised past this one, the places the stage opens added; returns the scene
// that follows (save menu, ending, event, or the battle again).
int ApplyWinOutcome(const StageRecord& stage, std::int32_t endingSeen, GameRecord& live);
