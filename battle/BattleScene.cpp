#include "app/App.h"

// The battle is still empty: it draws the cleared frame.
Result App::LoadBattleScene() { return kOk; }
Result App::StartBattleScene() { return kOk; }
Result App::StepBattleScene() { return kOk; }
Result App::RenderBattleScene() { return kOk; }
Result App::ReleaseBattleScene() { return kOk; }
