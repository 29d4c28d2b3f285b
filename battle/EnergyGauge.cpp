/*
 * Keeps the bar's sprite as wide as its value demands: placing the bar and setting a value both
 * end in the same resize, and after a release the calls leave only the numbers to change.
 */
#include "battle/EnergyGauge.h"

#include "engine/ScreenObject.h"

EnergyGauge::EnergyGauge() : sprite(std::make_unique<Sprite>()) {}
EnergyGauge::~EnergyGauge() = default;

Result EnergyGauge::Load() {
  if (!sprite) return kOk;
  sprite->Load("Nothing");
  sprite->SetTexture("TessarinGauge\\Contents2.bmp");
  return kOk;
}

void EnergyGauge::Resize() {
  if (!sprite) return;
  gfx::Vec3 size;
  sprite->GetSize(&size);
  // The value is not limited by the maximum: 10 gives 20 pixels, 300 gives 600. Height and depth
  // are read back and kept.
  sprite->SetSize(static_cast<float>(value) * 2, size.y, size.z);
}

Result EnergyGauge::Place(float x, float y, float z, float w, float h, float d, int alpha,
                          int depthTest) {
  if (!sprite) return kOk;
  sprite->Init(x, y, z, w, h, d, alpha, depthTest);
  // Must follow Init, which has just been given the caller's width.
  Resize();
  return kOk;
}

Result EnergyGauge::SetValue(int m, int v) {
  if (m != 0) maximum = m;
  value = v;
  Resize();
  return kOk;
}

Result EnergyGauge::Draw() {
  if (sprite) sprite->Render();
  return kOk;
}

void EnergyGauge::SetColor(int a, int r, int g, int b) {
  if (sprite) sprite->SetColor(a, r, g, b);
}
void EnergyGauge::SetAlpha(int a) {
  if (sprite) sprite->SetAlpha(a);
}
void EnergyGauge::AddAlpha(int d) {
  if (sprite) sprite->AddAlpha(d);
}

Result EnergyGauge::Release() {
  sprite.reset();
  return kOk;
}
