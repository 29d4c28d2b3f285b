// The city map (scene 1): the map model under a board of menus, one named
// after the city (the garage and the two shops) and one for every open place
// listing its unlocked stages. A stage fades into the battle; a city item
// into the garage or a shop.
#include <cstdio>

#include "app/App.h"
#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "scenes/CityMap.h"
#include "scenes/MenuPace.h"
#include "scenes/SceneFade.h"
#include "scenes/StageMenuSet.h"

namespace {

enum CityPhase {
  kFadeIn = 0, kMenu = 1, kToBattle = 2, kToGarage = 3, kToCustomizeShop = 4, kToPartsShop = 5
};

constexpr int kBlinkTimer = 0;
constexpr int kMenuTimer = 1;  // menu keys; a held cancel repeats at this pace
constexpr float kBlinkInterval = 0.03f;
constexpr float kMenuInterval = 0.1f;
constexpr int kFadeStep = 5;

constexpr int kCityMenuId = 1;
const char* const kCityName = "テッサリンシティ";
const char* const kRootTable = "Table1";
const char* const kNothing = "Nothing";
const char* const kStageWord = "Stage";

struct CityItem {
  const char* text;
  int phase;
};
const CityItem kCityItems[] = {
    {"ガレージ", kToGarage}, {"重力屋", kToCustomizeShop}, {"バレルスター", kToPartsShop}};


// How many stages a place offers: up to its unlocked stage, every stage when
// that is 0 or past the last.
int OfferedStages(std::uint32_t unlocked, int maxStages) {
  if (unlocked >= 1 && static_cast<std::int64_t>(unlocked) <= maxStages)
    return static_cast<int>(unlocked);
  return maxStages < 0 ? 0 : maxStages;
}

// The stage number of an item text "Stage" + n, or 0.
int StageNumberOf(const std::string& text) {
  const std::string word = kStageWord;
  if (text.size() <= word.size() || text.compare(0, word.size(), word) != 0) return 0;
  int n = 0;
  for (size_t i = word.size(); i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || n > 100000) return 0;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

}  // namespace

CityMapState::CityMapState() = default;
CityMapState::~CityMapState() = default;

Result App::LoadStageSelectScene() {
  // Without the places the board still holds the city menu, so the garage
  // and the shops stay reachable; the reader has said what is wrong.
  const Result result = LoadMapItems();
  if (Failed(result)) {
    mapItems.clear();
    std::fprintf(stderr, "tessarin-grux: the city map shows no places\n");
  }
  cityMap.camera = std::make_unique<Camera>();
  cityMap.camera->Init(Device(), 800.0f / 600.0f);
  cityMap.mapModel = std::make_unique<MeshObject>();
  cityMap.stageMenus = std::make_unique<StageMenuSet>();
  cityMap.stageMenus->Init(Device());
  cityMap.mapModel->SetMesh("MenuMap1.x");
  return result;
}

Result App::StartStageSelectScene() {
  if (!cityMap.stageMenus) return kOk;
  cityMap.camera->view = math::LookAtLH({0, 2, -5}, {0, 0, 0}, {0, 1, 0});
  cityMap.mapModel->SetPosition(0, 0, 0);
  cityMap.mapModel->SetRotation(0, 0, 0);
  cityMap.mapModel->alpha = 0;

  StageMenuSet& board = *cityMap.stageMenus;
  board.CreateMenu(kCityName, 370, 400, 0.9f, kCityMenuId);
  board.AddTable(kCityName, kRootTable, kNothing, kNothing, 13, 10, 150, 30);
  for (int i = 0; i < 3; ++i) board.AddItem(kCityName, kRootTable, i + 1, kCityItems[i].text);

  for (const auto& [tabStop, place] : mapItems) {
    const auto progress = liveGame.stages.find(place.name);
    if (progress == liveGame.stages.end() || !progress->second.open) continue;
    board.CreateMenu(place.name, place.x, place.y, 0.9f, tabStop);
    board.AddTable(place.name, kRootTable, kNothing, kNothing, 13, 8, 110, 33);
    const int offered = OfferedStages(progress->second.unlockedStage, place.maxStages);
    for (int n = 1; n <= offered; ++n)
      board.AddItem(place.name, kRootTable, n, kStageWord + std::to_string(n));
  }

  board.SelectMenu(kCityMenuId);
  board.ResetCursor(0);
  PlayMusic("StageSelect.mid");
  return kOk;
}

int App::StepStageSelectFade(int target, int fadeIn, int step) {
  const SceneFade fade{
      [&] { return cityMap.stageMenus->GetAlpha(); },
      [&](int alpha) {
        cityMap.mapModel->alpha = alpha;
        cityMap.stageMenus->SetAlpha(alpha);
      },
      [&](int delta) {
        cityMap.mapModel->alpha += delta;
        cityMap.stageMenus->AddAlpha(delta);
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step);
}

Result App::StepStageSelectScene() {
  if (!cityMap.stageMenus) return kOk;
  StageMenuSet& board = *cityMap.stageMenus;
  switch (ScenePhase) {
    case kFadeIn:
      if (StepStageSelectFade(255, 1, kFadeStep) == 0) ScenePhase = kMenu;
      break;

    case kMenu: {
      Stopwatch& keys = sceneTimers[kMenuTimer];
      if (!BlinkAndKeysDue(board, sceneTimers[kBlinkTimer], kBlinkInterval, keys, kMenuInterval)) break;
      if (InputState[ActionId::Decide]) {
        InputState[ActionId::Decide] = 0;
        const std::string selection = board.GetSelection();
        for (const CityItem& item : kCityItems) {
          if (selection == std::string(kCityName) + "：" + item.text) {
            board.SetAlpha(255);
            ScenePhase = item.phase;
            return kOk;
          }
        }
        const StageMenuEntry* current = board.Current();
        if (current && current->id != kCityMenuId) {
          const std::string prefix = current->name + "：";
          if (selection.compare(0, prefix.size(), prefix) == 0) {
            const int n = StageNumberOf(selection.substr(prefix.size()));
            if (n > 0) {
              stageFileName = current->name + std::to_string(n) + ".stg";
              board.SetAlpha(255);
              ScenePhase = kToBattle;
            }
          }
        }
        board.Open();  // opens a closed menu; nothing on a stage item
      }
      // Cancel is left set: held, it goes on cancelling.
      if (InputState[ActionId::Cancel]) board.Cancel();
      if (InputState[ActionId::MoveForward]) {
        InputState[ActionId::MoveForward] = 0;
        board.SelectPrevious();
      }
      if (InputState[ActionId::MoveBack]) {
        InputState[ActionId::MoveBack] = 0;
        board.SelectNext();
      }
      if (InputState[ActionId::KeyConfig]) {
        InputState[ActionId::KeyConfig] = 0;
        OpenKeyConfiguration();
      }
      keys.Restart();
      break;
    }

    case kToBattle:
    case kToGarage:
    case kToCustomizeShop:
    case kToPartsShop:
      if (StepStageSelectFade(0, 0, kFadeStep) == 0) {
        static const int kNext[] = {SceneId::Battle, SceneId::Garage, SceneId::CustomizeShop,
                                    SceneId::PartsShop};
        const int next = kNext[ScenePhase - kToBattle];
        StopMusic();
        ChangeScene(next);
        return kOk;
      }
      break;

    default:
      break;
  }
  return kOk;
}

void App::RenderStageSelectScene() {
  if (!cityMap.stageMenus) return;
  cityMap.camera->Apply();
  cityMap.mapModel->Render();
  cityMap.stageMenus->Draw();
}

void App::ReleaseStageSelectScene() {
  if (cityMap.camera) cityMap.camera->Detach();
  cityMap.camera.reset();
  cityMap.mapModel.reset();
  cityMap.stageMenus.reset();
  mapItems.clear();
}
