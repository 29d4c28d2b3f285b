#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/MoneyItems.h"
#include "battle/Tank.h"
#include "data/TextCipher.h"
#include "engine/ActionMap.h"
#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshObject.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/RecordingDevice.h"
#include "script/MessageWindow.h"
#include "DemoStageEntry.h"
#include "TestGameFolder.h"

// The demo stages as a newcomer meets them: each must be winnable within its
// time limit by a plain tactic (face the nearest enemy, drive at it, shoot;
// then drive over the coins), and lost by a player who does nothing.
namespace {

// The plain tactic: face the nearest enemy, drive at it and shoot; then drive
// over the coins. It pages through the stage's scripts. `stepMs` is the
// length of a step, so its timings hold in seconds.
struct PlainTactic {
  explicit PlainTactic(int ms = 33) : stepMs(ms) {}
  int Steps(int ms) const { return std::max(1, ms / stepMs); }

  void Play(App& a, int step) {
    for (int f : {3, 4, 5, 6, 7, 9}) a.InputState[f] = 0;
    if (a.ScenePhase == BattlePhase::kOpening || a.ScenePhase == BattlePhase::kEnding) {
      a.InputState[ActionId::Decide] = step % 4 == 0;  // page on as a reader would
      return;
    }
    if (a.ScenePhase != BattlePhase::kFight || a.battle.battleTanks.empty()) return;
    Tank& me = *a.battle.battleTanks[0];
    if (!me.playerFlag) return;
    // The nearest live enemy, else the nearest coin.
    gfx::Vec3 target;
    float best = 1e9f;
    bool enemy = false;
    for (auto& t : a.battle.battleTanks) {
      if (!t->enemyFlag || t->HasCommand(CommandKind::kDestroyed) || t->HasCommand(CommandKind::kGone)) continue;
      const float d = Distance(me.position, t->position);
      if (d < best) {
        best = d, enemy = true;
        // Lead it by half of what it travels while the shot flies: a shot
        // is slower than 0.75 a step until it is up to speed.
        const float flight = 0.5f * d / kShotSpeed;
        target = math::Add(t->position, math::Scale(math::Subtract(t->position, t->previousPosition), flight));
      }
    }
    if (!enemy)
      for (const MoneyCoin& c : a.battle.moneyItems->coins) {
        const float d = Distance(me.position, c.position);
        if (d < best) best = d, target = c.position;
      }
    if (best >= 1e9f) return;
    const gfx::Vec3 f = math::TransformNormal({0, 0, 1}, me.transform);
    const float dx = target.x - me.position.x, dz = target.z - me.position.z;
    const float angle = std::atan2(f.x * dz - f.z * dx, f.x * dx + f.z * dz);  // > 0: to the left

    // Unstick: when the tank has hardly moved for two seconds, drive the
    // other way, turning, for a second.
    if (step % Steps(2000) == 0) {
      stuck = Distance(me.position, lastCheck) < 1.0f && wantForward;
      lastCheck = me.position;
      if (stuck) {
        unstickUntil = step + Steps(1000);
        escapeForward = backing;
      }
    }
    if (step < unstickUntil) {
      a.InputState[escapeForward ? ActionId::MoveForward : ActionId::MoveBack] = 1;
      a.InputState[ActionId::TurnRight] = 1;
      return;
    }
    const float aim = std::max(0.02f, 0.5f / std::max(best, 1.0f));
    if (angle > aim) a.InputState[ActionId::TurnLeft] = 1;
    if (angle < -aim) a.InputState[ActionId::TurnRight] = 1;
    // Keep a shooting distance: close in from afar, back off (still facing it)
    // from an enemy that comes too close to be hit.
    wantForward = std::fabs(angle) < 1.0f && (!enemy || best > 12.0f);
    const bool back = enemy && best < 6.0f;
    backing = back;
    a.InputState[ActionId::MoveForward] = wantForward;
    a.InputState[ActionId::MoveBack] = back;
    wantForward = wantForward || back;
    // Shoot when the line of fire passes within a tank's half width: every
    // angle the aim leaves alone, so it never stands turned too little to
    // turn and too much to shoot.
    if (enemy && std::fabs(angle) <= aim && best < 22.0f) {
      a.InputState[ActionId::Decide] = 1;
      if (step % Steps(660) == 0 && !me.GetLockKeys().empty()) a.InputState[ActionId::Homing] = 1;
    }
  }
  static constexpr float kShotSpeed = 0.75f;  // a straight shot's step, once up to speed
  static float Distance(const gfx::Vec3& a, const gfx::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  }
  int stepMs;
  gfx::Vec3 lastCheck;
  bool stuck = false, wantForward = false, backing = false, escapeForward = false;
  int unstickUntil = 0;
};

class DemoBattlesTest : public ::testing::TestWithParam<DemoStage> {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
  }
  void TearDown() override {
    if (started) IgnoreFailure(app->ReleaseSceneResources(),
        "tearing down goes on whatever the scene gives back");
    SetCipherTraceStream(stdout);
  }
  void Enter(const DemoStage& stage) {
    ASSERT_EQ(app->Create(), kOk);
    started = true;
    OpenEveryPlace(*app);
    EnterDemoStage(*app, stage.file);
  }
  void Step() {
    clock.Advance(33);
    ASSERT_EQ(app->RenderFrame(), kOk);
  }

