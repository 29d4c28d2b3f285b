// The battle's frame step (scene 2): a fade-in, the stage's opening script,
// the fight, then the win (ending script, progress, the next scene) or the
// loss (time up or the player's tank gone: the money gained taken back, the
// city map). The fight step turns input into tank commands, moves the tanks,
// picks up coins, tests projectiles, pushes tanks apart, keeps the lock
// lists, follows the ground, counts the clock, tests for a win and applies
// damage and destruction, in that order.
#include <map>
#include <optional>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/EnergyGauge.h"
#include "battle/MoneyItems.h"
#include "battle/StageGround.h"
#include "battle/Tank.h"
#include "data/Records.h"
#include "engine/ActionMap.h"
#include "engine/Mesh.h"
#include "engine/MeshObject.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextLabel.h"
#include "scenes/SceneFade.h"
#include "script/MessageWindow.h"

namespace {

constexpr int kScriptTimer = 0;  // the script's advance, at most once per 0.1 s
constexpr float kScriptInterval = 0.1f;
constexpr float kClockInterval = 1.0f;
constexpr int kFadeStep = 5;
constexpr int kMusicStep = 50;
// Music levels (hundredths of a decibel): the fight's, and where it fades to
// after a win (near silence) and after a loss (a little louder).
constexpr int kMusicFight = -500;
constexpr int kMusicWonOut = -3000;
constexpr int kMusicLostOut = -2000;
constexpr const char kNoScript[] = "Stage\\Nothing";
// "Time Up!!" glides in from the right edge, a tenth of the way each step.
constexpr gfx::Vec3 kTimeUpFrom{800, 250, 1.0f};
constexpr gfx::Vec3 kTimeUpTo{50, 250, 1.0f};
constexpr float kTimeUpGlide = 0.1f;

constexpr float kGroundSnap = 0.5f;   // down and up rays: put onto what lies this close
constexpr float kWallReach = 0.7f;    // side rays: a wall this close pushes back
constexpr float kLowBoxTop = 1.0f;    // a model box whose top is not above this...
constexpr float kLowSideRise = 0.5f;  // ...casts its side rays this high
constexpr float kClimb = kGroundSnap;  // the most a tank put under the ground is lifted: as the up ray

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

FallChange FollowGround(const Mesh* stageMesh, const gfx::Vec3& previous, float movedY,
                        const gfx::Vec3& boxMin, const gfx::Vec3& boxMax, Correction& correction) {
  FallChange fall = FallChange::kNone;
  float d = 0;
  if (Nearest(CastRay(stageMesh, previous, {0, -1, 0}), 0, true, d)) {
    const float ground = previous.y - d;
    // A fall ends on the ground, also when one step would carry the tank
    // down past it (a long step, a fast fall).
    if (d > kGroundSnap && movedY > ground) {
      fall = FallChange::kPush;
    } else {
      correction.y = ground;
      fall = FallChange::kLand;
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
    float gfx::Vec3::*from;
    std::optional<float> Correction::*to;
  };
  const Side sides[] = {{{1, 0, 0}, -1, &gfx::Vec3::x, &Correction::x},
                        {{-1, 0, 0}, 1, &gfx::Vec3::x, &Correction::x},
                        {{0, 0, 1}, -1, &gfx::Vec3::z, &Correction::z},
                        {{0, 0, -1}, 1, &gfx::Vec3::z, &Correction::z}};
  for (const Side& side : sides) {
    if (Nearest(CastRay(stageMesh, start, side.direction), 0, true, d) && d < kWallReach)
      correction.*side.to = start.*side.from + side.sign * d;
  }
  return fall;
}

FallChange SettleOnGround(const Mesh* stageMesh, const gfx::Vec3& previous, const gfx::Vec3& moved,
                          Correction& correction) {
  const gfx::Vec3 end = correction.AppliedTo(moved);
  float d = 0;
  if (!TopAbove(stageMesh, end, d)) return FallChange::kNone;
  if (d < kClimb) {
    correction.y = end.y + d;
    return FallChange::kLand;
  }
  // Under a deck there is room to drive; put into a wall, a ledge or a
  // block, the tank keeps its place from before the move.
  if (InsideGround(stageMesh, end)) correction.SetAll(previous);
  return FallChange::kNone;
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
  // Kept on purpose: a stage won before (its ending seen) skips its event
  // and goes to the save menu.
  if (stage.nextCycle == "イベント") return endingSeen ? SceneId::SaveMenu : SceneId::Event;
  return SceneId::Battle;  // any other word: the same stage again
}

namespace {

// The fight frame's scratch lists, indexed like the tanks: a correction (only
// the components some test wrote) and a damage total (-1 means no hit).
// Removing a tank removes its entries with it, so the walk stays in step.
struct FrameScratch {
  std::vector<Correction> corrections;
  std::vector<int> damage;
  void Append() {
    corrections.push_back({});
    damage.push_back(-1);
  }
  void Erase(size_t i) {
    corrections.erase(corrections.begin() + static_cast<std::ptrdiff_t>(i));
    damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
  }
};

Tank* FindPlayer(BattleSceneState& b) {
  for (auto& tank : b.battleTanks)
    if (tank->playerFlag) return tank.get();
  return nullptr;
}

bool Held(const App& app, int flag) { return app.InputState[flag] != 0; }

void SetCommand(Tank& tank, int kind, bool on) {
  if (on) tank.PushCommand(kind, 0, 0, 0);
  else tank.model.RemoveCommand(kind);
}

// What the ground decided about a tank's fall: falling pushes command 208
// with the tank's velocity; landing ends the fall and its vertical speed.
void Fall(Tank& tank, FallChange change) {
  switch (change) {
    case FallChange::kPush:
      tank.PushCommand(CommandKind::kFall, tank.velocity.x, tank.velocity.y, tank.velocity.z);
      break;
    case FallChange::kLand:
      tank.model.RemoveCommand(CommandKind::kFall);
      tank.velocity.y = 0;
      break;
    case FallChange::kNone: break;
  }
}

gfx::Vec3 WorldBoxMin(const MeshObject& object) {
  gfx::Vec3 position;
  object.GetPosition(&position);
  return math::Add(position, object.boxMin);
}
gfx::Vec3 WorldBoxMax(const MeshObject& object) {
  gfx::Vec3 position;
  object.GetPosition(&position);
  return math::Add(position, object.boxMax);
}

}  // namespace

int App::CountLiveEnemies(int& count) {
  count = 0;
  for (auto& tank : battle.battleTanks)
    if (tank->enemyFlag && !tank->HasCommand(CommandKind::kDestroyed) &&
        !tank->HasCommand(CommandKind::kGone))
      ++count;
  return 1;
}

int App::StepBattleFade(int target, int fadeIn, int step) {
  BattleSceneState& b = battle;
  auto forEachOther = [&](auto&& apply) {
    apply(*b.skyBoard);
    apply(*b.hpDisplay);
    apply(*b.timeDisplay);
    apply(*b.enemyCountDisplay);
    apply(*b.energyGauge);
    apply(*b.ammoIcon);
    apply(*b.ammoDisplay);
    apply(*b.moneyItems);
    if (!sceneLabels.empty()) apply(*sceneLabels[0]);
    if (sceneSprite) apply(*sceneSprite);
    if (moneyDisplay) apply(*moneyDisplay);
    for (auto& tank : b.battleTanks) apply(*tank);
  };
  const SceneFade fade{
      [&] { return b.stageObject->alpha; },
      [&](int alpha) {
        b.stageObject->alpha = alpha;
        forEachOther([alpha](auto& object) { object.SetAlpha(alpha); });
      },
      [&](int delta) {
        b.stageObject->alpha += delta;
        forEachOther([delta](auto& object) { object.AddAlpha(delta); });
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step);
}

int App::GlideSprite(float startX, float startY, float startZ, float targetX, float targetY,
                     float targetZ, float factor) {
  SpriteGlide& g = battle.glide;
  if (!sceneSprite) return 0;
  switch (g.state) {
    case 0:
      sceneSprite->SetPosition(startX, startY, startZ);
      g.start = {startX, startY, startZ};
      g.target = {targetX, targetY, targetZ};
      g.state = 1;
      return 1;
    case 1: {
      gfx::Vec3 p{sceneSprite->x, sceneSprite->y, sceneSprite->z};
      p = math::Add(p, math::Scale(math::Subtract(g.target, p), factor));
      sceneSprite->SetPosition(p.x, p.y, p.z);
      const gfx::Vec3 target{targetX, targetY, targetZ};
      if (math::Length(math::Subtract(target, p)) <= 1.0f) {
        sceneSprite->SetPosition(targetX, targetY, targetZ);
        g.state = 2;
      }
      return 1;
    }
    default:
      g = SpriteGlide{};
      return 0;
  }
}

// The player's tank moves by the commands it holds, with no ground, walls or
// other tanks; the sky board keeps to its camera.
static void PlayerIdle(App& app, Tank* player) {
  if (!player) return;
  player->Move();
  player->correction = {};
  player->FinishFrame();
  app.battle.skyBoard->SetMatrix(player->camera->view);
}

// Phases 1 and 6: the script types at twice the window's speed; decide pages
// on at most once per 0.1 s. True once the dialogue is over.
static bool StepScript(App& app) {
  if (!g_messageWindow) return true;
  g_messageWindow->StepFrame();
  g_messageWindow->StepFrame();
  Stopwatch& timer = app.sceneTimers[kScriptTimer];
  if (Held(app, ActionId::Decide) && timer.Elapsed() >= kScriptInterval) {
    const bool over = Failed(g_messageWindow->Continue());
    timer.Restart();
    return over;
  }
  return false;
}

// Starts a stage script unless it is none; the next phase is `skip` when
// there is none or it was seen before, else `play`.
static int StartStageScript(const std::string& script, std::int32_t seen, int play, int skip) {
  if (script == kNoScript) return skip;
  if (g_messageWindow) IgnoreFailure(g_messageWindow->StartScript(script),
      "a script that cannot be read is named on standard error");
  return seen ? skip : play;
}

// The fight step's stages, in the order the header names them.

static void CommandsFromInput(App& app, Tank& player) {
  const bool left = Held(app, ActionId::TurnLeft);
  const bool right = Held(app, ActionId::TurnRight);
  SetCommand(player, CommandKind::kTurnLeft, left);
  SetCommand(player, CommandKind::kTurnRight, right);
  SetCommand(player, CommandKind::kLevelCamera, !left && !right);
  SetCommand(player, CommandKind::kForward, Held(app, ActionId::MoveForward));
  SetCommand(player, CommandKind::kBackward, Held(app, ActionId::MoveBack));
  // Held fire keys are not cleared: the fire gate sets the rate.
  if (Held(app, ActionId::Homing))
    player.FireAtLockedTargets(player.GetPosition(), player.GetOrientation(), player.GetVelocity(),
                               player.GetLockKeys());
  if (Held(app, ActionId::Decide))
    player.Fire(player.GetPosition(), player.GetOrientation(), player.GetVelocity());
  if (Held(app, ActionId::KeyConfig)) {
    app.InputState[ActionId::KeyConfig] = 0;
    app.OpenKeyConfiguration();
  }
}

static void ShowPlayerGauges(App& app, const Tank& player) {
  BattleSceneState& b = app.battle;
  b.hpDisplay->SetValue(player.hp);
  b.energyGauge->SetValue(player.maxCp, player.cp);
  b.ammoDisplay->SetValue(player.rounds);
  if (app.moneyDisplay) app.moneyDisplay->SetValue(app.money);
}

static void MoveTanks(App& app, const Tank& player, FrameScratch& scratch) {
  // The player's tank is first: each enemy aims at where it has just moved.
  for (auto& tank : app.battle.battleTanks) {
    scratch.Append();
    tank->targetPoint = player.GetPosition();
    tank->Move();
  }
}

static void PickUpCoins(App& app, Tank& player) {
  int sum = 0;
  if (!app.battle.moneyItems->PickUp(player.WorldBoxMin(), player.WorldBoxMax(), sum)) return;
  if (app.soundEffects)
    IgnoreFailure(app.soundEffects->Play("お金ゲット"), "an unknown sound plays as silence");
  // Only what was really added counts as gained, so a loss restores the
  // money held before the battle.
  if (app.ChangeMoney(sum)) app.sceneMoneyGain += sum;
}

// Projectiles, pushes between tanks, lock lists and the ground, tank by tank.
static void TestContacts(App& app, FrameScratch& scratch) {
  BattleSceneState& b = app.battle;
  auto& tanks = b.battleTanks;
  const Mesh* stageMesh = b.stageObject->GetD3DXMesh();
  const gfx::Vec3 stageMin = WorldBoxMin(*b.stageObject);
  const gfx::Vec3 stageMax = WorldBoxMax(*b.stageObject);
  const Viewport& viewport = app.GetViewport();
  for (size_t a = 0; a < tanks.size(); ++a) {
    Tank& ta = *tanks[a];
    ta.GetWeapon()->HitGround(stageMesh);
    ta.GetWeapon()->CullOutside(stageMin, stageMax);
    for (size_t o = 0; o < tanks.size(); ++o) {
      Tank& tb = *tanks[o];
      // Only the player and the enemies hit each other.
      if (ta.enemyFlag != tb.enemyFlag)
        tb.GetWeapon()->HitTank(ta.GetPosition(), ta.WorldBoxMin(), ta.WorldBoxMax(),
                                scratch.corrections[a], &scratch.damage[a]);
      if (o == a) continue;
      const gfx::Vec3 bMin = tb.WorldBoxMin(), bMax = tb.WorldBoxMax();
      ta.model.PushBoxOutside(bMin.x, bMin.y, bMin.z, bMax.x, bMax.y, bMax.z, scratch.corrections[o]);
      // The player locks enemies and each enemy locks the player.
      if (ta.playerFlag != tb.playerFlag) ta.TrackTarget(tb, viewport);
    }
    Fall(ta, FollowGround(stageMesh, ta.previousPosition, ta.position.y, ta.model.boxMin,
                          ta.model.boxMax, scratch.corrections[a]));
    const gfx::Vec3 aMin = ta.WorldBoxMin(), aMax = ta.WorldBoxMax();
    b.stageObject->KeepBoxInside(aMin.x, aMin.y, aMin.z, aMax.x, aMax.y, aMax.z,
                                 scratch.corrections[a]);
  }
  // Only now is every tank's correction complete (a later tank's push may
  // have moved an earlier one): no tank ends the step under the ground.
  for (size_t i = 0; i < tanks.size(); ++i) {
    Tank& t = *tanks[i];
    Fall(t, SettleOnGround(stageMesh, t.previousPosition, t.position, scratch.corrections[i]));
  }
}

static void CountTheClock(App& app) {
  BattleSceneState& b = app.battle;
  // The clock runs only while live enemies remain.
  int live = 0;
  app.CountLiveEnemies(live);
  b.enemyCountDisplay->SetValue(live);
  Stopwatch& clock = app.sceneTimers[kFadeTimer];  // the fade's timer also paces the clock
  if (live > 0 && clock.Elapsed() >= kClockInterval) {
    b.remainingTime = b.remainingTime > 1 ? b.remainingTime - 1 : 0;
    clock.Restart();
  }
  b.timeDisplay->SetValue(b.remainingTime);
}

static void TestForAWin(App& app, const Tank& player) {
  BattleSceneState& b = app.battle;
  const auto& tanks = b.battleTanks;
  // The win: the player alone, not dying, and no coin left on the field.
  if (tanks.size() == 1 && tanks[0].get() == &player &&
      !player.HasCommand(CommandKind::kDestroyed) && !player.HasCommand(CommandKind::kGone) &&
      b.moneyItems->Count() == 0)
    app.ScenePhase = BattlePhase::kWinFade;
}

// A gone tank leaves the list with its scratch entries, and the walk goes on
// with the tank that took its place.
static void ApplyDamageAndDestruction(App& app, FrameScratch& scratch) {
  BattleSceneState& b = app.battle;
  auto& tanks = b.battleTanks;
  for (size_t i = 0; i < tanks.size();) {
    Tank& t = *tanks[i];
    t.correction = scratch.corrections[i];
    t.TakeDamage(scratch.damage[i]);
    t.FinishFrame();
    t.Reload();
    if (t.hp <= 0 && !t.HasCommand(CommandKind::kDestroyed) && !t.HasCommand(CommandKind::kGone)) {
      t.model.ClearCommands();
      t.PushCommand(CommandKind::kDestroyed, 0, 0, 0);
    }
    if (!t.HasCommand(CommandKind::kGone)) {
      ++i;
      continue;
    }
    if (!t.playerFlag && t.moneyCarried > 0) {
      b.moneyItems->Drop(t.GetPosition(), t.moneyCarried);
      if (app.soundEffects)
        IgnoreFailure(app.soundEffects->Play("お金出現"), "an unknown sound plays as silence");
    }
    t.RefreshLockPoint();
    for (auto& other : tanks) other->lockList.Remove(t.Key());
    tanks.erase(tanks.begin() + static_cast<std::ptrdiff_t>(i));
    scratch.Erase(i);
  }
}

void App::StepBattleFight(Tank& player) {
  if (battle.remainingTime <= 0) {
    ScenePhase = BattlePhase::kTimeUp;
    return;
  }
  CommandsFromInput(*this, player);
  ShowPlayerGauges(*this, player);
  FrameScratch scratch;
  MoveTanks(*this, player, scratch);
  PickUpCoins(*this, player);
  TestContacts(*this, scratch);
  battle.skyBoard->SetMatrix(player.camera->view);
  CountTheClock(*this);
  TestForAWin(*this, player);
  ApplyDamageAndDestruction(*this, scratch);
}

Result App::StepBattleScene() {
  BattleSceneState& b = battle;
  if (b.loadFailed) {
    ChangeScene(SceneId::CityMap);
    return kOk;
  }
  if (!b.stageObject) return kOk;  // never loaded: nothing to step
  b.moneyItems->Update();
  if (Held(*this, ActionId::Leave)) {
    // Works in every phase, discards a win not yet recorded, and leaves the
    // music playing.
    InputState[ActionId::Leave] = 0;
    ChangeMoney(-sceneMoneyGain);
    ChangeScene(SceneId::CityMap);
    return kOk;
  }

  Tank* player = FindPlayer(b);
  switch (ScenePhase) {
    case BattlePhase::kFadeIn: {
      PlayerIdle(*this, player);
      if (player) {
        b.hpDisplay->SetValue(player->hp);
        b.ammoDisplay->SetValue(player->rounds);
      }
      if (moneyDisplay) moneyDisplay->SetValue(money);
      b.timeDisplay->SetValue(b.remainingTime);
      int live = 0;
      CountLiveEnemies(live);
      b.enemyCountDisplay->SetValue(live);
      if (StepBattleFade(125, 1, kFadeStep) == 0 && FadeMusicVolume(kMusicFight, 1, kMusicStep) == 0)
        ScenePhase = StartStageScript(stage.openingScript, openingSeen, BattlePhase::kOpening,
                                      BattlePhase::kFadeToFull);
      break;
    }
    case BattlePhase::kOpening:
      if (StepScript(*this)) ScenePhase = BattlePhase::kFadeToFull;
      break;
    case BattlePhase::kFadeToFull:
      PlayerIdle(*this, player);
      if (StepBattleFade(255, 1, kFadeStep) == 0) ScenePhase = BattlePhase::kFight;
      break;
    case BattlePhase::kFight:
      if (player) StepBattleFight(*player);
      else ScenePhase = BattlePhase::kLoseFade;
      break;
    default: break;
  }

  // A tank removed in the fight may have been the player's.
  player = FindPlayer(b);
  switch (ScenePhase) {
    case BattlePhase::kWinFade:
      PlayerIdle(*this, player);
      if (moneyDisplay) moneyDisplay->SetValue(money);
      if (StepBattleFade(125, 0, kFadeStep) == 0) ScenePhase = BattlePhase::kEndingStart;
      break;
    case BattlePhase::kEndingStart:
      ScenePhase = StartStageScript(stage.endingScript, endingSeen, BattlePhase::kEnding,
                                    BattlePhase::kFadeOut);
      break;
    case BattlePhase::kEnding:
      if (StepScript(*this)) ScenePhase = BattlePhase::kFadeOut;
      break;
    case BattlePhase::kFadeOut:
      if (StepBattleFade(0, 0, kFadeStep) == 0 && FadeMusicVolume(kMusicWonOut, 0, kMusicStep) == 0)
        ScenePhase = BattlePhase::kResult;
      break;
    case BattlePhase::kResult: {
      StopMusic();
      const int next = ApplyWinOutcome(stage, endingSeen, liveGame);
      ChangeScene(next);
      return kOk;
    }
    case BattlePhase::kTimeUp:
      if (sceneSprite) sceneSprite->SetAlpha(255);
      if (GlideSprite(kTimeUpFrom.x, kTimeUpFrom.y, kTimeUpFrom.z, kTimeUpTo.x, kTimeUpTo.y,
                      kTimeUpTo.z, kTimeUpGlide) == 0)
        ScenePhase = BattlePhase::kLoseFade;
      break;
    case BattlePhase::kLoseFade:
      if (StepBattleFade(0, 0, kFadeStep) == 0 && FadeMusicVolume(kMusicLostOut, 0, kMusicStep) == 0)
        ScenePhase = BattlePhase::kToCityMap;
      break;
    case BattlePhase::kToCityMap:
      StopMusic();
      ChangeMoney(-sceneMoneyGain);
      ChangeScene(SceneId::CityMap);
      return kOk;
    default: break;
  }
  return kOk;
}
