// The road of play's demo content, drawn from a few rules so it stays
// readable as source:
//
//   content_road <GameData folder> <MapItemDataMaster.txt>
//
// writes the city map model (MenuMap1.x, a small city with a landmark under
// every place the map-item master names), the board's arrow (Cursor1.tga),
// the city map's tune (StageSelect.mid), the five battle stages (Stage1.x to
// Stage5.x with their four floor textures), the battle's sky (Skyboard1.bmp) and
// the time-up sign (Msg\Time Up!!.dds).

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "Midi.h"
#include "Picture.h"
#include "XMesh.h"

namespace {

using content::Picture;
using content::Rgb;
using content::Vec3;
using content::XMaterial;
using content::XMesh;

const char* const kTool = "content_road";

// --- mesh helpers -------------------------------------------------------------

// A slope between y 0 and `h` over [x0, x1] x [z0, z1], rising toward
// `dir` (0 +x, 1 -x, 2 +z, 3 -z), with its two side triangles and, unless
// `open`, the upright face at its high end.
void AddRamp(XMesh& m, float x0, float x1, float z0, float z1, float y0, float h, int dir,
             int material, bool open = false) {
  const float y1 = y0 + h;
  if (dir == 0 || dir == 1) {
    const float lo = dir == 0 ? x0 : x1, hi = dir == 0 ? x1 : x0;
    const float out = dir == 0 ? -1.0f : 1.0f;  // the slope faces back down it
    m.AddFace({{lo, y0, z0}, {hi, y1, z0}, {hi, y1, z1}, {lo, y0, z1}}, material, {out, 1, 0});
    m.AddFace({{lo, y0, z0}, {hi, y0, z0}, {hi, y1, z0}}, material, {0, 0, -1});
    m.AddFace({{lo, y0, z1}, {hi, y0, z1}, {hi, y1, z1}}, material, {0, 0, 1});
    if (!open) m.AddFace({{hi, y0, z0}, {hi, y1, z0}, {hi, y1, z1}, {hi, y0, z1}}, material, {-out, 0, 0});
  } else {
    const float lo = dir == 2 ? z0 : z1, hi = dir == 2 ? z1 : z0;
    const float out = dir == 2 ? -1.0f : 1.0f;
    m.AddFace({{x0, y0, lo}, {x0, y1, hi}, {x1, y1, hi}, {x1, y0, lo}}, material, {0, 1, out});
    m.AddFace({{x0, y0, lo}, {x0, y0, hi}, {x0, y1, hi}}, material, {-1, 0, 0});
    m.AddFace({{x1, y0, lo}, {x1, y0, hi}, {x1, y1, hi}}, material, {1, 0, 0});
    if (!open) m.AddFace({{x0, y0, hi}, {x0, y1, hi}, {x1, y1, hi}, {x1, y0, hi}}, material, {0, 0, -out});
  }
}

// A hill of four slopes: two long ones meeting at a ridge along x (alongX)
// or along z, and one at each end rising as steeply, so no side of it
// stands upright.
void AddRidge(XMesh& m, float x0, float x1, float z0, float z1, float y0, float h, bool alongX,
              int material) {
  // Worked in (a, b): a along the ridge, b across it.
  const float a0 = alongX ? x0 : z0, a1 = alongX ? x1 : z1, b0 = alongX ? z0 : x0, b1 = alongX ? z1 : x1;
  const float bm = (b0 + b1) / 2, y1 = y0 + h;
  const float inset = std::fmin((b1 - b0) / 2, (a1 - a0) / 2);
  const float r0 = a0 + inset, r1 = a1 - inset;  // the ridge line's ends
  auto at = [alongX](float a, float y, float b) { return alongX ? Vec3{a, y, b} : Vec3{b, y, a}; };
  for (const float b : {b0, b1}) {
    const Vec3 out = at(0, 1, b == b0 ? -1.0f : 1.0f);
    if (r1 > r0) m.AddFace({at(a0, y0, b), at(a1, y0, b), at(r1, y1, bm), at(r0, y1, bm)}, material, out);
    else m.AddFace({at(a0, y0, b), at(a1, y0, b), at(r0, y1, bm)}, material, out);
  }
  m.AddFace({at(a0, y0, b0), at(a0, y0, b1), at(r0, y1, bm)}, material, at(-1, 1, 0));
  m.AddFace({at(a1, y0, b0), at(a1, y0, b1), at(r1, y1, bm)}, material, at(1, 1, 0));
}

// The floor in 10-unit tiles, each carrying the floor texture once.
void AddFloor(XMesh& m, float x0, float x1, float z0, float z1, float y, int material) {
  const float tile = 10;
  for (float x = x0; x < x1; x += tile) {
    for (float z = z0; z < z1; z += tile) {
      const float xe = std::fmin(x + tile, x1), ze = std::fmin(z + tile, z1);
      m.AddFace({{x, y, ze}, {xe, y, ze}, {xe, y, z}, {x, y, z}}, material, {0, 1, 0});
    }
  }
}

// The chase camera stands 3.75 behind its tank with no rule that keeps it
// inside the arena, so a tank backed against a wall has its eye outside.
// The walls are a closed ring 2 thick whose faces look toward the arena,
// the outer ones too: from outside or inside the ring every face between
// the eye and the tank turns its back to the eye and is culled, while the
// side rays meet the inner faces as before. Only a skirt at the foot of the
// outer side looks out, so that round a tank's feet the ring is closed
// ground and a tank pushed into it (a push from another tank can carry it
// past the side rays' reach) is held where it stood; the eye's line down to
// the tank crosses the outer side far above the skirt. Outside lies a strip
// of darker floor, so an eye out there sees ground under it, not the sky.
void AddWalls(XMesh& m, float x0, float x1, float z0, float z1, float y, int material, int outside) {
  const float t = 2, h = 5, apron = 8;
  const float skirt = 0.5f;  // well above the settling rule's side rays, 0.05 over the feet
  struct Side {
    Vec3 in0, in1, out0, out1, toArena;  // the inner and outer edges, along the floor
  };
  const Side sides[] = {
      {{x0, y, z0}, {x1, y, z0}, {x0 - t, y, z0 - t}, {x1 + t, y, z0 - t}, {0, 0, 1}},
      {{x0, y, z1}, {x1, y, z1}, {x0 - t, y, z1 + t}, {x1 + t, y, z1 + t}, {0, 0, -1}},
      {{x0, y, z0}, {x0, y, z1}, {x0 - t, y, z0 - t}, {x0 - t, y, z1 + t}, {1, 0, 0}},
      {{x1, y, z0}, {x1, y, z1}, {x1 + t, y, z0 - t}, {x1 + t, y, z1 + t}, {-1, 0, 0}},
  };
  auto up = [](Vec3 v, float by) { return Vec3{v.x, v.y + by, v.z}; };
  for (const Side& w : sides) {
    m.AddFace({w.in0, w.in1, up(w.in1, h), up(w.in0, h)}, material, w.toArena);
    m.AddFace({w.out0, w.out1, up(w.out1, skirt), up(w.out0, skirt)}, material, {-w.toArena.x, 0, -w.toArena.z});
    m.AddFace({up(w.out0, skirt), up(w.out1, skirt), up(w.out1, h), up(w.out0, h)}, material, w.toArena);
    m.AddFace({up(w.in0, h), up(w.in1, h), up(w.out1, h), up(w.out0, h)}, material, {0, 1, 0});
  }
  // The strip runs under the ring too, as its floor: an eye inside the ring
  // looks down onto ground.
  const float r = t + apron;
  AddFloor(m, x0 - r, x1 + r, z0 - r, z0, y, outside);
  AddFloor(m, x0 - r, x1 + r, z1, z1 + r, y, outside);
  AddFloor(m, x0 - r, x0, z0, z1, y, outside);
  AddFloor(m, x1, x1 + r, z0, z1, y, outside);
}

// One battle stage: the arena, a deck reached by a ramp (its other edges a
// drop), a hill of four slopes, and some cover. Whatever stands upright
// inside the arena is at most kLowFace high: a tank backed against it has
// its eye outside it and above, and the eye looks over it down to the tank
// (a light tank's turret is under 0.5 high). That is still above the side
// rays (0.5 up) and the shots (0.625 up), so it stops both. The slopes rise
// less than the line from the eye to the tank does (0.5 in 1), so the eye
// never looks at one from under it.
constexpr float kLowFace = 0.7f;
struct StagePlan {
  const char* file;
  const char* floorTexture;
  float x0, x1, z0, z1, y;  // the arena and its floor height
  XMaterial wall, deck, hill, cover;
  struct Deck {
    float x0, x1, z0, z1;
    float r0, r1, rFrom, rTo;  // the ramp: its width span and its run
    int dir;                   // which way the ramp rises
  };
  std::vector<Deck> decks;
  struct Ridge {
    float x0, x1, z0, z1, h;
    bool alongX;
  };
  std::vector<Ridge> hills;
  struct Block {
    float x0, z0, x1, z1;
  };
  std::vector<Block> boxes;  // cover
  // The whole stage turned about the vertical axis (degrees), built into the
  // mesh: the battle fights on the mesh as it stands in its file, so a stage
  // is never turned by its stage file.
  float turn = 0;
};

bool WriteStage(const std::string& dir, const StagePlan& s) {
  XMesh m;
  const int floor = m.AddMaterial(XMaterial::Textured(s.floorTexture));
  XMaterial shaded = XMaterial::Textured(s.floorTexture);
  shaded.r = shaded.g = shaded.b = 0.55f;
  const int outside = m.AddMaterial(shaded);
  // The light falls from above toward +z, so faces that look along x get
  // only its ambient part and showed nearly black; a little glow of their
  // own keeps the ends of hills, decks and walls readable.
  auto glowing = [](XMaterial m) {
    m.emissive = 0.16f;
    return m;
  };
  const int wall = m.AddMaterial(glowing(s.wall));
  const int deck = m.AddMaterial(glowing(s.deck));
  const int hill = m.AddMaterial(glowing(s.hill));
  const int cover = m.AddMaterial(glowing(s.cover));
  AddFloor(m, s.x0, s.x1, s.z0, s.z1, s.y, floor);
  AddWalls(m, s.x0, s.x1, s.z0, s.z1, s.y, wall, outside);
  for (const auto& d : s.decks) {
    m.AddBox({d.x0, s.y, d.z0}, {d.x1, s.y + kLowFace, d.z1}, deck);
    if (d.dir < 2) AddRamp(m, d.rFrom, d.rTo, d.r0, d.r1, s.y, kLowFace, d.dir, deck, true);
    else AddRamp(m, d.r0, d.r1, d.rFrom, d.rTo, s.y, kLowFace, d.dir, deck, true);
  }
  for (const auto& r : s.hills) AddRidge(m, r.x0, r.x1, r.z0, r.z1, s.y, r.h, r.alongX, hill);
  for (const auto& b : s.boxes) m.AddBox({b.x0, s.y, b.z0}, {b.x1, s.y + kLowFace, b.z1}, cover);
  if (s.turn != 0) m.Place(s.turn, {0, 0, 0});
  std::string name = s.file;
  name.erase(name.find('.'));
  return content::WriteFile(dir + "/XFile/" + s.file, m.Text(name), kTool);
}

XMaterial Colour(float r, float g, float b) { return XMaterial::Plain(r, g, b); }

std::vector<StagePlan> Stages() {
  using D = StagePlan::Deck;
  using R = StagePlan::Ridge;
  std::vector<StagePlan> s;
  // The harbour: grey quay, a loading deck to the east, a low hill west.
  s.push_back({"Stage1.x", "StageFloor1.bmp", -50, 50, -65, 65, 0,
               Colour(0.45f, 0.47f, 0.5f), Colour(0.55f, 0.42f, 0.3f), Colour(0.42f, 0.5f, 0.38f),
               Colour(0.25f, 0.4f, 0.6f),
               {D{25, 45, -56, -34, -50, -40, 13, 25, 0}},
               {R{-45, -25, -56, -34, 1.5f, false}},
               {{-3, 3, 3, 7}, {36, 48, 45, 56}, {-45, 48, -36, 56}}});
  // The harbour at dusk, turned a quarter: wide from west to east, a dock on
  // the north reached from the west, a ridge south.
  s.push_back({"Stage2.x", "StageFloor2.bmp", -45, 45, -65, 70, 0,
               Colour(0.35f, 0.38f, 0.45f), Colour(0.5f, 0.35f, 0.28f), Colour(0.35f, 0.42f, 0.4f),
               Colour(0.6f, 0.5f, 0.2f),
               {D{-40, -22, 0, 20, -36, -26, -12, 0, 2}},
               {R{20, 40, -20, 10, 2, false}},
               {{-3, -22, 3, -18}, {30, 55, 40, 62}},
               90});
  // The iron works: a steel deck north-west, a ridge south-east, crates.
  s.push_back({"Stage3.x", "StageFloor3.bmp", -45, 45, -60, 60, 0,
               Colour(0.4f, 0.3f, 0.25f), Colour(0.5f, 0.5f, 0.55f), Colour(0.45f, 0.38f, 0.3f),
               Colour(0.55f, 0.4f, 0.2f),
               {D{-42, -28, 25, 50, 30, 40, -28, -16, 1}},
               {R{10, 40, -40, -20, 1.5f, true}},
               {{-22, -22, -18, -18}, {32, -8, 36, -4}, {-40, -45, -34, -39}}});
  // The iron works again, turned an eighth: its long way runs south-west to
  // north-east.
  s.push_back(s.back());
  s.back().file = "Stage5.x";
  s.back().turn = 45;
  // The dune base: two dunes and a bunker with a ramp from the south.
  s.push_back({"Stage4.x", "StageFloor4.bmp", -55, 55, -75, 65, 0,
               Colour(0.6f, 0.52f, 0.38f), Colour(0.45f, 0.45f, 0.4f), Colour(0.68f, 0.5f, 0.3f),
               Colour(0.35f, 0.35f, 0.3f),
               {D{-10, 10, 0, 12, -5, 5, -10, 0, 2}},
               {R{-50, -20, -30, -10, 2, true}, R{20, 50, 0, 20, 2.5f, true}},
               {{-30, 10, -26, 14}, {26, -30, 30, -26}}});
  return s;
}

// --- pictures -----------------------------------------------------------------

Picture Floor(int kind) {
  const int n = 64;
  Picture p(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const int grain = ((x * 37 + y * 91 + x * y) % 13) - 6;
      int r = 0, g = 0, b = 0;
      switch (kind) {
        case 1: {  // quay slabs with dark joints and a yellow edge line
          const bool joint = x % 32 == 0 || y % 32 == 0;
          r = g = b = joint ? 70 : 128 + grain;
          if (y >= 28 && y < 31 && x % 16 < 10) r = 200, g = 170, b = 40;
          break;
        }
        case 2: {  // wet blue-grey concrete
          const bool joint = x == 0 || y == 0;
          r = 80 + grain, g = 88 + grain, b = 104 + grain;
          if (joint) r = 50, g = 55, b = 65;
          break;
        }
        case 3: {  // rusty chequer plate
          const bool bump = (x % 8 == 2 && y % 8 < 5) || (y % 8 == 6 && x % 8 > 3);
          r = 120 + grain, g = 78 + grain, b = 50 + grain / 2;
          if (bump) r += 30, g += 22, b += 12;
          if (x % 32 == 0 || y % 32 == 0) r = 60, g = 40, b = 30;
          break;
        }
        default: {  // rippled sand
          const int ripple = static_cast<int>(8 * std::sin((y + 3 * std::sin(x * 0.2)) * 0.6));
          r = 200 + ripple + grain, g = 172 + ripple + grain, b = 120 + ripple / 2;
          break;
        }
      }
      p.At(x, y) = Rgb(r, g, b);
    }
  }
  return p;
}

