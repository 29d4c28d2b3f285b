// The save menu (scene 3), after a won stage or an event: not saving, or
// saving the game into one of three slots, each listed with its save date.
// Then the stage the finished one names is fought at once, or the city map
// follows.
#include "app/App.h"
#include "engine/ActionMap.h"
#include "engine/AscTime.h"
#include "engine/PopupMenu.h"
#include "scenes/MenuPace.h"
#include "scenes/SaveMenu.h"

namespace {

enum SavePhase { kFadeIn = 0, kChoice = 1, kFadeOut = 2 };

constexpr int kFadeTimer = 0;  // also the cursor blink
constexpr int kMenuTimer = 1;  // a held direction or cancel repeats at this pace
constexpr float kFadeInterval = 0.03f;
constexpr float kBlinkInterval = 0.05f;
constexpr float kMenuInterval = 0.07f;
constexpr int kFadeStep = 5;


// "Data1:" and the save date exactly as asctime writes it (line feed
// included), or "Data1:None".
std::string SaveSlotText(int slot, const GameRecord& game) {
  return "Data" + std::to_string(slot) + ":" + (game.holdsGame ? AscTimeText(game.saveTime) : "None");
}

}  // namespace

SaveMenuState::SaveMenuState() = default;
SaveMenuState::~SaveMenuState() = default;

Result App::LoadSaveMenuScene() {
  saveMenu.menu = std::make_unique<PopupMenu>();
  saveMenu.menu->CreateCursor();
  scenePopupMenus.push_back(saveMenu.menu.get());
  return kOk;
}

Result App::StartSaveMenuScene() {
  if (!saveMenu.menu) return kOk;
  PopupMenu& menu = *saveMenu.menu;
  menu.SetPosition(100, 50, 0.9f, 255);
  menu.AddTable("Table1", "Nothing", "Nothing", 10, 10, 140, 33);
  menu.AddItem("Table1", 1, "セーブしない");
  menu.AddItem("Table1", 2, "セーブする");
  menu.AddTable("Table2", "セーブする", "Table1", 32, 8, 400, 29);
  for (int slot = 1; slot <= 3; ++slot) menu.AddItem("Table2", slot, SaveSlotText(slot, gameSlots[slot]));
  menu.Open();
  menu.SetCursorAlpha(0);
  PopupMenu::SetSharedAlpha(0);
  return kOk;
}

Result App::StepSaveMenuScene() {
  if (!saveMenu.menu) return kOk;
  PopupMenu& menu = *saveMenu.menu;
  Stopwatch& fade = sceneTimers[kFadeTimer];
  switch (ScenePhase) {
    case kFadeIn:
      if (fade.Due(kFadeInterval)) {
        menu.AddCursorAlpha(kFadeStep);
        PopupMenu::AddSharedAlpha(kFadeStep);
        fade.Restart();
        if (menu.GetCursorAlpha() == 255) {
          ScenePhase = kChoice;
          sceneTimers[kMenuTimer].Reset();
        }
      }
      break;

    case kChoice: {
      Stopwatch& keys = sceneTimers[kMenuTimer];
      if (!BlinkAndKeysDue(menu, fade, kBlinkInterval, keys, kMenuInterval)) break;
      if (InputState[ActionId::Decide]) {
        // One press, one act: a held decide would open the slot list and
        // then overwrite slot 1 without the player choosing it.
        InputState[ActionId::Decide] = 0;
        const std::string selection = menu.GetSelection();
        if (selection == "Table1：セーブしない") {
          menu.SetCursorAlpha(255);
          PopupMenu::SetSharedAlpha(255);
          ScenePhase = kFadeOut;
        } else {
          bool saved = false;
          for (int slot = 1; slot <= 3 && !saved; ++slot) {
            if (selection != "Table2：" + SaveSlotText(slot, gameSlots[slot])) continue;
            // The writer replaces the file whole or not at all, so a failure
            // leaves the old save on disk; the slot's copy is left too.
            if (Failed(WriteSaveData(saveFilePaths[slot]))) return kFail;
            gameSlots[slot] = liveGame;
            gameSlots[slot].money = money;
            menu.SetCursorAlpha(255);
            PopupMenu::SetSharedAlpha(255);
            ScenePhase = kFadeOut;
            saved = true;
          }
          menu.Open();
        }
      }
      menu.StepKeys(InputState[ActionId::Cancel], InputState[ActionId::MoveForward],
                    InputState[ActionId::MoveBack]);
      keys.Restart();
      break;
    }

    case kFadeOut:
      if (fade.Due(kFadeInterval)) {
        menu.SubtractCursorAlpha(kFadeStep);
        PopupMenu::SubtractSharedAlpha(kFadeStep);
        fade.Restart();
        if (menu.GetCursorAlpha() == 0) {
          int next = SceneId::CityMap;
          if (stage.nextStageFile != "Nothing") {
            stageFileName = stage.nextStageFile;
            next = SceneId::Battle;
          }
          ChangeScene(next);
          return kOk;
        }
      }
      break;

    default:
      break;
  }
  return kOk;
}

void App::RenderSaveMenuScene() {
  if (saveMenu.menu) IgnoreFailure(saveMenu.menu->Draw(), "a closed menu draws nothing");
}

void App::ReleaseSaveMenuScene() {
  if (saveMenu.menu) saveMenu.menu->Release();
  saveMenu.menu.reset();
  scenePopupMenus.clear();
}
