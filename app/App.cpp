/*
 * Runs the game on top of AppFramework's hooks. Start-up builds the managers and reads the data
 * files, then each pass steps and draws whichever scene SceneIndex selects through a table of
 * member functions. A scene change or restart releases the old scene, loads shared objects plus
 * the scene's own, and starts it, in that order. Window messages and polled devices both write
 * InputState, which the scenes read. Managers last from start-up to shut-down, while labels, scene
 * sprite and money display are rebuilt at each scene load.
 */
#include "app/App.h"

#include "battle/Explosions.h"
#include "battle/Tank.h"
#include "data/TokenFile.h"
#include "engine/ActionMap.h"
#include "engine/InputDeviceManager.h"
#include "engine/MeshManager.h"
#include "engine/MusicPlayer.h"
#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextLabel.h"
#include "engine/TextureManager.h"
#include "platform/Cp932.h"
#include "script/MessageWindow.h"

namespace {

// The pointer's first place, and the scene sprite's, which every scene
// moves, sizes and shows itself.
constexpr LayoutRect kPointer{100, 100, 0.9f, 32, 48, 0};
constexpr LayoutRect kSceneSprite{0, 0, 1.0f, 100, 50, 0};

}  // namespace

// SceneIndex is the row number, so the rows must stay in the order of the SceneId values: index 6
// picks the parts shop row. Some rows share operations: both shops use ReleaseShopScene, and
// scenes 7, 8 and 9 use ReleaseStoryScene.
const App::SceneOps App::kSceneOps[SceneId::Count] = {
    {&App::LoadTitleScene, &App::StartTitleScene, &App::StepTitleScene,
     &App::RenderTitleScene, &App::ReleaseTitleScene},
    {&App::LoadStageSelectScene, &App::StartStageSelectScene, &App::StepStageSelectScene,
     &App::RenderStageSelectScene, &App::ReleaseStageSelectScene},
    {&App::LoadBattleScene, &App::StartBattleScene, &App::StepBattleScene,
     &App::RenderBattleScene, &App::ReleaseBattleScene},
    {&App::LoadSaveMenuScene, &App::StartSaveMenuScene, &App::StepSaveMenuScene,
     &App::RenderSaveMenuScene, &App::ReleaseSaveMenuScene},
    {&App::LoadGarageScene, &App::StartGarageScene, &App::StepGarageScene,
     &App::RenderGarageScene, &App::ReleaseGarageScene},
    {&App::LoadCustomizeShopScene, &App::StartCustomizeShopScene,
     &App::StepCustomizeShopScene, &App::RenderCustomizeShopScene, &App::ReleaseShopScene},
    {&App::LoadPartsShopScene, &App::StartPartsShopScene, &App::StepPartsShopScene,
     &App::RenderPartsShopScene, &App::ReleaseShopScene},
    {&App::LoadPrologueScene, &App::StartPrologueScene, &App::StepPrologueScene,
     &App::RenderStoryScene, &App::ReleaseStoryScene},
    {&App::LoadEndingScene, &App::StartEndingScene, &App::StepEndingScene,
     &App::RenderEndingScene, &App::ReleaseStoryScene},
    {&App::LoadEventScene, &App::StartEventScene, &App::StepEventScene,
     &App::RenderStoryScene, &App::ReleaseStoryScene},
};

// These values must be in place before Create() reads them for the window and device. windowed_ is
// only a starting value, since the question asked during window creation overwrites it. A period
// of 0.033 s gives about 30 logic steps a second.
App::App(platform::Host& host, platform::AudioBackend* audio) : AppFramework(host, audio) {
  caption_ = "Tessarin Grux Ver1.00";
  windowed_ = 1;
  clientWidth_ = 800;
  clientHeight_ = 600;
  logicPeriod_ = 0.033f;
}