// An arrow pointing right, yellow with a dark rim, on a clear ground.
Picture Cursor() {
  const int n = 28;
  Picture p(n, n);
  auto inside = [](int x, int y, int grow) {
    const int cy = 14;
    const int dy = std::abs(y - cy);
    if (x >= 4 - grow && x < 14 && dy <= 4 + grow) return true;        // shaft
    if (x >= 12 - grow && x <= 25 + grow && dy <= (25 - x) + grow) return dy <= 11 + grow;  // head
    return false;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (inside(x, y, 0)) p.At(x, y) = Rgb(255, 220 - std::abs(y - 14) * 6, 60);
      else if (inside(x, y, 1)) p.At(x, y) = Rgb(80, 40, 0);
    }
  return p;
}

Picture Sky() {
  const int w = 256, h = 128;
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double t = static_cast<double>(y) / h;
      int r = static_cast<int>(70 + 110 * t), g = static_cast<int>(120 + 90 * t), b = static_cast<int>(200 + 40 * t);
      // Soft bands of cloud.
      const double c = std::sin(x * 0.05 + std::sin(y * 0.11) * 2) * std::sin(y * 0.09 + x * 0.013);
      if (c > 0.45) {
        const int k = static_cast<int>((c - 0.45) * 300);
        r += k, g += k, b += k / 2;
      }
      p.At(x, y) = Rgb(r, g, b);
    }
  return p;
}

