// The garage's and the shops' demo content, generated at build time:
//
//   content_garage models <parts master source> <GameData folder>
//       the grid models "XFile/Parts/<data file><level>.x" for every part and
//       level of the master: one shape per category, varied per part, and one
//       gold stud per level on top so each level looks different
//   content_garage pictures <GameData folder>
//       the button pictures "Texture/Button/*.bmp" (160 x 64, lettered with
//       the face fontconfig gives for IPAGothic) and the two shop keepers'
//       portraits "Texture/ShopClerk1.tga", "Texture/ShopSister1.tga"
//   content_garage music <GameData folder>
//       "Music/MIDI/CustomizeShop.mid", "PartsShop.mid", "Garage.mid"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "Midi.h"
#include "Picture.h"
#include "XMesh.h"
#include "platform/FontRasterizer.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// --- the grid models ---------------------------------------------------------

struct PartSource {
  std::string category, dataFile;
  int maxLevel = 1;
};

// Splits the file at white space and drops the comments. A comment mark counts only when it stands
// as a word of its own, and an unclosed comment swallows the rest of the file. A file that can't
// be opened gives an empty list, which Models later reports as having no parts.
std::vector<std::string> Words(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> words;
  std::string w;
  bool comment = false;
  while (in >> w) {
    if (w == "/*") comment = true;
    // Pushing between the two tests keeps both marks out: the opening one has already set the flag
    // and the closing one has not yet cleared it.
    if (!comment) words.push_back(w);
    if (w == "*/") comment = false;
  }
  return words;
}

// Walks the words as a two-state machine. One marker opens a record and the next closes it, so a
// record still open at the end of the file is not kept.
std::vector<PartSource> PartsOf(const std::string& file) {
  const std::vector<std::string> w = Words(file);
  std::vector<PartSource> parts;
  PartSource part;
  bool inRecord = false;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == "／／") {
      // A closed record without a data file name is dropped, since the model files are named after
      // it.
      if (inRecord && !part.dataFile.empty()) parts.push_back(part);
      inRecord = !inRecord;
      // Starting from a fresh part keeps a value from leaking into the next record when that
      // record leaves the field out.
      part = PartSource{};
    } else if (inRecord && i + 1 < w.size()) {
      // A field's value is the single word after its key. Keys are compared byte for byte, so the
      // master must share this source's encoding.
      if (w[i] == "大分類") part.category = w[i + 1];
      if (w[i] == "データファイル名") part.dataFile = w[i + 1];
      // Text that isn't a number reads as 0 and is raised to 1, so each part gets at least one
      // model.
      if (w[i] == "カスタマイズ上限") part.maxLevel = std::max(1, std::atoi(w[i + 1].c_str()));
    }
  }
  return parts;
}

struct Colour {
  float r, g, b;
};
// PartModel takes the index modulo 6, so that divisor must follow the length of this table.
const Colour kPalette[] = {{0.75f, 0.3f, 0.2f}, {0.25f, 0.55f, 0.8f}, {0.35f, 0.7f, 0.3f},
                           {0.8f, 0.65f, 0.2f}, {0.6f, 0.35f, 0.75f}, {0.3f, 0.7f, 0.7f}};