// Runs before the base destructor, so a device still held is alive throughout the body. After a
// normal ShutdownApp the pointers are already null and their resets do nothing.
App::~App() {
  // The global is cleared only if it still points at this App's window, so a window set by another
  // App is left in place.
  if (g_messageWindow == messageWindow.get()) g_messageWindow = nullptr;
  // Its labels' glyph textures live on the device.
  messageWindow.reset();
  // The sounds go before the music output they were played on is let go.
  soundEffects.reset();
  musicPlayer.reset();
  MusicPlayer::ReleaseGraph();
  // Textures made on this App's device go before the device does.
  sceneSprite.reset();
  moneyDisplay.reset();
  pointerSprite.reset();
  // The explosion meshes live on this App's device (start-up to shut-down).
  FreeExplosionMeshes();
  if (TextureManager::Device() == Device()) TextureManager::ReleaseAll();
}

// Returns null for an index outside the table; the hooks that call it turn that into kFail.
const App::SceneOps* App::CurrentScene() const {
  if (SceneIndex < 0 || SceneIndex >= SceneId::Count) return nullptr;
  return &kSceneOps[SceneIndex];
}

// The last step may pass the target, and the following call puts it right. Fading out from 0 to
// -500 by 200 gives -200, -400, -600; the fourth call sets exactly -500 and returns 0. Without a
// player it returns 0 at once, so a scene waiting for the fade is not held up.
int App::FadeMusicVolume(int target, int fadeIn, int step) {
  if (!musicPlayer) return 0;
  const int volume = musicPlayer->GetVolume();
  if (fadeIn ? volume < target : volume > target) {
    IgnoreFailure(musicPlayer->AddVolume(fadeIn ? step : -step),
        "without music there is no volume");
    return 1;
  }
  IgnoreFailure(musicPlayer->SetVolume(target), "without music there is no volume");
  return 0;
}

// The sum is made in long long so that a large delta cannot overflow int before the limit is
// checked. With 999990 held, +10 is accepted and +20 is refused, leaving the money unchanged.
bool App::ChangeMoney(int delta) {
  const long long result = static_cast<long long>(money) + delta;
  if (result > kMoneyLimit) return false;
  // Taking back more than is held leaves nothing, never a debt.
  money = static_cast<int>(result < 0 ? 0 : result);
  return true;
}

// Called from InitGraphics once the device exists. The managers' folders and device are set first
// because the meshes and sprites made further down depend on them.
Result App::InitApp() {
  TextureManager::Init("GameData\\Texture\\", Device());
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", Device());
  IgnoreFailure(MusicPlayer::InitGraph(audio_, &host_), "without audio the game plays silently");
  TextLabel::SetDevice(Device());
  if (!tokenFile) tokenFile = std::make_unique<TokenFile>(1);
  // Without input devices only the mouse buttons reach InputState.
  inputManager = std::make_unique<InputDeviceManager>();
  inputManager->Create(kActionMapId, &host_, Device(), caption_, BuildActionMap());
  inputManager->SetMessageForwarder([this](const platform::Message& m) { HandleMessage(m); });
  soundEffects = std::make_unique<SoundEffectManager>();
  soundEffects->Init(audio_);
  musicPlayer = std::make_unique<MusicPlayer>();
  musicPlayer->SetFolder("GameData\\Music\\MIDI\\");
  messageWindow = std::make_unique<MessageWindow>();
  g_messageWindow = messageWindow.get();
  // The window is handed plain pointers to these objects, so they must be created before this call
  // and outlive the window.
  messageWindow->Init(tokenFile.get(), inputManager.get(), InputState.data(), musicPlayer.get(),
                      soundEffects.get(), "ＭＳ Ｐゴシック", 12, 1);
  messageWindow->SetVisible(1);
  LoadExplosionMeshes("Bakuhatu1.x");
  pointerSprite = std::make_unique<Sprite>();

  // The masters and the save slots, stopping at the first that fails.
  dataProblem.clear();
  // The readers run in this order and the first failure ends start-up. Setting the failed step
  // here, with the file's problem in it, keeps InitGraphics from filling in its general name.
  Result (App::*const readers[])() = {&App::LoadPartsMaster, &App::LoadCombinationMaster,
                                      &App::LoadSaveSlots, &App::LoadPortraitMaster};
  for (auto reader : readers) {
    if (Failed((this->*reader)())) {
      SetFailedStep("game initialisation: " + platform::Cp932ToMessage(dataProblem));
      return kFail;
    }
  }
  return kOk;
}

