#include "app/App.h"

// The title scene is still empty: it draws the cleared frame.
Result App::LoadTitleScene() { return kOk; }
Result App::StartTitleScene() { return kOk; }
Result App::StepTitleScene() { return kOk; }
Result App::RenderTitleScene() { return kOk; }
Result App::ReleaseTitleScene() { return kOk; }
