#include "engine/TextLabel.h"

#include <algorithm>
#include <cmath>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Cp932.h"
#include "platform/FontRasterizer.h"
#include "platform/GfxTypes.h"
#include "platform/GraphicsDevice.h"

namespace {

// Glyphs are rasterised once per font and kept in atlas pages: white texels
// whose alpha is the coverage, so the label's colour comes from the vertices.
constexpr int kAtlasSize = 512;
constexpr int kPadding = 1;  // transparent texels between glyphs

struct Glyph {
  int page = -1;  // -1: nothing to draw (a space, or no room on the device)
  int x = 0, y = 0, w = 0, h = 0;
  int left = 0, top = 0, advance = 0;
};

class GlyphCache {
 public:
  explicit GlyphCache(std::unique_ptr<platform::FontRasterizer> raster)
      : raster_(std::move(raster)) {}

  const platform::FontRasterizer& Raster() const { return *raster_; }
  gfx::Texture* Page(int index) const { return pages_[static_cast<size_t>(index)].get(); }

  const Glyph& Get(char32_t codePoint, gfx::GraphicsDevice* device) {
    if (device != device_) {
      DropTextures();
      device_ = device;
    }
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    platform::GlyphBitmap bitmap;
    if (raster_->Render(codePoint, bitmap)) {
      g.left = bitmap.left;
      g.top = bitmap.top;
      g.advance = bitmap.advance;
      g.w = bitmap.width;
      g.h = bitmap.height;
      if (g.w > 0 && g.h > 0 && Place(g)) Upload(g, bitmap);
    }
    return glyphs_.emplace(codePoint, g).first->second;
  }

  // Textures belong to one device: a new device starts a new atlas.
  void DropTextures() {
    glyphs_.clear();
    pages_.clear();
    shelfX_ = shelfY_ = kPadding;
    shelfHeight_ = 0;
  }

 private:
  bool NewPage() {
    if (!device_) return false;
    std::vector<std::uint32_t> clear(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0x00FFFFFFu);
    std::unique_ptr<gfx::Texture> page = device_->CreateTexture(kAtlasSize, kAtlasSize, clear.data());
    if (!page) return false;
    pages_.push_back(std::move(page));
    shelfX_ = shelfY_ = kPadding;
    shelfHeight_ = 0;
    return true;
  }

  // Shelf packing: glyphs left to right in rows as high as their tallest.
  bool Place(Glyph& g) {
    if (g.w + 2 * kPadding > kAtlasSize || g.h + 2 * kPadding > kAtlasSize) return false;
    if (pages_.empty() && !NewPage()) return false;
    if (shelfX_ + g.w + kPadding > kAtlasSize) {
      shelfX_ = kPadding;
      shelfY_ += shelfHeight_;
      shelfHeight_ = 0;
    }
    if (shelfY_ + g.h + kPadding > kAtlasSize && !NewPage()) return false;
    g.page = static_cast<int>(pages_.size()) - 1;
    g.x = shelfX_;
    g.y = shelfY_;
    shelfX_ += g.w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, g.h + kPadding);
    return true;
  }

  void Upload(const Glyph& g, const platform::GlyphBitmap& bitmap) {
    std::vector<std::uint32_t> texels(bitmap.coverage.size());
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = static_cast<std::uint32_t>(bitmap.coverage[i]) << 24 | 0x00FFFFFFu;
    device_->UpdateTexture(Page(g.page), g.x, g.y, g.w, g.h, texels.data());
  }

  std::unique_ptr<platform::FontRasterizer> raster_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<std::unique_ptr<gfx::Texture>> pages_;
  gfx::GraphicsDevice* device_ = nullptr;
  int shelfX_ = kPadding, shelfY_ = kPadding, shelfHeight_ = 0;
};

// Labels of the same face, size and style share one font and its atlas.
using FontKey = std::tuple<std::string, int, int>;

std::map<FontKey, std::weak_ptr<GlyphCache>>& Fonts() {
  // Never destroyed: labels owned by static objects may outlive it.
  static auto* fonts = new std::map<FontKey, std::weak_ptr<GlyphCache>>;
  return *fonts;
}

gfx::GraphicsDevice* g_device = nullptr;

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The states a label draws with, saved before and put back after, so a label
// leaves the device as it found it.
constexpr gfx::RenderState kSavedRender[] = {
    gfx::RenderState::ZEnable,       gfx::RenderState::ZWriteEnable,
    gfx::RenderState::AlphaBlendEnable, gfx::RenderState::SrcBlend,
    gfx::RenderState::DestBlend,     gfx::RenderState::AlphaTestEnable,
    gfx::RenderState::CullMode,      gfx::RenderState::FillMode,
};
constexpr gfx::TextureStageState kSavedStage[] = {
    gfx::TextureStageState::ColorOp,   gfx::TextureStageState::ColorArg1,
    gfx::TextureStageState::ColorArg2, gfx::TextureStageState::AlphaOp,
    gfx::TextureStageState::AlphaArg1, gfx::TextureStageState::AlphaArg2,
    gfx::TextureStageState::MinFilter, gfx::TextureStageState::MagFilter,
    gfx::TextureStageState::MipFilter,
};