// A part about 0.4 units across, standing on y = 0, its front along +z.
XMesh PartModel(const std::string& category, int index, int level) {
  XMesh m;
  const Colour c = kPalette[index % 6];
  // Each level adds 8 percent of the base size: level 1 gives 1.0 and level 3 gives 1.16, which
  // makes s below 0.232.
  const float grow = 1.0f + 0.08f * static_cast<float>(level - 1);
  const int paint = m.AddMaterial(XMaterial::Plain(c.r, c.g, c.b));
  const int metal = m.AddMaterial(XMaterial::Plain(0.45f, 0.47f, 0.5f));
  const int gold = m.AddMaterial(XMaterial::Plain(0.95f, 0.8f, 0.2f));
  const float s = 0.2f * grow;
  // Height at which the level studs start; each branch sets it for its own shape.
  float top = 0;
  if (category == "武器") {
    m.AddBox({-s * 0.6f, 0, -s * 0.6f}, {s * 0.6f, s * 0.6f, s * 0.6f}, paint);
    top = s * 0.6f;
    // The colour repeats after six parts and the shape after three, so parts 0 and 3 share a shape
    // but not a colour.
    const int kind = index % 3;
    if (kind == 0) {  // three barrels side by side
      for (int b = -1; b <= 1; ++b)
        m.AddBox({b * s * 0.3f - s * 0.08f, s * 0.22f, 0}, {b * s * 0.3f + s * 0.08f, s * 0.38f, s * 1.6f}, metal);
    } else if (kind == 1) {  // one long barrel with a glowing tip
      // The barrel starts inside the housing, which ends at 0.6 s, so no gap can show where they
      // meet.
      m.AddBox({-s * 0.1f, s * 0.2f, 0}, {s * 0.1f, s * 0.4f, s * 1.8f}, metal);
      XMaterial glow = XMaterial::Plain(0.4f, 1.0f, 1.0f);
      glow.emissive = 0.6f;
      m.AddBox({-s * 0.14f, s * 0.16f, s * 1.8f}, {s * 0.14f, s * 0.44f, s * 2.0f}, m.AddMaterial(glow));
    } else {  // a pod of four missiles
      const int red = m.AddMaterial(XMaterial::Plain(0.9f, 0.15f, 0.1f));
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
          // The columns run from -0.45 s to -0.05 s and from 0.05 s to 0.45 s. The rows start at
          // 0.08 s and 0.36 s, so the upper one ends at 0.58 s, just under the housing's top.
          const float x0 = (x - 1) * s * 0.5f + s * 0.05f, y0 = s * (0.08f + 0.28f * y);
          m.AddBox({x0, y0, 0}, {x0 + s * 0.4f, y0 + s * 0.22f, s * 1.1f}, metal);
          m.AddBox({x0 + s * 0.05f, y0 + s * 0.03f, s * 1.1f}, {x0 + s * 0.35f, y0 + s * 0.19f, s * 1.3f}, red);
        }
    }
  } else if (category == "ボディ") {
    // Three hull sizes in turn: the half width is 0.9, 1.05 or 1.2 s and the height 0.45, 0.55 or
    // 0.65 s.
    const float w = s * (0.9f + 0.15f * (index % 3)), h = s * (0.45f + 0.1f * (index % 3));
    // Seen from above, a rectangle whose two front corners are cut off, which shows which way the
    // body faces.
    m.AddPrism({{-w, -s}, {w, -s}, {w, s * 0.6f}, {w * 0.6f, s}, {-w * 0.6f, s}, {-w, s * 0.6f}}, 0, h, paint);
    m.AddBox({-w * 0.4f, h, -s * 0.4f}, {w * 0.4f, h + s * 0.25f, s * 0.3f}, metal);
    top = h + s * 0.25f;
  } else {
    // Any category other than the two tested above ends up here. The count is 3 to 5, so the
    // division by wheels - 1 below can't be by zero.
    const int wheels = 3 + index % 3;
    for (int side = -1; side <= 1; side += 2) {
      const float x0 = side * s * 0.55f;
      m.AddBox({x0 - s * 0.2f, 0, -s}, {x0 + s * 0.2f, s * 0.45f, s}, paint);
      for (int i = 0; i < wheels; ++i) {
        // Spreads the wheel centres evenly from -0.8 s to 0.8 s; with three wheels they sit at
        // -0.8 s, 0 and 0.8 s.
        const float z = -s * 0.8f + 1.6f * s * static_cast<float>(i) / static_cast<float>(wheels - 1);
        m.AddBox({x0 + side * s * 0.2f, s * 0.1f, z - s * 0.12f}, {x0 + side * s * 0.28f, s * 0.35f, z + s * 0.12f}, metal);
      }
    }
    m.AddBox({-s * 0.35f, s * 0.15f, -s * 0.7f}, {s * 0.35f, s * 0.3f, s * 0.7f}, metal);
    top = s * 0.45f;
  }
  // One stud per level.
  for (int i = 0; i < level; ++i) {
    // Centres the row on x = 0. For level 3 the studs sit at -0.35 s, 0 and 0.35 s, and as each is
    // 0.2 s wide, gaps of 0.15 s keep them countable.
    const float x = (static_cast<float>(i) - (level - 1) / 2.0f) * s * 0.35f;
    m.AddBox({x - s * 0.1f, top, -s * 0.1f}, {x + s * 0.1f, top + s * 0.2f, s * 0.1f}, gold);
  }
  return m;
}

