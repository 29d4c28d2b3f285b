// Generates the story scenes' pictures, crystal, music and sound into a
// GameData folder: the message box's frames and page cursor, a portrait for
// every speaker of the portrait master, standing pictures and backgrounds for
// the picture layers, the team's emblem, the city map, the crystal mesh, the
// three story tunes and a door chime. Everything is drawn by code.
//
//   content_story <GameData folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "Midi.h"
#include "Picture.h"
#include "Wav.h"
#include "XMesh.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// --- painting -----------------------------------------------------------

struct Colour {
  // Alpha comes last and defaults to opaque, so a list of three numbers is solid paint and a
  // fourth makes it translucent.
  int r, g, b, a = 255;
};

// Argb takes alpha first while Colour keeps it last, hence the change of order.
std::uint32_t Pack(const Colour& c) { return Argb(c.a, c.r, c.g, c.b); }

// Source-over blend of `c` with `coverage` (0..1) onto one texel.
void Blend(Picture& p, int x, int y, const Colour& c, double coverage = 1) {
  // Texels outside the picture are dropped here, so callers may let shapes run over the edges.
  if (!p.Inside(x, y) || coverage <= 0) return;
  const double sa = c.a / 255.0 * std::min(coverage, 1.0);
  const std::uint32_t d = p.At(x, y);
  const double da = ((d >> 24) & 255) / 255.0;
  // The result's own opacity. Opaque paint at half coverage on a clear texel gives sa 0.5, da 0
  // and oa 0.5, stored as alpha 128.
  const double oa = sa + da * (1 - sa);
  // When both paint and texel are fully clear there is nothing to store, and the mix below would
  // divide by zero.
  if (oa <= 0) return;
  auto mix = [&](int s, int shift) {
    const double dv = (d >> shift) & 255;
    // Texels hold colour not multiplied by alpha, so the weighted sum is divided by oa again.
    // Without that, soft edges on a clear picture would darken.
    return static_cast<int>(std::lround((s * sa + dv * da * (1 - sa)) / oa));
  };
  p.At(x, y) = Argb(static_cast<int>(std::lround(oa * 255)), mix(c.r, 16), mix(c.g, 8), mix(c.b, 0));
}

// Fills the shape `inside(x, y)` within a box, four samples a texel for soft edges.
template <class Inside>
void FillShape(Picture& p, int x0, int y0, int x1, int y1, const Colour& c, Inside inside) {
  // The box is clipped to the picture and its upper ends are exclusive, so an inverted or outlying
  // box draws nothing.
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
      // Counts the samples inside, 0 to 4, so coverage moves in quarter steps. Texel x spans x to
      // x + 1, and `inside` is asked in those continuous coordinates.
      int hits = 0;
      for (double sy : {0.25, 0.75})
        for (double sx : {0.25, 0.75}) hits += inside(x + sx, y + sy) ? 1 : 0;
      if (hits) Blend(p, x, y, c, hits / 4.0);
    }
}

void Ellipse(Picture& p, double cx, double cy, double rx, double ry, const Colour& c) {
  // The casts drop fractions, so the box is widened by a texel or so to keep the soft rim. With cx
  // 69 and rx 18 it runs from 50 up to, but not including, 89.
  FillShape(p, static_cast<int>(cx - rx) - 1, static_cast<int>(cy - ry) - 1,
            static_cast<int>(cx + rx) + 2, static_cast<int>(cy + ry) + 2, c,
            [&](double x, double y) {
              // Scales the ellipse to a unit circle, so both radii must be non-zero.
              const double dx = (x - cx) / rx, dy = (y - cy) / ry;
              return dx * dx + dy * dy <= 1;
            });
}

using Points = std::vector<std::array<double, 2>>;

void Polygon(Picture& p, const Points& pts, const Colour& c) {
  // The bounds start inverted and the first point replaces them. An empty list leaves them
  // inverted, so FillShape visits no texel and the lambda never runs.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (auto& q : pts) {
    minX = std::min(minX, q[0]), maxX = std::max(maxX, q[0]);
    minY = std::min(minY, q[1]), maxY = std::max(maxY, q[1]);
  }
  FillShape(p, static_cast<int>(minX) - 1, static_cast<int>(minY) - 1, static_cast<int>(maxX) + 2,
            static_cast<int>(maxY) + 2, c, [&](double x, double y) {
              // Even-odd rule: each edge crossed to the right of the sample flips the answer, so
              // outlines may be concave, as the hair shapes are, and may run in either direction.
              bool in = false;
              for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const auto& a = pts[i];
                const auto& b = pts[j];
                // Tests whether the edge's ends lie on different sides of the sample's row. A
                // level edge fails this, so the division in the next condition never meets a zero
                // height.
                if ((a[1] > y) != (b[1] > y) &&
                    x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
                  in = !in;
              }
              return in;
            });
}

void Rect(Picture& p, double x0, double y0, double x1, double y1, const Colour& c) {
  // Whole-number edges fall between texels and come out sharp: y from 0 to 2 fills exactly rows 0
  // and 1. Fractional edges come out soft.
  Polygon(p, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c);
}

