#include "platform/FontRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/GamePath.h"

namespace fs = std::filesystem;

namespace platform {

int FontPixelHeight(int points) {
  // MulDiv rounds half away from zero.
  const long long n = static_cast<long long>(points) * 96;
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

namespace {

// The FreeType library lives for the whole process: labels are destroyed at
// shut-down in no fixed order relative to static objects, and a face must not
// outlive its library. The fontconfig configuration is only used to find
// faces, so it goes at exit (fontconfig keeps part of a live configuration
// where leak checkers cannot see it).
struct FontSystem {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  FcConfig* config = nullptr;
  fs::path aliasFile;
  std::string aliasText;
};

FontSystem& System() {
  static FontSystem* system = new FontSystem;
  static struct ConfigAtExit {
    ~ConfigAtExit() {
      if (system->config) FcConfigDestroy(system->config);
      system->config = nullptr;
      system->aliasFile.clear();
      system->aliasText.clear();
    }
  } configAtExit;
  return *system;
}

FT_Library Library() {
  FontSystem& s = System();
  if (!s.library && !s.libraryFailed && FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    s.libraryFailed = true;
  }
  return s.library;
}

// aliasFile is cleared when it could not be loaded.
FcConfig* BuildConfig(fs::path& aliasFile) {
  FcConfig* config = FcInitLoadConfig();
  if (!config) return nullptr;
  if (!aliasFile.empty() &&
      !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliasFile.c_str()), FcTrue)) {
    // A broken alias file must not leave half its rules in force.
    FcConfigDestroy(config);
    aliasFile.clear();
    config = FcInitLoadConfig();
    if (!config) return nullptr;
  }
  FcConfigBuildFonts(config);
  return config;
}

// The configuration with the game's aliases. The alias file is looked up
// under the current game root each time, so a changed root (tests) or a file
// that appeared later is picked up; the configuration is rebuilt only when
// the file's text differs from the one loaded.
FcConfig* Config() {
  FontSystem& s = System();
  const std::optional<fs::path> found = ResolveExisting(kFontAliasFile);
  std::string text;
  fs::path want;
  if (found && ReadGameFile(kFontAliasFile, text)) {
    std::error_code ec;
    want = fs::absolute(*found, ec);
    if (ec) want = *found;
  }
  if (s.config && text == s.aliasText && want.empty() == s.aliasFile.empty()) {
    s.aliasFile = want;
    return s.config;
  }
  FcConfig* config = BuildConfig(want);
  if (!config) return s.config;
  if (s.config) FcConfigDestroy(s.config);
  s.config = config;
  s.aliasFile = want;
  s.aliasText = text;
  return s.config;
}

// Family names compare as fontconfig compares them: ignoring ASCII case and
// blanks.
bool SameFamily(const FcChar8* a, const FcChar8* b) {
  auto next = [](const FcChar8*& p) {
    while (*p == ' ') ++p;
    const FcChar8 c = *p;
    if (c) ++p;
    return static_cast<FcChar8>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  for (;;) {
    const FcChar8 ca = next(a), cb = next(b);
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

bool IsGenericFamily(const FcChar8* family) {
  static const char* const kGeneric[] = {"sans-serif", "serif",     "monospace", "cursive",
                                         "fantasy",    "system-ui", "emoji",     "math",
                                         "sans",       "mono"};
  for (const char* g : kGeneric)
    if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(g)) == 0) return true;
  return false;
}

FcPattern* RequestPattern(FcConfig* config, const std::string& utf8Family, bool bold,
                          bool italic) {
  FcPattern* p = FcPatternCreate();
  if (!p) return nullptr;
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_OUTLINE, FcTrue);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

std::optional<FontMatch> ToMatch(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FontMatch m;
  m.file = fs::path(reinterpret_cast<const char*>(file));
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family)
    m.family = reinterpret_cast<const char*>(family);
  return m;
}

std::vector<std::string> Families(FcPattern* pattern) {
  std::vector<std::string> out;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    out.emplace_back(reinterpret_cast<const char*>(family));
  return out;
}

// The families a request really names: the name itself and what the alias
// rules put beside it, without the long run of stand-ins (DejaVu Sans and the
// like) that the system's rules give every request. That run is found by
// substituting a name no rule knows.
std::vector<std::string> NamedFamilies(FcConfig* config, const std::string& utf8Family,
                                       bool bold, bool italic) {
  std::vector<std::string> request, generic;
  if (FcPattern* p = RequestPattern(config, utf8Family, bold, italic)) {
    request = Families(p);
    FcPatternDestroy(p);
  }
  if (FcPattern* p = RequestPattern(config, "tessarin-grux-no-such-face", bold, italic)) {
    generic = Families(p);
    FcPatternDestroy(p);
  }
  if (!generic.empty()) generic.erase(generic.begin());
  if (!generic.empty() && generic.size() <= request.size()) {
    for (size_t k = 0; k + generic.size() <= request.size(); ++k) {
      if (std::equal(generic.begin(), generic.end(), request.begin() + static_cast<long>(k))) {
        request.erase(request.begin() + static_cast<long>(k),
                      request.begin() + static_cast<long>(k + generic.size()));
        return request;
      }
    }
  }
  // The stand-ins did not show as one run: keep what comes before the first
  // generic name.
  for (size_t i = 0; i < request.size(); ++i) {
    if (IsGenericFamily(reinterpret_cast<const FcChar8*>(request[i].c_str()))) {
      request.resize(i);
      break;
    }
  }
  return request;
}

bool NamedInRequest(const std::vector<std::string>& named, FcPattern* font) {
  for (const std::string& wanted : named) {
    FcChar8* has = nullptr;
    for (int j = 0; FcPatternGetString(font, FC_FAMILY, j, &has) == FcResultMatch; ++j)
      if (SameFamily(reinterpret_cast<const FcChar8*>(wanted.c_str()), has)) return true;
  }
  return false;
}

// requireNamed: only a face the request names (or aliases) is accepted.
std::optional<FontMatch> Match(const std::string& utf8Family, bool bold, bool italic,
                               bool requireNamed) {
  FcConfig* config = Config();
  if (!config) return std::nullopt;
  FcPattern* request = RequestPattern(config, utf8Family, bold, italic);
  if (!request) return std::nullopt;
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(config, request, &result);
  std::optional<FontMatch> m;
  if (font && (!requireNamed ||
               NamedInRequest(NamedFamilies(config, utf8Family, bold, italic), font)))
    m = ToMatch(font);
  if (font) FcPatternDestroy(font);
  FcPatternDestroy(request);
  return m;
}

// Every scalable face fontconfig knows, for the last fallback.
std::vector<FontMatch> AllScalableFaces() {
  std::vector<FontMatch> out;
  FcConfig* config = Config();
  if (!config) return out;
  FcPattern* p = FcPatternCreate();
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(config, p, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i)
      if (auto m = ToMatch(set->fonts[i])) out.push_back(*m);
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return out;
}

int RoundDiv(long long num, long long den) {
  return den > 0 ? static_cast<int>((num + den / 2) / den) : 0;
}

}  // namespace

