#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
}

// A rectangle in back-buffer pixels: left, top, right, bottom.
struct TextRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One CP932 text drawn on the screen in a named font, size and colour. Lines
// break only at line feeds, tabs are expanded, and the text is clipped to its
// rectangle, never wrapped. A new label is white with alpha 0: invisible until
// its owner raises the alpha.
class TextLabel {
 public:
  TextLabel();
  ~TextLabel();
  TextLabel(const TextLabel&) = delete;
  TextLabel& operator=(const TextLabel&) = delete;

  // The device every label draws on.
  static void SetDevice(gfx::GraphicsDevice* device);

  // face: CP932 face name ("ＭＳ ゴシック"); style bit 0 bold, bit 1 italic.
  void Create(const std::string& face, int pointSize, int style);
  void ReleaseFont();
  // Draws into `rect`, or with none from (x, y) to (x + 800, y + 600).
  void Draw(const TextRect* rect);
  void SetText(const std::string& text) { text_ = text; }
  const std::string& Text() const { return text_; }
  void SetColor(int alpha, int red, int green, int blue);
  void SetAlpha(int alpha);
  void AddAlpha(int delta) { SetAlpha(alpha_ + delta); }
  int GetAlpha() const { return alpha_; }
  std::uint32_t Color() const { return color_; }

  // Position of the text's top-left corner; z is kept but not used to draw.
  float x = 0, y = 0, z = 1.0f;

 private:
  struct Font;
  std::unique_ptr<Font> font_;
  std::string face_;
  int pointSize_ = 0;
  int style_ = 0;
  float scale_ = 1.0f;
  std::string text_;
  std::uint32_t color_ = 0x00FFFFFFu;
  int red_ = 255, green_ = 255, blue_ = 255, alpha_ = 0;
};