// A vertical gradient over the whole picture's rows [y0, y1).
void Gradient(Picture& p, int y0, int y1, const Colour& top, const Colour& bottom) {
  for (int y = y0; y < y1; ++y) {
    // Dividing by the row count less one makes the last row exactly `bottom`: for 136 rows, row
    // 135 gives 135 / 135. A single row takes `top` and avoids dividing by zero.
    const double t = y1 - y0 > 1 ? static_cast<double>(y - y0) / (y1 - y0 - 1) : 0;
    auto lerp = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    const Colour c{lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b),
                   lerp(top.a, bottom.a)};
    // Rows are overwritten, alpha included, not blended. A gradient therefore goes down before the
    // shapes that belong on top of it.
    for (int x = 0; x < p.width; ++x)
      if (p.Inside(x, y)) p.At(x, y) = Pack(c);
  }
}

Colour Shade(const Colour& c, double f) {
  // Factors above 1 lighten and are held at 255: 200 at 1.3 would be 260. Alpha is left alone, so
  // a translucent colour stays equally translucent.
  auto s = [&](int v) { return std::clamp(static_cast<int>(v * f), 0, 255); };
  return {s(c.r), s(c.g), s(c.b), c.a};
}

// --- characters ---------------------------------------------------------

enum class Hair { Spiky, Ponytail, Cropped, Swept, Bob };

struct Character {
  const char* portrait;  // file under Texture/, as the portrait master names it
  const char* standing;  // file of the standing picture, or nullptr
  Colour background, skin, hair, jacket, trousers;
  Hair style;
  // The rows below fill these by position, so a row that sets a later flag must also spell out the
  // ones before it.
  bool beard = false, scar = false, headset = false, goggles = false;
};

// One portrait is written for each row, and a standing picture only where the second entry is not
// null. The five colours follow the order of the struct: background, skin, hair, jacket, trousers.
const Character kCharacters[] = {
    {"FaceKaito1.tga", "Story/KaitoStand.tga", {70, 110, 170}, {240, 205, 175}, {60, 45, 40},
     {40, 80, 150}, {50, 55, 70}, Hair::Spiky},
    {"FaceMio1.tga", "Story/MioStand.tga", {200, 120, 90}, {245, 210, 185}, {190, 90, 50},
     {210, 140, 40}, {70, 70, 80}, Hair::Ponytail, false, false, false, true},
    {"FaceGou1.tga", "Story/GouStand.tga", {90, 120, 80}, {205, 160, 125}, {70, 70, 70},
     {90, 100, 60}, {60, 60, 50}, Hair::Cropped, true},
    {"FaceVolg1.tga", nullptr, {110, 40, 40}, {215, 185, 165}, {200, 200, 210}, {40, 40, 45},
     {30, 30, 35}, Hair::Swept, false, true},
    {"FaceOperator1.tga", nullptr, {80, 90, 130}, {245, 215, 195}, {35, 35, 60},
     {230, 230, 235}, {60, 60, 90}, Hair::Bob, false, false, true},
};

