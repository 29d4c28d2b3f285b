// The story scenes: the prologue (after a new game), the ending and the
// events between stages. A crystal turns slowly in the middle of the screen
// while a script plays in the message window; decide turns the pages. The
// scene fades in, plays the script to its end, fades out and leads on: the
// prologue to the city map, the event to the save menu, the ending (one step
// later) to the title.
#include "app/App.h"
#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/MeshObject.h"
#include "scenes/SceneFade.h"
#include "scenes/StoryScenes.h"
#include "script/MessageWindow.h"

namespace {

enum StoryPhase { kStart = 0, kFadeIn = 1, kScript = 2, kFadeOut = 3, kToTitle = 4 };

constexpr int kKeyTimer = 1;  // decide is looked at once per 0.1 s; held, it repeats
constexpr float kKeyInterval = 0.1f;
constexpr int kFadeStep = 5;
constexpr float kTurnPerStep = 2.0f;  // degrees of yaw

}  // namespace

StorySceneState::StorySceneState() = default;
StorySceneState::~StorySceneState() = default;

void App::LoadStoryScene() {
  story.crystalModel = std::make_unique<MeshObject>();
  story.sceneCamera = std::make_unique<Camera>();
  story.sceneCamera->Init(Device(), 800.0f / 600.0f);
  story.crystalModel->SetMesh("Crystal.x");
}

Result App::LoadPrologueScene() { LoadStoryScene(); return kOk; }
Result App::LoadEndingScene() { LoadStoryScene(); return kOk; }
Result App::LoadEventScene() { LoadStoryScene(); return kOk; }

void App::StartStoryScene(const std::string& music, const std::string& script,
                          bool fadeTheWindow) {
  MeshObject& crystal = *story.crystalModel;
  crystal.SetPosition(0, 0, 0);
  crystal.SetRotation(0, 0, 0);
  crystal.alpha = 0;
  Camera& camera = *story.sceneCamera;
  camera.SetEye(0, 0, -2);
  camera.SetLookAt(0, 0, 0);
  camera.up = {0, 1, 0};
  camera.UpdateView();
  PlayMusic(music);
  if (messageWindow) {
    if (fadeTheWindow) messageWindow->SetAlphaAll(0);
    IgnoreFailure(messageWindow->StartScript(script),
        "a script that cannot be read is named on standard error");
  }
}

Result App::StartPrologueScene() {
  StartStoryScene("Prologue.mid", "Prologue\\Prologue1.Dat", true);
  return kOk;
}
// The ending's text is at full strength from the start while the crystal fades in.
Result App::StartEndingScene() {
  StartStoryScene("Ending.mid", "Ending\\Ending1.Dat", false);
  return kOk;
}
Result App::StartEventScene() {
  StartStoryScene("Event.mid", "Event\\" + eventScript, true);
  return kOk;
}

int App::StepStoryFade(int target, int fadeIn, int step) {
  const SceneFade fade{
      [&] { return story.crystalModel->alpha; },
      [&](int alpha) {
        story.crystalModel->alpha = alpha;
        if (messageWindow) messageWindow->SetAlphaAll(alpha);
      },
      [&](int delta) {
        story.crystalModel->alpha += delta;
        if (messageWindow) messageWindow->AddAlphaAll(delta);
      }};
  return fade.Step(sceneTimers[kFadeTimer], target, fadeIn, step);
}

// One step of any story scene; `next` is the scene it leads to.
void App::StepStoryScene(int next) {
  if (!story.crystalModel) return;  // nothing to step without the scene's objects
  story.sceneCamera->Apply();
  story.crystalModel->Rotate(0, kTurnPerStep, 0);
  switch (ScenePhase) {
    case kStart:
      sceneTimers[kKeyTimer].Reset();
      ScenePhase = kFadeIn;
      break;
    case kFadeIn:
      if (StepStoryFade(255, 1, kFadeStep) == 0) ScenePhase = kScript;
      break;
    case kScript: {
      if (messageWindow) messageWindow->StepFrame();
      Stopwatch& keys = sceneTimers[kKeyTimer];
      if (keys.Elapsed() >= kKeyInterval) {
        // Decide stays set: held, it turns a page every 0.1 s.
        if (InputState[ActionId::Decide] && (!messageWindow || Failed(messageWindow->Continue())))
          ScenePhase = kFadeOut;
        keys.Restart();
      }
      break;
    }
    case kFadeOut:
      if (StepStoryFade(0, 0, kFadeStep) != 0) break;
      if (next == SceneId::Title) {
        ScenePhase = kToTitle;  // the ending takes one more step
        break;
      }
      StopMusic();
      ChangeScene(next);
      break;
    case kToTitle:
      StopMusic();
      ChangeScene(SceneId::Title);
      break;
    default:
      break;
  }
}

Result App::StepPrologueScene() { StepStoryScene(SceneId::CityMap); return kOk; }
Result App::StepEndingScene() { StepStoryScene(SceneId::Title); return kOk; }
Result App::StepEventScene() { StepStoryScene(SceneId::SaveMenu); return kOk; }

void App::RenderStoryScene() {
  if (story.crystalModel) story.crystalModel->Render();
  // A script button without its picture stops the window's drawing for the
  // frame; that must not become a close request on every frame.
  if (messageWindow) IgnoreFailure(messageWindow->Render(),
      "a window that cannot draw leaves the frame without it");
}

void App::RenderEndingScene() { RenderStoryScene(); }

void App::ReleaseStoryScene() {
  story.crystalModel.reset();
  if (story.sceneCamera) story.sceneCamera->Detach();
  story.sceneCamera.reset();
}