  // One step of the plain tactic.
  void PlayStep(int step) { tactic.Play(*app, step); }

  // Plays the entered stage with the plain tactic to its end; true when won.
  bool PlayToTheEnd(const DemoStage& s, const std::string& what) {
    tactic = PlainTactic();
    const int limit = app->battle.remainingTime;
    int step = 0;
    int fightSteps = 0;
    bool fought = false;
    int hp = 0;
    while (app->SceneIndex == SceneId::Battle && step < 20000) {
      PlayStep(step++);
      if (app->ScenePhase == BattlePhase::kFight) ++fightSteps;
      fought = fought || app->ScenePhase >= BattlePhase::kFight;
      Step();
      if (app->ScenePhase == BattlePhase::kFight && !app->battle.battleTanks.empty())
        hp = app->battle.battleTanks[0]->playerFlag ? app->battle.battleTanks[0]->hp : 0;
      if (fought && app->ScenePhase == BattlePhase::kFadeIn) break;  // the same stage again
    }
    const bool won = app->SceneIndex == s.sceneAfterWin && app->liveGame.stages[s.place].unlockedStage >= 2;
    std::printf("%s%s: %s after %.0f s of fighting (time limit %d s), HP %d\n", platform::Cp932ToUtf8(s.file).c_str(),
                what.c_str(), won ? "won" : "lost", fightSteps * 0.033, limit, hp);
    return won;
  }

