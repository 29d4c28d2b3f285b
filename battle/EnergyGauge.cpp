/*
 * Stretches one sprite into a bar whose pixel width is twice the stored value. Placing the bar and
 * changing its value both end in a resize, and once the sprite is released the calls still store
 * numbers but draw nothing.
 */
#include "battle/EnergyGauge.h"

#include "engine/ScreenObject.h"

EnergyGauge::EnergyGauge() : sprite(std::make_unique<Sprite>()) {}
EnergyGauge::~EnergyGauge() = default;

void EnergyGauge::Load() {
  if (!sprite) return;
  sprite->Load("Nothing");
  sprite->SetTexture("TessarinGauge\\Contents2.bmp");
}

void EnergyGauge::Resize() {
  if (!sprite) return;
  gfx::Vec3 size;
  // Height and depth are read back so that only the width changes: a value of 35 gives 70 pixels.
  sprite->GetSize(&size);
  sprite->SetSize(static_cast<float>(value) * 2, size.y, size.z);
}

void EnergyGauge::Place(float x, float y, float z, float w, float h, float d, int alpha,
                        int depthTest) {
  if (!sprite) return;
  sprite->Init(x, y, z, w, h, d, alpha, depthTest);
  // Has to follow Init, which has just set the width to w.
  Resize();
}

void EnergyGauge::SetValue(int m, int v) {
  if (m != 0) maximum = m;
  value = v;
  Resize();
}

void EnergyGauge::Draw() {
  if (sprite) sprite->Render();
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

void EnergyGauge::Release() {
  sprite.reset();
}
