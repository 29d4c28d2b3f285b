#include "app/App.h"

#include "engine/ActionMap.h"
#include "engine/InputDeviceManager.h"
#include "script/MessageWindow.h"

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

App::App(platform::Host& host, platform::AudioBackend* audio) : AppFramework(host, audio) {
  caption_ = "Tessarin Grux Ver1.00";
  windowed_ = 1;
  clientWidth_ = 800;
  clientHeight_ = 600;
  logicPeriod_ = 0.033f;
}

App::~App() = default;

const App::SceneOps* App::CurrentScene() const {
  if (SceneIndex < 0 || SceneIndex >= SceneId::Count) return nullptr;
  return &kSceneOps[SceneIndex];
}

bool App::ChangeMoney(int delta) {
  const long long result = static_cast<long long>(money) + delta;
  if (result > kMoneyLimit) return false;
  money = static_cast<int>(result);
  return true;
}

Result App::InitApp() {
  // Without input devices only the mouse buttons reach InputState.
  inputManager = std::make_unique<InputDeviceManager>();
  inputManager->Create(kActionMapId, &host_, Device(), caption_, BuildActionMap());
  inputManager->SetMessageForwarder([this](const platform::Message& m) { HandleMessage(m); });
  messageWindow = new MessageWindow();
  g_messageWindow = messageWindow;
  messageWindow->SetVisible(1);
  return kOk;
}

Result App::LoadSceneResources() {
  ScenePhase = 0;
  sceneWork = 0;
  InputState.fill(0);
  // A pending one-shot wait belongs to the scene that started it.
  Stopwatch::CancelWaitOnce();
  for (Stopwatch& timer : sceneTimers) timer.Reset();
  if (messageWindow) messageWindow->RunTokens(TokenList{}, 1);
  sceneMoneyGain = 0;
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->load)() : kFail;
}

Result App::StartScene() {
  if (messageWindow) {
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
    messageWindow->SetLayout(layout);
    messageWindow->SetAlphaAll(255);
  }
  ApplyDefaultStates();
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->start)() : kFail;
}

Result App::StepFrame() {
  if (inputManager) inputManager->Poll(InputState, IsActive() ? 1 : 0);
  const int kRestart = 11;
  if (InputState[kRestart]) {
    InputState[kRestart] = 0;
    ChangeMoney(-sceneMoneyGain);
    ReleaseSceneResources();
    LoadSceneResources();
    StartScene();
    return kOk;
  }
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->step)() : kFail;
}

Result App::DrawScene() {
  const SceneOps* scene = CurrentScene();
  return scene ? (this->*scene->render)() : kFail;
}

Result App::ReleaseSceneResources() {
  const SceneOps* scene = CurrentScene();
  const Result r = scene ? (this->*scene->release)() : kFail;
  return r;
}

Result App::ShutdownApp() {
  inputManager.reset();
  delete messageWindow;
  messageWindow = nullptr;
  g_messageWindow = nullptr;
  return kOk;
}

void App::ChangeScene(int next) {
  ReleaseSceneResources();
  SceneIndex = next;
  LoadSceneResources();
  StartScene();
}

std::int64_t App::HandleMessage(const platform::Message& message) {
  using platform::MessageId;
  switch (message.id) {
    case MessageId::Create: {
      // A dismissed box counts as "Yes": windowed is the safe answer.
      const auto answer = host_.ShowMessageBox(
          "ウインドウモードでゲームをプレイしますか？", "確認",
          platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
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
    case MessageId::LButtonDown: InputState[7] = 1; break;
    case MessageId::LButtonUp: InputState[7] = 0; break;
    case MessageId::RButtonDown: InputState[8] = 1; break;
    case MessageId::RButtonUp: InputState[8] = 0; break;
    default: break;
  }
  return AppFramework::HandleMessage(message);
}
