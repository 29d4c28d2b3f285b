#include "app/App.h"

// Scenes that are not built yet: each is empty and draws the cleared frame.
// A scene moves to its own file when it is built.
Result App::LoadStageSelectScene() { return kOk; }
Result App::StartStageSelectScene() { return kOk; }
Result App::StepStageSelectScene() { return kOk; }
Result App::RenderStageSelectScene() { return kOk; }
Result App::ReleaseStageSelectScene() { return kOk; }
Result App::LoadSaveMenuScene() { return kOk; }
Result App::StartSaveMenuScene() { return kOk; }
Result App::StepSaveMenuScene() { return kOk; }
Result App::RenderSaveMenuScene() { return kOk; }
Result App::ReleaseSaveMenuScene() { return kOk; }
Result App::LoadPrologueScene() { return kOk; }
Result App::StartPrologueScene() { return kOk; }
Result App::StepPrologueScene() { return kOk; }
Result App::LoadEndingScene() { return kOk; }
Result App::StartEndingScene() { return kOk; }
Result App::StepEndingScene() { return kOk; }
Result App::RenderEndingScene() { return kOk; }
Result App::LoadEventScene() { return kOk; }
Result App::StartEventScene() { return kOk; }
Result App::StepEventScene() { return kOk; }
Result App::RenderStoryScene() { return kOk; }
Result App::ReleaseStoryScene() { return kOk; }