// A head and shoulders with its centre at (cx, cy), `s` pixels to a unit.
void DrawBust(Picture& p, const Character& c, double cx, double cy, double s) {
  // The parts are painted back to front and each covers what came before, so the order of the
  // calls below is part of the drawing.
  const Colour dark{30, 25, 30};
  // Shoulders and collar.
  Polygon(p, {{cx - 1.9 * s, cy + 2.6 * s}, {cx - 1.2 * s, cy + 1.35 * s}, {cx + 1.2 * s, cy + 1.35 * s},
              {cx + 1.9 * s, cy + 2.6 * s}}, c.jacket);
  Polygon(p, {{cx - 0.45 * s, cy + 1.35 * s}, {cx, cy + 2.0 * s}, {cx + 0.45 * s, cy + 1.35 * s}},
          Shade(c.jacket, 0.6));
  // The neck starts at 0.6 units, well inside the head that ends at 1.0, so the head painted later
  // hides its upper end.
  Rect(p, cx - 0.3 * s, cy + 0.6 * s, cx + 0.3 * s, cy + 1.45 * s, Shade(c.skin, 0.85));
  // Hair behind the head.
  if (c.style == Hair::Ponytail) Ellipse(p, cx + 0.95 * s, cy + 0.35 * s, 0.4 * s, 0.9 * s, c.hair);
  // Wider than the head (1.1 units against 0.85), so after the head is painted hair still shows
  // down both sides.
  if (c.style == Hair::Bob) Ellipse(p, cx, cy + 0.1 * s, 1.1 * s, 1.05 * s, c.hair);
  // Head.
  Ellipse(p, cx, cy, 0.85 * s, 1.0 * s, c.skin);
  // The ears are centred almost on the head's edge, 0.86 against 0.85, so about half of each
  // stands out.
  Ellipse(p, cx - 0.86 * s, cy + 0.1 * s, 0.14 * s, 0.22 * s, Shade(c.skin, 0.9));
  Ellipse(p, cx + 0.86 * s, cy + 0.1 * s, 0.14 * s, 0.22 * s, Shade(c.skin, 0.9));
  // Hair on top.
  switch (c.style) {
    // Each outline climbs over the crown and comes back along the forehead, and the points on the
    // way back form the fringe.
    case Hair::Spiky:
      Polygon(p, {{cx - 0.95 * s, cy - 0.1 * s}, {cx - 1.0 * s, cy - 0.9 * s}, {cx - 0.6 * s, cy - 1.35 * s},
                  {cx - 0.3 * s, cy - 1.15 * s}, {cx, cy - 1.45 * s}, {cx + 0.35 * s, cy - 1.15 * s},
                  {cx + 0.7 * s, cy - 1.3 * s}, {cx + 1.0 * s, cy - 0.8 * s}, {cx + 0.9 * s, cy - 0.1 * s},
                  {cx + 0.6 * s, cy - 0.55 * s}, {cx + 0.2 * s, cy - 0.35 * s}, {cx - 0.2 * s, cy - 0.6 * s},
                  {cx - 0.6 * s, cy - 0.35 * s}},
              c.hair);
      break;
    case Hair::Ponytail:
    // These two share one cap of hair; the ellipse painted behind the head tells them apart.
    case Hair::Bob:
      Polygon(p, {{cx - 0.95 * s, cy + 0.2 * s}, {cx - 0.9 * s, cy - 0.8 * s}, {cx - 0.3 * s, cy - 1.2 * s},
                  {cx + 0.4 * s, cy - 1.15 * s}, {cx + 0.95 * s, cy - 0.7 * s}, {cx + 0.95 * s, cy + 0.2 * s},
                  {cx + 0.7 * s, cy - 0.4 * s}, {cx - 0.1 * s, cy - 0.55 * s}, {cx - 0.7 * s, cy - 0.3 * s}},
              c.hair);
      break;
    case Hair::Cropped:
      // Peaks only 0.08 units above the skull, so the hair looks close-cut.
      Polygon(p, {{cx - 0.85 * s, cy - 0.25 * s}, {cx - 0.75 * s, cy - 0.85 * s}, {cx, cy - 1.08 * s},
                  {cx + 0.75 * s, cy - 0.85 * s}, {cx + 0.85 * s, cy - 0.25 * s}, {cx + 0.6 * s, cy - 0.6 * s},
                  {cx - 0.6 * s, cy - 0.6 * s}},
              c.hair);
      break;
    case Hair::Swept:
      Polygon(p, {{cx - 0.9 * s, cy}, {cx - 0.85 * s, cy - 0.9 * s}, {cx + 0.1 * s, cy - 1.25 * s},
                  {cx + 1.1 * s, cy - 0.9 * s}, {cx + 0.95 * s, cy - 0.2 * s}, {cx + 0.3 * s, cy - 0.7 * s},
                  {cx - 0.5 * s, cy - 0.5 * s}},
              c.hair);
      break;
  }
  // Painted after the hair so that the strap and lenses sit on it, above the brows.
  if (c.goggles) {
    Rect(p, cx - 0.9 * s, cy - 0.72 * s, cx + 0.9 * s, cy - 0.58 * s, {60, 50, 40});
    Ellipse(p, cx - 0.35 * s, cy - 0.68 * s, 0.26 * s, 0.18 * s, {120, 200, 230});
    Ellipse(p, cx + 0.35 * s, cy - 0.68 * s, 0.26 * s, 0.18 * s, {120, 200, 230});
  }
  // Brows, eyes, nose, mouth.
  const double eyeY = cy + 0.05 * s;
  // Mirrors brow and eye about the face's centre line.
  for (double side : {-1.0, 1.0}) {
    const double ex = cx + side * 0.35 * s;
    Rect(p, ex - 0.2 * s, eyeY - 0.3 * s, ex + 0.2 * s, eyeY - 0.22 * s, Shade(c.hair, 0.7));
    Ellipse(p, ex, eyeY, 0.13 * s, 0.17 * s, {250, 250, 250});
    Ellipse(p, ex, eyeY + 0.02 * s, 0.08 * s, 0.12 * s, dark);
    // The glint is shifted the same way in both eyes, not mirrored, so the light seems to come
    // from one side.
    Ellipse(p, ex + 0.03 * s, eyeY - 0.03 * s, 0.03 * s, 0.03 * s, {255, 255, 255});
  }
  Polygon(p, {{cx, cy + 0.15 * s}, {cx - 0.08 * s, cy + 0.38 * s}, {cx + 0.06 * s, cy + 0.38 * s}},
          Shade(c.skin, 0.8));
  // Goes on before the mouth, which lies inside the beard's area and would otherwise be covered.
  if (c.beard) {
    Polygon(p, {{cx - 0.8 * s, cy + 0.2 * s}, {cx - 0.5 * s, cy + 0.9 * s}, {cx, cy + 1.05 * s},
                {cx + 0.5 * s, cy + 0.9 * s}, {cx + 0.8 * s, cy + 0.2 * s}, {cx + 0.4 * s, cy + 0.5 * s},
                {cx - 0.4 * s, cy + 0.5 * s}},
            Shade(c.hair, 1.1));
  }
  Rect(p, cx - 0.22 * s, cy + 0.56 * s, cx + 0.22 * s, cy + 0.63 * s, {150, 60, 60});
  // Painted after the eyes because it runs down across the outer part of the right-hand one.
  if (c.scar)
    Polygon(p, {{cx + 0.2 * s, cy - 0.45 * s}, {cx + 0.28 * s, cy - 0.45 * s}, {cx + 0.62 * s, cy + 0.4 * s},
                {cx + 0.54 * s, cy + 0.4 * s}},
            {170, 90, 90});
  // One ear cup on the left and a thin arm that ends beside the mouth.
  if (c.headset) {
    Rect(p, cx - 1.0 * s, cy - 0.2 * s, cx - 0.75 * s, cy + 0.35 * s, {50, 50, 60});
    Polygon(p, {{cx - 0.85 * s, cy + 0.3 * s}, {cx - 0.8 * s, cy + 0.25 * s}, {cx - 0.1 * s, cy + 0.65 * s},
                {cx - 0.15 * s, cy + 0.72 * s}},
            {50, 50, 60});
  }
}

