// The battle (scene 2): its load, start, render and release. The load turns
// the sortie tank and the chosen stage file into the list of tanks and
// builds the stage model, the sky board and the HUD; the start places them
// for the first frame; the render draws them in a fixed order. The step and
// its phases are in BattleStep.cpp.
#include <cstdio>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/EnemyTanks.h"
#include "battle/EnergyGauge.h"
#include "battle/MoneyItems.h"
#include "battle/StageGround.h"
#include "battle/Tank.h"
#include "data/DataReaders.h"
#include "engine/MeshObject.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextLabel.h"
#include "platform/Cp932.h"
#include "script/MessageWindow.h"

namespace {

constexpr float kPlayerDangerRadius = 10.0f;

// The HUD on the 800 x 600 screen; a number display's size is that of one
// digit, and the gauge's width comes from its value.
constexpr LayoutRect kSkyBoard{-50, 50, 50, 100, 100, 0};
constexpr LayoutRect kHpDigits{10, 20, 0.9f, 40, 50, 0};
constexpr LayoutRect kEnemyCountDigits{600, 20, 0.9f, 30, 40, 0};
constexpr LayoutRect kTimeDigits{330, 20, 0.9f, 25, 35, 0};
constexpr LayoutRect kAmmoIcon{590, 514, 0.9f, 25, 60, 0};
constexpr LayoutRect kAmmoDigits{615, 516, 1.0f, 25, 35, 0};
constexpr LayoutRect kCpGauge{20, 500, 0.9f, 0, 30, 0};
constexpr int kHidden = 0;
constexpr int kShown = 255;

// The class an enemy's kind word selects; any other word is a plain tank
// that never moves or fires on its own.
std::unique_ptr<Tank> MakeEnemy(const std::string& kind, float dangerRadius) {
  if (kind == "RootTracer1") return std::make_unique<RootTracer1Tank>(dangerRadius);
  if (kind == "RootTracer2") return std::make_unique<RootTracer2Tank>(dangerRadius);
  if (kind == "Enemy1") return std::make_unique<Enemy1Tank>(dangerRadius);
  if (kind == "Enemy2") return std::make_unique<Enemy2Tank>(dangerRadius);
  if (kind == "Enemy3") return std::make_unique<Enemy3Tank>(dangerRadius);
  if (kind == "Hornet1") return std::make_unique<Hornet1Tank>(dangerRadius);
  if (kind == "Hornet2") return std::make_unique<Hornet2Tank>(dangerRadius);
  return std::make_unique<Tank>(dangerRadius);
}

// The stats of a tank's three parts at their levels. The stage reader has
// made sure that every tank it passes carries all three.
void FillFromRecord(Tank& tank, const TankRecord& record) {
  const PartRecord& w = *record.weapon;
  const PartRecord& b = *record.body;
  const PartRecord& c = *record.caterpillar;
  tank.maxHp = record.maxHp;
  tank.hp = record.hp;
  tank.maxCp = record.maxCp;
  tank.cp = record.cp;
  tank.firePower = LevelValue(w.attack, w.level);
  tank.defence = LevelValue(b.durability, b.level);
  tank.SetSpeedLevel(LevelValue(c.mobility, c.level));
  tank.fireRate = LevelValue(w.fireRate, w.level);
  tank.homing = LevelValue(w.homing, w.level);
  tank.maxRounds = LevelValue(w.maxAmmo, w.level);
  tank.rounds = tank.maxRounds;  // the magazine starts full
  tank.SetWeaponKind(w.name);
}

void Report(const std::string& stageFile, const std::string& why) {
  std::fprintf(stderr, "tessarin-grux: GameData\\Stage\\%s: %s; back to the city map\n",
               platform::Cp932ToMessage(stageFile).c_str(), platform::Cp932ToMessage(why).c_str());
}

}  // namespace

BattleSceneState::BattleSceneState() = default;
BattleSceneState::~BattleSceneState() = default;

// What a stage file may leave out.
static void ClearStageDefaults(App& app) {
  app.eventScript.clear();
  app.endingSeen = 0;
  app.openingSeen = 0;
  app.stage.stageModel.clear();
  app.stage.openingScript.clear();
  app.stage.endingScript.clear();
  app.stage.stageNumber = 0;
  app.stage.timeLimit = 60;
  app.stage.stagePosition = app.stage.stageAngle = {};
  app.stage.playerPosition = app.stage.playerAngle = {};
  app.stage.addedPlaces.clear();
  app.stage.nextCycle = "Nothing";
}

