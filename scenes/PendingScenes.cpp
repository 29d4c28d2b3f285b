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