// Block letters of a 5 x 7 pattern, for the few words the content draws.
const char* Glyph(char c) {
  switch (c) {
    case 'T': return "11111" "00100" "00100" "00100" "00100" "00100" "00100";
    case 'i': return "00100" "00000" "01100" "00100" "00100" "00100" "01110";
    case 'm': return "00000" "00000" "11010" "10101" "10101" "10101" "10101";
    case 'e': return "00000" "00000" "01110" "10001" "11111" "10000" "01110";
    case 'U': return "10001" "10001" "10001" "10001" "10001" "10001" "01110";
    case 'p': return "00000" "00000" "11110" "10001" "11110" "10000" "10000";
    case '!': return "00100" "00100" "00100" "00100" "00100" "00000" "00100";
    default: return "00000" "00000" "00000" "00000" "00000" "00000" "00000";
  }
}

Picture Sign(const std::string& text) {
  const int cell = 5, gap = 1, scale = 4;
  const int w = 256, h = 64;
  Picture p(w, h);
  const int width = static_cast<int>(text.size()) * (cell + gap) * scale;
  const int ox = (w - width) / 2, oy = (h - 7 * scale) / 2;
  auto on = [&](int x, int y) {
    const int gx = (x - ox) / scale, gy = (y - oy) / scale;
    if (x < ox || y < oy || gy >= 7) return false;
    const int ch = gx / (cell + gap), col = gx % (cell + gap);
    if (ch >= static_cast<int>(text.size()) || col >= cell) return false;
    return Glyph(text[ch])[gy * cell + col] == '1';
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (on(x, y)) {
        p.At(x, y) = Rgb(255, 120 + (y - oy) * 3, 40);
      } else {
        bool rim = false;
        for (int dy = -2; dy <= 2 && !rim; ++dy)
          for (int dx = -2; dx <= 2 && !rim; ++dx) rim = on(x + dx, y + dy);
        if (rim) p.At(x, y) = Rgb(20, 10, 0);
      }
    }
  return p;
}