// Saves the states above on construction and puts them back (and the first
// texture) when it goes out of scope.
class SavedTextStates {
 public:
  explicit SavedTextStates(gfx::GraphicsDevice& d) : d_(d), texture_(d.State().texture0) {
    for (size_t i = 0; i < std::size(kSavedRender); ++i) render_[i] = d.GetRenderState(kSavedRender[i]);
    for (size_t i = 0; i < std::size(kSavedStage); ++i) stage_[i] = d.GetTextureStageState(kSavedStage[i]);
  }
  ~SavedTextStates() {
    d_.SetTexture(0, texture_);
    for (size_t i = 0; i < std::size(kSavedRender); ++i) d_.SetRenderState(kSavedRender[i], render_[i]);
    for (size_t i = 0; i < std::size(kSavedStage); ++i)
      d_.SetTextureStageState(kSavedStage[i], stage_[i]);
  }
  SavedTextStates(const SavedTextStates&) = delete;
  SavedTextStates& operator=(const SavedTextStates&) = delete;

 private:
  gfx::GraphicsDevice& d_;
  gfx::Texture* texture_;
  std::uint32_t render_[std::size(kSavedRender)];
  std::uint32_t stage_[std::size(kSavedStage)];
};

// Blended glyphs over everything, texels one to one onto pixels.
void SetTextStates(gfx::GraphicsDevice& d) {
  using RS = gfx::RenderState;
  using TS = gfx::TextureStageState;
  d.SetRenderState(RS::ZEnable, 0);
  d.SetRenderState(RS::ZWriteEnable, 0);
  d.SetRenderState(RS::AlphaBlendEnable, 1);
  d.SetRenderState(RS::SrcBlend, gfx::Blend::SrcAlpha);
  d.SetRenderState(RS::DestBlend, gfx::Blend::InvSrcAlpha);
  d.SetRenderState(RS::AlphaTestEnable, 0);
  d.SetRenderState(RS::CullMode, gfx::Cull::None);
  d.SetRenderState(RS::FillMode, gfx::Fill::Solid);
  d.SetTextureStageState(TS::ColorOp, gfx::TextureOp::Modulate);
  d.SetTextureStageState(TS::ColorArg1, gfx::TextureArg::Texture);
  d.SetTextureStageState(TS::ColorArg2, gfx::TextureArg::Diffuse);
  d.SetTextureStageState(TS::AlphaOp, gfx::TextureOp::Modulate);
  d.SetTextureStageState(TS::AlphaArg1, gfx::TextureArg::Texture);
  d.SetTextureStageState(TS::AlphaArg2, gfx::TextureArg::Diffuse);
  d.SetTextureStageState(TS::MinFilter, gfx::Filter::Point);
  d.SetTextureStageState(TS::MagFilter, gfx::Filter::Point);
  d.SetTextureStageState(TS::MipFilter, gfx::Filter::None);
}

// The glyph quads of `chars` laid out in `r` from its top left, one list per
// atlas page; what falls outside `r` is clipped.
std::vector<std::vector<gfx::ScreenVertex>> LayOutGlyphs(GlyphCache& cache, const std::u32string& chars,
                                                         const TextRect& r, std::uint32_t color) {
  const platform::FontRasterizer& raster = cache.Raster();
  const int lineHeight = raster.LineHeight();
  const int ascent = raster.Ascent();
  // Tab stops every eight average character widths from the left edge.
  const int tabWidth = 8 * raster.AverageCharWidth();

  std::vector<std::vector<gfx::ScreenVertex>> quads;  // per atlas page
  int penX = r.left;
  int lineTop = r.top;
  for (char32_t c : chars) {
    if (c == U'\n') {
      penX = r.left;
      lineTop += lineHeight;
      if (lineTop >= r.bottom) break;
      continue;
    }
    if (c == U'\t') {
      if (tabWidth > 0) penX = r.left + ((penX - r.left) / tabWidth + 1) * tabWidth;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;  // "\r" of "\r\n" and other controls take no room
    if (penX >= r.right) continue;          // clipped: the rest of the line is not drawn

    const Glyph& g = cache.Get(c, g_device);
    if (g.page >= 0) {
      const int qx0 = penX + g.left, qy0 = lineTop + ascent - g.top;
      const int qx1 = qx0 + g.w, qy1 = qy0 + g.h;
      const int cx0 = std::max(qx0, r.left), cy0 = std::max(qy0, r.top);
      const int cx1 = std::min(qx1, r.right), cy1 = std::min(qy1, r.bottom);
      if (cx0 < cx1 && cy0 < cy1) {
        const float inv = 1.0f / kAtlasSize;
        const float u0 = (g.x + (cx0 - qx0)) * inv, u1 = (g.x + (cx1 - qx0)) * inv;
        const float v0 = (g.y + (cy0 - qy0)) * inv, v1 = (g.y + (cy1 - qy0)) * inv;
        const float fx0 = static_cast<float>(cx0), fx1 = static_cast<float>(cx1);
        const float fy0 = static_cast<float>(cy0), fy1 = static_cast<float>(cy1);
        if (quads.size() <= static_cast<size_t>(g.page)) quads.resize(g.page + 1);
        auto& v = quads[static_cast<size_t>(g.page)];
        v.push_back({fx0, fy0, 0.0f, 1.0f, color, u0, v0});
        v.push_back({fx1, fy0, 0.0f, 1.0f, color, u1, v0});
        v.push_back({fx1, fy1, 0.0f, 1.0f, color, u1, v1});
        v.push_back({fx0, fy1, 0.0f, 1.0f, color, u0, v1});
      }
    }
    penX += g.advance;
  }
  return quads;
}

}  // namespace