std::optional<FontMatch> MatchFontFace(const std::string& utf8Family, bool bold, bool italic) {
  return Match(utf8Family, bold, italic, true);
}

fs::path LoadedFontAliasFile() {
  Config();
  return System().aliasFile;
}

struct FontRasterizer::Impl {
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
  }
};

std::unique_ptr<FontRasterizer> FontRasterizer::Open(const std::string& utf8Family,
                                                     int pixelHeight, bool bold, bool italic) {
  FT_Library library = Library();
  if (!library || pixelHeight <= 0) return nullptr;

  auto tryOpen = [&](const FontMatch& m) -> std::unique_ptr<FontRasterizer> {
    FT_Face face = nullptr;
    if (FT_New_Face(library, m.file.c_str(), m.index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    std::unique_ptr<FontRasterizer> r(new FontRasterizer);
    r->impl_ = std::make_unique<Impl>();
    r->impl_->face = face;
    r->family_ = m.family;
    r->pixelHeight_ = pixelHeight;
    r->synthBold_ = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    r->synthItalic_ = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    // Ascent and descent as Windows measures a TrueType face (its OS/2 "win"
    // metrics), so lines are as far apart as the content was laid out for.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0 &&
        face->units_per_EM > 0) {
      r->ascent_ = RoundDiv(static_cast<long long>(os2->usWinAscent) * pixelHeight,
                            face->units_per_EM);
      r->descent_ = RoundDiv(static_cast<long long>(os2->usWinDescent) * pixelHeight,
                             face->units_per_EM);
    } else {
      r->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
      r->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    }
    if (r->ascent_ + r->descent_ <= 0) {
      r->ascent_ = pixelHeight;
      r->descent_ = 0;
    }
    GlyphBitmap x;
    r->averageWidth_ = r->Render(U'x', x) && x.advance > 0 ? x.advance : (pixelHeight + 1) / 2;
    return r;
  };

  if (auto m = Match(utf8Family, bold, italic, true))
    if (auto r = tryOpen(*m)) return r;
  if (auto m = Match("IPAGothic", bold, italic, true))
    if (auto r = tryOpen(*m)) return r;
  if (auto m = Match(utf8Family, bold, italic, false))
    if (auto r = tryOpen(*m)) return r;
  for (const FontMatch& m : AllScalableFaces())
    if (auto r = tryOpen(m)) return r;
  return nullptr;
}

FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::Render(char32_t codePoint, GlyphBitmap& out) {
  out = GlyphBitmap{};
  FT_Face face = impl_->face;
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  // Outlines only: embedded bitmaps are neither antialiased nor able to be
  // emboldened or slanted.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthItalic_) FT_GlyphSlot_Oblique(slot);
    if (synthBold_) FT_GlyphSlot_Embolden(slot);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return true;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.coverage.resize(static_cast<size_t>(out.width) * out.height);
  const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int row = 0; row < out.height; ++row) {
    // A negative pitch stores the rows bottom-up from the buffer's start.
    const std::ptrdiff_t first =
        bm.pitch < 0 ? static_cast<std::ptrdiff_t>(out.height - 1) * -bm.pitch : 0;
    const unsigned char* src = bm.buffer + first + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    std::uint8_t* dst = out.coverage.data() + static_cast<size_t>(row) * out.width;
    if (grays == 255) {
      std::memcpy(dst, src, static_cast<size_t>(out.width));
    } else {
      for (int col = 0; col < out.width; ++col) dst[col] = static_cast<std::uint8_t>(src[col] * 255 / grays);
    }
  }
  return true;
}

}  // namespace platform
