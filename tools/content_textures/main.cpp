// Draws the demo campaign's 2D textures and writes them as 32-bit TGA files:
//   content_textures OUTPUT_FOLDER
// Number1.tga     the digits 0-9 side by side in ten equal cells, white with a
//                 dark rim on transparent, so any display colour reads well
// MenuCursor1.tga a translucent highlight bar
// MenuFrame1.tga  a menu panel with a bright border
// MouseCursor1.tga a pointer arrow, white with a black outline
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace content;
using Image = Picture;

// Our own 5 x 7 digits, one string of '#' and '.' per row.
const char* const kDigits[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
};

Image Numbers() {
  const int cellW = 32, cellH = 48, scale = 5;
  Image img(cellW * 10, cellH);
  const int glyphW = 5 * scale, glyphH = 7 * scale;
  const int ox = (cellW - glyphW) / 2, oy = (cellH - glyphH) / 2;
  // A one-pixel dark rim around the strokes first, then the strokes.
  for (int pass = 0; pass < 2; ++pass) {
    for (int d = 0; d < 10; ++d) {
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (kDigits[d][row][col] != '#') continue;
          const int x0 = d * cellW + ox + col * scale, y0 = oy + row * scale;
          const int grow = pass == 0 ? 1 : 0;
          for (int y = y0 - grow; y < y0 + scale + grow; ++y)
            for (int x = x0 - grow; x < x0 + scale + grow; ++x)
              if (img.Inside(x, y)) img.At(x, y) = pass == 0 ? Argb(160, 0, 0, 0) : Argb(255, 255, 255, 255);
        }
      }
    }
  }
  return img;
}

Image MenuCursor() {
  Image img(256, 32);
  for (int y = 0; y < img.height; ++y) {
    // Brightest along the middle, fading toward the top and bottom edges.
    const float t = 1.0f - std::fabs((y + 0.5f) / img.height * 2.0f - 1.0f);
    const int alpha = 60 + static_cast<int>(100 * t);
    for (int x = 0; x < img.width; ++x) {
      const bool edge = y == 0 || y == img.height - 1 || x == 0 || x == img.width - 1;
      img.At(x, y) = edge ? Argb(220, 255, 255, 255) : Argb(alpha, 150, 210, 255);
    }
  }
  return img;
}

Image MenuFrame() {
  Image img(256, 256);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const int edge = std::min(std::min(x, y), std::min(img.width - 1 - x, img.height - 1 - y));
      std::uint32_t c;
      if (edge < 2) c = Argb(255, 230, 230, 255);
      else if (edge < 4) c = Argb(255, 60, 80, 160);
      else if (edge < 5) c = Argb(255, 170, 190, 240);
      else c = Argb(200, 10, 20 + y / 8, 60 + y / 6);  // a dark blue panel
      img.At(x, y) = c;
    }
  }
  return img;
}

Image MouseCursor() {
  Image img(32, 48);
  // The arrow: a triangle from the tip down to the middle, then a tail.
  auto inArrow = [](int x, int y) {
    if (y < 30) return x >= 1 && x <= 1 + y * 2 / 3;
    if (y < 44) return x >= 9 + (y - 30) / 4 && x <= 13 + (y - 30) / 4;
    return false;
  };
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (inArrow(x, y)) img.At(x, y) = Argb(255, 255, 255, 255);
  // Outline: every empty texel next to the arrow.
  Image out = img;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.At(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (img.Inside(x + dx, y + dy) && img.At(x + dx, y + dy)) near = true;
      if (near) out.At(x, y) = Argb(255, 0, 0, 0);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_textures OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = WritePicture(dir + "/Number1.tga", Numbers()) &&
                  WritePicture(dir + "/MenuCursor1.tga", MenuCursor()) &&
                  WritePicture(dir + "/MenuFrame1.tga", MenuFrame()) &&
                  WritePicture(dir + "/MouseCursor1.tga", MouseCursor());
  if (!ok) {
    std::fprintf(stderr, "content_textures: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
