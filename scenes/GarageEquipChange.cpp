// The garage's equipment change: pick a tank from the row of every pilot's
// tank, then a category with the buttons, then one of the owned parts of that
// category, shown as turning models with its stats. A free part replaces the
// tank's part; a part another tank carries is exchanged with it. The tanks'
// model names follow their new parts at once.
#include <algorithm>

#include "app/App.h"
#include "data/Records.h"
#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/MeshObject.h"
#include "engine/ScreenObject.h"
#include "scenes/GarageScene.h"
#include "scenes/PartsLedger.h"
#include "script/MessageWindow.h"

namespace {

using G = GarageSceneState;

// The stages of the equipment change, kept in App's ScenePhase together with the garage's own
// phases. Two values are shared with GarageScene.cpp and must stay equal there: 100 is its
// kEquipChange, which starts this dialogue, and 0 is its kFadeIn, to which kMainMenuAgain hands
// back. Numbers 104 to 106 must stay adjacent, since RenderGarageEquipMenus tests them as a range.
enum EquipPhase {
  kMainMenuAgain = 0,
  kTankPrompt = 100,
  kTankChoice = 101,
  kCategoryQuestion = 102,
  kCategoryChoice = 103,
  kFirstStats = 104,
  kPartChoice = 105,
  kExchangePause = 106,
};


// A null part gives an empty text, so the prompt still shows the slot's label with nothing after
// it.
std::string NameAndLevel(const PartRecord* part) { return part ? PartNameAndLevel(*part) : ""; }

// One "☆" per unit of the value.
std::string Stars(std::int32_t value) {
  std::string stars;
  // The master holds values to kMaxPartStat; a row never outgrows its frame.
  for (std::int32_t i = 0; i < std::min(value, kMaxPartStat); ++i) stars += "☆";
  return stars;
}

// Does nothing without a pointer sprite. The 800 by 600 viewport matches the aspect ratio the
// scene camera is set up with.
void PointAt(App& app, const gfx::Vec3& boxMin, const gfx::Vec3& position) {
  if (app.pointerSprite) PointAtModel(*app.pointerSprite, boxMin, position, *app.garage.sceneCamera, 800, 600);
}

// Every owned part of the category (equipped or free), in price order.
std::vector<PartRecord*> OwnedParts(GameRecord& game, const std::string& category) {
  // Holds plain pointers to the game's own records, so an exchange made through one of them
  // changes the live game. A category without a price table gives an empty list.
  std::vector<PartRecord*> parts;
  if (PartsByPrice* table = game.PriceTable(category))
    for (auto& [price, part] : *table) parts.push_back(part);
  return parts;
}

}  // namespace

// Needs a selected pilot and a message window, otherwise it changes nothing. It runs again after
// each move in the row, so text and portrait stay with the selected tank.
void App::ShowWhoseTankPrompt() {
  if (!garage.currentPilot || !messageWindow) return;
  const TankRecord& tank = *garage.currentPilot->tank;
  const std::string text = "誰のタンクの装備を変更しますか？\n\n"
                           "武器　　　：" + NameAndLevel(tank.weapon) + "\n"
                           "ボディ　　：" + NameAndLevel(tank.body) + "\n"
                           "キャタピラ：" + NameAndLevel(tank.caterpillar);
  messageWindow->RunTokens(TokenList{"ナレーション：", text, "."}, 0);
  ShowPilotPortrait(tank);
}

void App::ShowPartStats() {
  if (!garage.currentGridEntry || !messageWindow) return;
  const PartRecord& part = *garage.currentGridEntry->part;
  const std::int32_t level = part.level;
  std::string text = "現在のカスタマイズポイント： " + std::to_string(level) + "\n";
  const std::optional<PartCategory> category = CategoryOf(part.category);
  if (category == PartCategory::Weapon) {
    text += "攻撃力：" + Stars(LevelValue(part.attack, level)) + "\n";
    text += "連射性：" + Stars(LevelValue(part.fireRate, level)) + "\n";
    text += "ホーミング性：" + Stars(LevelValue(part.homing, level)) + "\n";
  } else if (category == PartCategory::Body) {
    text += "耐久値：" + Stars(LevelValue(part.durability, level)) + "\n";
  } else if (category == PartCategory::Caterpillar) {
    text += "機動力：" + Stars(LevelValue(part.mobility, level)) + "\n";
  }
  if (part.owner != kNobody) text += part.owner + "が装備中\n";
  messageWindow->RunTokens(TokenList{"ナレーション：", text, "."}, 0);
  if (garage.currentPilot) ShowPilotPortrait(*garage.currentPilot->tank);
}

// Up and down choose whose tank; decide asks for the part category.
static void StepTankChoice(App& app, Stopwatch& keys) {
  GarageSceneState& g = app.garage;
  if (g.currentPilot) PointAt(app, g.currentPilot->boxMin, g.currentPilot->position);
  if (!KeysDue(keys)) return;
  if (Take(app, ActionId::MoveForward)) {
    g.currentPilot.Previous(g.pilotList);
    app.ShowWhoseTankPrompt();
  }
  if (Take(app, ActionId::MoveBack)) {
    g.currentPilot.Next(g.pilotList);
    app.ShowWhoseTankPrompt();
  }
  if (Take(app, ActionId::Cancel)) {
    app.ShowGarageNarration();
    app.ScenePhase = kMainMenuAgain;
    return;
  }
  if (Take(app, ActionId::Decide) && g.currentPilot) {
    app.ScenePhase = kCategoryQuestion;
    return;
  }
  keys.Restart();
}