int Models(const std::string& masterSource, const fs::path& gameData) {
  const std::vector<PartSource> parts = PartsOf(masterSource);
  if (parts.empty()) {
    std::fprintf(stderr, "content_garage: no parts in %s\n", masterSource.c_str());
    return 1;
  }
  // Counts the parts met so far in each category; a new key starts at 0. The index picks colour
  // and shape, so reordering the master changes how the parts look.
  std::map<std::string, int> perCategory;
  bool ok = true;
  for (const PartSource& p : parts) {
    const int index = perCategory[p.category]++;
    for (int level = 1; level <= p.maxLevel; ++level) {
      const std::string name = p.dataFile + std::to_string(level);
      // The write comes before && ok so that one failure doesn't stop the remaining files from
      // being written.
      ok = WriteFile(gameData / "XFile" / "Parts" / (name + ".x"),
                     PartModel(p.category, index, level).Text(name), "content_garage") && ok;
    }
  }
  return ok ? 0 : 1;
}

// --- pictures ------------------------------------------------------------------

std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone tells the length of the sequence.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Strips the length bits from the lead byte, and each following byte then adds six bits. For
    // E3 81 AF this gives 3, then 0xC1, then 0x306F, the letter は.
    char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Letters `text` centred on (cx, cy) in `colour`; nothing without a font.
void Letter(Picture& p, platform::FontRasterizer* font, const std::string& text, int cx, int cy,
            std::uint32_t colour) {
  if (!font) return;
  // All glyphs are rendered before any is drawn, because the starting point depends on the total
  // width.
  std::vector<platform::GlyphBitmap> glyphs;
  int width = 0;
  for (char32_t c : Decode(text)) {
    glyphs.emplace_back();
    font->Render(c, glyphs.back());
    width += glyphs.back().advance;
  }
  int pen = cx - width / 2;
  // Puts the ascent and descent box in the middle around cy. With an ascent of 20 and a descent of
  // 6 the baseline lies 7 below cy, and the text box reaches 13 up and 13 down.
  const int baseline = cy + (font->Ascent() - font->Descent()) / 2;
  for (const platform::GlyphBitmap& g : glyphs) {
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // The glyph's top is measured upward from the baseline while picture rows count downward,
        // hence the subtraction.
        const int px = pen + g.left + x, py = baseline - g.top + y;
        const int cover = g.coverage[static_cast<size_t>(y) * g.width + x];
        // The bounds test has to come before At, which does no checking; letters that stick out
        // are simply clipped.
        if (!p.Inside(px, py) || cover == 0) continue;
        const std::uint32_t under = p.At(px, py);
        // Blends one channel by coverage: 40 under 255 at coverage 128 gives (40 * 127 + 255 *
        // 128) / 255 = 147. Coverage 255 replaces the pixel entirely.
        auto mix = [&](int shift) {
          const int a = (under >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
          return (a * (255 - cover) + b * cover) / 255;
        };
        p.At(px, py) = Argb(255, mix(16), mix(8), mix(0));
      }
    pen += g.advance;
  }
}

// A bevelled panel in the button's colour with its label; never pure black,
// which the texture loader keys out.
Picture Button(platform::FontRasterizer* font, const std::string& label, Colour c) {
  Picture p(160, 64);
  for (int y = 0; y < 64; ++y) {
    // Darkens from full shade in the top row to 0.55 in the bottom one. The constant 40 keeps each
    // channel well above zero: a component of 0.8 runs from about 200 down to about 128.
    const float shade = 1.0f - 0.45f * static_cast<float>(y) / 63.0f;
    p.FillRect(0, y, 160, y + 1, Rgb(static_cast<int>(40 + 200 * c.r * shade),
                                     static_cast<int>(40 + 200 * c.g * shade),
                                     static_cast<int>(40 + 200 * c.b * shade)));
  }
  const std::uint32_t light = Rgb(235, 235, 225), dark = Rgb(30, 30, 40);
  // The dark edges are painted after the light ones and so own the two corners where they meet.
  p.FillRect(0, 0, 160, 3, light);
  p.FillRect(0, 0, 3, 64, light);
  p.FillRect(0, 61, 160, 64, dark);
  p.FillRect(157, 0, 160, 64, dark);
  // The dark copy, one pixel right and down, must come first; the light label then covers it and
  // leaves a drop shadow.
  Letter(p, font, label, 81, 33, Rgb(20, 20, 30));
  Letter(p, font, label, 80, 32, Rgb(255, 255, 250));
  return p;
}