Picture Portrait(const Character& c) {
  Picture p(128, 128);
  Gradient(p, 0, 128, Shade(c.background, 1.3), Shade(c.background, 0.7));
  for (int i = 0; i < 6; ++i)  // soft light stripes
    Rect(p, -20 + i * 30, 0, -8 + i * 30, 128, {255, 255, 255, 18});
  // At 34 pixels a unit the hair tops out near row 9, while the shoulders, 64.6 pixels to each
  // side and down to row 146, run off the picture and are clipped.
  DrawBust(p, c, 64, 58, 34);
  return p;
}

Picture Standing(const Character& c) {
  Picture p(200, 400);  // transparent around the figure
  const double cx = 100, s = 38;
  // Legs and boots.
  Polygon(p, {{cx - 48, 230}, {cx - 6, 230}, {cx - 10, 370}, {cx - 40, 370}}, c.trousers);
  Polygon(p, {{cx + 6, 230}, {cx + 48, 230}, {cx + 40, 370}, {cx + 10, 370}}, Shade(c.trousers, 0.85));
  // The boots begin at 362, above the trousers' end at 370, so no gap shows between them.
  Rect(p, cx - 46, 362, cx - 4, 392, {45, 35, 30});
  Rect(p, cx + 4, 362, cx + 46, 392, {45, 35, 30});
  // Body and arms.
  Polygon(p, {{cx - 70, 125}, {cx + 70, 125}, {cx + 55, 245}, {cx - 55, 245}}, c.jacket);
  Polygon(p, {{cx - 70, 125}, {cx - 92, 240}, {cx - 74, 244}, {cx - 52, 150}}, Shade(c.jacket, 0.8));
  Polygon(p, {{cx + 70, 125}, {cx + 92, 240}, {cx + 74, 244}, {cx + 52, 150}}, Shade(c.jacket, 0.8));
  // The hands lie over the ends of the sleeves, which finish at 240 to 244.
  Ellipse(p, cx - 83, 250, 11, 13, c.skin);
  Ellipse(p, cx + 83, 250, 11, 13, c.skin);
  Rect(p, cx - 55, 215, cx + 55, 228, Shade(c.trousers, 0.6));  // belt
  Rect(p, cx - 3, 130, cx + 3, 215, Shade(c.jacket, 0.65));     // zip
  // The bust comes last: at this scale its shoulders span about rows 121 to 169 and cover the top
  // edge of the body and of the zip.
  DrawBust(p, c, cx, 70, s);
  return p;
}

// --- the message box ----------------------------------------------------

Picture MessageBox() {
  Picture p(512, 136);
  // Alpha of 205 to 215 lets a little of the scene show through behind the text.
  Gradient(p, 0, 136, {24, 34, 70, 205}, {10, 14, 34, 215});
  const Colour edge{170, 185, 220}, inner{90, 110, 160};
  Rect(p, 0, 0, 512, 2, edge);
  Rect(p, 0, 134, 512, 136, edge);
  Rect(p, 0, 0, 2, 136, edge);
  Rect(p, 510, 0, 512, 136, edge);
  Rect(p, 5, 5, 507, 6, inner);
  Rect(p, 5, 130, 507, 131, inner);
  return p;
}

// The portrait shows through: the frame covers only its border.
Picture PortraitFrame() {
  Picture p(136, 136);
  const Colour steel{150, 160, 175}, dark{40, 45, 55}, light{220, 225, 235};
  // The steel plate is inset by one texel, which leaves this dark one as an outline.
  Rect(p, 0, 0, 136, 136, dark);
  Rect(p, 1, 1, 135, 135, steel);
  // Light along the top and left only makes the plate look raised.
  Rect(p, 1, 1, 135, 2, light);
  Rect(p, 1, 1, 2, 135, light);
  // Texels are cleared directly because blending a fully clear colour changes nothing, so Rect
  // could not cut this hole. The window is 124 by 124: columns 4 to 127, rows 6 to 129.
  for (int y = 6; y < 130; ++y)
    for (int x = 4; x < 128; ++x) p.At(x, y) = 0;  // the window over the portrait
  Rect(p, 3, 5, 129, 6, dark);
  Rect(p, 3, 130, 129, 131, dark);
  // The rivets follow the cut because each reaches a little into a corner of the window, and
  // clearing afterwards would slice them.
  for (double x : {4.0, 128.0})
    for (double y : {6.0, 130.0}) Ellipse(p, x, y, 3, 3, light);
  return p;
}

