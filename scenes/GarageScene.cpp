// The garage (scene 4). The main menu's three buttons stand on the left with
// the sortie pilot's tank turning beside them and the narration naming the
// pilot: "装備変更" changes a tank's parts (scenes/GarageEquipChange.cpp),
// "出撃者変更" shows every pilot's tank and picks the one that sorties, and
// "外に出る" fades out to the city map. The leave key goes at once.
#include <cstdio>

#include "app/App.h"
#include "data/Records.h"
#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "engine/ScreenObject.h"
#include "platform/Cp932.h"
#include "scenes/GarageScene.h"
#include "scenes/PartsLedger.h"
#include "scenes/SceneFade.h"
#include "script/MessageWindow.h"

namespace {

using G = GarageSceneState;

// The numbers group the phases by who steps them: values below 100 and from 999 up belong to
// StepGarageScene, 100 onwards to the equipment change, 200 to 202 to the sortie change. Zero is
// also the equipment change's kMainMenuAgain, so kFadeIn must keep that value.
// RenderGaragePilotList tests kSortieQuestion to kSortiePause as a range, so a new sortie phase
// has to lie between them to be drawn.
enum GaragePhase {
  kFadeIn = 0,
  kNarration = 1,
  kMainMenu = 2,
  kEquipChange = 100,
  kSortieQuestion = 200,
  kSortieChoice = 201,
  kSortiePause = 202,
  kFadeOut = 999,
  kToCityMap = 1000,
};

// Alpha change per fade step; the way from 0 to 255 is 51 such steps.
constexpr int kFadeStep = 5;
constexpr LayoutRect kButtonSprite{0, 0, 1.0f, 0, 0, 0};  // placed and sized per button when drawn


void Tell(const std::string& text) {
  std::fprintf(stderr, "tessarin-grux: %s\n", platform::Cp932ToMessage(text).c_str());
}

// Uses the shared model as a loader to learn the mesh's bounding box, and leaves that mesh set on
// it; drawing therefore has to set the mesh again. The entry only points at the tank record, which
// must outlive it. Position and rotation are left to the caller.
PilotListEntry EntryFor(MeshObject& model, TankRecord* tank) {
  PilotListEntry entry;
  model.SetMesh(tank->modelName);
  entry.boxMin = model.boxMin;
  entry.boxMax = model.boxMax;
  entry.tank = tank;
  return entry;
}

// What the garage cannot run without: a tank with all three parts for every
// pilot, and every tank and part model.
bool CheckGarage(App& app) {
  GarageSceneState& g = app.garage;
  std::vector<std::string> models;
  // The first incomplete tank ends the check, before any model is looked for.
  for (auto& [id, tank] : app.liveGame.tanksById) {
    if (!tank->weapon || !tank->body || !tank->caterpillar) {
      Tell("the garage: " + tank->pilotName + " has a tank without all three parts; back to the city map");
      return false;
    }
    models.push_back(tank->modelName);
  }
  // A category without a price table adds no models.
  for (const char* category : {kCategoryWeapon, kCategoryBody, kCategoryCaterpillar})
    if (PartsByPrice* table = app.liveGame.PriceTable(category))
      for (auto& [price, part] : *table) models.push_back(PartModelName(*part));
  // Unlike the parts check, this one reports each missing model before it fails, so one run lists
  // them together.
  const std::vector<std::string> missing = MissingModels(*g.partModel, models);
  for (const std::string& name : missing)
    app.ReportDataProblem("GameData\\XFile\\" + name, ModelProblem(name) + "; back to the city map");
  return missing.empty();
}

}  // namespace

GarageSceneState::GarageSceneState() = default;
GarageSceneState::~GarageSceneState() = default;

Result App::LoadGarageScene() {
  GarageSceneState& g = garage;
  g.currentMainButton.Clear();
  g.currentCategory.Clear();
  g.currentGridEntry.Clear();
  g.currentPilot.Clear();
  g.currentSortie.Clear();
  // Cleared on each load, or one failed visit would turn away the next one too.
  g.failed = false;
  g.sceneCamera = std::make_unique<Camera>();
  g.sceneCamera->Init(Device(), 800.0f / 600.0f);
  g.buttonSprite = std::make_unique<Sprite>();
  g.buttonSprite->SetTexture("Nothing");
  g.pilotModel = std::make_unique<MeshObject>();
  g.partModel = std::make_unique<MeshObject>();
  // Must come before StartGarageScene, which loads the tanks' meshes by modelName.
  UpdateCombinationNames(liveGame.tanksByPilot);
  return kOk;
}