// A simple face: hair, skin, eyes, mouth and collar in the keeper's colours.
Picture Portrait(Colour hair, Colour cloth, bool longHair) {
  Picture p(128, 128);
  p.Fill(Rgb(70, 80, 110));
  // Fills an ellipse by testing each pixel of the picture. The loop limits repeat the picture's
  // 128 x 128 size and are what keeps At within bounds.
  auto disc = [&](float cx, float cy, float rx, float ry, std::uint32_t col) {
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1) p.At(x, y) = col;
      }
  };
  auto rgb = [](Colour c) { return Rgb(static_cast<int>(255 * c.r), static_cast<int>(255 * c.g), static_cast<int>(255 * c.b)); };
  // From here on later shapes cover earlier ones, so the order matters: clothes, hair, skin,
  // fringe, then eyes and mouth.
  disc(64, 128, 52, 30, rgb(cloth));
  // As wide as the hair disc, x 28 to 100, and painted over the clothes so that the hair falls on
  // the shoulders.
  if (longHair) p.FillRect(28, 40, 100, 112, rgb(hair));
  disc(64, 58, 36, 38, rgb(hair));
  disc(64, 66, 30, 32, Rgb(245, 210, 180));
  // The fringe ends at row 50, above the eyes, which start at row 60.
  p.FillRect(34, 30, 94, 50, rgb(hair));
  disc(52, 66, 4, 6, Rgb(40, 30, 30));
  disc(76, 66, 4, 6, Rgb(40, 30, 30));
  p.FillRect(56, 84, 72, 88, Rgb(180, 80, 80));
  return p;
}

int Pictures(const fs::path& gameData) {
  std::unique_ptr<platform::FontRasterizer> font = platform::FontRasterizer::Open("IPAGothic", 26, true, false);
  // A missing font is only a warning: Letter then draws nothing, and the exit code depends on the
  // writes alone.
  if (!font) std::fprintf(stderr, "content_garage: no font; the buttons go unlettered\n");
  struct Entry {
    const char* file;
    const char* label;
    Colour colour;
  } const buttons[] = {
      {"ArmsButton.bmp", "武器", {0.8f, 0.3f, 0.25f}},
      {"BodyButton.bmp", "ボディ", {0.3f, 0.5f, 0.8f}},
      {"CaterpillarButton.bmp", "キャタピラ", {0.35f, 0.65f, 0.3f}},
      {"ComeOutButton.bmp", "外に出る", {0.55f, 0.55f, 0.55f}},
      {"YesButton.bmp", "はい", {0.25f, 0.65f, 0.55f}},
      {"NoButton.bmp", "いいえ", {0.7f, 0.4f, 0.5f}},
      {"EquipChangeButton.bmp", "装備変更", {0.75f, 0.6f, 0.2f}},
      {"SallyCharaChangeButton.bmp", "出撃者変更", {0.55f, 0.35f, 0.7f}},
  };
  const fs::path texture = gameData / "Texture";
  bool ok = true;
  for (const Entry& b : buttons)
    ok = WritePicture(texture / "Button" / b.file, Button(font.get(), b.label, b.colour), "content_garage") && ok;
  ok = WritePicture(texture / "ShopClerk1.tga", Portrait({0.35f, 0.2f, 0.1f}, {0.3f, 0.35f, 0.4f}, false),
                    "content_garage") && ok;
  ok = WritePicture(texture / "ShopSister1.tga", Portrait({0.85f, 0.45f, 0.2f}, {0.9f, 0.5f, 0.6f}, true),
                    "content_garage") && ok;
  return ok ? 0 : 1;
}

// --- music --------------------------------------------------------------------

