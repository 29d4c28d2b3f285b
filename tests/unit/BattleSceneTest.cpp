#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "platform/Cp932.h"
#include "battle/BattleScene.h"
#include "battle/EnemyTanks.h"
#include "battle/EnergyGauge.h"
#include "battle/MoneyItems.h"
#include "battle/Tank.h"
#include "data/TextCipher.h"
#include "data/TokenFile.h"
#include "engine/ActionMap.h"
#include "engine/Mesh.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/RecordingDevice.h"
#include "tools/content_kit/Midi.h"
#include "tools/content_kit/XMesh.h"
#include "TestGameFolder.h"

namespace {

using P = int;  // a battle phase
namespace Ph = BattlePhase;

// One enemy of a fixture stage, with the parts it carries.
struct FixtureEnemy {
  std::string pilot;
  std::string kind;  // "Dummy" stands still and never fires
  float x, z;
  int hp;
  int money;
  std::string route;  // route tokens for the route-following kinds
  float y = 0;
};

// What a fixture stage gives; the rest is as every stage file has it.
struct FixtureStage {
  std::string opening = "Nothing";
  std::string ending = "Nothing";
  int timeLimit = 120;
  std::string nextCycle = "Nothing";
  std::vector<FixtureEnemy> enemies;
  std::string model = "Floor.x";
  gfx::Vec3 player{0, 0, -5};
};

std::string StageText(const FixtureStage& s) {
  std::ostringstream t;
  t << "／／ステージ情報 ステージ分類 北港 ステージ番号 1 ステージＸファイル名 " << s.model
    << " 次のステージファイル Nothing ＯＰストーリーファイル " << s.opening
    << " ＥＤストーリーファイル " << s.ending << " ＢＧＭファイル Battle1.mid 制限時間 " << s.timeLimit
    << " ネクストサイクル情報 " << s.nextCycle << " ／／ステージ情報終わり"
    << " ／／プレイヤー初期設定 位置 " << s.player.x << " " << s.player.y << " " << s.player.z
    << " アングル 0 0 0 ／／プレイヤー初期設定終わり ／／敵情報";
  for (const FixtureEnemy& e : s.enemies)
    t << " ／／ 操縦者名 " << e.pilot << " 位置 " << e.x << " " << e.y << " " << e.z << " アングル 0 180 0 最大ＨＰ "
      << e.hp << " ＨＰ " << e.hp << " 最大ＣＰ 10 ＣＰ 10 所持金 " << e.money << " タンクタイプ "
      << e.kind << " " << e.route << " ／／";
  t << " ／／敵情報終わり ／／敵所持パーツ情報 ／／武器";
  for (const FixtureEnemy& e : s.enemies) t << " ガトリング砲 1 " << e.pilot;
  t << " ／／武器終わり ／／ボディ";
  for (const FixtureEnemy& e : s.enemies) t << " スズメ装甲 1 " << e.pilot;
  t << " ／／ボディ終わり ／／キャタピラ";
  for (const FixtureEnemy& e : s.enemies) t << " ハヤテ履帯 1 " << e.pilot;
  t << " ／／キャタピラ終わり ／／敵所持パーツ情報終わり";
  return t.str();
}

TokenList Words(const std::string& text) {
  TokenList words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string BoxModel(content::Vec3 lo, content::Vec3 hi) {
  content::XMesh mesh;
  mesh.AddBox(lo, hi, mesh.AddMaterial(content::XMaterial::Plain(0.6f, 0.6f, 0.6f)));
  return mesh.Text("Model");
}

// The battle played as a player would: the App on the headless host, one
// logic step per 33 ms of a manual clock, the input flags set as the poll
// sets them while a key is held. The game folder holds the demo masters and
// initial data (the sortie tank カイト: gatling, イワオ装甲 -> "Tank2.x") and
// fixture models: a floor of 120 x 120, tanks of 2 x 1.2 x 3, coins of
// 1 x 0.2 x 1.
class BattleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
    folder.Put("GameData/XFile/Floor.x", BoxModel({-60, -1, -60}, {60, 0, 60}));
    for (const char* tank : {"Tank1.x", "Tank2.x", "Tank3.x"})
      folder.Put(std::string("GameData/XFile/") + tank, BoxModel({-1, 0, -1.5f}, {1, 1.2f, 1.5f}));
    for (const char* shot : {"GatlingMissile1.x", "Lazer1.x", "Missile1.x"})
      folder.Put(std::string("GameData/XFile/") + shot, BoxModel({-0.1f, -0.1f, -0.25f}, {0.1f, 0.1f, 0.25f}));
    for (const char* coin : {"Money500.x", "Money100.x", "Money50.x"})
      folder.Put(std::string("GameData/XFile/") + coin, BoxModel({-0.5f, 0, -0.5f}, {0.5f, 0.2f, 0.5f}));
    content::MidiTrack track;
    track.Header("Battle", 120);
    track.Note(0, 480, 0, 60, 100);
    folder.Put("GameData/Music/MIDI/Battle1.mid", content::MidiBytes({&track}));
  }
  void TearDown() override {
    if (started) IgnoreFailure(A().ReleaseSceneResources(),
        "tearing down goes on whatever the scene gives back");
    SetCipherTraceStream(stdout);
  }

