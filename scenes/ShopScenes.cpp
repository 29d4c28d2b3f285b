// The two shops (scenes 5 and 6), one frame for both. The category buttons
// stand on the left; after the welcome the player picks a category, browses
// its parts as turning models with the pointer on the selected one, and
// answers the price question with the "はい" / "いいえ" buttons. The
// customize shop raises an owned part one level; the parts shop sells copies
// of the master's parts. "外に出る" fades out to the city map.
#include <algorithm>
#include <vector>

#include "app/App.h"
#include "data/Records.h"
#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "scenes/PartsLedger.h"
#include "scenes/SceneFade.h"
#include "scenes/ShopScene.h"
#include "script/MessageWindow.h"

namespace {

// The values from -1 to 4 must keep their order, because rendering tests ranges such as
// kCategories to kPriceQuestion. The two leaving phases lie outside those ranges, so the category
// buttons need a separate test for kFadeOut.
enum ShopPhase {
  kFadeIn = -1,
  kWelcome = 0,
  kWelcomeDialogue = 1,
  kCategories = 2,
  kGrid = 3,
  kPriceQuestion = 4,
  kFadeOut = 999,
  kToCityMap = 1000,
};

enum class Shop { Customize, Parts };

constexpr int kMenuTimer = 1;
constexpr int kFadeStep = 5;
constexpr int kMusicStep = 50;
constexpr LayoutRect kPriceDigits{270, 320, 1.0f, 20, 15, 0};  // the asked price, inside the message frame

const char kYes[] = "はい";
const char kNo[] = "いいえ";
const char kLeave[] = "外に出る";

// The lines in which the shops differ. questionTail follows directly on the price; refusal is said
// both when the player declines and when Pay reports OverLimit.
struct ShopWords {
  const char* speaker;
  const char* welcomeScript;
  const char* whatScript;
  const char* questionTail;
  const char* thanks;
  const char* shortOfMoney;
  const char* refusal;
};

const ShopWords kCustomizeWords = {
    "カスタマイズショップ店員・普：", "CustomizeShop\\CustomizeShopStart1.Dat",
    "CustomizeShop\\NaniwoCustomize1.Dat", "テッサかかるが、いいかい？",
    "毎度！じゃあ、カスタマイズしておくぜ！", "金が、足りないようだな。",
    "やめとくか。他のパーツはどうだい？"};

const ShopWords kPartsWords = {
    "ショップ妹・普：", "PartsShop\\PartsShopStart1.Dat", "PartsShop\\NaniwoOsagashi1.Dat",
    "テッサになるけど、ええかぁ？", "おおきに！ほな、いつもの通りガレージに納品しとくでぇ！",
    "お金が、足らんでぇ。", "なんや、やめるんか・・・。"};

const ShopWords& WordsOf(Shop kind) { return kind == Shop::Customize ? kCustomizeWords : kPartsWords; }


// A price with an odd number of digits is followed by one blank. Kept on
// purpose: the shop lines were laid out with it.
std::string PriceText(int price) {
  // 1500 has four digits and stays as it is; 500 has three and becomes "500 ".
  std::string text = std::to_string(price);
  if (text.size() % 2 == 1) text += " ";
  return text;
}

void Say(App& app, const ShopWords& words, const std::string& line) {
  if (app.messageWindow) app.messageWindow->RunTokens(TokenList{words.speaker, line, "."}, 1);
}

void StartScript(App& app, const std::string& file) {
  if (app.messageWindow) IgnoreFailure(app.messageWindow->StartScript(file),
      "a script that cannot be read is named on standard error");
}

// The owned parts of a category (customize shop) or the master's parts for
// sale (parts shop), in the grid's order.
std::vector<PartRecord*> PartsOf(App& app, Shop kind, const std::string& category) {
  // Collects pointers to the records themselves, not copies, so customizing a listed part changes
  // the player's own part. A category without a table gives an empty list.
  std::vector<PartRecord*> parts;
  if (kind == Shop::Customize) {
    if (PartsByName* table = app.liveGame.NameTable(category))
      for (auto& [name, part] : *table) parts.push_back(part);
  } else {
    if (const PartsByName* table = app.partsMaster.NameTable(category))
      for (auto& [name, part] : *table)
        if (!part->notForSale) parts.push_back(part);
  }
  return parts;
}

// Every model the shop may show: owned parts at every level they can reach,
// or the master's parts for sale at level 1.
std::vector<std::string> ModelsOf(App& app, Shop kind) {
  std::vector<std::string> names;
  for (const char* category : {kCategoryWeapon, kCategoryBody, kCategoryCaterpillar}) {
    for (PartRecord* part : PartsOf(app, kind, category)) {
      // Works on a copy, so counting through the levels leaves the real record alone. An owned
      // part at level 2 with a maximum of 4 gives the models of levels 2, 3 and 4. The larger of
      // level and maximum ends the count, so the current level is listed even above the maximum.
      PartRecord at = *part;
      if (kind == Shop::Parts) at.level = 1;
      const int last = kind == Shop::Customize ? std::max(part->level, part->maxLevel) : 1;
      for (int level = at.level; level <= last; ++level) {
        at.level = level;
        names.push_back(PartModelName(at));
      }
    }
  }
  return names;
}

// The category decide: 0 when a category was chosen (the grid is filled), 1
// otherwise (nothing decided, or "外に出る", which starts the fade out).
int HandleCategoryMenu(App& app, Shop kind) {
  ShopSceneState& s = app.shop;
  // Taking decide clears its flag, so the grid, which is stepped in this same call once a category
  // is chosen, does not act on the same press.
  if (!s.currentMainButton || !Take(app, ActionId::Decide)) return 1;
  const std::string label = s.currentMainButton->label;
  FillGrid(s.partsGrid, *s.partModel, PartsOf(app, kind, label),
           kind == Shop::Customize ? kCustomizeShopGrid : kPartsShopGrid);
  // FillGrid has erased the entries, so the iterator of the old selection must not be used any
  // more; StepShop selects anew.
  s.currentGridEntry.Clear();
  if (label == kLeave) {
    app.ScenePhase = kFadeOut;
    return 1;
  }
  return 0;
}

void ShowPartInfo(App& app, Shop kind) {
  ShopSceneState& s = app.shop;
  if (!s.currentGridEntry) return;
  const PartRecord& part = *s.currentGridEntry->part;
  if (kind == Shop::Parts) {
    StartScript(app, "PartsShop\\" + part.dataFile + ".Dat");
    return;
  }
  std::string line = "それは、" + part.name + "だな。" + "現在のカスタマイズポイントは、" +
                     std::to_string(part.level);
  line += part.level < part.maxLevel ? " だ。" : " だから、もうカスタマイズはできないな。";
  if (part.owner != kNobody) line += part.owner + "のタンクが装備中だぜ。";
  Say(app, kCustomizeWords, line);
}

void AskPrice(App& app, Shop kind) {
  const PartRecord& part = *app.shop.currentGridEntry->part;
  if (kind == Shop::Customize) {
    Say(app, kCustomizeWords, "カスタマイズには、" + PriceText(CustomizePrice(part)) + kCustomizeWords.questionTail);
  } else {
    Say(app, kPartsWords, PriceText(part.price) + kPartsWords.questionTail);
  }
}

// Needs the entry that was selected when the price was asked; the grid is neither refilled nor
// moved during the question. Customizing raises the owned record the grid points at, so its model
// changes at the next drawing. Buying files a copy in the live game and leaves the master's record
// as it is.
void Purchase(App& app, Shop kind) {
  const ShopWords& words = WordsOf(kind);
  PartRecord& part = *app.shop.currentGridEntry->part;
  const Payment paid = kind == Shop::Customize ? CustomizePart(app.money, part)
                                               : BuyPart(app.money, part, app.liveGame);
  switch (paid) {
    case Payment::Paid: Say(app, words, words.thanks); break;
    case Payment::ShortOfMoney: Say(app, words, words.shortOfMoney); break;
    case Payment::OverLimit: Say(app, words, words.refusal); break;
  }
}

void PointAtGridEntry(App& app) {
  ShopSceneState& s = app.shop;
  if (!s.currentGridEntry || !app.pointerSprite) return;
  // This 800 x 600 and the camera's aspect ratio in LoadShop describe the same picture and must
  // change together.
  PointAtModel(*app.pointerSprite, s.currentGridEntry->boxMin, s.currentGridEntry->position,
               *s.sceneCamera, 800, 600);
}

// The shop state outlives a visit, so the phase, the selections and the failed flag of the last
// one are reset here. The camera later serves as the sign that the shop is loaded; the model and
// the sprite are created along with it.
void LoadShop(App& app) {
  ShopSceneState& s = app.shop;
  app.ScenePhase = kFadeIn;
  s.currentGridEntry.Clear();
  s.currentMainButton.Clear();
  s.currentCategory.Clear();
  s.failed = false;
  s.sceneCamera = std::make_unique<Camera>();
  s.sceneCamera->Init(app.Device(), 800.0f / 600.0f);
  s.partModel = std::make_unique<MeshObject>();
  s.buttonSprite = std::make_unique<Sprite>();
  s.buttonSprite->SetTexture("Nothing");
}

Result StartShop(App& app, Shop kind) {
  ShopSceneState& s = app.shop;
  // The map sorts by id, so the ids give the order: SelectFirst finds 1, and moving down leads to
  // 2. The first three labels are also the category names that look up the parts tables, so they
  // cannot be reworded alone. Rows are 80 pixels apart and buttons 64 high, which leaves a gap of
  // 16.
  BuildButton(s.mainButtons, kCategoryWeapon, 1, "Button\\ArmsButton.bmp", 50, 50);
  BuildButton(s.mainButtons, kCategoryBody, 2, "Button\\BodyButton.bmp", 50, 130);
  BuildButton(s.mainButtons, kCategoryCaterpillar, 3, "Button\\CaterpillarButton.bmp", 50, 210);
  BuildButton(s.mainButtons, kLeave, 4, "Button\\ComeOutButton.bmp", 50, 290);
  BuildButton(s.categoryButtons, kYes, 1, "Button\\YesButton.bmp", 230, 50);
  BuildButton(s.categoryButtons, kNo, 2, "Button\\NoButton.bmp", 230, 130);
  // The fade-in measures its progress on this alpha, so it must start at 0; from 255 the fade
  // would be over at once.
  s.partModel->alpha = 0;
  s.buttonSprite->SetAlpha(0);
  s.sceneCamera->view = math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  if (app.moneyDisplay) InitAt(*app.moneyDisplay, kPriceDigits, 0);

  // Rather than show a grid with holes, leave when a model is missing.
  const std::vector<std::string> missing = MissingModels(*s.partModel, ModelsOf(app, kind));
  if (!missing.empty()) {
    for (const std::string& name : missing)
      app.ReportDataProblem("GameData\\XFile\\" + name, ModelProblem(name) + "; the shop is closed");
    s.failed = true;
    return kFail;
  }
  app.PlayMusic(kind == Shop::Customize ? "CustomizeShop.mid" : "PartsShop.mid");
  return kOk;
}

// The parts grid: right and left move, cancel goes back to the categories
// and decide asks the price of a part that can be had.
void StepGrid(App& app, Shop kind, const ShopWords& words, Stopwatch& keys) {
  ShopSceneState& s = app.shop;
  PointAtGridEntry(app);
  if (!KeysDue(keys)) return;
  // An empty grid has no selection: right, left and decide find nothing
  // to act on, and cancel still leads back.
  if (Take(app, ActionId::TurnRight)) {
    s.currentGridEntry.Next(s.partsGrid);
    ShowPartInfo(app, kind);
  }
  if (Take(app, ActionId::TurnLeft)) {
    s.currentGridEntry.Previous(s.partsGrid);
    ShowPartInfo(app, kind);
  }
  if (Take(app, ActionId::Cancel)) {
    if (s.currentMainButton && app.pointerSprite) PointAtButton(*app.pointerSprite, *s.currentMainButton);
    StartScript(app, words.whatScript);
    app.ScenePhase = kCategories;
    return;
  }
  // Take comes first, so the press is used up even when no part is selected or the part is already
  // at its maximum level.
  if (Take(app, ActionId::Decide) && s.currentGridEntry && CanCustomize(*s.currentGridEntry->part)) {
    AskPrice(app, kind);
    s.currentCategory.SelectFirst(s.categoryButtons);
    app.ScenePhase = kPriceQuestion;
  }
  keys.Restart();
}

// The price question: yes buys, no or cancel refuses; both lead back to the grid.
void StepPriceQuestion(App& app, Shop kind, const ShopWords& words, Stopwatch& keys) {
  ShopSceneState& s = app.shop;
  if (KeysDue(keys)) {
    if (Take(app, ActionId::MoveForward)) s.currentCategory.Previous(s.categoryButtons);
    if (Take(app, ActionId::MoveBack)) s.currentCategory.Next(s.categoryButtons);
    if (Take(app, ActionId::Cancel)) {
      Say(app, words, words.refusal);
      app.ScenePhase = kGrid;
    } else if (Take(app, ActionId::Decide)) {
      if (s.currentCategory && s.currentCategory->label == kYes) {
        Purchase(app, kind);
      } else {
        Say(app, words, words.refusal);
      }
      app.ScenePhase = kGrid;
    } else {
      // Restarts only while the question stays open. An answer leaves the timer running, so the
      // grid looks at the keys without a new wait.
      keys.Restart();
    }
  }
  if (app.ScenePhase == kPriceQuestion && s.currentCategory && app.pointerSprite)
    PointAtButton(*app.pointerSprite, *s.currentCategory);
}

// One step goes through the phase twice. The first switch handles the phases up to the categories
// and the second the later ones, so kGrid or kFadeOut set by the first is already stepped in the
// same call, while a change made in the second waits for the next step. The message window is
// stepped last, after any line said on the way.
void StepShop(App& app, Shop kind) {
  ShopSceneState& s = app.shop;
  if (!s.sceneCamera) return;
  if (s.failed) {
    app.StopMusic();
    app.ChangeScene(SceneId::CityMap);
    return;
  }
  const ShopWords& words = WordsOf(kind);
  Stopwatch& keys = app.sceneTimers[kMenuTimer];
  s.sceneCamera->Apply();
  // Shows the money as it stands at the start of the step; a payment made below appears one step
  // later.
  if (app.moneyDisplay) app.moneyDisplay->SetValue(app.money);

  if (app.ScenePhase == kCategories) {
    if (KeysDue(keys)) {
      if (Take(app, ActionId::MoveForward)) MoveDisplaced(s.mainButtons, s.currentMainButton, false);
      if (Take(app, ActionId::MoveBack)) MoveDisplaced(s.mainButtons, s.currentMainButton, true);
      keys.Restart();
    }
    if (s.currentMainButton && app.pointerSprite) PointAtButton(*app.pointerSprite, *s.currentMainButton);
  }
  if (app.ScenePhase == kGrid || app.ScenePhase == kPriceQuestion) TurnGrid(s.partsGrid);

  switch (app.ScenePhase) {
    case kFadeIn:
      // The music waits for the picture: FadeMusicVolume is called only once the picture fade
      // reports 0. At its target that fade reports 0 again on later calls, so the music goes on
      // fading step by step.
      if (app.StepShopFade(255, 1, kFadeStep) == 0 && app.FadeMusicVolume(0, 1, kMusicStep) == 0)
        app.ScenePhase = kWelcome;
      break;
    case kWelcome:
      StartScript(app, words.welcomeScript);
      app.ScenePhase = kWelcomeDialogue;
      break;
    case kWelcomeDialogue:
      // A press first moves the welcome script on. The categories open only when Continue fails or
      // there is no window.
      if (Take(app, ActionId::Decide) && (!app.messageWindow || Failed(app.messageWindow->Continue()))) {
        s.currentMainButton.SelectFirst(s.mainButtons);
        // The first button is shifted here once; from then on MoveDisplaced carries the shift
        // along with the selection.
        if (s.currentMainButton) DisplaceSelected(*s.currentMainButton);
        StartScript(app, words.whatScript);
        app.ScenePhase = kCategories;
      }
      break;
    case kCategories:
      if (HandleCategoryMenu(app, kind) == 0) {
        // A category can be empty. SelectFirst then selects nothing, and the grid opens with
        // cancel as the way back.
        s.currentGridEntry.SelectFirst(s.partsGrid);
        ShowPartInfo(app, kind);
        app.ScenePhase = kGrid;
      }
      break;
    default:
      break;
  }

  switch (app.ScenePhase) {
    case kGrid:
      StepGrid(app, kind, words, keys);
      break;
    case kPriceQuestion:
      StepPriceQuestion(app, kind, words, keys);
      break;
    case kFadeOut:
      if (app.StepShopFade(0, 0, kFadeStep) == 0 && app.FadeMusicVolume(-4000, 0, kMusicStep) == 0)
        app.ScenePhase = kToCityMap;
      break;
    case kToCityMap:
      app.StopMusic();
      app.ChangeScene(SceneId::CityMap);
      return;
    default:
      break;
  }
  if (app.messageWindow) app.messageWindow->StepFrame();
}

}  // namespace