struct TextLabel::Font {
  std::shared_ptr<GlyphCache> cache;
};

// The C runtime locale is left alone: text is CP932 everywhere in the game
// and decoded explicitly, never through the locale's multibyte functions.
TextLabel::TextLabel() = default;
TextLabel::~TextLabel() = default;

void TextLabel::SetDevice(gfx::GraphicsDevice* device) {
  if (device != g_device) {
    // Atlases made on the old device go with it.
    for (auto& [key, weak] : Fonts())
      if (auto cache = weak.lock()) cache->DropTextures();
  }
  g_device = device;
}

void TextLabel::Create(const std::string& face, int pointSize, int style) {
  ReleaseFont();
  face_ = face;
  pointSize_ = pointSize;
  style_ = style;
  scale_ = 1.0f;
  // The screen is taken as 96 dpi (scale 1.0): the content was laid out there.
  const int pixels = platform::FontPixelHeight(pointSize);
  if (pixels <= 0) return;  // a label with no font draws nothing

  const std::string utf8Face = platform::Cp932ToUtf8(face);
  const FontKey key{utf8Face, pixels, style & 3};
  auto& fonts = Fonts();
  std::shared_ptr<GlyphCache> cache;
  if (auto it = fonts.find(key); it != fonts.end()) cache = it->second.lock();
  if (!cache) {
    auto raster = platform::FontRasterizer::Open(utf8Face, pixels, style & 1, style & 2);
    if (!raster) return;
    cache = std::make_shared<GlyphCache>(std::move(raster));
    std::erase_if(fonts, [](const auto& entry) { return entry.second.expired(); });
    fonts[key] = cache;
  }
  font_ = std::make_unique<Font>();
  font_->cache = std::move(cache);
}

void TextLabel::ReleaseFont() {
  font_.reset();
}

void TextLabel::Draw(const TextRect* rect) {
  if (text_.empty() || !font_ || !g_device) return;
  if (alpha_ == 0) return;  // fully transparent: nothing would show
  // Scripts may set any position: a float beyond int (or NaN) has no int, so
  // it is clamped far off the screen first, and NaN draws nothing.
  if (!rect && (std::isnan(x) || std::isnan(y))) return;
  constexpr float kFar = 1.0e6f;
  const int left = static_cast<int>(std::clamp(x, -kFar, kFar));
  const int top = static_cast<int>(std::clamp(y, -kFar, kFar));
  const TextRect r = rect ? *rect : TextRect{left, top, left + 800, top + 600};
  if (r.right <= r.left || r.bottom <= r.top) return;

  GlyphCache& cache = *font_->cache;
  const auto quads = LayOutGlyphs(cache, platform::Cp932ToCodePoints(text_), r, color_);
  if (quads.empty()) return;

  gfx::GraphicsDevice& d = *g_device;
  const SavedTextStates saved(d);
  SetTextStates(d);
  for (size_t page = 0; page < quads.size(); ++page) {
    if (quads[page].empty()) continue;
    d.SetTexture(0, cache.Page(static_cast<int>(page)));
    d.DrawScreenQuads(quads[page].data(), static_cast<int>(quads[page].size() / 4));
  }
}

void TextLabel::SetColor(int alpha, int red, int green, int blue) {
  alpha_ = Clamp255(alpha);
  red_ = Clamp255(red);
  green_ = Clamp255(green);
  blue_ = Clamp255(blue);
  color_ = gfx::PackArgb(alpha_, red_, green_, blue_);
}

void TextLabel::SetAlpha(int alpha) { SetColor(alpha, red_, green_, blue_); }