// Four frames side by side: an arrow that bobs down and back.
Picture PageCursor() {
  Picture p(96, 32);
  // Rows down for each frame. The fourth repeats the second, so playing the frames in a circle
  // moves the arrow smoothly down and back.
  const double drop[] = {6, 9, 12, 9};
  for (int f = 0; f < 4; ++f) {
    // Frames are 24 texels wide, four filling the 96. At the lowest drop the tip is at row 24,
    // within the 32.
    const double x = f * 24, y = drop[f];
    Polygon(p, {{x + 4, y}, {x + 20, y}, {x + 12, y + 12}}, {255, 230, 140});
    Polygon(p, {{x + 8, y + 2}, {x + 16, y + 2}, {x + 12, y + 8}}, {255, 255, 230});
  }
  return p;
}

// --- the layers' pictures -----------------------------------------------

// Buildings along the bottom; the middle stays low (the river) so the
// crystal behind shows through the thin sky.
void Skyline(Picture& p, const Colour& wall, const Colour& window, unsigned seed) {
  // A small linear congruential generator whose unsigned wrap-around is well defined, so a seed
  // gives the same skyline on every run. Buildings and windows draw from one sequence, so changing
  // the window grid also changes the buildings after it.
  unsigned r = seed;
  auto next = [&r] {
    r = r * 1103515245u + 12345u;
    // Uses the upper bits, since the low bits of such a generator repeat after short periods.
    return (r >> 16) & 0x7FFF;
  };
  for (int x = 0; x < p.width;) {
    const int w = 26 + static_cast<int>(next() % 40);
    // Judged by the building's left edge alone, in texels that do not scale with the picture's
    // width.
    const bool middle = x > 230 && x < 390;
    // Low buildings are 20 to 39 high, the others 60 to 179.
    const int h = middle ? 20 + static_cast<int>(next() % 20) : 60 + static_cast<int>(next() % 120);
    const int top = p.height - h;
    // Stops two texels short of the next building, leaving a slit of sky between them.
    Rect(p, x, top, x + w - 2, p.height, wall);
    for (int wy = top + 8; wy < p.height - 6; wy += 12)
      for (int wx = x + 5; wx < x + w - 8; wx += 9)
        if (next() % 3) Rect(p, wx, wy, wx + 4, wy + 5, window);
    // The width is at least 26, so the loop ends; a last building that overhangs the edge is
    // clipped.
    x += w;
  }
  Rect(p, 0, p.height - 8, p.width, p.height, Shade(wall, 0.7));
}

Picture CityDusk(int width = 620) {
  Picture p(width, 290);
  Gradient(p, 0, 290, {90, 60, 140, 120}, {250, 140, 70, 230});
  // The sun keeps its distance from the right edge: column 500 at the default width, 680 at 800.
  // The stacks stay at fixed columns on the left.
  Ellipse(p, width - 120, 200, 46, 46, {255, 200, 120, 230});
  Polygon(p, {{40, 290}, {60, 150}, {78, 150}, {98, 290}}, {70, 45, 60});  // the furnace stacks
  Polygon(p, {{110, 290}, {126, 170}, {140, 170}, {156, 290}}, {70, 45, 60});
  Ellipse(p, 69, 140, 18, 10, {200, 120, 110, 150});
  // Comes last so that the buildings stand in front of the stacks' feet and the low sun.
  Skyline(p, {55, 35, 55}, {255, 200, 110}, 7);
  return p;
}

// The dusk city over the whole screen, for the prologue's first pages: the
// BG layer covers only (10, 10) to (630, 300) and left the right of the
// screen black. The harbour water below the skyline takes the sun's glow.
Picture CityDuskWide() {
  Picture p(800, 600);
  const Picture city = CityDusk(800);
  // A straight copy, not a blend, keeps the city's own alpha. Only its 290 rows are filled here
  // and the water takes the rest.
  for (int y = 0; y < city.height; ++y)
    for (int x = 0; x < city.width; ++x) p.At(x, y) = city.At(x, y);
  Gradient(p, city.height, p.height, {60, 40, 70, 230}, {15, 12, 30, 235});
  for (int i = 0; i < 9; ++i) {  // the sun's path on the water
    // Streaks shrink as they come nearer: half-width 40 at row 302 down to 8 at row 414.
    const double y = city.height + 12 + i * 14, half = 40 - i * 4;
    // Centred on 680, where CityDusk puts the sun for a width of 800. Change one and the other
    // must follow.
    Rect(p, 680 - half, y, 680 + half, y + 3, {250, 170, 90, 120});
  }
  return p;
}

Picture CityNight() {
  Picture p(620, 290);
  Gradient(p, 0, 290, {10, 14, 40, 150}, {30, 40, 90, 230});
  unsigned r = 99;
  for (int i = 0; i < 90; ++i) {
    r = r * 1103515245u + 12345u;
    // Column and row come from different bits of one draw. Rows stay under 170, which keeps the
    // stars in the upper sky.
    const int x = static_cast<int>((r >> 8) % 620), y = static_cast<int>((r >> 20) % 170);
    Blend(p, x, y, {255, 255, 230}, 0.8);
  }
  Ellipse(p, 120, 60, 22, 22, {240, 240, 215, 240});
  // A disc of night colour, set up and to the right, leaves a crescent. It is not quite opaque, so
  // the moon's dark part stays faintly visible.
  Ellipse(p, 130, 54, 20, 20, {20, 26, 60, 200});
  Skyline(p, {20, 24, 45}, {255, 220, 120}, 21);
  return p;
}