  // Seconds of fighting until the player's tank is gone, the player keeping
  // the keys alone after the opening; the first hit's time in `firstHit`.
  double SecondsStandingStill(double& firstHit) {
    int fightSteps = 0;
    firstHit = -1;
    for (int step = 0; app->SceneIndex == SceneId::Battle && step < 20000; ++step) {
      app->InputState[ActionId::Decide] = app->ScenePhase == BattlePhase::kOpening && step % 4 == 0;
      Step();
      if (app->ScenePhase != BattlePhase::kFight) continue;
      ++fightSteps;
      const Tank& me = *app->battle.battleTanks[0];
      if (firstHit < 0 && me.hp < me.maxHp) firstHit = fightSteps * 0.033;
      if (me.hp < 1) break;
    }
    return fightSteps * 0.033;
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  std::unique_ptr<App> app = std::make_unique<App>(host, nullptr);
  bool started = false;
  PlainTactic tactic;
};

TEST_P(DemoBattlesTest, WinnableWithAPlainTactic) {
  const DemoStage& s = GetParam();
  Enter(s);
  EXPECT_TRUE(PlayToTheEnd(s, ""));
}

// The first stages forgive a player still finding the keys: standing still
// they last that long, and the enemies hold their fire that long after the
// opening.
TEST_P(DemoBattlesTest, ForgivingWhileTheKeysAreNew) {
  struct Patience {
    const char* file;
    double lasts, quiet;  // seconds
  };
  static const Patience kPatience[] = {{"北港1.stg", 40, 4}, {"北港2.stg", 30, 8}};
  const DemoStage& s = GetParam();
  Enter(s);
  double firstHit = 0;
  const double lasted = SecondsStandingStill(firstHit);
  std::printf("%s: standing still, lasted %.1f s, first hit after %.1f s\n", platform::Cp932ToUtf8(s.file).c_str(),
              lasted, firstHit);
  for (const Patience& p : kPatience) {
    if (std::string(p.file) != s.file) continue;
    EXPECT_GE(lasted, p.lasts);
    EXPECT_TRUE(firstHit < 0 || firstHit >= p.quiet) << firstHit;
  }
}

// Every weapon the parts shop sells, at every level a newcomer can afford on
// reaching the stage, wins it with the plain tactic.
TEST_P(DemoBattlesTest, WinnableWithEveryAffordableWeapon) {
  const DemoStage& s = GetParam();
  ASSERT_EQ(app->Create(), kOk);
  started = true;
  OpenEveryPlace(*app);
  size_t index = 0;
  while (std::string(kDemoStages[index].file) != s.file) ++index;
  for (const Loadout& l : AffordableLoadouts(*app, index, false)) {
    SCOPED_TRACE(platform::Cp932ToUtf8(l.weapon) + " " + std::to_string(l.level));
    ASSERT_EQ(app->ReleaseSceneResources(), kOk);
    OpenEveryPlace(*app);
    EquipLoadout(*app, l);
    EnterDemoStage(*app, s.file);
    EXPECT_TRUE(PlayToTheEnd(s, " with " + platform::Cp932ToUtf8(l.weapon) + " " + std::to_string(l.level)));
  }
}

TEST_P(DemoBattlesTest, LostByDoingNothing) {
  const DemoStage& s = GetParam();
  Enter(s);
  int step = 0;
  while (app->SceneIndex == SceneId::Battle && step++ < 20000) {
    // Page through the opening, then leave the keys alone.
    app->InputState[ActionId::Decide] = app->ScenePhase == BattlePhase::kOpening && step % 4 == 0;
    Step();
  }
  EXPECT_EQ(app->SceneIndex, SceneId::CityMap) << platform::Cp932ToUtf8(s.file);
  EXPECT_EQ(app->liveGame.stages[s.place].unlockedStage, 1u);
}

// Every script a demo stage names is there and plays to its end.
TEST_P(DemoBattlesTest, ScriptsItNamesPlayToTheEnd) {
  const DemoStage& s = GetParam();
  Enter(s);
  for (const std::string& script : {app->stage.openingScript, app->stage.endingScript}) {
    if (script == "Stage\\Nothing") continue;
    SCOPED_TRACE(platform::Cp932ToUtf8(script));
    ASSERT_TRUE(app->DataFileExists("GameData\\Text\\" + script));
    ASSERT_GE(g_messageWindow->StartScript(script), 0);
    int pages = 0;
    while (g_messageWindow->Continue() >= 0 && pages < 100) ++pages;
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoBattlesTest, ::testing::ValuesIn(kDemoStages), DemoStageName);

// A driver that holds random keys for random spells (seeded, so a run can be
// played again), firing now and then; it pages through the scripts too.
struct RandomDriver {
  RandomDriver(unsigned seed, int ms) : rng(seed), stepMs(ms) {}

  void Play(App& a, int step) {
    if (a.ScenePhase == BattlePhase::kOpening || a.ScenePhase == BattlePhase::kEnding) {
      for (int f : {3, 4, 5, 6, 7, 9}) a.InputState[f] = 0;
      a.InputState[ActionId::Decide] = step % 4 == 0;
      return;
    }
    if (step < until) return;  // the keys stay held
    for (int f : {3, 4, 5, 6, 7, 9}) a.InputState[f] = 0;
    const int drive = Pick(4);  // forward (twice as likely), back, stand
    const int turn = Pick(3);   // left, right, straight
    a.InputState[ActionId::MoveForward] = drive < 2;
    a.InputState[ActionId::MoveBack] = drive == 2;
    a.InputState[ActionId::TurnLeft] = turn == 0;
    a.InputState[ActionId::TurnRight] = turn == 1;
    a.InputState[ActionId::Decide] = Pick(3) == 0;
    a.InputState[ActionId::Homing] = Pick(5) == 0;
    until = step + std::max(1, (300 + Pick(2200)) / stepMs);  // 0.3 to 2.5 s
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::mt19937 rng;
  int stepMs;
  int until = 0;
};

// One soak run: who drives, and how long a step is.
struct SoakRun {
  const char* driver;  // "tactic" or "random"
  int stepMs;
};

// Every stage the demo ships, played for minutes of fight time by a driver
// at a step length: no tank ever ends a step inside the ground under it
// (the nearest face above its feet being the top of something) and none
// leaves the stage (outside the model's box, over nothing, or past the
// walls). The stage
// model's own space is the one the battle's rays use.
class DemoSoakTest : public ::testing::TestWithParam<SoakRun> {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
  }
  void TearDown() override {
    if (app) IgnoreFailure(app->ReleaseSceneResources(),
        "tearing down goes on whatever the scene gives back");
    SetCipherTraceStream(stdout);
  }

  // Starts the game with every place open; returns the shipped stage files:
  // every place of the city map, every stage.
  std::vector<std::string> Start() {
    std::vector<std::string> files;
    app = std::make_unique<App>(host, nullptr);
    EXPECT_EQ(app->Create(), kOk);
    EXPECT_EQ(app->LoadMapItems(), kOk);
    app->liveGame = app->gameSlots[0];
    app->money = app->gameSlots[0].money;
    for (const auto& [tab, item] : app->mapItems) {
      app->liveGame.stages.emplace(item.name, StageProgress{1, 1, 0});
      for (int n = 1; n <= item.maxStages; ++n) files.push_back(item.name + std::to_string(n) + ".stg");
    }
    return files;
  }

  void Enter(const std::string& file) { EnterDemoStage(*app, file); }

  // What is wrong with where a tank stands, or "" when nothing is.
  static std::string Misplaced(const Mesh& stage, const gfx::Vec3& boxMin, const gfx::Vec3& boxMax,
                               const gfx::Vec3& p) {
    constexpr float kTolerance = 0.01f;
    char at[96];
    std::snprintf(at, sizeof at, " at (%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    if (p.x < boxMin.x || p.x > boxMax.x || p.z < boxMin.z || p.z > boxMax.z || p.y < boxMin.y - kTolerance)
      return std::string("outside the stage") + at;
    const gfx::Vec3 feet{p.x, p.y + kTolerance, p.z};
    float distance = 0;
    gfx::Vec3 front;
    if (!NearestFront(stage, feet, {0, -1, 0}, front, distance)) return std::string("over nothing") + at;
    // The walls look into the arena, the outer face of their ring too: a
    // tank past one of them (in the ring or beyond it) stands behind a face.
    for (const gfx::Vec3& dir : {gfx::Vec3{1, 0, 0}, gfx::Vec3{-1, 0, 0}, gfx::Vec3{0, 0, 1}, gfx::Vec3{0, 0, -1}})
      if (NearestFront(stage, {p.x, p.y + 0.5f, p.z}, dir, front, distance) && math::Dot(front, dir) > 0)
        return std::string("outside the walls") + at;
    // Nothing above, or a ceiling's underside: room under it.
    if (!NearestFront(stage, feet, {0, 1, 0}, front, distance) || front.y <= 0) return "";
    char under[64];
    std::snprintf(under, sizeof under, " under ground %.2f above", distance);
    return std::string("in the ground") + at + under;
  }

  // The way the nearest face on a ray looks (from its corners' order,
  // clockwise from the front), and its distance; false when nothing is hit.
  static bool NearestFront(const Mesh& stage, const gfx::Vec3& from, const gfx::Vec3& dir, gfx::Vec3& front,
                           float& distance) {
    std::vector<MeshHit> hits;
    if (!stage.Intersect(from, dir, hits)) return false;
    const MeshHit* nearest = &hits[0];
    for (const MeshHit& h : hits)
      if (h.distance < nearest->distance) nearest = &h;
    distance = nearest->distance;
    const auto& v = stage.Vertices();
    const auto& i = stage.Indices();
    auto corner = [&](int k) {
      const gfx::MeshVertex& c = v[i[nearest->faceIndex * 3 + k]];
      return gfx::Vec3{c.x, c.y, c.z};
    };
    front = math::Cross(math::Subtract(corner(1), corner(0)), math::Subtract(corner(2), corner(0)));
    return true;
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  std::unique_ptr<App> app;
};

TEST_P(DemoSoakTest, NoTankSinksIntoTheGroundOrLeavesTheStage) {
  const SoakRun& run = GetParam();
  // Fight time per stage: a minute at the normal step length (the stage
  // model's rays cost the most, and the run must stay short under the
  // sanitizers), three minutes at long steps.
  const int kFightSeconds = run.stepMs < 100 ? 60 : 180;
  const std::vector<std::string> files = Start();
  ASSERT_FALSE(files.empty());
  unsigned seed = 1;
  for (const std::string& file : files) {
    SCOPED_TRACE(platform::Cp932ToUtf8(file));
    PlainTactic tactic(run.stepMs);
    RandomDriver random(seed++, run.stepMs);
    Enter(file);
    const int fightSteps = kFightSeconds * 1000 / run.stepMs;
    const Mesh* boxOf = nullptr;
    gfx::Vec3 boxMin, boxMax;
    int faults = 0, battles = 1;
    for (int step = 0, fought = 0; fought < fightSteps && step < 4 * fightSteps; ++step) {
      if (app->SceneIndex != SceneId::Battle) {  // won or lost: fight it again
        Enter(file);
        ++battles;
      }
      if (std::string(run.driver) == "tactic") tactic.Play(*app, step);
      else random.Play(*app, step);
      clock.Advance(static_cast<std::uint64_t>(run.stepMs));
      ASSERT_EQ(app->RenderFrame(), kOk);
      static_cast<headless::RecordingDevice*>(app->Device())->ResetLog();  // the log is not read
      if (app->SceneIndex != SceneId::Battle || app->ScenePhase != BattlePhase::kFight) continue;
      ++fought;
      // The model of this battle (each battle loads it anew).
      const Mesh* stage = app->battle.stageObject->GetD3DXMesh();
      ASSERT_NE(stage, nullptr);
      if (stage != boxOf) stage->ComputeBoundingBox(boxMin, boxMax), boxOf = stage;
      for (auto& t : app->battle.battleTanks) {
        const std::string wrong = Misplaced(*stage, boxMin, boxMax, t->position);
        if (!wrong.empty() && faults++ < 5)
          ADD_FAILURE() << (t->playerFlag ? "the player's tank " : "an enemy tank ") << wrong
                        << " after " << fought * run.stepMs / 1000.0 << " s of fighting";
      }
    }
    std::printf("%s, %s at %d ms: %d battles, %d faults\n", platform::Cp932ToUtf8(file).c_str(),
                run.driver, run.stepMs, battles, faults);
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoSoakTest,
                         ::testing::Values(SoakRun{"tactic", 33}, SoakRun{"tactic", 250},
                                           SoakRun{"random", 33}, SoakRun{"random", 250}),
                         [](const ::testing::TestParamInfo<SoakRun>& info) {
                           return std::string(info.param.driver) + std::to_string(info.param.stepMs) + "ms";
                         });

}  // namespace
