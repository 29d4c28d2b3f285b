// The title (scene 0): the title picture fades in, "Push Spase Key!!"
// blinks until decide, then the menu offers a saved game, a new game or the
// key configuration.
#include "app/App.h"
#include "engine/ActionMap.h"
#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "scenes/MenuPace.h"
#include "scenes/SceneFade.h"
#include "scenes/SlotText.h"
#include "scenes/TitleScene.h"

namespace {

// The numeric order matters: RenderTitleScene draws the menu for the whole range kMenu to
// kToPrologue. The last two phases share one fade-out and differ only in the scene that follows.
enum TitlePhase { kFadeIn = 0, kPressKey = 1, kMenu = 2, kToCityMap = 3, kToPrologue = 4 };

constexpr int kBlinkTimer = 0;  // the label's and the cursor's blink
constexpr int kMenuTimer = 1;   // menu keys; a held key repeats at this pace
constexpr float kBlinkInterval = 0.03f;
constexpr float kMenuInterval = 0.1f;
constexpr float kFadeInterval = 0.03f;
// 255 is a multiple of this, so steps of 5 can meet both 0 and 255 exactly.
constexpr int kFadeStep = 5;
constexpr LayoutRect kPicture{90, 100, 0.9f, 630, 100, 0};


}  // namespace

Result App::LoadTitleScene() {
  title.picture = std::make_unique<Sprite>();
  title.picture->SetTexture("Title1.tga");
  title.label = std::make_unique<TextLabel>();
  title.label->Create("Script", 24, 1);
  title.menu = std::make_unique<PopupMenu>();
  scenePopupMenus.push_back(title.menu.get());
  title.menu->CreateCursor();
  return kOk;
}

// Needs the objects made by LoadTitleScene. Picture, label, menu cursor and shared popup alpha all
// start at 0, from where StepTitleFade brings them up together.
Result App::StartTitleScene() {
  InitAt(*title.picture, kPicture, 0);
  title.label->x = 320;
  title.label->y = 480;
  title.label->z = 0;
  title.label->SetColor(0, 255, 255, 255);

  PopupMenu& menu = *title.menu;
  menu.SetPosition(20, 440, 0.9f, 255);
  menu.AddTable("Table1", "Nothing", "Nothing", 15, 6, 175, 30);
  menu.AddItem("Table1", 1, "ロード");
  menu.AddItem("Table1", 2, "最初から始める");
  menu.AddItem("Table1", 3, "キーコンフィグ");
  // Hangs below the item ロード of Table1, so the slots form the second level of the menu.
  menu.AddTable("Table2", "ロード", "Table1", 32, 8, 400, 29);
  bool anyGame = false;
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string text = SlotItemText(slot, gameSlots[slot]);
    menu.AddItem("Table2", slot, text);
    // An empty slot reads, for example, "Data2:None", and the slot number in the text keeps the
    // three items distinct for DisableItem. The size test stops the unsigned subtraction from
    // wrapping.
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, "None") == 0)
      menu.DisableItem(text, "Table2");
    if (gameSlots[slot].holdsGame) anyGame = true;
  }
  if (!anyGame) menu.DisableItem("ロード", "Table1");

  menu.Open();
  menu.SetCursorAlpha(0);
  PopupMenu::SetSharedAlpha(0);
  PlayMusic("Title.mid");
  return kOk;
}

TitleSceneState::TitleSceneState() = default;
TitleSceneState::~TitleSceneState() = default;