Picture Hangar() {
  Picture p(620, 290);
  Gradient(p, 0, 290, {70, 75, 85, 235}, {40, 42, 48, 240});
  for (int x = 0; x < 620; x += 62) Rect(p, x, 0, x + 4, 290, {95, 100, 110});  // wall ribs
  Rect(p, 0, 40, 620, 46, {95, 100, 110});
  // Painted after the ribs so that it hides those crossing the doorway.
  Rect(p, 150, 70, 470, 290, {25, 28, 34, 245});  // the open door, night outside
  for (int i = 0; i < 5; ++i) Ellipse(p, 80 + i * 115, 22, 14, 7, {255, 240, 190});
  // A tank in the doorway.
  const Colour hull{85, 100, 80};
  // Running gear first, then hull, turret and barrel; the road wheels follow on top of the tracks.
  Polygon(p, {{190, 250}, {430, 250}, {450, 275}, {170, 275}}, Shade(hull, 0.7));
  Rect(p, 200, 210, 420, 252, hull);
  Rect(p, 260, 180, 360, 212, Shade(hull, 1.15));
  Rect(p, 360, 190, 470, 200, Shade(hull, 0.9));
  for (int i = 0; i < 7; ++i) Ellipse(p, 195 + i * 38, 264, 12, 9, {40, 40, 40});
  // The floor starts at row 275, where the tracks end, so the tank stands on it.
  Rect(p, 0, 275, 620, 290, {60, 60, 62});
  return p;
}

Picture Emblem() {
  Picture p(400, 400);
  Ellipse(p, 200, 200, 180, 180, {230, 230, 235, 235});
  // The smaller disc leaves a pale ring 12 texels wide.
  Ellipse(p, 200, 200, 168, 168, {60, 70, 90, 235});
  const Colour hawk{185, 190, 200};
  // Wings, body, head and beak of a grey hawk.
  Polygon(p, {{200, 170}, {60, 120}, {90, 175}, {70, 200}, {110, 215}, {200, 230}}, hawk);
  // The first wing mirrored about column 200: 60 becomes 340, 90 becomes 310.
  Polygon(p, {{200, 170}, {340, 120}, {310, 175}, {330, 200}, {290, 215}, {200, 230}}, hawk);
  Polygon(p, {{175, 160}, {225, 160}, {235, 280}, {200, 320}, {165, 280}}, Shade(hawk, 0.9));
  Ellipse(p, 200, 140, 28, 30, Shade(hawk, 1.1));
  Polygon(p, {{214, 138}, {240, 150}, {214, 156}}, {240, 190, 60});
  Ellipse(p, 208, 134, 5, 5, {20, 20, 20});
  return p;
}

Picture CityMap() {
  Picture p(190, 140);
  Gradient(p, 0, 140, {215, 205, 170, 235}, {195, 180, 140, 235});
  Polygon(p, {{0, 0}, {190, 0}, {190, 30}, {120, 42}, {60, 36}, {0, 44}}, {90, 140, 190, 235});  // sea
  Polygon(p, {{0, 110}, {60, 100}, {190, 112}, {190, 140}, {0, 140}}, {225, 195, 120, 235});  // dunes
  Rect(p, 90, 30, 96, 110, {150, 150, 150});  // the main road
  Rect(p, 30, 70, 160, 75, {150, 150, 150});
  // Marks go on after the roads, so none is crossed by one.
  const Colour mark{200, 40, 40};
  Ellipse(p, 100, 40, 6, 6, mark);  // north port
  Ellipse(p, 45, 72, 6, 6, mark);   // ironworks
  Ellipse(p, 130, 118, 6, 6, mark);  // dune base
  // The border comes last because sea and dunes run right to the picture's edges.
  Rect(p, 0, 0, 190, 2, {60, 50, 40});
  Rect(p, 0, 138, 190, 140, {60, 50, 40});
  Rect(p, 0, 0, 2, 140, {60, 50, 40});
  Rect(p, 188, 0, 190, 140, {60, 50, 40});
  return p;
}

// --- the crystal --------------------------------------------------------