// --- the city map ---------------------------------------------------------------

// The ground point under a screen pixel, as the city map's camera sees it
// (eye (0, 2, -5) looking at the origin, 45 degrees, 800 x 600).
Vec3 GroundUnder(float sx, float sy) {
  const float t = std::tan(22.5f * 3.14159265f / 180.0f);
  const float cx = (sx - 400) / 400 * t * (800.0f / 600.0f), cy = (300 - sy) / 300 * t;
  const float len = std::sqrt(4.0f + 25.0f);
  const Vec3 f{0, -2 / len, 5 / len}, up{0, 5 / len, 2 / len};
  const Vec3 d{cx, up.y * cy + f.y, up.z * cy + f.z};
  const float k = d.y < -0.01f ? 2 / -d.y : 40;
  return {d.x * k, 0, -5 + d.z * k};
}

struct Place {
  std::string name;
  float x = 0, y = 0;
};

// The places' screen positions, read from the map-item master's source.
std::vector<Place> ReadPlaces(const std::string& path) {
  std::ifstream in(path);
  std::vector<Place> places;
  std::string word;
  while (in >> word) {
    if (word == "マップアイテム名") {
      places.emplace_back();
      in >> places.back().name;
    } else if (word == "マップアイテム位置" && !places.empty()) {
      in >> places.back().x >> places.back().y;
    }
  }
  return places;
}