Result App::LoadSceneResources() {
  ScenePhase = 0;
  sceneWork = 0;
  // Clears the press that led to the scene change, so the new scene does not act on it as well.
  InputState.fill(0);
  if (pointerSprite) {
    pointerSprite->SetTexture("MouseCursor1.tga");
    InitAt(*pointerSprite, kPointer, 255);
  }
  // Releasing the meshes made the manager forget the device.
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", Device());
  // A pending one-shot wait belongs to the scene that started it.
  Stopwatch::CancelWaitOnce();
  // Registered before the manager's Init below, which keeps them.
  LoadBattleResources(soundEffects.get());
  PopupMenu::CreateSharedResources(Device());
  // Adds one label per timer to sceneLabels, which must be empty here; ReleaseSceneResources
  // clears it before each reload.
  for (Stopwatch& timer : sceneTimers) {
    timer.Reset();
    sceneLabels.push_back(std::make_unique<TextLabel>());
    sceneLabels.back()->Create("ＭＳ ゴシック", 16, 1);
  }
  sceneSprite = std::make_unique<Sprite>();
  moneyDisplay = std::make_unique<NumberDisplay>();
  moneyDisplay->Load("Number1.tga");
  scenePopupMenus.clear();
  // Fresh paths for the new scene; sounds registered earlier in this load
  // (the battle's shared ones) stay registered.
  if (soundEffects) soundEffects->Init(audio_);
  // Volumes are in hundredths of a decibel, so -500 is 5 dB below full.
  if (musicPlayer) IgnoreFailure(musicPlayer->SetVolume(-500), "without music there is no volume");
  if (soundEffects) {
    IgnoreFailure(soundEffects->SetMasterVolume(-500),
        "without an audio device there is no volume");
    IgnoreFailure(soundEffects->SetPathVolumes(0), "without an audio device there is no volume");
  }
  if (messageWindow) messageWindow->RunTokens(TokenList{}, 1);
  sceneMoneyGain = 0;
  // The scene's own load comes last so that it can use the shared objects and overwrite the
  // defaults set above.
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->load)() : kFail;
}

Result App::StartScene() {
  if (sceneSprite) InitAt(*sceneSprite, kSceneSprite, 0);
  if (messageWindow) {
    const MessageWindowLayout layout = MessageLayout();
    messageWindow->SetLayout(layout);
    messageWindow->SetAlphaAll(255);
  }
  // Invisible until a scene raises its alpha.
  if (moneyDisplay) moneyDisplay->SetColor(0, 0, 255, 0);
  ApplyDefaultStates();
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->start)() : kFail;
}

// Read as left, top, depth, width and height, the three layers span 20-220, 300-500 and 580-780.
// That leaves gaps of 80 and margins of 20 in the 800-wide client area, so a change to one layer
// affects the others' spacing.
MessageWindowLayout App::MessageLayout() {
  MessageWindowLayout layout;
  layout.background = {10, 10, 0.9f, 620, 290, 0};
  layout.portraitFrame = {50, 400, 0.9f, 136, 136, 0};
  layout.portrait = {52, 404, 0.9f, 128, 128, 0};
  layout.messageFrame = {230, 400, 0.9f, 512, 136, 0};
  layout.leftLayer = {20, 20, 0.9f, 200, 400, 0};
  layout.centerLayer = {300, 20, 0.9f, 200, 400, 0};
  layout.rightLayer = {580, 20, 0.9f, 200, 400, 0};
  layout.wideCenterLayer = {200, 20, 0.9f, 400, 400, 0};
  layout.alpha = 255;
  return layout;
}

Result App::StepFrame() {
  if (inputManager) inputManager->Poll(InputState, IsActive() ? 1 : 0);
  if (InputState[ActionId::Restart]) {
    InputState[ActionId::Restart] = 0;
    // Must come before the reload, which zeroes sceneMoneyGain. If 50 of the 350 held came from
    // coins in this scene, the restart begins again with 300.
    ChangeMoney(-sceneMoneyGain);
    IgnoreFailure(ReleaseSceneResources(), "a scene change goes on whatever a scene gives back");
    IgnoreFailure(LoadSceneResources(), "a scene change goes on whatever a scene gives back");
    IgnoreFailure(StartScene(), "a scene change goes on whatever a scene gives back");
    return kOk;
  }
  const SceneOps* scene = CurrentScene();
  // A kFail from here makes the message loop send itself a close request, which brings up the exit
  // question.
  return scene ? (this->*scene->step)() : kFail;
}