// A loop of `bars` bars: a melody, one chord a bar and a walking bass.
std::string Tune(const std::string& name, int bpm, int lead, int pad, const std::vector<MidiStep>& melody,
                 const std::vector<std::vector<int>>& chords, bool drums) {
  // The chord list sets the length: four chords make 4 * 4 * 480 = 7680 ticks. A shorter melody is
  // followed by silence up to that point.
  const int bars = static_cast<int>(chords.size());
  const int end = bars * 4 * kMidiDivision;
  MidiTrack tempo;
  tempo.Header(name, bpm);
  // All five tracks get the same end, so none of them stops early when the tune is looped.
  tempo.end = end;
  MidiTrack tune;
  tune.Program(0, 0, lead);
  // Controller 7 is the channel volume, which balances the parts against each other.
  tune.Control(0, 0, 7, 96);
  PlaySteps(tune, 0, 0, melody, 90);
  tune.end = end;
  MidiTrack harmony;
  harmony.Program(0, 1, pad);
  harmony.Control(0, 1, 7, 70);
  MidiTrack bass;
  bass.Program(0, 2, 33);
  bass.Control(0, 2, 7, 100);
  for (int bar = 0; bar < bars; ++bar) {
    const int t = bar * 4 * kMidiDivision;
    // Stopping 20 ticks before the bar line releases a key before the next chord strikes it again,
    // as with key 55 in the first two bars of the customize shop's tune.
    for (int key : chords[bar]) harmony.Note(t, 4 * kMidiDivision - 20, 1, key, 64);
    // The bass takes the chord's first key an octave down, so no chord may be empty and the root
    // must be listed first. The third beat plays the fifth above it: 55 gives 43, 43, 50, 43.
    const int root = chords[bar][0] - 12;
    for (int beat = 0; beat < 4; ++beat)
      bass.Note(t + beat * kMidiDivision, kMidiDivision * 8 / 10, 2, root + (beat == 2 ? 7 : 0), 88);
  }
  harmony.end = bass.end = end;
  MidiTrack percussion;
  // Channel 9, counted from 0, is the General MIDI drum channel, where the key picks the
  // instrument. Without drums the track still carries this event and its end.
  percussion.Control(0, 9, 7, 80);
  if (drums)
    for (int bar = 0; bar < bars; ++bar)
      for (int beat = 0; beat < 4; ++beat) {
        const int t = (bar * 4 + beat) * kMidiDivision;
        // Bass drum on the first and third beats, snare on the second and fourth, with a hi-hat
        // halfway between beats.
        percussion.Note(t, 60, 9, beat % 2 ? 38 : 36, 84);
        percussion.Note(t + kMidiDivision / 2, 60, 9, 42, 50);
      }
  percussion.end = end;
  return MidiBytes({&tempo, &tune, &harmony, &bass, &percussion});
}

int Music(const fs::path& gameData) {
  const fs::path midi = gameData / "Music" / "MIDI";
  // The customize shop: a brisk workshop tune on an organ.
  const std::string customize = Tune(
      "CustomizeShop", 126, 17, 61,
      {{67, 1}, {70, .5}, {72, .5}, {74, 1}, {72, 1}, {70, 1}, {67, .5}, {65, .5}, {67, 2},
       {67, 1}, {70, .5}, {72, .5}, {74, 1}, {77, 1}, {75, 1.5}, {74, .5}, {72, 2}},
      {{55, 58, 62}, {51, 55, 58}, {53, 57, 60}, {50, 55, 58}}, true);
  // The parts shop: a cheerful marimba over strings.
  const std::string parts = Tune(
      "PartsShop", 138, 12, 48,
      {{72, .5}, {76, .5}, {79, 1}, {76, .5}, {72, .5}, {74, 1}, {77, .5}, {81, .5}, {79, 1},
       {76, 1}, {74, .5}, {72, .5}, {71, 1}, {74, 1}, {72, 2}, {0, 2}},
      {{60, 64, 67}, {62, 65, 69}, {55, 59, 62}, {60, 64, 67}}, true);
  // The garage: a calm pad with a slow electric piano line.
  const std::string garage = Tune(
      "Garage", 92, 4, 89,
      {{64, 2}, {67, 1}, {69, 1}, {67, 3}, {0, 1}, {62, 2}, {64, 1}, {67, 1}, {64, 4}},
      {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}}, false);
  bool ok = WriteFile(midi / "CustomizeShop.mid", customize, "content_garage");
  ok = WriteFile(midi / "PartsShop.mid", parts, "content_garage") && ok;
  ok = WriteFile(midi / "Garage.mid", garage, "content_garage") && ok;
  return ok ? 0 : 1;
}

}  // namespace

// Exits with 0 on success, 1 when a generator fails and 2 when the arguments don't fit, so a build
// step can tell them apart. A known mode with the wrong number of arguments also gets the usage
// text.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "models" && argc == 4) return Models(argv[2], argv[3]);
  if (mode == "pictures" && argc == 3) return Pictures(argv[2]);
  if (mode == "music" && argc == 3) return Music(argv[2]);
  std::fprintf(stderr,
               "usage: content_garage models <parts master source> <GameData>\n"
               "       content_garage pictures <GameData>\n"
               "       content_garage music <GameData>\n");
  return 2;
}