// Defined here, where Camera, MeshObject and Sprite are complete types, as the unique_ptr members
// need for deletion.
ShopSceneState::ShopSceneState() = default;
ShopSceneState::~ShopSceneState() = default;

Result App::LoadCustomizeShopScene() { LoadShop(*this); return kOk; }
Result App::StartCustomizeShopScene() { return StartShop(*this, Shop::Customize); }
Result App::StepCustomizeShopScene() { StepShop(*this, Shop::Customize); return kOk; }
Result App::LoadPartsShopScene() { LoadShop(*this); return kOk; }
Result App::StartPartsShopScene() { return StartShop(*this, Shop::Parts); }
Result App::StepPartsShopScene() { StepShop(*this, Shop::Parts); return kOk; }
void App::RenderPartsShopScene() { RenderCustomizeShopScene(); }

void App::RenderCustomizeShopScene() {
  if (!shop.sceneCamera || shop.failed) return;
  const int phase = ScenePhase;
  if ((phase >= kFadeIn && phase <= kPriceQuestion) || phase == kFadeOut)
    DrawButtons(shop.mainButtons, *shop.buttonSprite);
  if (phase == kPriceQuestion) DrawButtons(shop.categoryButtons, *shop.buttonSprite);
  if (phase == kGrid || phase == kPriceQuestion) DrawGrid(shop.partsGrid, *shop.partModel);
  if (messageWindow) IgnoreFailure(messageWindow->Render(),
      "a window that cannot draw leaves the frame without it");
  if (phase >= kCategories && phase <= kPriceQuestion && pointerSprite) pointerSprite->Render();
  if (moneyDisplay) moneyDisplay->Render();
}