Result App::DrawScene() {
  const SceneOps* scene = CurrentScene();
  if (!scene) return kFail;
  (this->*scene->render)();
  return kOk;
}

// SceneIndex must still name the scene being left, because it selects the release operation. By
// the time that operation runs, the labels, scene sprite and money display are gone, so it must
// not use them. With an invalid index the shared objects are still released and only the result
// tells of it.
Result App::ReleaseSceneResources() {
  sceneLabels.clear();  // deletes the scene's ten labels
  sceneSprite.reset();
  moneyDisplay.reset();
  const SceneOps* scene = CurrentScene();
  const Result r = scene ? kOk : kFail;
  if (scene) (this->*scene->release)();
  if (soundEffects) IgnoreFailure(soundEffects->ReleaseAll(), "nothing is held before Init");
  MeshManager::ReleaseAll();
  ReleaseBattleResources();
  PopupMenu::ReleaseSharedResources();
  return r;
}

void App::ShutdownApp() {
  // Every record, once: each table owns what it holds.
  partsMaster.Clear();
  for (GameRecord& slot : gameSlots) slot.Clear();
  liveGame.Clear();
  stage.Clear();
  combinationTable.clear();
  mapItems.clear();
  // The global goes first so that nothing can reach the window through it once destroyed. The
  // window then goes before the input, sound, music and token objects it was given pointers to.
  g_messageWindow = nullptr;
  messageWindow.reset();
  inputManager.reset();
  soundEffects.reset();
  musicPlayer.reset();
  pointerSprite.reset();
  FreeExplosionMeshes();
  MusicPlayer::ReleaseGraph();
  TextureManager::ReleaseAll();
  tokenFile.reset();
}

// The new scene is already loaded and started when this returns. A step that calls it should
// return soon after, since anything it still does acts on the new scene's state.
void App::ChangeScene(int next) {
  IgnoreFailure(ReleaseSceneResources(), "a scene change goes on whatever a scene gives back");
  SceneIndex = next;
  IgnoreFailure(LoadSceneResources(), "a scene change goes on whatever a scene gives back");
  IgnoreFailure(StartScene(), "a scene change goes on whatever a scene gives back");
}

std::int64_t App::HandleMessage(const platform::Message& message) {
  using platform::MessageId;
  switch (message.id) {
    case MessageId::Create: {
      // A dismissed box counts as "Yes": windowed is the safe answer.
      const auto answer = host_.ShowMessageBox(
          "ウインドウモードでゲームをプレイしますか？", "確認",
          platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
      // The answer arrives while the window is being created, before Create() shows the window and
      // makes the device, both of which read windowed_.
      if (answer == platform::MessageBoxAnswer::No) {
        windowed_ = 0;
        host_.ShowMessageBox(
            "フルスクリーンモードでのゲームの終了にはＡＬＴキー＋Ｆ４\n"
            "またはＡＬＴキーを押してメニューから終了する事ができます。",
            "確認", platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Question);
      } else {
        windowed_ = 1;
      }
      break;
    }
    case MessageId::LButtonDown:
    case MessageId::LButtonUp:
    case MessageId::RButtonDown:
    case MessageId::RButtonUp: {
      // Two flags sort the four messages: RButtonUp gives left = false and down = false, so Cancel
      // is set to 0.
      const bool left = message.id == MessageId::LButtonDown || message.id == MessageId::LButtonUp;
      const bool down = message.id == MessageId::LButtonDown || message.id == MessageId::RButtonDown;
      const int flag = left ? ActionId::Decide : ActionId::Cancel;
      InputState[flag] = down ? 1 : 0;
      if (inputManager) inputManager->SetMouseButtonHeld(flag, down);
      break;
    }
    case MessageId::MusicEvent:
      if (musicPlayer) musicPlayer->HandleGraphEvents();
      break;
    default: break;
  }
  // Every message also goes on to the base class, which handles activation, painting and closing
  // and supplies the return value.
  return AppFramework::HandleMessage(message);
}