  // Writes a token file the way the game reads it (enciphered, "E" name).
  void PutTokens(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(folder.Root() / "GameData/Text/Stage");
    TokenFile file(1);
    TokenList words = Words(text);
    ASSERT_GE(file.WriteTokens(path, &words), 0) << path;
  }
  void PutStage(const FixtureStage& plan) { PutTokens("GameData\\Stage\\Test1.stg", StageText(plan)); }

  // Starts the game and goes straight into the battle with the new game's
  // data and 3000 in money.
  void Enter(const FixtureStage& plan) {
    PutStage(plan);
    ASSERT_EQ(A().Create(), kOk);
    started = true;
    A().liveGame = A().gameSlots[0];
    A().money = 3000;
    A().stageFileName = "Test1.stg";
    A().ChangeScene(SceneId::Battle);
    ASSERT_FALSE(A().battle.loadFailed);
  }
  void Step() {
    clock.Advance(stepMs);
    ASSERT_EQ(A().RenderFrame(), kOk);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Steps until the battle reaches `phase` (or leaves); the steps taken.
  int StepUntil(int phase, int limit = 3000) {
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (A().SceneIndex != SceneId::Battle || A().ScenePhase == phase) return i;
    }
    ADD_FAILURE() << "phase " << phase << " not reached, at " << A().ScenePhase;
    return limit;
  }
  void Hold(int flag) { A().InputState[flag] = 1; }
  void Release(int flag) { A().InputState[flag] = 0; }
  Tank& TankAt(size_t i) { return *A().battle.battleTanks.at(i); }
  // Money that coins added, as a pick-up would have added it.
  void Gain(int amount) {
    A().money += amount;
    A().sceneMoneyGain += amount;
  }
  std::uint32_t Unlocked() { return A().liveGame.stages["北港"].unlockedStage; }
  // The top of the stage model at (x, z), in its own space; -1000 over nothing.
  float GroundAt(float x, float z) {
    std::vector<MeshHit> hits;
    if (!IntersectMesh(A().battle.stageObject->GetD3DXMesh(), {x, 100, z}, {0, -1, 0}, hits))
      return -1000;
    float nearest = 1e9f;
    for (const MeshHit& h : hits) nearest = std::min(nearest, h.distance);
    return 100 - nearest;
  }
  // Fight steps; true when every tank ended every one of them on or above
  // the ground under it.
  bool FightStaysOnTheGround(int steps) {
    bool above = true;
    for (int i = 0; i < steps && A().ScenePhase == BattlePhase::kFight; ++i) {
      Step();
      for (auto& t : A().battle.battleTanks) {
        const float ground = GroundAt(t->position.x, t->position.z);
        if (t->position.y < ground - 1e-3f) {
          ADD_FAILURE() << "step " << i << ": tank at " << t->position.x << " " << t->position.y
                        << " " << t->position.z << " under the ground at " << ground;
          above = false;
        }
      }
    }
    return above;
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  std::unique_ptr<App> app_ = std::make_unique<App>(host, nullptr);
  App& A() { return *app_; }
  bool started = false;
  int stepMs = 33;  // the clock's advance per step
  // A fresh game for the next case of a table.
  void Restart() {
    if (started) IgnoreFailure(A().ReleaseSceneResources(),
        "tearing down goes on whatever the scene gives back");
    started = false;
    stepMs = 33;
    app_.reset();
    app_ = std::make_unique<App>(host, nullptr);
  }
};

FixtureEnemy Dummy(const char* pilot, float x, float z, int hp = 40, int money = 0) {
  return {pilot, "Dummy", x, z, hp, money, ""};
}

TEST_F(BattleSceneTest, LoadBuildsThePlayerFirstThenEnemiesInPilotOrder) {
  FixtureStage plan;
  plan.enemies = {Dummy("ロ", 10, 20, 50, 300), {"イ", "Enemy1", -10, 30, 60, 0, ""},
                  {"ハ", "RootTracer2", 0, 40, 70, 0, "// 1 0 2  3 0 4 //"}};
  Enter(plan);
  auto& tanks = A().battle.battleTanks;
  ASSERT_EQ(tanks.size(), 4u);
  EXPECT_EQ(TankAt(0).playerFlag, 1);
  EXPECT_EQ(TankAt(0).enemyFlag, 0);
  EXPECT_FLOAT_EQ(TankAt(0).position.z, -5);
  EXPECT_EQ(TankAt(0).hp, 120);
  EXPECT_EQ(TankAt(0).firePower, 2);  // gatling level 1
  EXPECT_EQ(TankAt(0).defence, 8);    // イワオ装甲 level 1
  EXPECT_EQ(TankAt(0).maxRounds, 200);
  EXPECT_EQ(TankAt(0).rounds, 200);
  EXPECT_EQ(TankAt(0).model.meshName, "Tank2.x");
  // Pilot names by byte value: イ, ハ, ロ.
  EXPECT_NE(dynamic_cast<Enemy1Tank*>(&TankAt(1)), nullptr);
  EXPECT_EQ(TankAt(1).hp, 60);
  EXPECT_NE(dynamic_cast<RootTracer2Tank*>(&TankAt(2)), nullptr);
  ASSERT_EQ(TankAt(2).route.size(), 2u);
  EXPECT_FLOAT_EQ(TankAt(2).route[1].z, 4);
  const Tank& third = TankAt(3);
  EXPECT_EQ(typeid(third), typeid(Tank));  // any other kind: a plain tank
  EXPECT_EQ(TankAt(3).moneyCarried, 300);
  EXPECT_TRUE(TankAt(3).route.empty());
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(TankAt(i).enemyFlag, 1);
  EXPECT_EQ(A().battle.remainingTime, 120);
  EXPECT_EQ(A().stage.nextCycle, "Nothing");
  EXPECT_EQ(A().musicPlayer->CurrentFile(), "Battle1.mid");
  EXPECT_EQ(A().battle.stageObject->alpha, 0);
}

// The HUD as the start places it: position, size (one digit's for a number
// display) and colour (alpha, red, green, blue).
TEST_F(BattleSceneTest, StartPlacesTheHud) {
  Enter(FixtureStage{});
  BattleSceneState& b = A().battle;
  struct Row {
    const char* what;
    const ScreenObject* object;
    float x, y, z, w, h;
    int alpha, red, green, blue;
  };
  const Row rows[] = {
      {"sky board", b.skyBoard.get(), -50, 50, 50, 100, 100, 0, 255, 255, 255},
      {"HP", b.hpDisplay.get(), 10, 20, 0.9f, 40, 50, 255, 255, 255, 255},
      {"enemies left", b.enemyCountDisplay.get(), 600, 20, 0.9f, 30, 40, 255, 0, 255, 0},
      {"time", b.timeDisplay.get(), 330, 20, 0.9f, 25, 35, 0, 255, 255, 0},
      {"ammo icon", b.ammoIcon.get(), 590, 514, 0.9f, 25, 60, 255, 255, 255, 255},
      {"rounds", b.ammoDisplay.get(), 615, 516, 1.0f, 25, 35, 0, 0, 255, 0},
      {"CP bar (CP 20)", b.energyGauge->sprite.get(), 20, 500, 0.9f, 40, 30, 255, 255, 255, 255},
      {"money", A().moneyDisplay.get(), 10, 300, 1.0f, 20, 15, 0, 0, 255, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NE(r.object, nullptr);
    EXPECT_FLOAT_EQ(r.object->x, r.x);
    EXPECT_FLOAT_EQ(r.object->y, r.y);
    EXPECT_FLOAT_EQ(r.object->z, r.z);
    float w = r.object->w, h = r.object->h;
    if (const auto* number = dynamic_cast<const NumberDisplay*>(r.object)) {
      ASSERT_FALSE(number->digits.empty());
      w = number->digits[0].w;
      h = number->digits[0].h;
    }
    EXPECT_FLOAT_EQ(w, r.w);
    EXPECT_FLOAT_EQ(h, r.h);
    EXPECT_EQ(r.object->alpha, r.alpha);
    EXPECT_EQ(r.object->red, r.red);
    EXPECT_EQ(r.object->green, r.green);
    EXPECT_EQ(r.object->blue, r.blue);
  }
  // Every number display's five digits stand side by side from its left
  // edge, one digit's width apart (the money display too, which the scene
  // made before the battle gave it its size).
  const struct {
    const char* what;
    const NumberDisplay* display;
    float x, y, w;
  } numbers[] = {
      {"HP", b.hpDisplay.get(), 10, 20, 40},         {"enemies left", b.enemyCountDisplay.get(), 600, 20, 30},
      {"time", b.timeDisplay.get(), 330, 20, 25},    {"rounds", b.ammoDisplay.get(), 615, 516, 25},
      {"money", A().moneyDisplay.get(), 10, 300, 20},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.what);
    ASSERT_EQ(n.display->digits.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(n.display->digits[i].x, n.x + static_cast<float>(i) * n.w) << "digit " << i;
      EXPECT_FLOAT_EQ(n.display->digits[i].y, n.y) << "digit " << i;
    }
  }
  EXPECT_EQ(b.ammoIcon->zTest, 0);
  EXPECT_EQ(b.skyBoard->textureName, "Skyboard1.bmp");
  EXPECT_EQ(b.ammoIcon->textureName, "Icon\\Bullet.dds");
  EXPECT_EQ(A().sceneSprite->textureName, "Msg\\Time Up!!.dds");
}

// A drawn frame starts with the sky board and the stage and ends with the CP
// bar; in the time-up phase the message comes last.
TEST_F(BattleSceneTest, RenderOrder) {
  FixtureStage plan;
  plan.timeLimit = 1;
  plan.enemies = {Dummy("的", 0, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  auto& device = *static_cast<headless::RecordingDevice*>(A().Device());
  BattleSceneState& b = A().battle;
  ASSERT_NE(b.skyBoard->texture, nullptr);
  ASSERT_NE(b.energyGauge->sprite->texture, nullptr);
  device.ResetLog();
  ASSERT_EQ(A().DrawScene(), kOk);
  ASSERT_GE(device.draws.size(), 3u);
  EXPECT_EQ(device.draws[0].kind, headless::DrawCall::Kind::WorldQuads);
  EXPECT_EQ(device.draws[0].state.texture0, b.skyBoard->texture);
  EXPECT_EQ(device.draws[1].kind, headless::DrawCall::Kind::Mesh);  // the stage model
  EXPECT_EQ(device.draws.back().state.texture0, b.energyGauge->sprite->texture);

  StepUntil(Ph::kTimeUp);
  device.ResetLog();
  ASSERT_EQ(A().DrawScene(), kOk);
  ASSERT_FALSE(device.draws.empty());
  EXPECT_EQ(device.draws.back().state.texture0, A().sceneSprite->texture);
  EXPECT_NE(A().sceneSprite->texture, nullptr);
}

// A stage without enemies and without scripts: the first fight frame is a
// win, and phase 4 runs in that same frame.
TEST_F(BattleSceneTest, PhaseTraceOfAStageWithoutEnemiesOrScripts) {
  Enter(FixtureStage{});
  std::vector<std::pair<P, int>> trace;  // phase, steps spent in it
  P last = A().ScenePhase;
  int count = 0;
  int alphaOnFirstWinFrame = -1;
  for (int i = 0; i < 400 && A().SceneIndex == SceneId::Battle; ++i) {
    Step();
    if (A().SceneIndex != SceneId::Battle) break;
    if (A().ScenePhase != last) {
      trace.push_back({last, count});
      if (A().ScenePhase == Ph::kWinFade) alphaOnFirstWinFrame = A().battle.stageObject->alpha;
      last = A().ScenePhase;
      count = 0;
    }
    ++count;
  }
  trace.push_back({last, count});
  const std::vector<std::pair<P, int>> expected = {
      {Ph::kFadeIn, 25},      // 0 -> 125 in 25 steps; the 26th sees it and moves on
      {Ph::kFadeToFull, 27},  // 125 -> 255: 26 steps, then the one that sees it
      {Ph::kFight, 1},        // the next frame is the fight's, which wins at once
      {Ph::kWinFade, 26},
      {Ph::kEndingStart, 1},
      {Ph::kFadeOut, 76},     // 25 fade steps; 50 music steps from -500 to -3000; one sees it
      {Ph::kResult, 1},
  };
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(alphaOnFirstWinFrame, 250);
  EXPECT_EQ(A().SceneIndex, SceneId::SaveMenu);
  EXPECT_EQ(Unlocked(), 2u);
  EXPECT_EQ(A().money, 3000);
  EXPECT_EQ(A().musicPlayer->CurrentFile(), "");
}

// The leave key (flag 12) goes to the city map from any phase, takes back the
// money gained and records no win.
TEST_F(BattleSceneTest, LeaveInPhases0_3_6_And1010) {
  struct Case {
    P phase;
    FixtureStage plan;
  };
  FixtureStage withEnding;
  withEnding.ending = "TestEnd.txt";
  FixtureStage oneEnemy;
  oneEnemy.enemies = {Dummy("的", 0, 40)};
  FixtureStage timeUp = oneEnemy;
  timeUp.timeLimit = 1;
  const Case cases[] = {{Ph::kFadeIn, FixtureStage{}}, {Ph::kFight, oneEnemy},
                        {Ph::kEnding, withEnding}, {Ph::kTimeUp, timeUp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    Restart();
    PutTokens("GameData\\Text\\Stage\\TestEnd.txt", "カイト： 片づいたな。 . 通信士： 帰還してください。");
    Enter(c.plan);
    if (c.phase != Ph::kFadeIn) StepUntil(c.phase);
    else Steps(3);
    ASSERT_EQ(A().ScenePhase, c.phase);
    Gain(300);
    Hold(ActionId::Leave);
    Step();
    EXPECT_EQ(A().SceneIndex, SceneId::CityMap);
    EXPECT_EQ(A().money, 3000);
    EXPECT_EQ(A().InputState[ActionId::Leave], 0);
    EXPECT_EQ(Unlocked(), 1u);
    EXPECT_TRUE(A().battle.battleTanks.empty());
  }
}

// The ending plays when the stage was not won before; decide pages it on,
// at most once per 0.1 s when held.
TEST_F(BattleSceneTest, EndingScriptPagesOnDecide) {
  PutTokens("GameData\\Text\\Stage\\TestEnd.txt", "カイト： 片づいたな。 . 通信士： 帰還してください。");
  FixtureStage plan;
  plan.ending = "TestEnd.txt";
  Enter(plan);
  StepUntil(Ph::kEnding);
  Steps(30);
  EXPECT_EQ(A().ScenePhase, Ph::kEnding);  // waits for decide
  Hold(ActionId::Decide);
  const int held = StepUntil(Ph::kFadeOut, 200);
  EXPECT_GE(held, 3);  // two pages need two advances 0.1 s apart
  Release(ActionId::Decide);
  StepUntil(-1, 200);
  EXPECT_EQ(A().SceneIndex, SceneId::SaveMenu);
}

// Two enemies destroyed in the same step are both removed in the same later
// step, and both drop their money.
TEST_F(BattleSceneTest, TwoTanksDestroyedInOneStep) {
  FixtureStage plan;
  plan.enemies = {Dummy("甲", -20, 40, 40, 500), Dummy("乙", 20, 40, 40, 650)};
  Enter(plan);
  StepUntil(Ph::kFight);
  TankAt(1).hp = 0;
  TankAt(2).hp = 0;
  Step();
  EXPECT_TRUE(TankAt(1).HasCommand(CommandKind::kDestroyed));
  EXPECT_TRUE(TankAt(2).HasCommand(CommandKind::kDestroyed));
  int live = -1;
  A().CountLiveEnemies(live);
  EXPECT_EQ(live, 0);
  int steps = 0;
  while (A().battle.battleTanks.size() == 3 && steps < 400) {
    Step();
    ++steps;
  }
  EXPECT_EQ(A().battle.battleTanks.size(), 1u);
  EXPECT_EQ(TankAt(0).playerFlag, 1);
  // 500 is one coin; 650 is 500 + 100 + 50.
  EXPECT_EQ(A().battle.moneyItems->Count(), 4u);
  EXPECT_EQ(A().ScenePhase, Ph::kFight);  // coins still lie on the field
}

// A stage fought to the end: the enemy shot down, its coins picked up, the win
// only once the last coin is gone, the progress raised and the money kept.
TEST_F(BattleSceneTest, BattleWonByKillingAndPickingUpTheCoins) {
  FixtureStage plan;
  plan.enemies = {Dummy("的", 0, 4, 10, 650)};
  Enter(plan);
  A().battle.moneyItems->seedSource = [] { return 7u; };
  StepUntil(Ph::kFight);
  Hold(ActionId::Decide);
  int steps = 0;
  while (!TankAt(1).HasCommand(CommandKind::kDestroyed) && steps++ < 600) Step();
  ASSERT_TRUE(TankAt(1).HasCommand(CommandKind::kDestroyed)) << TankAt(1).hp;
  Release(ActionId::Decide);
  const int remaining = A().battle.remainingTime;
  while (A().battle.battleTanks.size() > 1 && steps++ < 1000) Step();
  ASSERT_EQ(A().battle.moneyItems->Count(), 3u);
  Steps(60);
  EXPECT_EQ(A().ScenePhase, Ph::kFight);      // coins left: no win yet
  EXPECT_EQ(A().battle.remainingTime, remaining);  // no live enemy: the clock stands
  Hold(ActionId::MoveForward);
  while (A().battle.moneyItems->Count() > 0 && A().ScenePhase == Ph::kFight && steps++ < 2000) Step();
  Release(ActionId::MoveForward);
  EXPECT_EQ(A().money, 3650);
  EXPECT_EQ(A().sceneMoneyGain, 650);
  StepUntil(-1);
  EXPECT_EQ(A().SceneIndex, SceneId::SaveMenu);
  EXPECT_EQ(A().money, 3650);
  EXPECT_EQ(Unlocked(), 2u);
}

TEST_F(BattleSceneTest, TimeUpTakesTheMoneyBack) {
  FixtureStage plan;
  plan.timeLimit = 2;
  plan.enemies = {Dummy("的", 0, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  Gain(300);
  const int toTimeUp = StepUntil(Ph::kTimeUp);
  EXPECT_NEAR(toTimeUp, 62, 2);  // two seconds of 33 ms steps
  // The message slides in from the right and stays at x = 50; it starts
  // in the frame the clock ran out.
  EXPECT_FLOAT_EQ(A().sceneSprite->x, 800);
  EXPECT_EQ(A().sceneSprite->GetAlpha(), 255);
  Step();
  EXPECT_FLOAT_EQ(A().sceneSprite->x, 725);
  StepUntil(Ph::kLoseFade);
  EXPECT_FLOAT_EQ(A().sceneSprite->x, 50);
  StepUntil(-1);
  EXPECT_EQ(A().SceneIndex, SceneId::CityMap);
  EXPECT_EQ(A().money, 3000);
  EXPECT_EQ(Unlocked(), 1u);
}

// The time-up slide is cut short by the leave key; the next battle's slide
// starts again from the right edge.
TEST_F(BattleSceneTest, TimeUpSlideStartsAfreshInTheNextBattle) {
  FixtureStage plan;
  plan.timeLimit = 1;
  plan.enemies = {Dummy("的", 0, 40)};
  Enter(plan);
  StepUntil(Ph::kTimeUp);
  Steps(5);
  ASSERT_LT(A().sceneSprite->x, 800);
  ASSERT_GT(A().sceneSprite->x, 50);
  Hold(ActionId::Leave);
  Step();
  ASSERT_EQ(A().SceneIndex, SceneId::CityMap);
  A().stageFileName = "Test1.stg";
  A().ChangeScene(SceneId::Battle);
  StepUntil(Ph::kTimeUp);
  EXPECT_FLOAT_EQ(A().sceneSprite->x, 800);
  Step();
  EXPECT_FLOAT_EQ(A().sceneSprite->x, 725);
}

// The player's tank destroyed: its destruction plays out, it leaves the list,
// and the lose fade follows. The last enemy goes first, so for a while the
// dying player's tank is alone on a field without coins: that is no win.
TEST_F(BattleSceneTest, PlayerDestroyedLosesEvenWhenNoEnemyIsLeft) {
  FixtureStage plan;
  plan.enemies = {Dummy("的", 0, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  Gain(500);
  TankAt(1).hp = 0;
  Steps(10);
  TankAt(0).hp = 0;
  int steps = 0;
  bool aloneWhileDying = false;
  while (A().ScenePhase == Ph::kFight && steps++ < 400) {
    Step();
    if (A().battle.battleTanks.size() == 1 && TankAt(0).HasCommand(CommandKind::kDestroyed))
      aloneWhileDying = true;
  }
  EXPECT_TRUE(aloneWhileDying);
  EXPECT_EQ(A().ScenePhase, Ph::kLoseFade);
  EXPECT_TRUE(A().battle.battleTanks.empty());
  StepUntil(-1);
  EXPECT_EQ(A().SceneIndex, SceneId::CityMap);
  EXPECT_EQ(A().money, 3000);
  EXPECT_EQ(Unlocked(), 1u);
}

// F5 in a battle takes the coins' money back and fights the stage again from
// its file; the opening counts as seen the second time.
TEST_F(BattleSceneTest, RestartFightsTheStageAgainWithTheMoneyBack) {
  FixtureStage plan;
  plan.opening = "TestEnd.txt";
  plan.enemies = {Dummy("的", 0, 40)};
  PutTokens("GameData\\Text\\Stage\\TestEnd.txt", "カイト： 行くぞ。");
  Enter(plan);
  EXPECT_EQ(A().openingSeen, 0);
  for (int i = 0; A().ScenePhase != Ph::kFight && i < 300; ++i) {
    A().InputState[ActionId::Decide] = i % 4 == 0;  // page through the opening
    Step();
  }
  Release(ActionId::Decide);
  ASSERT_EQ(A().ScenePhase, Ph::kFight);
  Gain(300);
  TankAt(1).hp = 7;
  Hold(ActionId::Restart);
  Step();
  EXPECT_EQ(A().SceneIndex, SceneId::Battle);
  EXPECT_EQ(A().ScenePhase, Ph::kFadeIn);
  EXPECT_EQ(A().money, 3000);
  EXPECT_EQ(A().openingSeen, 1);
  ASSERT_EQ(A().battle.battleTanks.size(), 2u);
  EXPECT_EQ(TankAt(1).hp, 40);
  EXPECT_EQ(StepUntil(Ph::kFight), 53);  // the opening is not shown again
}

TEST_F(BattleSceneTest, PickUpRefusedByTheCapIsNotGained) {
  FixtureStage plan;
  plan.enemies = {Dummy("的", 0, 4, 10, 500)};
  Enter(plan);
  A().money = 999800;
  StepUntil(Ph::kFight);
  TankAt(1).hp = 0;
  int steps = 0;
  while (A().battle.battleTanks.size() > 1 && steps++ < 400) Step();
  Hold(ActionId::MoveForward);
  while (A().battle.moneyItems->Count() > 0 && steps++ < 800) Step();
  EXPECT_EQ(A().money, 999800);
  EXPECT_EQ(A().sceneMoneyGain, 0);
}

// A stage that cannot be fought goes back to the city map with the money
// as it was, and says which file on standard error.
TEST_F(BattleSceneTest, FailedLoadsReturnToTheCityMap) {
  struct Case {
    const char* what;
    const char* stageFile;
    std::string stageText;  // empty: no file
    std::string said = "";  // besides the file's name
  };
  FixtureStage badModel;
  std::string noModel = StageText(badModel);
  noModel.replace(noModel.find("Floor.x"), 7, "Nowhere.x");
  // Far outside the floor's walls: the view would stay grey for the whole battle.
  std::string farPlayer = StageText(badModel);
  farPlayer.replace(farPlayer.find("位置 0 0 -5"), std::string("位置 0 0 -5").size(), "位置 1000000 0 -5");
  const Case cases[] = {
      {"missing stage file", "Missing1.stg", ""},
      {"missing stage model", "Test1.stg", noModel},
      {"the player far outside the stage", "Test1.stg", farPlayer,
       platform::Cp932ToUtf8("the player's 位置 1e+06 0 -5 lies 1e+06 from the stage model")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    ASSERT_EQ(A().Create(), kOk);
    started = true;
    if (!c.stageText.empty()) PutTokens("GameData\\Stage\\Test1.stg", c.stageText);
    A().liveGame = A().gameSlots[0];
    A().money = 3000;
    A().stageFileName = c.stageFile;
    testing::internal::CaptureStderr();
    A().ChangeScene(SceneId::Battle);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(A().battle.loadFailed);
    EXPECT_NE(err.find(c.stageFile), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_TRUE(A().battle.battleTanks.empty());
    EXPECT_EQ(A().battle.stageObject, nullptr);
    Step();
    EXPECT_EQ(A().SceneIndex, SceneId::CityMap);
    EXPECT_EQ(A().money, 3000);
  }
}

// Every start and route point stands on or above the model's ground. On a
// floor slab (its top at 0) with a closed wall over x 20..22 and a one-faced
// deck 3 up over x -10..-4: a start high above is kept and falls onto the
// floor; under the floor or inside the wall the stage is refused, naming the
// file, the tank and the point.
std::string YardModel() {
  content::XMesh yard;
  const int grey = yard.AddMaterial(content::XMaterial::Plain(0.6f, 0.6f, 0.6f));
  yard.AddBox({-60, -1, -60}, {60, 0, 60}, grey);
  yard.AddBox({20, 0, -60}, {22, 3, 60}, grey);
  yard.AddFace({{-10, 3, -10}, {-4, 3, -10}, {-4, 3, 10}, {-10, 3, 10}}, grey, {0, 1, 0});
  return yard.Text("Yard");
}

TEST_F(BattleSceneTest, StartsAndRoutePointsStandOnTheGround) {
  folder.Put("GameData/XFile/Yard.x", YardModel());
  struct Case {
    const char* what;
    gfx::Vec3 player;
    FixtureEnemy enemy;
    std::string said;  // empty: the stage is fought
    float restY = 0;   // where the player then comes to rest
  };
  const FixtureEnemy target = Dummy("的", 0, 40);
  const FixtureEnemy walker{"巡", "RootTracer1", 0, 30, 40, 0, "// 0 0 30  21 0 30 //"};
  const Case cases[] = {
      {"the player 300 above the floor", {0, 300, -5}, target, ""},
      {"the player 0.03 under the floor's top", {0, -0.03f, -5}, target, ""},
      {"the player under the one-faced deck", {-7, 0, 0}, target, ""},
      {"the player on the deck", {-7, 3, 0}, target, "", 3},
      {"the player 5 under the floor", {0, -5, -5}, target,
       "the player's 位置 0 -5 -5 lies under the stage's ground, whose top there is at 0"},
      {"the player beside the model", {100, 0, -5}, target,
       "the player's 位置 100 0 -5 has no ground under it in the stage model"},
      {"an enemy inside the wall", {0, 0, -5}, Dummy("壁", 21, 0),
       "位置 of the enemy 壁 21 0 0 lies inside the stage model, whose top there is at 3"},
      {"a route point inside the wall", {0, 0, -5}, walker,
       "a route point of the enemy 巡 21 0 30 lies inside the stage model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    FixtureStage plan;
    plan.model = "Yard.x";
    plan.player = c.player;
    plan.enemies = {c.enemy};
    testing::internal::CaptureStderr();
    PutStage(plan);
    ASSERT_EQ(A().Create(), kOk);
    started = true;
    A().liveGame = A().gameSlots[0];
    A().stageFileName = "Test1.stg";
    A().ChangeScene(SceneId::Battle);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(A().battle.loadFailed, !c.said.empty());
    if (!c.said.empty()) {
      EXPECT_NE(err.find("GameData\\Stage\\Test1.stg: " + platform::Cp932ToUtf8(c.said)),
                std::string::npos) << err;
      continue;
    }
    StepUntil(Ph::kFight);
    Steps(450);
    EXPECT_NEAR(TankAt(0).position.y, c.restY, 1e-4f);
    EXPECT_FALSE(TankAt(0).HasCommand(CommandKind::kFall));
  }
}

// Driven forward in the fight, the player's tank passes under the yard's
// deck of one face at the floor's height, as it would under a bridge.
TEST_F(BattleSceneTest, ThePlayerDrivesUnderADeckOfOneFace) {
  folder.Put("GameData/XFile/Yard.x", YardModel());
  FixtureStage plan;
  plan.model = "Yard.x";
  plan.player = {-7, 0, -20};
  plan.enemies = {Dummy("的", 40, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  Hold(ActionId::MoveForward);
  bool under = false;
  for (int i = 0; i < 300 && TankAt(0).position.z < 15; ++i) {
    Step();
    const gfx::Vec3& p = TankAt(0).position;
    under = under || (p.z > -9 && p.z < 9);
    ASSERT_EQ(p.y, 0.0f) << "step " << i << " at z " << p.z;
  }
  EXPECT_TRUE(under);
  EXPECT_GE(TankAt(0).position.z, 15.0f);
  EXPECT_NEAR(TankAt(0).position.x, -7.0f, 1e-4f);
}

// Each enemy aims at the player's position of this step: the player's tank
// moves first, and every later tank is given where it has got to.
TEST_F(BattleSceneTest, EnemiesAimAtWhereThePlayerHasJustMoved) {
  FixtureStage plan;
  plan.enemies = {Dummy("甲", -20, 40), Dummy("乙", 20, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  Hold(ActionId::MoveForward);
  const gfx::Vec3 start = TankAt(0).position;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    Step();
    for (size_t e : {1u, 2u}) {
      EXPECT_FLOAT_EQ(TankAt(e).targetPoint.x, TankAt(0).position.x);
      EXPECT_FLOAT_EQ(TankAt(e).targetPoint.z, TankAt(0).position.z);
    }
  }
  EXPECT_GT(TankAt(0).position.z - start.z, 1.0f);  // it did move
}

// Two tanks whose boxes overlap by 0.1 in x: each one's test moves the
// other, and they end apart, each 1.2 beyond the other's box.
TEST_F(BattleSceneTest, ThePushMovesTheOtherTank) {
  FixtureStage plan;
  plan.player = {0, 0, 0};
  plan.enemies = {Dummy("隣", 1.9f, 0)};  // its box from x 0.9, the player's to 1
  Enter(plan);
  StepUntil(Ph::kFight);
  Step();
  EXPECT_FLOAT_EQ(TankAt(0).position.x, 0.9f - 1.2f);
  EXPECT_FLOAT_EQ(TankAt(1).position.x, 1.0f + 1.2f);
}

// A tank dropped onto a floor lands on its top and stays there, whether the
// top is at 0 or not and however long the steps are; the fall and its
// vertical speed end with the landing.
TEST_F(BattleSceneTest, DropsLandOnTheFloorsTop) {
  int n = 0;
  for (float top : {0.0f, 1.0f, -1.0f}) {
    for (int ms : {33, 100, 250}) {
      SCOPED_TRACE(testing::Message() << "top " << top << ", " << ms << " ms steps");
      Restart();
      const std::string model = "Slab" + std::to_string(n++) + ".x";
      folder.Put("GameData/XFile/" + model, BoxModel({-60, top - 1, -60}, {60, top, 60}));
      FixtureStage plan;
      plan.model = model;
      plan.player = {0, top + 2.5f, -5};
      FixtureEnemy target = Dummy("的", 0, 40);
      target.y = top;
      plan.enemies = {target};
      Enter(plan);
      StepUntil(Ph::kFight);
      stepMs = ms;
      EXPECT_TRUE(FightStaysOnTheGround(120));
      const Tank& tank = TankAt(0);
      EXPECT_NEAR(tank.position.y, top, 1e-4f);
      EXPECT_FALSE(tank.HasCommand(CommandKind::kFall));
      EXPECT_EQ(tank.velocity.y, 0.0f);
    }
  }
}

// A floor at 0 with a ramp rising 2 over x 10..14 and a deck 2 high over
// x -20..-10; each case starts the player's box 0.1 into a standing enemy's.
// On the ramp the player is pushed up it; on the deck, over its edge, and it
// falls to the floor at 0.
TEST_F(BattleSceneTest, TanksPushedOnASlopeOrOffALedgeStayOnTheGround) {
  content::XMesh steps;
  const int grey = steps.AddMaterial(content::XMaterial::Plain(0.6f, 0.6f, 0.6f));
  steps.AddBox({-60, -1, -60}, {60, 0, 60}, grey);
  steps.AddFace({{10, 0, -5}, {14, 2, -5}, {14, 2, 5}, {10, 0, 5}}, grey, {-1, 2, 0});
  steps.AddBox({-20, 0, -5}, {-10, 2, 5}, grey);
  folder.Put("GameData/XFile/Steps.x", steps.Text("Steps"));
  struct Case {
    const char* what;
    gfx::Vec3 player, enemy;
    float endX, endY;  // where the player comes to rest
  };
  const Case cases[] = {
      {"up the ramp", {11.8f, 0.9f, 0}, {9.9f, 0, 0}, 12.1f, 1.05f},
      {"off the deck", {-10.1f, 2, 0}, {-12, 2, 0}, -9.2f, 0},  // the deck's side keeps it off
  };
  for (const Case& c : cases) {
    for (int ms : {33, 250}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << ms << " ms steps");
      Restart();
      FixtureStage plan;
      plan.model = "Steps.x";
      plan.player = c.player;
      FixtureEnemy other = Dummy("壁", c.enemy.x, c.enemy.z);
      other.y = c.enemy.y;
      plan.enemies = {other};
      Enter(plan);
      StepUntil(Ph::kFight);
      stepMs = ms;
      EXPECT_TRUE(FightStaysOnTheGround(90));
      const Tank& tank = TankAt(0);
      EXPECT_NEAR(tank.position.x, c.endX, 1e-3f);
      EXPECT_NEAR(tank.position.y, c.endY, 1e-3f);
      EXPECT_FALSE(tank.HasCommand(CommandKind::kFall));
    }
  }
}

// The same input stream on the same clock ends in the same state.
TEST_F(BattleSceneTest, RecordedInputReplaysToTheSameEndState) {
  FixtureStage plan;
  plan.enemies = {{"甲", "Enemy1", -6, 15, 40, 300, ""}, {"乙", "Hornet2", 8, 20, 40, 300, ""},
                  {"丙", "RootTracer1", 0, 25, 40, 300, "// 0 0 25  10 0 25 //"}};
  // Per step: the flags held (turn left/right, forward, fire, homing).
  std::vector<std::vector<int>> stream;
  for (int i = 0; i < 900; ++i) {
    std::vector<int> held;
    if (i % 90 < 50) held.push_back(ActionId::MoveForward);
    if (i % 120 > 90) held.push_back(ActionId::TurnLeft);
    if (i % 7 < 4) held.push_back(ActionId::Decide);
    if (i % 40 == 0) held.push_back(ActionId::Homing);
    stream.push_back(held);
  }
  auto play = [&]() {
    std::ostringstream end;
    Restart();
    Enter(plan);
    A().battle.moneyItems->seedSource = [] { return 11u; };
    for (const auto& held : stream) {
      if (A().SceneIndex != SceneId::Battle) break;
      for (int f : {3, 4, 5, 6, 7, 9}) A().InputState[f] = 0;
      for (int f : held) A().InputState[f] = 1;
      Step();
    }
    end << A().SceneIndex << " " << A().ScenePhase << " " << A().money << " ";
    if (A().SceneIndex == SceneId::Battle) {
      end << A().battle.remainingTime << " " << A().battle.moneyItems->Count();
      for (auto& t : A().battle.battleTanks)
        end << " | " << t->hp << " " << t->position.x << " " << t->position.y << " "
            << t->position.z << " " << t->rounds << " " << t->cp;
    }
    return end.str();
  };
  const std::string first = play();
  const std::string second = play();
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find(" | "), std::string::npos) << first;  // still fighting, with tanks
}

}  // namespace
namespace {

// Every shot leaves from just in front of the tank, also after frames that
// drew earlier shots far away.
TEST_F(BattleSceneTest, ShotsLeaveFromTheTankAfterShotsWereDrawn) {
  FixtureStage plan;
  plan.enemies = {Dummy("的", 30, 40)};
  Enter(plan);
  StepUntil(Ph::kFight);
  TankAt(0).position = {-15, 0, 16};
  TankAt(0).orientation = {0, -0.882f, 0, 0.472f};  // turned
  Hold(ActionId::Decide);
  size_t seen = 0;
  for (int i = 0; i < 120; ++i) {
    Step();
    const auto& shots = TankAt(0).GetWeapon()->projectiles;
    if (shots.size() > seen) {
      const gfx::Vec3 p = shots.back().position;
      const gfx::Vec3 t = TankAt(0).position;
      EXPECT_LT(std::hypot(p.x - t.x, p.z - t.z), 2.0f) << "shot at step " << i;
    }
    seen = shots.size();
  }
  EXPECT_GT(seen, 5u);
}

}  // namespace
