#include "engine/TextLabel.h"

#include "platform/GfxTypes.h"

// Placeholder until the font renderer lands: labels keep their text and colour
// but draw nothing.

struct TextLabel::Font {};

namespace {
gfx::GraphicsDevice* g_device = nullptr;
int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

TextLabel::TextLabel() = default;
TextLabel::~TextLabel() = default;

Result TextLabel::SetDevice(gfx::GraphicsDevice* device) {
  g_device = device;
  return kOk;
}

Result TextLabel::Create(const std::string& face, int pointSize, int style) {
  face_ = face;
  pointSize_ = pointSize;
  style_ = style;
  scale_ = 1.0f;
  return kOk;
}

Result TextLabel::ReleaseFont() {
  font_.reset();
  return kOk;
}

void TextLabel::Draw(const TextRect*) {}

void TextLabel::SetColor(int alpha, int red, int green, int blue) {
  alpha_ = Clamp255(alpha);
  red_ = Clamp255(red);
  green_ = Clamp255(green);
  blue_ = Clamp255(blue);
  color_ = gfx::PackArgb(alpha_, red_, green_, blue_);
}

void TextLabel::SetAlpha(int alpha) { SetColor(alpha, red_, green_, blue_); }
