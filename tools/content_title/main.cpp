// Draws the title picture: "Tessarin Grux" in a small bitmap lettering of our
// own on a framed panel, written as a 32-bit TGA. The title shows the picture
// 630 x 100 pixels large; the canvas is the power of two around that size and
// the design is drawn in the shown size's coordinates, so it comes out
// undistorted on the screen.
//
//   content_title OUT.tga
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasW = 1024, kCanvasH = 128;
constexpr float kShownW = 630, kShownH = 100;

// 5 x 7 glyphs; lower case letters sit on the same base line.
struct Glyph {
  char c;
  const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
};

const std::string kText = "Tessarin Grux";
constexpr float kCellW = 7.0f, kCellH = 9.0f;
constexpr int kColsPerChar = 6;  // 5 and a gap
const float kTextW = (static_cast<float>(kText.size()) * kColsPerChar - 1) * kCellW;
const float kTextLeft = (kShownW - kTextW) / 2;
const float kTextTop = (kShownH - 7 * kCellH) / 2;

bool CellOn(int col, int row) {
  if (col < 0 || row < 0 || row >= 7) return false;
  const size_t ch = static_cast<size_t>(col / kColsPerChar);
  const int gx = col % kColsPerChar;
  if (ch >= kText.size() || gx == 5) return false;
  for (const Glyph& g : kGlyphs)
    if (g.c == kText[ch]) return g.rows[row][gx] == '#';
  return false;
}

bool InLetter(float x, float y) {
  const float cx = (x - kTextLeft) / kCellW, cy = (y - kTextTop) / kCellH;
  if (cx < 0 || cy < 0) return false;
  return CellOn(static_cast<int>(cx), static_cast<int>(cy));
}

// Distance from a point to the nearest lit cell (0 inside one).
float LetterDistance(float x, float y) {
  const int col = static_cast<int>(std::floor((x - kTextLeft) / kCellW));
  const int row = static_cast<int>(std::floor((y - kTextTop) / kCellH));
  float best = 1e9f;
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = col - 1; c <= col + 1; ++c) {
      if (!CellOn(c, r)) continue;
      const float x0 = kTextLeft + c * kCellW, y0 = kTextTop + r * kCellH;
      const float dx = std::max({x0 - x, 0.0f, x - (x0 + kCellW)});
      const float dy = std::max({y0 - y, 0.0f, y - (y0 + kCellH)});
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
  }
  return best;
}

struct Rgba {
  float r, g, b, a;
};

Rgba Over(Rgba below, Rgba above) {
  const float a = above.a;
  return {below.r * (1 - a) + above.r * a, below.g * (1 - a) + above.g * a,
          below.b * (1 - a) + above.b * a, std::max(below.a, a)};
}

Rgba Lerp(Rgba p, Rgba q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}

// The design at a point of the shown 630 x 100 picture.
Rgba Sample(float x, float y) {
  const float t = y / kShownH;
  // Panel: a night-blue gradient in a light frame, opaque throughout.
  Rgba c = Lerp({22, 30, 62, 1}, {52, 72, 118, 1}, t);
  const float edge = std::min({x, y, kShownW - x, kShownH - y});
  if (edge < 3) c = {160, 178, 215, 1};
  else if (edge < 5) c = {12, 16, 34, 1};
  // A rule under the name.
  const float ruleY = kTextTop + 7 * kCellH + 6;
  if (y >= ruleY && y < ruleY + 2 && x > kTextLeft && x < kTextLeft + kTextW)
    c = Over(c, {200, 170, 90, 0.8f});
  // Shadow, outline, then the letters in a gold gradient.
  if (InLetter(x - 3, y - 3)) c = Over(c, {6, 8, 18, 0.6f});
  if (LetterDistance(x, y) <= 1.5f) c = Over(c, {40, 22, 8, 1});
  if (InLetter(x, y)) {
    const float ty = std::clamp((y - kTextTop) / (7 * kCellH), 0.0f, 1.0f);
    c = Over(c, Lerp({255, 236, 150, 1}, {228, 120, 36, 1}, ty));
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_title OUT.tga\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);

  // 4 x 4 samples a pixel, the rows written bottom up as TGA keeps them.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(kCanvasW) * kCanvasH * 4);
  for (int py = kCanvasH - 1; py >= 0; --py) {
    for (int px = 0; px < kCanvasW; ++px) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const float x = (px + (sx + 0.5f) / 4) * kShownW / kCanvasW;
          const float y = (py + (sy + 0.5f) / 4) * kShownH / kCanvasH;
          const Rgba s = Sample(x, y);
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
        }
      }
      auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      };
      pixels.push_back(byte(sum.b / 16));
      pixels.push_back(byte(sum.g / 16));
      pixels.push_back(byte(sum.r / 16));
      pixels.push_back(byte(sum.a * 255 / 16));
    }
  }

  std::uint8_t header[18] = {};
  header[2] = 2;  // uncompressed true colour
  header[12] = kCanvasW & 0xFF;
  header[13] = kCanvasW >> 8;
  header[14] = kCanvasH & 0xFF;
  header[15] = kCanvasH >> 8;
  header[16] = 32;
  header[17] = 8;  // 8 alpha bits, origin bottom left
  const std::filesystem::path tmp = out.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    f.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
    if (!f) {
      std::fprintf(stderr, "content_title: cannot write %s\n", tmp.string().c_str());
      return 1;
    }
  }
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::fprintf(stderr, "content_title: cannot write %s\n", out.string().c_str());
    return 1;
  }
  return 0;
}
