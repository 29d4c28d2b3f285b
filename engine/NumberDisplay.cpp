/*
 * Splits an integer into decimal digits and draws each visible one as a screen quad cut from a
 * shared strip texture. Load builds the cells and places, Init lays them out, SetValue decides
 * what each place shows, and Render draws from that stored state. Load must come first, since the
 * other methods work on the places it creates.
 */
#include "engine/NumberDisplay.h"

#include "engine/TextureManager.h"
#include "platform/GraphicsDevice.h"

NumberDisplay::~NumberDisplay() { NumberDisplay::Release(); }

void NumberDisplay::Load(const std::string& name) {
  digitCount = kPlaces;
  for (int cell = 0; cell < 10; ++cell)
    cells.push_back({cell / 10.0f, 0.0f, (cell + 1) / 10.0f, 1.0f});
  for (int i = 0; i < kPlaces; ++i) digits.push_back(Digit{});
  SetTexture(name);
}

void NumberDisplay::Init(float px, float py, float pz, float pw, float ph, float pd, int, int) {
  // Size goes before position because SetPosition spaces the places by their width: at px 100 and
  // width 20 they start at 100, 120, 140, 160 and 180.
  SetSize(pw, ph, pd);
  SetPosition(px, py, pz);
  for (Digit& digit : digits) digit.visible = 0;
}

void NumberDisplay::SetPosition(float px, float py, float pz) {
  x = px;
  y = py;
  z = pz;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    digits[i].x = px + static_cast<float>(i) * digits[i].w;
    digits[i].y = py;
    digits[i].z = pz;
  }
}

void NumberDisplay::SetSize(float pw, float ph, float pd) {
  for (Digit& digit : digits) {
    digit.w = pw;
    digit.h = ph;
    digit.d = pd;
  }
}

void NumberDisplay::SetValue(int value) {
  if (value == lastValue) return;
  lastValue = value;
  // Five places and ten cells: what they cannot show is held at their ends.
  int rest = value < 0 ? 0 : (value > kLargestShown ? kLargestShown : value);
  const int places = static_cast<int>(digits.size());
  if (places == 0) return;
  // Zero has no leading digit to end the blank run below, so its single 0 in the last place is set
  // here.
  if (rest == 0) {
    for (Digit& digit : digits) {
      digit.digit = 0;
      digit.visible = 0;
    }
    digits.back().visible = 1;
    return;
  }
  int p = 1;
  for (int i = 1; i < places; ++i) p *= 10;
  bool leading = true;
  // With five places p starts at 10000. 507 gives 0, 0, 5, 0, 7: the first two stay hidden, while
  // the inner 0 shows because the 5 has already ended the leading run.
  for (Digit& digit : digits) {
    digit.digit = rest / p;
    rest -= digit.digit * p;
    p /= 10;
    if (digit.digit != 0) leading = false;
    digit.visible = leading ? 0 : 1;
  }
}

void NumberDisplay::Render() {
  gfx::GraphicsDevice* dev = TextureManager::Device();
  if (!dev) return;
  using gfx::RenderState;
  using gfx::TextureStageState;
  dev->SetRenderState(RenderState::ZEnable, 0);
  dev->SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::Linear);
  dev->SetTextureStageState(TextureStageState::MagFilter, gfx::Filter::Linear);
  for (const Digit& digit : digits) {
    if (!digit.visible) continue;
    if (digit.digit < 0 || digit.digit >= static_cast<int>(cells.size())) continue;
    gfx::ScreenVertex quad[4];
    FillScreenQuad(quad, digit.x, digit.y, digit.z, digit.w, digit.h, color, cells[digit.digit]);
    dev->SetTexture(0, texture);
    dev->DrawScreenQuads(quad, 1);
  }
  dev->SetTexture(0, nullptr);
  dev->SetRenderState(RenderState::ZEnable, 1);
  dev->SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::None);
  dev->SetTextureStageState(TextureStageState::MagFilter, gfx::Filter::None);
}

void NumberDisplay::Release() {
  texture = nullptr;
  digits.clear();
}