bool WriteCityMap(const std::string& dir, const std::vector<Place>& places) {
  XMesh m;
  const int grass = m.AddMaterial(Colour(0.3f, 0.5f, 0.28f));
  const int sea = m.AddMaterial(Colour(0.2f, 0.35f, 0.6f));
  const int road = m.AddMaterial(Colour(0.35f, 0.35f, 0.35f));
  const int block = m.AddMaterial(Colour(0.75f, 0.72f, 0.65f));
  const int roof = m.AddMaterial(Colour(0.6f, 0.25f, 0.2f));
  const int steel = m.AddMaterial(Colour(0.45f, 0.45f, 0.5f));
  const int sand = m.AddMaterial(Colour(0.8f, 0.7f, 0.45f));
  const int crane = m.AddMaterial(Colour(0.85f, 0.6f, 0.1f));

  // Land, with the sea along the west and south-west. The camera's view
  // reaches a little above the horizon (its top row looks 0.7 degrees
  // upward), so the land runs out nearly to the far plane (1000) and a haze
  // stands behind it up to well above the top of the screen; without them
  // the top rows of the screen showed the black behind the model.
  const Vec3 se = GroundUnder(800, 600);
  const float x0 = -700, x1 = 700, z0 = se.z - 1, z1 = 850;
  m.AddFace({{x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}}, grass, {0, 1, 0});
  XMaterial haze = Colour(0.62f, 0.74f, 0.88f);
  haze.emissive = 0.35f;
  const int sky = m.AddMaterial(haze);
  m.AddFace({{x0, -1, z1}, {x0, 60, z1}, {x1, 60, z1}, {x1, -1, z1}}, sky, {0, 0, -1});
  const Vec3 shore = GroundUnder(120, 600);
  const Vec3 far = GroundUnder(385, 20);
  const float reach = (shore.x - far.x) / (z0 - far.z);  // the shore's run per unit of z
  m.AddFace({{x0, 0.01f, z1}, {shore.x + reach * (z1 - z0), 0.01f, z1}, {shore.x, 0.01f, z0}, {x0, 0.01f, z0}}, sea,
            {0, 1, 0});

  // The city in the middle, under its menu, and roads out to every place.
  const Vec3 city = GroundUnder(450, 375);
  const float s = 0.06f;
  for (int i = 0; i < 6; ++i) {
    const float bx = city.x - 0.3f + (i % 3) * 0.2f, bz = city.z + (i / 3) * 0.22f;
    const float h = 0.06f + 0.04f * ((i * 5) % 4);
    m.AddBox({bx, 0, bz}, {bx + s * 2, h, bz + s * 2}, block);
    m.AddBox({bx - 0.01f, h, bz - 0.01f}, {bx + s * 2 + 0.01f, h + 0.03f, bz + s * 2 + 0.01f}, roof);
  }
  for (const Place& p : places) {
    const Vec3 g = GroundUnder(p.x + 40, p.y - 30);
    const Vec3 d{g.x - city.x, 0, g.z - city.z};
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > 0.01f) {
      const float w = 0.05f + 0.01f * len;
      const Vec3 n{-d.z / len * w, 0, d.x / len * w};
      m.AddFace({{city.x + n.x, 0.02f, city.z + n.z}, {g.x + n.x, 0.02f, g.z + n.z},
                 {g.x - n.x, 0.02f, g.z - n.z}, {city.x - n.x, 0.02f, city.z - n.z}},
                road, {0, 1, 0});
    }
    // A landmark for each place, by what its name says it is.
    const float k = 0.15f + 0.02f * (g.z - city.z > 0 ? g.z - city.z : 0);
    if (p.name.find("港") != std::string::npos) {  // a harbour: quay, crane, ships' sheds
      m.AddBox({g.x - 3 * k, 0, g.z - k}, {g.x + 3 * k, 0.4f * k, g.z + k}, steel);
      m.AddBox({g.x - 2 * k, 0, g.z - 0.2f * k}, {g.x - 1.7f * k, 4 * k, g.z + 0.1f * k}, crane);
      m.AddBox({g.x - 2.6f * k, 3.7f * k, g.z - 0.2f * k}, {g.x + 0.5f * k, 4 * k, g.z + 0.1f * k}, crane);
      m.AddBox({g.x + k, 0, g.z - 0.8f * k}, {g.x + 2.5f * k, 1.2f * k, g.z + 0.8f * k}, roof);
    } else if (p.name.find("砂") != std::string::npos) {  // the dune base
      m.AddPrism({{g.x - 3 * k, g.z - 2 * k}, {g.x + 3 * k, g.z - 2 * k}, {g.x + 3 * k, g.z + 2 * k},
                  {g.x - 3 * k, g.z + 2 * k}},
                 0, 0.05f, sand);
      AddRidge(m, g.x - 2.5f * k, g.x + 0.5f * k, g.z - 1.5f * k, g.z + 1.5f * k, 0.05f, 1.2f * k, false, sand);
      m.AddBox({g.x + k, 0.05f, g.z - 0.8f * k}, {g.x + 2.6f * k, 1.0f * k, g.z + 0.8f * k}, steel);
    } else {  // the iron works: halls and chimneys
      m.AddBox({g.x - 2.5f * k, 0, g.z - k}, {g.x + 0.5f * k, 1.5f * k, g.z + k}, steel);
      m.AddBox({g.x + 0.8f * k, 0, g.z - 0.8f * k}, {g.x + 2.4f * k, 1.1f * k, g.z + 0.8f * k}, roof);
      for (int c = 0; c < 3; ++c) {
        const float cx = g.x - 2 * k + c * 0.9f * k;
        m.AddBox({cx, 1.5f * k, g.z - 0.2f * k}, {cx + 0.35f * k, 5 * k, g.z + 0.15f * k}, block);
      }
    }
  }
  return content::WriteFile(dir + "/XFile/MenuMap1.x", m.Text("MenuMap1"), kTool);
}