// The player's tank first, then the enemies in pilot-name order.
static void PlaceTanks(App& app) {
  BattleSceneState& b = app.battle;
  b.battleTanks.push_back(std::make_unique<Tank>(kPlayerDangerRadius));
  for (const auto& [pilot, record] : app.stage.enemies)
    b.battleTanks.push_back(MakeEnemy(record->tankType, record->dangerRadius));

  const TankRecord& sortie = *app.liveGame.sortieTank;
  Tank& player = *b.battleTanks[0];
  player.position = app.stage.playerPosition;
  const gfx::Vec3& angle = app.stage.playerAngle;
  player.SetRotationDegrees(angle.x, angle.y, angle.z);
  player.playerFlag = 1;
  FillFromRecord(player, sortie);
  size_t index = 1;
  for (const auto& [pilot, record] : app.stage.enemies) {
    Tank& enemy = *b.battleTanks[index++];
    enemy.position = record->position;
    enemy.SetRotationDegrees(record->angle.x, record->angle.y, record->angle.z);
    FillFromRecord(enemy, *record);
    enemy.moneyCarried = record->money;
    if (!record->route.empty()) enemy.SetRoute(record->route);
    enemy.enemyFlag = 1;
  }
}

// The stage object, the sky, the displays and gauges, the coins and their sounds.
static void CreateBattleObjects(App& app) {
  BattleSceneState& b = app.battle;
  b.stageObject = std::make_unique<MeshObject>();
  b.skyBoard = std::make_unique<Quad3D>();
  b.hpDisplay = std::make_unique<NumberDisplay>();
  b.enemyCountDisplay = std::make_unique<NumberDisplay>();
  b.timeDisplay = std::make_unique<NumberDisplay>();
  b.energyGauge = std::make_unique<EnergyGauge>();
  b.ammoIcon = std::make_unique<Sprite>();
  b.ammoDisplay = std::make_unique<NumberDisplay>();
  b.moneyItems = std::make_unique<MoneyItems>();
  b.moneyItems->LoadMeshes();
  b.skyBoard->Load("Nothing");
  b.hpDisplay->Load("Nothing");
  b.enemyCountDisplay->Load("Nothing");
  b.timeDisplay->Load("Nothing");
  b.energyGauge->Load();
  b.ammoIcon->Load("Nothing");
  b.ammoDisplay->Load("Nothing");
  if (app.soundEffects) {
    IgnoreFailure(app.soundEffects->Load("AppearMoney.wav", "お金出現", 1, 0, 0, 0),
        "a sound that does not load stays silent");
    IgnoreFailure(app.soundEffects->Load("GetMoney.wav", "お金ゲット", 1, 0, 0, 0),
        "a sound that does not load stays silent");
  }
}

static void SetBattleTextures(App& app) {
  BattleSceneState& b = app.battle;
  b.skyBoard->SetTexture("Skyboard1.bmp");
  b.hpDisplay->SetTexture("Number1.tga");
  b.enemyCountDisplay->SetTexture("Number1.tga");
  b.timeDisplay->SetTexture("Number1.tga");
  b.ammoIcon->SetTexture("Icon\\Bullet.dds");
  b.ammoDisplay->SetTexture("Number1.tga");
  if (app.sceneSprite) app.sceneSprite->SetTexture("Msg\\Time Up!!.dds");
}

Result App::LoadBattleScene() {
  BattleSceneState& b = battle;
  b.glide = SpriteGlide{};  // a leave or a restart may have cut the last glide short
  b.loadFailed = false;
  ClearStageDefaults(*this);

  // A battle that cannot be built is released at once; the first step then
  // returns to the city map with the money as it was.
  auto fail = [&](const std::string& why) {
    Report(stageFileName, why);
    ReleaseBattleScene();
    b.loadFailed = true;
    return kFail;
  };
  if (Failed(FindSortieTank())) return fail("no tank has the sortie flag");
  const StageLoad read = LoadStage("GameData\\Stage\\" + stageFileName);
  if (read != StageLoad::Loaded)
    return fail(read == StageLoad::Missing ? "the stage file is missing" : "the stage file cannot be used");
  b.remainingTime = stage.timeLimit;

  PlaceTanks(*this);
  const TankRecord& sortie = *liveGame.sortieTank;
  Tank& player = *b.battleTanks[0];
  for (auto& tank : b.battleTanks)
    if (Failed(tank->Setup("Nothing"))) return fail("a tank carries a weapon the game does not know");

  CreateBattleObjects(*this);
  // Models: a tank or a stage without its model cannot be fought (no box to
  // collide with, no ground to stand on).
  player.model.SetMesh(sortie.modelName);
  if (!player.model.GetD3DXMesh()) return fail("the tank model " + sortie.modelName + " does not load");
  size_t index = 1;
  for (const auto& [pilot, record] : stage.enemies) {
    Tank& enemy = *b.battleTanks[index++];
    enemy.model.SetMesh(record->modelName);
    if (!enemy.model.GetD3DXMesh()) return fail("the tank model " + record->modelName + " does not load");
  }
  b.stageObject->SetMesh(stage.stageModel);
  if (!b.stageObject->GetD3DXMesh()) return fail("the stage model " + stage.stageModel + " does not load");
  std::string farOut;
  if (!StagePositionsCanBeFought(stage, b.stageObject->boxMin, b.stageObject->boxMax, farOut))
    return fail(farOut);
  // A tank that starts under the ground, or drives to a point there, stays
  // under it all battle.
  if (!StagePointsStandOnGround(stage, b.stageObject->GetD3DXMesh(), farOut)) return fail(farOut);

  SetBattleTextures(*this);
  return kOk;
}