std::string Crystal() {
  XMesh mesh;
  XMaterial glass = XMaterial::Plain(0.45f, 0.8f, 1.0f, 0.85f);
  glass.power = 24;
  glass.specular = 0.9f;
  glass.emissive = 0.12f;
  const int m = mesh.AddMaterial(glass);
  // Leaning 15 degrees toward the viewer, so its facets catch the light from
  // above at different angles as it turns.
  const double lean = 15 * kPi / 180;
  // A turn about the x axis. The top point (0, 0.42, 0) lands near (0, 0.41, -0.11), so the upper
  // end leans toward -z.
  auto tilt = [&](double x, double y, double z) {
    return Vec3{static_cast<float>(x), static_cast<float>(y * std::cos(lean) + z * std::sin(lean)),
                static_cast<float>(-y * std::sin(lean) + z * std::cos(lean))};
  };
  // The widest ring sits at 0.1, not halfway, so the upper part is 0.32 tall and the lower 0.52.
  // Every point goes through `tilt`, so the whole shape leans together.
  const Vec3 top = tilt(0, 0.42, 0), bottom = tilt(0, -0.42, 0);
  const int sides = 8;
  std::vector<Vec3> ring;
  for (int i = 0; i < sides; ++i) {
    const double a = 2 * kPi * i / sides;
    ring.push_back(tilt(0.22 * std::cos(a), 0.1, 0.22 * std::sin(a)));
  }
  // The crystal holds the origin, so a face's centre points outward.
  auto centre = [](const Vec3& p, const Vec3& q, const Vec3& r) {
    return Vec3{(p.x + q.x + r.x) / 3, (p.y + q.y + r.y) / 3, (p.z + q.z + r.z) / 3};
  };
  for (int i = 0; i < sides; ++i) {
    const Vec3& a = ring[i];
    // The remainder joins the last ring point to the first and closes the crystal: eight faces
    // above, eight below.
    const Vec3& b = ring[(i + 1) % sides];
    mesh.AddFace({top, a, b}, m, centre(top, a, b));
    mesh.AddFace({bottom, a, b}, m, centre(bottom, a, b));
  }
  return mesh.Text("Crystal");
}

// --- music ----------------------------------------------------------------

constexpr int kBeat = kMidiDivision;

// A looping tune: a melody over one chord a bar and a bass.
struct Tune {
  const char* name;
  int bpm;
  int leadProgram, padProgram, bassProgram;
  // Each step is a key and its length in beats, and key 0 stands for a rest. The lengths must add
  // up to four beats for every chord, because the tune's length is taken from the chords alone.
  std::vector<MidiStep> melody;
  // No chord may be empty: its first key also gives the bass its root.
  std::vector<std::vector<int>> chords;  // one a bar
  int bassPattern;                       // 0 long roots, 1 walking eighths
};

std::string TuneBytes(const Tune& t) {
  const int bars = static_cast<int>(t.chords.size());
  // Eight chords make 32 beats. Every track gets this same end, so a closing rest still counts and
  // the parts come round together.
  const int end = bars * 4 * kBeat;
  MidiTrack tempo;
  tempo.Header(t.name, t.bpm);
  tempo.end = end;
  MidiTrack lead;
  lead.Program(0, 0, t.leadProgram);
  // Controller 7 is channel volume: the pad is set at 70, under the lead's 96 and the bass's 92.
  lead.Control(0, 0, 7, 96);
  lead.Control(0, 0, 91, 60);  // reverb
  PlaySteps(lead, 0, 0, t.melody, 88);
  lead.end = end;
  MidiTrack pad;
  pad.Program(0, 1, t.padProgram);
  pad.Control(0, 1, 7, 70);
  pad.Control(0, 1, 91, 80);
  MidiTrack bass;
  bass.Program(0, 2, t.bassProgram);
  bass.Control(0, 2, 7, 92);
  for (int bar = 0; bar < bars; ++bar) {
    const int at = bar * 4 * kBeat;
    // Held 20 ticks short of the bar, so a key shared with the next chord is released before it is
    // struck again. The first two chords of the prologue share 60 and 64.
    for (int key : t.chords[bar]) pad.Note(at, 4 * kBeat - 20, 1, key, 62);
    // An octave below the chord's first key: 60 gives 48.
    const int root = t.chords[bar][0] - 12;
    if (t.bassPattern == 0) {
      bass.Note(at, 2 * kBeat - 20, 2, root, 84);
      // Seven semitones up, a fifth, and softer than the root on the first beat.
      bass.Note(at + 2 * kBeat, 2 * kBeat - 20, 2, root + 7, 76);
    } else {
      // Semitones above the root, one for each eighth: 7 is the fifth and 12 the octave.
      const int walk[] = {0, 0, 7, 0, 12, 7, 0, 7};
      // Multiplying before halving keeps the odd eighths in place, and the 30 ticks taken off
      // separate repeated keys.
      for (int e = 0; e < 8; ++e) bass.Note(at + e * kBeat / 2, kBeat / 2 - 30, 2, root + walk[e], 80);
    }
  }
  pad.end = end;
  bass.end = end;
  return MidiBytes({&tempo, &lead, &pad, &bass});
}

// Eight bars at 84 beats a minute last about 23 seconds before the loop.
const Tune kPrologue{"Prologue", 84, 0 /* piano */, 48 /* strings */, 32 /* acoustic bass */,
                     {{72, 1}, {74, .5}, {76, .5}, {79, 1.5}, {76, .5},
                      {74, 1}, {72, 1}, {69, 2},
                      {71, 1}, {72, .5}, {74, .5}, {77, 1.5}, {76, .5},
                      {74, 3}, {0, 1},
                      {72, 1}, {74, .5}, {76, .5}, {79, 1}, {81, 1},
                      {79, 1}, {77, 1}, {76, 2},
                      {74, 1}, {76, .5}, {77, .5}, {74, 1}, {71, 1},
                      {72, 3}, {0, 1}},
                     {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                      {60, 64, 67}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}},
                     0};