Result App::StartGarageScene() {
  GarageSceneState& g = garage;
  if (!g.sceneCamera) return kFail;
  g.sceneCamera->view = math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  // The labels are more than captions: StepGarageScene compares them to choose the next phase, so
  // both places must change together.
  BuildButton(g.mainButtons, "装備変更", 1, "Button\\EquipChangeButton.bmp", 50, 50);
  BuildButton(g.mainButtons, "出撃者変更", 2, "Button\\SallyCharaChangeButton.bmp", 50, 130);
  BuildButton(g.mainButtons, "外に出る", 3, "Button\\ComeOutButton.bmp", 50, 210);
  // A category button's label is the key handed to PriceTable and ExchangePart, so it has to be
  // the category constant itself.
  BuildButton(g.categoryButtons, kCategoryWeapon, 1, "Button\\ArmsButton.bmp", 230, 50);
  BuildButton(g.categoryButtons, kCategoryBody, 2, "Button\\BodyButton.bmp", 230, 130);
  BuildButton(g.categoryButtons, kCategoryCaterpillar, 3, "Button\\CaterpillarButton.bmp", 230, 210);

  int i = 0;
  for (auto& [id, tank] : liveGame.tanksById) g.pilotList[id] = EntryFor(*g.pilotModel, tank);
  for (auto& [id, entry] : g.pilotList) {
    // The tanks stand in a column, 0.75 apart from the top down: y is 1.0 for the first, 0.25 for
    // the second, -0.5 for the third.
    entry.position = {-1.9f, 1.0f - 0.75f * static_cast<float>(i++), 0};
    entry.rotation = {0, 0, 0};
  }

  // The garage is not run on missing objects: it leaves for the city map.
  if (Failed(FindSortieTank())) {
    Tell("the garage: no tank has its sortie flag set; back to the city map");
    // The flag carries the failure on to StepGarageScene, which changes to the city map on its
    // next step, and to RenderGarageScene, which draws nothing while it is set.
    g.failed = true;
    return kFail;
  }
  if (!CheckGarage(*this)) {
    g.failed = true;
    return kFail;
  }
  // The main menu's tank is an entry of its own, because it stands beside the buttons and not in
  // the column. liveGame.sortieTank may be followed here only because FindSortieTank has
  // succeeded.
  PilotListEntry sortie = EntryFor(*g.pilotModel, liveGame.sortieTank);
  sortie.position = {0.5f, 0.25f, 0};
  g.sortieList[liveGame.sortieTank->id] = sortie;
  g.currentSortie.SelectFirst(g.sortieList);

  InitAt(*g.buttonSprite, kButtonSprite, 255);
  // The fade-in starts from here; StepGarageFade reads the pilot model's alpha to see how far it
  // has come.
  g.buttonSprite->SetAlpha(0);
  g.pilotModel->alpha = 0;
  g.partModel->alpha = 0;
  PlayMusic("Garage.mid");
  return kOk;
}

void App::ShowPilotPortrait(const TankRecord& tank) {
  if (messageWindow) messageWindow->ShowPortraitByName(tank.pilotName + "・普");
}

// Names the pilot of currentSortie, not of liveGame, so a change of sortie must update that entry
// first. The equipment change also calls this when it is cancelled back to the main menu.
void App::ShowGarageNarration() {
  if (!garage.currentSortie || !messageWindow) return;
  const TankRecord& tank = *garage.currentSortie->tank;
  messageWindow->RunTokens(
      TokenList{"ナレーション：", "何をしますか？\n\n現在の出撃者は、" + tank.pilotName + "です。", "."}, 0);
}

// Asks about the tank under the cursor in the column, which need not be the one that sorties now.
void App::ShowSortieConfirm() {
  if (!garage.currentPilot || !messageWindow) return;
  const TankRecord& tank = *garage.currentPilot->tank;
  messageWindow->RunTokens(TokenList{"ナレーション：", tank.pilotName + "を、出撃させますか？", "."}, 0);
  ShowPilotPortrait(tank);
}