Result App::StartBattleScene() {
  BattleSceneState& b = battle;
  if (b.loadFailed) return kOk;
  for (auto& tank : b.battleTanks) tank->Reset();
  for (auto& tank : b.battleTanks) tank->SetAlpha(0);
  b.stageObject->SetPosition(stage.stagePosition.x, stage.stagePosition.y, stage.stagePosition.z);
  b.stageObject->SetRotation(stage.stageAngle.x, stage.stageAngle.y, stage.stageAngle.z);
  b.stageObject->alpha = 0;

  InitAt(*b.skyBoard, kSkyBoard, kHidden);
  b.skyBoard->SetColor(0, 255, 255, 255);
  InitAt(*b.hpDisplay, kHpDigits, kShown);
  b.hpDisplay->SetColor(255, 255, 255, 255);
  InitAt(*b.enemyCountDisplay, kEnemyCountDigits, kShown);
  b.enemyCountDisplay->SetColor(255, 0, 255, 0);
  InitAt(*b.timeDisplay, kTimeDigits, kShown);
  b.timeDisplay->SetColor(0, 255, 255, 0);
  InitAt(*b.ammoIcon, kAmmoIcon, kShown);
  b.ammoIcon->SetColor(255, 255, 255, 255);
  InitAt(*b.ammoDisplay, kAmmoDigits, kShown);
  b.ammoDisplay->SetColor(0, 0, 255, 0);
  const Tank& player = *b.battleTanks[0];
  b.energyGauge->SetValue(player.maxCp, player.cp);  // a maximum of 0 keeps the gauge's own
  b.energyGauge->SetColor(255, 255, 255, 255);
  const LayoutRect& g = kCpGauge;
  b.energyGauge->Place(g.x, g.y, g.z, g.w, g.h, g.d, kShown, 0);
  b.moneyItems->SetStartAlpha();
  if (moneyDisplay) {
    // Size first: a number display lays its digits out with the widths it
    // has when it is placed, and a fresh one has none.
    moneyDisplay->SetSize(20, 15, 0);
    moneyDisplay->SetPosition(10, 300, 1.0f);
  }
  PlayMusic(stage.music);
  return kOk;
}

void App::RenderBattleScene() {
  BattleSceneState& b = battle;
  if (b.loadFailed || !b.stageObject) return;
  const int phase = ScenePhase;
  const bool shown = (phase >= BattlePhase::kFadeIn && phase <= BattlePhase::kFadeOut) ||
                     phase == BattlePhase::kTimeUp || phase == BattlePhase::kLoseFade;
  if (shown) {
    b.skyBoard->Render();
    b.stageObject->Render();
    for (auto& tank : b.battleTanks) tank->DrawLockArea();
    for (auto& tank : b.battleTanks) tank->DrawLockGauges();
    for (auto& tank : b.battleTanks) tank->Draw();
    for (auto& tank : b.battleTanks) tank->DrawWeapon();
    b.moneyItems->Draw();
    b.hpDisplay->Render();
    b.enemyCountDisplay->Render();
    b.timeDisplay->Render();
    if (moneyDisplay) moneyDisplay->Render();
    if (!sceneLabels.empty()) {
      TextLabel& caption = *sceneLabels[0];
      caption.SetText("敵残数");
      caption.SetColor(caption.GetAlpha(), 0, 255, 0);
      caption.x = 550;
      caption.y = 20;
      caption.Draw(nullptr);
    }
    b.ammoIcon->Render();
    b.ammoDisplay->Render();
    b.energyGauge->Draw();
  }
  if (phase == BattlePhase::kTimeUp && sceneSprite) {
    sceneSprite->SetTexture("Msg\\Time Up!!.dds");
    sceneSprite->SetSize(700, 150, 0);
    sceneSprite->Render();
  }
  if ((phase == BattlePhase::kOpening || phase == BattlePhase::kEnding) && g_messageWindow)
    IgnoreFailure(g_messageWindow->Render(),
        "a window that cannot draw leaves the frame without it");
}

void App::ReleaseBattleScene() {
  BattleSceneState& b = battle;
  b.battleTanks.clear();
  stage.ClearEnemies();  // the enemy records and the stage's part tables
  b.stageObject.reset();
  b.skyBoard.reset();
  b.hpDisplay.reset();
  b.enemyCountDisplay.reset();
  b.timeDisplay.reset();
  b.ammoIcon.reset();
  b.ammoDisplay.reset();
  if (b.energyGauge) b.energyGauge->Release();
  b.energyGauge.reset();
  b.moneyItems.reset();
}
