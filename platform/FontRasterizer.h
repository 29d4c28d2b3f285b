#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Font faces for the text labels: fontconfig finds a face by name, FreeType
// rasterises its glyphs into 8-bit antialiased coverage.
//
// The game's content names Windows faces ("ＭＳ ゴシック", "ＭＳ Ｐゴシック",
// "Script"). No Debian font package answers to those names, so the game ships
// its own fontconfig alias file, "GameData\Font\tessarin-fonts.conf", and adds
// it to the configuration it queries. A face that cannot be found never stops
// the game: IPAGothic is tried next, then whatever face fontconfig offers.

namespace platform {

// Em height in pixels for a point size on the game's 96 dpi screen:
// MulDiv(points, 96, 72), rounded half away from zero.
int FontPixelHeight(int points);

// The game path of the alias file, resolved under the game root.
inline constexpr const char* kFontAliasFile = "GameData\\Font\\tessarin-fonts.conf";

// The face fontconfig chose for a request.
struct FontMatch {
  std::string family;         // the chosen face's first family name
  std::filesystem::path file;
  int index = 0;              // face index within the file
};

// The face the alias file and fontconfig give for a UTF-8 family name with the
// wanted weight and slant, or nothing when no face of that name (or of one of
// its aliases) is installed. Generic fallbacks (sans-serif and the like) do
// not count as a match.
std::optional<FontMatch> MatchFontFace(const std::string& utf8Family, bool bold, bool italic);

// Where the alias file was loaded from for the last match; empty when none
// was found under the game root.
std::filesystem::path LoadedFontAliasFile();

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0;     // from the pen position to the bitmap's left edge
  int top = 0;      // from the baseline up to the bitmap's top row
  int advance = 0;  // pen movement in whole pixels
  std::vector<std::uint8_t> coverage;  // width x height, row by row from the top
};

// One opened face at one pixel size. Bold and italic are synthesised when the
// face has no such style of its own.
class FontRasterizer {
 public:
  // utf8Family is looked up as MatchFontFace does, with the fallbacks above.
  // Null only when no face at all can be opened.
  static std::unique_ptr<FontRasterizer> Open(const std::string& utf8Family, int pixelHeight,
                                              bool bold, bool italic);
  ~FontRasterizer();
  FontRasterizer(const FontRasterizer&) = delete;
  FontRasterizer& operator=(const FontRasterizer&) = delete;

  const std::string& Family() const { return family_; }
  int PixelHeight() const { return pixelHeight_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int LineHeight() const { return ascent_ + descent_; }
  // The width of "x", the usual measure of a face's average character.
  int AverageCharWidth() const { return averageWidth_; }
  bool SynthesisedBold() const { return synthBold_; }
  bool SynthesisedItalic() const { return synthItalic_; }

  // False only when FreeType fails; a character the face lacks gives the
  // face's missing-glyph box.
  bool Render(char32_t codePoint, GlyphBitmap& out);

 private:
  FontRasterizer() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string family_;
  int pixelHeight_ = 0;
  int ascent_ = 0, descent_ = 0, averageWidth_ = 0;
  bool synthBold_ = false, synthItalic_ = false;
};

}  // namespace platform
