// The title (scene 0): the title picture fades in, "Push Spase Key!!"
// blinks until decide, then the menu offers a saved game, a new game or the
// key configuration.
#include "app/App.h"
#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "scenes/SlotText.h"

namespace {

enum TitlePhase { kFadeIn = 0, kPressKey = 1, kMenu = 2, kToCityMap = 3, kToPrologue = 4 };

enum Flag { kUp = 5, kDown = 6, kDecide = 7, kCancel = 8 };

constexpr int kBlinkTimer = 0;  // the label's and the cursor's blink
constexpr int kMenuTimer = 1;   // menu keys; a held key repeats at this pace
constexpr int kFadeTimer = 7;
constexpr float kBlinkInterval = 0.03f;
constexpr float kMenuInterval = 0.1f;
constexpr float kFadeInterval = 0.03f;
constexpr int kFadeStep = 5;

bool Due(Stopwatch& timer, float interval) { return timer.Elapsed() >= interval; }

}  // namespace

Result App::LoadTitleScene() {
  titlePicture = std::make_unique<Sprite>();
  titlePicture->SetTexture("Title1.tga");
  titleLabel = std::make_unique<TextLabel>();
  titleLabel->Create("Script", 24, 1);
  titleMenu = std::make_unique<PopupMenu>();
  scenePopupMenus.push_back(titleMenu.get());
  titleMenu->CreateCursor();
  return kOk;
}

Result App::StartTitleScene() {
  titlePicture->Init(90, 100, 0.9f, 630, 100, 0, 0, 0);
  titleLabel->x = 320;
  titleLabel->y = 480;
  titleLabel->z = 0;
  titleLabel->SetColor(0, 255, 255, 255);

  PopupMenu& menu = *titleMenu;
  menu.SetPosition(20, 440, 0.9f, 255);
  menu.AddTable("Table1", "Nothing", "Nothing", 15, 6, 175, 30);
  menu.AddItem("Table1", 1, "ロード");
  menu.AddItem("Table1", 2, "最初から始める");
  menu.AddItem("Table1", 3, "キーコンフィグ");
  menu.AddTable("Table2", "ロード", "Table1", 32, 8, 400, 29);
  bool anyGame = false;
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string text = SlotItemText(slot, gameSlots[slot]);
    menu.AddItem("Table2", slot, text);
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

int App::StepTitleFade(int target, int fadeIn, int step) {
  const int alpha = titlePicture->GetAlpha();
  if ((fadeIn && alpha >= target) || (!fadeIn && target >= alpha)) {
    titlePicture->SetAlpha(target);
    titleLabel->SetAlpha(target);
    titleMenu->SetCursorAlpha(target);
    PopupMenu::SetSharedAlpha(target);
    return 0;
  }
  Stopwatch& timer = sceneTimers[kFadeTimer];
  if (Due(timer, kFadeInterval)) {
    const int delta = fadeIn ? step : -step;
    titlePicture->AddAlpha(delta);
    titleLabel->AddAlpha(delta);
    titleMenu->AddCursorAlpha(delta);
    PopupMenu::AddSharedAlpha(delta);
    timer.Restart();
  }
  return 1;
}

Result App::StepTitleScene() {
  if (!titleMenu) return kOk;  // nothing to step without the scene's objects
  PopupMenu& menu = *titleMenu;
  switch (ScenePhase) {
    case kFadeIn:
      if (StepTitleFade(255, 1, kFadeStep) == 0) ScenePhase = kPressKey;
      break;

    case kPressKey: {
      Stopwatch& blink = sceneTimers[kBlinkTimer];
      if (Due(blink, kBlinkInterval)) {
        titleLabel->AddAlpha(sceneWork == 1 ? 10 : -10);
        if (titleLabel->GetAlpha() == 255) sceneWork = 0;
        if (titleLabel->GetAlpha() == 5) sceneWork = 1;
        blink.Restart();
      }
      // Decide stays set: held on, it goes on acting in the menu.
      if (InputState[kDecide]) {
        ScenePhase = kMenu;
        titleLabel->SetAlpha(0);
        titlePicture->SetAlpha(255);
        menu.SetCursorAlpha(255);
        PopupMenu::SetSharedAlpha(255);
        sceneTimers[kMenuTimer].Restart();
      }
      break;
    }

    case kMenu: {
      Stopwatch& blink = sceneTimers[kBlinkTimer];
      if (Due(blink, kBlinkInterval)) {
        menu.BlinkCursor();
        blink.Restart();
      }
      Stopwatch& keys = sceneTimers[kMenuTimer];
      if (!Due(keys, kMenuInterval)) break;
      // The menu's flags are not cleared, so a held key repeats.
      if (InputState[kDecide]) {
        const std::string selection = menu.GetSelection();
        if (selection == "Table1：最初から始める") {
          liveGame = gameSlots[0];
          if (gameSlots[0].money <= kMoneyLimit) money = gameSlots[0].money;
          menu.SetCursorAlpha(255);
          ScenePhase = kToPrologue;
        } else if (selection == "Table1：キーコンフィグ") {
          InputState[kDecide] = 0;
          OpenKeyConfiguration();
        } else if (menu.IsSelectedItemEnabled() && menu.GetDepth() == 2) {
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
          menu.Open();
        }
      }
      if (InputState[kCancel]) menu.GoBack();
      if (InputState[kUp]) menu.SelectPrevious();
      if (InputState[kDown]) menu.SelectNext();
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

Result App::RenderTitleScene() {
  if (!titlePicture) return kOk;
  titlePicture->Render();
  if (ScenePhase == kPressKey) {
    titleLabel->SetText("Push Spase Key!!");
    titleLabel->Draw(nullptr);
  } else if (ScenePhase >= kMenu && ScenePhase <= kToPrologue) {
    titleMenu->Draw();
  }
  return kOk;
}

Result App::ReleaseTitleScene() {
  // The title's only menu is its own.
  scenePopupMenus.clear();
  titleMenu.reset();
  titleLabel.reset();
  titlePicture.reset();
  return kOk;
}