// --- the city map's tune ----------------------------------------------------------

std::string StageSelectTune() {
  using content::MidiStep;
  using content::MidiTrack;
  const int d = content::kMidiDivision, bars = 8, end = bars * 4 * d;
  MidiTrack tempo;
  tempo.Header("StageSelect", 96);
  tempo.end = end;

  // A calm march in F: electric piano over pads and a walking bass.
  MidiTrack melody;
  melody.Program(0, 0, 4);
  melody.Control(0, 0, 7, 92);
  const std::vector<MidiStep> tune = {
      {72, 1}, {69, .5}, {70, .5}, {72, 1}, {77, 1},
      {76, 1.5}, {74, .5}, {72, 2},
      {70, 1}, {69, .5}, {67, .5}, {69, 1}, {74, 1},
      {72, 3}, {0, 1},
      {72, 1}, {74, .5}, {76, .5}, {77, 1}, {81, 1},
      {79, 1.5}, {77, .5}, {76, 2},
      {74, 1}, {72, .5}, {70, .5}, {69, 1}, {67, 1},
      {65, 3}, {0, 1},
  };
  content::PlaySteps(melody, 0, 0, tune, 88);
  melody.end = end;

  MidiTrack pads;
  pads.Program(0, 1, 89);
  pads.Control(0, 1, 7, 70);
  const std::vector<std::vector<int>> chords = {{53, 57, 60}, {48, 52, 55}, {46, 50, 53}, {48, 52, 55},
                                                {53, 57, 60}, {48, 52, 55}, {46, 50, 53}, {53, 57, 60}};
  for (int bar = 0; bar < bars; ++bar)
    for (int key : chords[bar]) pads.Note(bar * 4 * d, 4 * d - 20, 1, key, 64);
  pads.end = end;

  MidiTrack bass;
  bass.Program(0, 2, 32);
  bass.Control(0, 2, 7, 96);
  const int roots[] = {41, 36, 34, 36, 41, 36, 34, 41};
  for (int bar = 0; bar < bars; ++bar)
    for (int beat = 0; beat < 4; ++beat) {
      const int step[] = {0, 7, 12, 7};
      bass.Note(bar * 4 * d + beat * d, d * 8 / 10, 2, roots[bar] + step[beat], 84);
    }
  bass.end = end;
  return content::MidiBytes({&tempo, &melody, &pads, &bass});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: content_road <GameData folder> <MapItemDataMaster.txt>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<Place> places = ReadPlaces(argv[2]);
  if (places.empty()) {
    std::fprintf(stderr, "%s: %s names no places\n", kTool, argv[2]);
    return 1;
  }
  bool ok = WriteCityMap(dir, places);
  ok = ok && content::WritePicture(dir + "/Texture/Cursor1.tga", Cursor(), kTool);
  ok = ok && content::WriteFile(dir + "/Music/MIDI/StageSelect.mid", StageSelectTune(), kTool);
  for (const StagePlan& s : Stages()) ok = ok && WriteStage(dir, s);
  for (int i = 1; i <= 4; ++i)
    ok = ok && content::WritePicture(dir + "/Texture/XFile/StageFloor" + std::to_string(i) + ".bmp",
                                     Floor(i), kTool);
  ok = ok && content::WritePicture(dir + "/Texture/Skyboard1.bmp", Sky(), kTool);
  ok = ok && content::WritePicture(dir + "/Texture/Msg/Time Up!!.dds", Sign("Time Up!!"), kTool);
  return ok ? 0 : 1;
}