// The phase switch runs before the two sub-menu steppers and the fade-out, so a phase chosen in
// the main menu starts within the same call. Deciding on "装備変更" sets 100, and
// StepGarageEquipChange at once shows its prompt and moves on to 101.
Result App::StepGarageScene() {
  GarageSceneState& g = garage;
  if (!g.sceneCamera) return kOk;
  if (g.failed) {
    StopMusic();
    ChangeScene(SceneId::CityMap);
    return kOk;
  }
  // Tested ahead of the switch, so it works in every phase, even during a fade or a pause.
  if (Take(*this, ActionId::Leave)) {
    ChangeScene(SceneId::CityMap);
    return kOk;
  }
  g.sceneCamera->Apply();
  if (messageWindow) messageWindow->StepFrame();
  for (auto& [id, entry] : g.pilotList) entry.rotation.y += 2;

  switch (ScenePhase) {
    // The sub-menus come back through this phase as well, so a return passes kNarration, which
    // renews the text and portrait and selects the first button again.
    case kFadeIn:
      g.pilotModel->Rotate(0, 2, 0);
      if (StepGarageFade(255, 1, kFadeStep) == 0) ScenePhase = kNarration;
      break;
    case kNarration:
      g.pilotModel->Rotate(0, 2, 0);
      ShowGarageNarration();
      if (g.currentSortie) ShowPilotPortrait(*g.currentSortie->tank);
      g.currentMainButton.SelectFirst(g.mainButtons);
      ScenePhase = kMainMenu;
      break;
    case kMainMenu: {
      g.pilotModel->Rotate(0, 2, 0);
      if (g.currentMainButton && pointerSprite) PointAtButton(*pointerSprite, *g.currentMainButton);
      Stopwatch& keys = sceneTimers[G::kMenuTimer];
      // Until the timer is due no key is taken.
      if (!KeysDue(keys)) break;
      if (Take(*this, ActionId::MoveForward)) g.currentMainButton.Previous(g.mainButtons);
      if (Take(*this, ActionId::MoveBack)) g.currentMainButton.Next(g.mainButtons);
      // A decide leaves the key timer running, so the menu it opens may
      // take its first key at once.
      if (Take(*this, ActionId::Decide)) {
        if (g.currentMainButton) {
          const std::string& label = g.currentMainButton->label;
          if (label == "装備変更") ScenePhase = kEquipChange;
          if (label == "出撃者変更") ScenePhase = kSortieQuestion;
          if (label == "外に出る") ScenePhase = kFadeOut;
        }
        break;
      }
      // Restarted even when no key was pressed, which keeps the menu reading keys at a steady
      // pace.
      keys.Restart();
      break;
    }
    default:
      break;
  }

  // Both are called whatever the phase; each ignores values that are not its own.
  StepGarageEquipChange();
  StepGarageSortieChange();

  if (ScenePhase == kFadeOut) {
    // The scene changes one step after the fade ends, since the other branch is not reached in
    // this call.
    if (StepGarageFade(0, 0, kFadeStep) == 0) ScenePhase = kToCityMap;
  } else if (ScenePhase == kToCityMap) {
    StopMusic();
    ChangeScene(SceneId::CityMap);
  }
  return kOk;
}

void App::StepGarageSortieChange() {
  GarageSceneState& g = garage;
  switch (ScenePhase) {
    case kSortieQuestion:
      // Starts from the first tank on each visit. The cursor is shared with the equipment change,
      // which keeps a selection it finds and so opens on the tank last pointed at here.
      g.currentPilot.SelectFirst(g.pilotList);
      ShowSortieConfirm();
      ScenePhase = kSortieChoice;
      break;
    case kSortieChoice: {
      if (g.currentPilot && pointerSprite)
        PointAtModel(*pointerSprite, g.currentPilot->boxMin, g.currentPilot->position, *g.sceneCamera, 800, 600);
      Stopwatch& keys = sceneTimers[G::kMenuTimer];
      if (!KeysDue(keys)) break;
      if (Take(*this, ActionId::MoveForward)) {
        g.currentPilot.Previous(g.pilotList);
        ShowSortieConfirm();
      }
      if (Take(*this, ActionId::MoveBack)) {
        g.currentPilot.Next(g.pilotList);
        if (g.currentPilot) ShowPilotPortrait(*g.currentPilot->tank);
        ShowSortieConfirm();
      }
      if (Take(*this, ActionId::Cancel)) {
        ShowGarageNarration();
        ScenePhase = kFadeIn;
        break;
      }
      if (Take(*this, ActionId::Decide) && g.currentPilot && g.currentSortie) {
        // Every flag is cleared, not only the old sortie tank's, so exactly
        // one tank sorties whatever the flags were before.
        TankRecord& chosen = *g.currentPilot->tank;
        ChangeSortie(liveGame, chosen);
        // sortieList is built only when the scene starts, so its entry is pointed at the new tank.
        // Otherwise the main menu would go on drawing and naming the old one.
        g.currentSortie->tank = &chosen;
        if (messageWindow)
          messageWindow->RunTokens(TokenList{"ナレーション：", "出撃者を、" + chosen.pilotName + "に決定しました。", "."}, 0);
        ShowPilotPortrait(chosen);
        ScenePhase = kSortiePause;
        break;
      }
      keys.Restart();
      break;
    }
    case kSortiePause:
      // The phase holds until the wait returns 0, leaving the confirmation readable before
      // kNarration replaces it.
      if (sceneTimers[G::kPauseTimer].WaitOnce(G::kPause) == 0) ScenePhase = kFadeIn;
      break;
    default:
      break;
  }
}