// The grid entries point at records owned elsewhere, so clearing the grid frees no part. The
// selections are cleared along with the maps because their iterators are no longer valid. Once the
// camera is gone, stepping and drawing do nothing.
void App::ReleaseShopScene() {
  shop.partsGrid.clear();
  shop.mainButtons.clear();
  shop.categoryButtons.clear();
  shop.currentGridEntry.Clear();
  shop.currentMainButton.Clear();
  shop.currentCategory.Clear();
  shop.partModel.reset();
  shop.buttonSprite.reset();
  if (shop.sceneCamera) shop.sceneCamera->Detach();
  shop.sceneCamera.reset();
}

// The model's alpha leads: when it reaches the target, everything else is set to the same value.
// Window, pointer and money display are optional, but the button sprite and the model must exist;
// the camera check in StepShop covers them, since LoadShop creates all three together.
int App::StepShopFade(int target, int fadeIn, int step) {
  const SceneFade fade{
      [&] { return shop.partModel->alpha; },
      [&](int alpha) {
        shop.buttonSprite->SetAlpha(alpha);
        shop.partModel->alpha = alpha;
        if (messageWindow) messageWindow->SetAlphaAll(alpha);
        if (pointerSprite) pointerSprite->SetAlpha(alpha);
        if (moneyDisplay) moneyDisplay->SetAlpha(alpha);
      },
      [&](int delta) {
        shop.buttonSprite->AddAlpha(delta);
        shop.partModel->alpha += delta;
        if (messageWindow) messageWindow->AddAlphaAll(delta);
        if (pointerSprite) pointerSprite->AddAlpha(delta);
        if (moneyDisplay) moneyDisplay->AddAlpha(delta);
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step);
}