// Up and down choose the category; decide fills the grid with its owned parts.
static void StepCategoryChoice(App& app, Stopwatch& keys) {
  GarageSceneState& g = app.garage;
  if (g.currentCategory && app.pointerSprite) PointAtButton(*app.pointerSprite, *g.currentCategory);
  if (!KeysDue(keys)) return;
  if (Take(app, ActionId::MoveForward)) g.currentCategory.Previous(g.categoryButtons);
  if (Take(app, ActionId::MoveBack)) g.currentCategory.Next(g.categoryButtons);
  if (Take(app, ActionId::Cancel)) {
    app.ScenePhase = kTankPrompt;
    return;
  }
  if (Take(app, ActionId::Decide) && g.currentCategory) {
    FillGrid(g.partsGrid, *g.partModel, OwnedParts(app.liveGame, g.currentCategory->label), kGarageGrid);
    g.currentGridEntry.SelectFirst(g.partsGrid);
    app.ScenePhase = kFirstStats;
    return;
  }
  keys.Restart();
}

// Right and left choose the part; decide puts it on the chosen tank.
static void StepPartChoice(App& app, Stopwatch& keys) {
  GarageSceneState& g = app.garage;
  TurnGrid(g.partsGrid);
  if (g.currentGridEntry) PointAt(app, g.currentGridEntry->boxMin, g.currentGridEntry->position);
  if (!KeysDue(keys)) return;
  // An empty grid has no selection: right, left and decide find nothing
  // to act on, and cancel still leads back.
  if (Take(app, ActionId::TurnRight)) {
    g.currentGridEntry.Next(g.partsGrid);
    app.ShowPartStats();
  }
  if (Take(app, ActionId::TurnLeft)) {
    g.currentGridEntry.Previous(g.partsGrid);
    app.ShowPartStats();
  }
  if (Take(app, ActionId::Cancel)) {
    app.ScenePhase = kCategoryQuestion;
    return;
  }
  if (Take(app, ActionId::Decide) && g.currentGridEntry && g.currentPilot && g.currentCategory) {
    const ExchangeOutcome outcome = ExchangePart(app.liveGame, *g.currentPilot->tank,
                                                 g.currentCategory->label, *g.currentGridEntry->part);
    if (outcome.result == Exchange::Equipped || outcome.result == Exchange::Swapped) {
      if (app.messageWindow) app.messageWindow->RunTokens(TokenList{outcome.message, "."}, 1);
      app.UpdateCombinationNames(app.liveGame.tanksByPilot);
      app.ScenePhase = kExchangePause;
      if (outcome.result == Exchange::Swapped) return;
    }
  }
  keys.Restart();
}

void App::StepGarageEquipChange() {
  GarageSceneState& g = garage;
  Stopwatch& keys = sceneTimers[G::kMenuTimer];
  switch (ScenePhase) {
    case kTankPrompt:
      if (!g.currentPilot) g.currentPilot.SelectFirst(g.pilotList);
      ShowWhoseTankPrompt();
      ScenePhase = kTankChoice;
      break;

    case kTankChoice:
      StepTankChoice(*this, keys);
      break;

    case kCategoryQuestion:
      if (!g.currentCategory) g.currentCategory.SelectFirst(g.categoryButtons);
      if (g.currentCategory && pointerSprite) PointAtButton(*pointerSprite, *g.currentCategory);
      if (messageWindow) IgnoreFailure(messageWindow->StartScript("Garage\\DonoPartswoChange1.Dat"),
          "a script that cannot be read is named on standard error");
      ScenePhase = kCategoryChoice;
      break;

    case kCategoryChoice:
      StepCategoryChoice(*this, keys);
      break;

    case kFirstStats:
      if (!g.currentGridEntry) g.currentGridEntry.SelectFirst(g.partsGrid);
      ShowPartStats();
      ScenePhase = kPartChoice;
      break;

    case kPartChoice:
      StepPartChoice(*this, keys);
      break;

    case kExchangePause:
      if (sceneTimers[G::kPauseTimer].WaitOnce(G::kPause) == 0) ScenePhase = kCategoryQuestion;
      break;

    default:
      break;
  }
}

// Draws by phase: the whole row while a tank is chosen, then only the chosen tank with all
// category buttons, then that tank with its one category button and the grid. In other phases it
// draws nothing, so RenderGarageScene can call it every frame.
void App::RenderGarageEquipMenus() {
  GarageSceneState& g = garage;
  const int phase = ScenePhase;
  if (phase == kTankPrompt || phase == kTankChoice) {
    for (const auto& [id, entry] : g.pilotList) DrawPilotEntry(*g.pilotModel, entry);
  } else if (phase == kCategoryQuestion || phase == kCategoryChoice) {
    if (g.currentPilot) DrawPilotEntry(*g.pilotModel, *g.currentPilot);
    DrawButtons(g.categoryButtons, *g.buttonSprite);
  } else if (phase >= kFirstStats && phase <= kExchangePause) {
    if (g.currentPilot) DrawPilotEntry(*g.pilotModel, *g.currentPilot);
    if (g.currentCategory) DrawButton(*g.currentCategory, *g.buttonSprite);
    DrawGrid(g.partsGrid, *g.partModel);
  }
}
