#include "app/App.h"

// Scenes that are not built yet: each is empty and draws the cleared frame.
// A scene moves to its own file when it is built.
Result App::LoadGarageScene() { return kOk; }
Result App::StartGarageScene() { return kOk; }
Result App::StepGarageScene() { return kOk; }
Result App::RenderGarageScene() { return kOk; }
Result App::ReleaseGarageScene() { return kOk; }
Result App::LoadCustomizeShopScene() { return kOk; }
Result App::StartCustomizeShopScene() { return kOk; }
Result App::StepCustomizeShopScene() { return kOk; }
Result App::RenderCustomizeShopScene() { return kOk; }
Result App::LoadPartsShopScene() { return kOk; }
Result App::StartPartsShopScene() { return kOk; }
Result App::StepPartsShopScene() { return kOk; }
Result App::RenderPartsShopScene() { return kOk; }
Result App::ReleaseShopScene() { return kOk; }