// Fades everything the garage shows as one, with the pilot model's alpha as the gauge for all of
// it. Changing that alpha elsewhere would make the fade misjudge the others. Callers take a result
// of 0 as finished.
int App::StepGarageFade(int target, int fadeIn, int step) {
  GarageSceneState& g = garage;
  const SceneFade fade{
      [&] { return g.pilotModel->alpha; },
      [&](int alpha) {
        g.buttonSprite->SetAlpha(alpha);
        g.pilotModel->alpha = alpha;
        g.partModel->alpha = alpha;
        if (messageWindow) messageWindow->SetAlphaAll(alpha);
        if (pointerSprite) pointerSprite->SetAlpha(alpha);
      },
      [&](int delta) {
        g.buttonSprite->AddAlpha(delta);
        g.pilotModel->alpha += delta;
        g.partModel->alpha += delta;
        if (messageWindow) messageWindow->AddAlphaAll(delta);
        if (pointerSprite) pointerSprite->AddAlpha(delta);
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step);
}

void App::RenderGarageScene() {
  GarageSceneState& g = garage;
  if (!g.sceneCamera || g.failed) return;
  const int phase = ScenePhase;
  // The leaving phases are listed too, so the main menu stays on screen while it fades out.
  if (phase == kFadeIn || phase == kNarration || phase == kMainMenu || phase == kFadeOut ||
      phase == kToCityMap) {
    DrawButtons(g.mainButtons, *g.buttonSprite);
    if (g.currentSortie) {
      const PilotListEntry& sortie = *g.currentSortie;
      // The column's entries are drawn with this same model, so position and mesh are set anew for
      // each draw. The turn is not set here; it comes from the Rotate calls in StepGarageScene.
      g.pilotModel->SetPosition(sortie.position.x, sortie.position.y, sortie.position.z);
      g.pilotModel->SetMesh(sortie.tank->modelName);
      g.pilotModel->Render();
    }
  }
  RenderGarageEquipMenus();
  RenderGaragePilotList();
  if (messageWindow) IgnoreFailure(messageWindow->Render(),
      "a window that cannot draw leaves the frame without it");
  if (pointerSprite) pointerSprite->Render();
}

void App::RenderGaragePilotList() {
  if (ScenePhase < kSortieQuestion || ScenePhase > kSortiePause) return;
  for (const auto& [id, entry] : garage.pilotList) DrawPilotEntry(*garage.pilotModel, entry);
}

// The selections are cleared along with the lists they choose from. Clearing the lists leaves the
// tank records alone, as entries only point at them. The message window and the pointer are not
// released here, and the camera is detached before it is destroyed.
void App::ReleaseGarageScene() {
  GarageSceneState& g = garage;
  g.pilotList.clear();
  g.sortieList.clear();
  g.mainButtons.clear();
  g.categoryButtons.clear();
  g.partsGrid.clear();
  g.currentMainButton.Clear();
  g.currentCategory.Clear();
  g.currentGridEntry.Clear();
  g.currentPilot.Clear();
  g.currentSortie.Clear();
  if (g.sceneCamera) g.sceneCamera->Detach();
  g.sceneCamera.reset();
  g.buttonSprite.reset();
  g.pilotModel.reset();
  g.partModel.reset();
}