// The G sharps (68 and 56) against A minor keep this one tense, and it alone uses the walking
// bass.
const Tune kEvent{"Event", 100, 71 /* clarinet */, 49 /* slow strings */, 38 /* synth bass */,
                  {{69, 1.5}, {72, .5}, {71, 1}, {69, 1},
                   {68, 2}, {64, 2},
                   {69, 1.5}, {72, .5}, {76, 1}, {74, 1},
                   {72, 1}, {71, 1}, {69, 2},
                   {77, 1.5}, {76, .5}, {74, 1}, {72, 1},
                   {71, 2}, {68, 2},
                   {69, 1}, {71, 1}, {72, 1}, {74, 1},
                   {76, 3}, {0, 1}},
                  {{57, 60, 64}, {56, 59, 64}, {57, 60, 64}, {53, 57, 60},
                   {50, 53, 57}, {52, 56, 59}, {53, 57, 60}, {52, 56, 59}},
                  1};

// Begins and ends on the same F chord, so the loop has no jump in harmony.
const Tune kEnding{"Ending", 76, 73 /* flute */, 48 /* strings */, 32,
                   {{77, 1}, {76, .5}, {77, .5}, {81, 2},
                    {79, 1}, {77, 1}, {74, 2},
                    {72, 1}, {74, .5}, {76, .5}, {77, 1}, {79, 1},
                    {81, 3}, {0, 1},
                    {82, 1}, {81, .5}, {79, .5}, {77, 1}, {74, 1},
                    {76, 1}, {77, 1}, {79, 2},
                    {77, 1}, {76, 1}, {74, 1}, {72, 1},
                    {77, 3}, {0, 1}},
                   {{53, 57, 60}, {50, 53, 57}, {58, 62, 65}, {53, 57, 60},
                    {58, 62, 65}, {55, 58, 62}, {60, 64, 67}, {53, 57, 60}},
                   0};

// A door chime: two bell tones, high then low.
std::vector<double> Chime() {
  // Starts as silence 1.4 seconds long, and the notes are added into it.
  std::vector<double> s(static_cast<size_t>(kWavRate * 1.4), 0.0);
  const struct { double freq, start; } notes[] = {{1318.5, 0.0}, {1046.5, 0.35}};
  for (const auto& n : notes) {
    const size_t first = static_cast<size_t>(n.start * kWavRate);
    // Each tone rings to the end of the buffer, so the second sounds over the tail of the first.
    for (size_t i = first; i < s.size(); ++i) {
      const double t = static_cast<double>(i - first) / kWavRate;
      // Falls to about 37% every 0.35 seconds. By the end the first tone is down to about 2% and
      // the second to 5%, so the cut-off is faint.
      const double env = std::exp(-t / 0.35);
      // A partial at 2.76 times the pitch, not a whole multiple, gives the metallic ring of a
      // bell. One tone peaks below 0.46 and both together below 0.63, so the sum stays under 1.
      s[i] += 0.35 * env * (std::sin(2 * kPi * n.freq * t) + 0.3 * std::sin(2 * kPi * n.freq * 2.76 * t));
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_story <GameData folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path texture = root / "Texture";
  const char* tool = "content_story";
  bool ok = true;
  // The write stands to the left of `&& ok`, here and below, so it still runs after an earlier
  // failure. One bad file does not stop the rest, but the exit code reports it.
  ok = WritePicture(texture / "MsgBox" / "MsgBox.dds", MessageBox(), tool) && ok;
  ok = WritePicture(texture / "MsgBox" / "CharaPicFrame.dds", PortraitFrame(), tool) && ok;
  ok = WritePicture(texture / "MsgBox" / "Cursor.tga", PageCursor(), tool) && ok;
  for (const Character& c : kCharacters) {
    ok = WritePicture(texture / c.portrait, Portrait(c), tool) && ok;
    // The null test must come first, since a path cannot be built from a null name.
    if (c.standing) ok = WritePicture(texture / c.standing, Standing(c), tool) && ok;
  }
  ok = WritePicture(texture / "Story" / "CityDusk.tga", CityDusk(), tool) && ok;
  ok = WritePicture(texture / "Story" / "CityDuskWide.tga", CityDuskWide(), tool) && ok;
  ok = WritePicture(texture / "Story" / "CityNight.tga", CityNight(), tool) && ok;
  ok = WritePicture(texture / "Story" / "Hangar.tga", Hangar(), tool) && ok;
  ok = WritePicture(texture / "Story" / "Emblem.tga", Emblem(), tool) && ok;
  ok = WritePicture(texture / "Story" / "CityMap.tga", CityMap(), tool) && ok;
  ok = WriteFile(root / "XFile" / "Crystal.x", Crystal(), tool) && ok;
  ok = WriteFile(root / "Music" / "MIDI" / "Prologue.mid", TuneBytes(kPrologue), tool) && ok;
  ok = WriteFile(root / "Music" / "MIDI" / "Event.mid", TuneBytes(kEvent), tool) && ok;
  ok = WriteFile(root / "Music" / "MIDI" / "Ending.mid", TuneBytes(kEnding), tool) && ok;
  ok = WriteFile(root / "Music" / "SE" / "Chime.wav", WavBytes(Chime()), tool) && ok;
  return ok ? 0 : 1;
}