// The picture's alpha measures the progress, and the other parts receive the same changes. Callers
// take a result of 0 as the end of the fade.
int App::StepTitleFade(int target, int fadeIn, int step) {
  const SceneFade fade{
      [&] { return title.picture->GetAlpha(); },
      [&](int alpha) {
        title.picture->SetAlpha(alpha);
        title.label->SetAlpha(alpha);
        title.menu->SetCursorAlpha(alpha);
        PopupMenu::SetSharedAlpha(alpha);
      },
      [&](int delta) {
        title.picture->AddAlpha(delta);
        title.label->AddAlpha(delta);
        title.menu->AddCursorAlpha(delta);
        PopupMenu::AddSharedAlpha(delta);
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step, kFadeInterval);
}

Result App::StepTitleScene() {
  if (!title.menu) return kOk;  // nothing to step without the scene's objects
  PopupMenu& menu = *title.menu;
  switch (ScenePhase) {
    case kFadeIn:
      if (StepTitleFade(255, 1, kFadeStep) == 0) ScenePhase = kPressKey;
      break;

    case kPressKey: {
      Stopwatch& blink = sceneTimers[kBlinkTimer];
      if (blink.Due(kBlinkInterval)) {
        // sceneWork holds the direction: 1 brightens, anything else dims. From 255 it takes 25
        // steps of 10 down to 5, then 25 back, so a full blink lasts at least 50 times 0.03 s, or
        // 1.5 s.
        title.label->AddAlpha(sceneWork == 1 ? 10 : -10);
        if (title.label->GetAlpha() == 255) sceneWork = 0;
        if (title.label->GetAlpha() == 5) sceneWork = 1;
        blink.Restart();
      }
      // Decide stays set: held on, it goes on acting in the menu.
      if (InputState[ActionId::Decide]) {
        ScenePhase = kMenu;
        title.label->SetAlpha(0);
        title.picture->SetAlpha(255);
        menu.SetCursorAlpha(255);
        PopupMenu::SetSharedAlpha(255);
        // Starts the key interval afresh, so the decide press that opened this phase does not act
        // in the menu at once.
        sceneTimers[kMenuTimer].Restart();
      }
      break;
    }

    case kMenu: {
      Stopwatch& keys = sceneTimers[kMenuTimer];
      if (!BlinkAndKeysDue(menu, sceneTimers[kBlinkTimer], kBlinkInterval, keys, kMenuInterval)) break;
      // The menu's flags are not cleared, so a held key repeats.
      if (InputState[ActionId::Decide]) {
        // Table name, full-width colon and item text, so the literals compared below must match
        // the texts given to AddItem in StartTitleScene character for character.
        const std::string selection = menu.GetSelection();
        if (selection == "Table1：最初から始める") {
          // Slot 0 is not listed in the menu; it supplies the state for a new game. A sum above
          // kMoneyLimit is not taken over, and money then keeps its value.
          liveGame = gameSlots[0];
          if (gameSlots[0].money <= kMoneyLimit) money = gameSlots[0].money;
          menu.SetCursorAlpha(255);
          ScenePhase = kToPrologue;
        } else if (selection == "Table1：キーコンフィグ") {
          // Cleared only in this branch, so that the same press does not open the configuration
          // again on the next pass.
          InputState[ActionId::Decide] = 0;
          OpenKeyConfiguration();
        } else if (menu.IsSelectedItemEnabled() && menu.GetDepth() == 2) {
          // At depth 2 the item index is the slot number, because StartTitleScene added the items
          // under 1 to 3, so it can index gameSlots directly.
          const int slot = menu.GetSelectedIndex();
          if (slot >= 1 && slot <= 3) {
            liveGame = gameSlots[slot];
            if (gameSlots[slot].money <= kMoneyLimit) money = gameSlots[slot].money;
            menu.SetCursorAlpha(255);
            PopupMenu::SetSharedAlpha(255);
            ScenePhase = kToCityMap;
            return kOk;
          }
        } else {
          // Reached by ロード in Table1, which leads on to the slot table, and by disabled items.
          menu.Open();
        }
      }
      menu.StepKeys(InputState[ActionId::Cancel], InputState[ActionId::MoveForward],
                    InputState[ActionId::MoveBack]);
      keys.Restart();
      break;
    }

    case kToCityMap:
    case kToPrologue:
      if (StepTitleFade(0, 0, kFadeStep) == 0) {
        const int next = ScenePhase == kToCityMap ? SceneId::CityMap : SceneId::Prologue;
        StopMusic();
        ChangeScene(next);
      }
      break;

    default:
      break;
  }
  return kOk;
}

// While fading in, only the picture is drawn; the label and the menu brighten unseen along with
// it.
void App::RenderTitleScene() {
  if (!title.picture) return;
  title.picture->Render();
  if (ScenePhase == kPressKey) {
    title.label->SetText("Push Spase Key!!");  // spelt so on purpose: the title always read so
    title.label->Draw(nullptr);
  } else if (ScenePhase >= kMenu && ScenePhase <= kToPrologue) {
    IgnoreFailure(title.menu->Draw(), "a closed menu draws nothing");
  }
}

void App::ReleaseTitleScene() {
  // The title's only menu is its own.
  scenePopupMenus.clear();
  // Destroyed only after the list is emptied, because scenePopupMenus holds a plain pointer to
  // this menu.
  title.menu.reset();
  title.label.reset();
  title.picture.reset();
}
