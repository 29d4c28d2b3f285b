// Generates the battle's demo content into <GameData>: the tank models the
// combination master names (three builds, and each again in the enemies'
// red), the projectiles, the explosion and the coins as text .x meshes; the lock-on marks and the gauges as textures; and the
// battle's sound effects.
//
// Tanks face -z in their files (the game turns them about their vertical axis
// before placing them); projectiles fly along +z.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "Picture.h"
#include "Wav.h"
#include "XMesh.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// The meshes are drawn at these sizes: a tank about a unit long, as the
// garage's row of models and the chase camera expect, and its shots, coins
// and explosions in proportion.
constexpr float kTankScale = 0.35f;
constexpr float kEffectScale = 0.4f;

constexpr float kTau = 6.2831853f;

// --- meshes ------------------------------------------------------------------

// A prism along x: a regular polygon of `sides` in the y-z plane centred at
// (cy, cz), from x0 to x1 (road wheels).
void AddWheel(XMesh& m, float cy, float cz, float r, float x0, float x1, int sides, int mat) {
  for (int i = 0; i < sides; ++i) {
    const float a0 = kTau * i / sides, a1 = kTau * (i + 1) / sides;
    const float y0 = cy + r * std::cos(a0), z0 = cz + r * std::sin(a0);
    const float y1 = cy + r * std::cos(a1), z1 = cz + r * std::sin(a1);
    const float am = (a0 + a1) / 2;
    m.AddFace({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z1}, {x0, y1, z1}}, mat,
              {0, std::cos(am), std::sin(am)});
    m.AddFace({{x0, cy, cz}, {x0, y0, z0}, {x0, y1, z1}}, mat, {-1, 0, 0});
    m.AddFace({{x1, cy, cz}, {x1, y1, z1}, {x1, y0, z0}}, mat, {1, 0, 0});
  }
}

// A regular polygon section standing on x-z (turrets).
std::vector<std::array<float, 2>> Polygon(float cx, float cz, float rx, float rz, int sides,
                                          float turn = 0) {
  std::vector<std::array<float, 2>> p;
  for (int i = 0; i < sides; ++i) {
    const float a = kTau * i / sides + turn;
    p.push_back({cx + rx * std::cos(a), cz + rz * std::sin(a)});
  }
  return p;
}

struct TankStyle {
  float halfWidth, hullLow, hullHigh, front, back;  // hull (front is -z)
  float trackWidth, trackHeight;
  int wheels;  // road wheels on each side, 0 for plain tracks
  bool skirts;
  float turretHigh;
  int turretSides;
  float turretRadius;
  float barrelLength;
  int barrels;
  XMaterial hull, turret, tracks, barrel;
};

std::string TankMesh(const TankStyle& s, const std::string& name) {
  XMesh m;
  const int hull = m.AddMaterial(s.hull);
  const int turret = m.AddMaterial(s.turret);
  const int tracks = m.AddMaterial(s.tracks);
  const int barrel = m.AddMaterial(s.barrel);
  const float w = s.halfWidth, tw = s.trackWidth;
  // Hull with a sloped glacis toward the front.
  m.AddPrism({{-w + tw * 0.5f, s.front + 0.3f}, {w - tw * 0.5f, s.front + 0.3f},
              {w - tw * 0.5f, s.back}, {-w + tw * 0.5f, s.back}},
             s.hullLow, s.hullHigh, hull);
  m.AddFace({{-w + tw * 0.5f, s.hullHigh, s.front + 0.3f}, {w - tw * 0.5f, s.hullHigh, s.front + 0.3f},
             {w - tw * 0.5f, s.hullLow, s.front}, {-w + tw * 0.5f, s.hullLow, s.front}},
            hull, {0, 0.5f, -1});
  m.AddFace({{-w + tw * 0.5f, s.hullHigh, s.front + 0.3f}, {-w + tw * 0.5f, s.hullLow, s.front},
             {-w + tw * 0.5f, s.hullLow, s.front + 0.3f}},
            hull, {-1, 0, 0});
  m.AddFace({{w - tw * 0.5f, s.hullHigh, s.front + 0.3f}, {w - tw * 0.5f, s.hullLow, s.front + 0.3f},
             {w - tw * 0.5f, s.hullLow, s.front}},
            hull, {1, 0, 0});
  // Tracks.
  for (float side : {-1.0f, 1.0f}) {
    const float x0 = side < 0 ? -w : w - tw, x1 = side < 0 ? -w + tw : w;
    m.AddBox({x0, 0.0f, s.front + 0.1f}, {x1, s.trackHeight, s.back - 0.05f}, tracks);
    for (int i = 0; i < s.wheels; ++i) {
      const float z = s.front + 0.35f + (s.back - s.front - 0.7f) * i / (s.wheels - 1);
      const float out = side < 0 ? x0 - 0.04f : x1;
      AddWheel(m, s.trackHeight * 0.5f, z, s.trackHeight * 0.42f, out, out + 0.04f, 6, barrel);
    }
    if (s.skirts)
      m.AddBox({side < 0 ? x0 - 0.06f : x1, s.trackHeight * 0.45f, s.front + 0.2f},
               {side < 0 ? x0 : x1 + 0.06f, s.trackHeight + 0.08f, s.back - 0.15f}, hull);
  }
  // Turret and barrels.
  const float tz = (s.front + s.back) * 0.5f + 0.15f;
  m.AddPrism(Polygon(0, tz, s.turretRadius, s.turretRadius * 1.15f, s.turretSides, kTau / 16),
             s.hullHigh, s.turretHigh, turret);
  const float by = (s.hullHigh + s.turretHigh) * 0.5f;
  for (int b = 0; b < s.barrels; ++b) {
    const float bx = s.barrels == 1 ? 0.0f : (b == 0 ? -0.16f : 0.16f);
    m.AddBox({bx - 0.06f, by - 0.06f, tz - s.turretRadius - s.barrelLength},
             {bx + 0.06f, by + 0.06f, tz - s.turretRadius * 0.5f}, barrel);
  }
  m.Scale(kTankScale);
  return m.Text(name);
}

XMaterial Metal(float r, float g, float b) {
  XMaterial m = XMaterial::Plain(r, g, b);
  m.power = 12;
  m.specular = 0.25f;
  return m;
}

TankStyle LightTank() {  // sand, thin plain tracks, small round turret
  return {0.95f, 0.25f, 0.7f, -1.35f, 1.35f, 0.3f, 0.45f, 0, false, 1.05f, 8, 0.42f,
          1.3f, 1, Metal(0.78f, 0.68f, 0.42f), Metal(0.70f, 0.60f, 0.36f),
          Metal(0.18f, 0.17f, 0.15f), Metal(0.25f, 0.25f, 0.25f)};
}
TankStyle MediumTank() {  // olive, road wheels, six-sided turret
  return {1.1f, 0.3f, 0.85f, -1.55f, 1.5f, 0.36f, 0.55f, 5, false, 1.3f, 6, 0.55f,
          1.3f, 1, Metal(0.33f, 0.42f, 0.22f), Metal(0.28f, 0.37f, 0.18f),
          Metal(0.14f, 0.14f, 0.13f), Metal(0.22f, 0.22f, 0.20f)};
}
TankStyle HeavyTank() {  // steel blue, skirts, boxy turret, twin barrels
  return {1.25f, 0.35f, 1.0f, -1.75f, 1.7f, 0.42f, 0.65f, 6, true, 1.5f, 4, 0.7f, 1.4f,
          2, Metal(0.32f, 0.36f, 0.44f), Metal(0.27f, 0.31f, 0.39f),
          Metal(0.12f, 0.12f, 0.13f), Metal(0.18f, 0.18f, 0.20f)};
}

// The enemies' tanks: the same three builds in red, from bright to dark, so
// no enemy looks like one of the player's team whatever the team carries.
TankStyle Hostile(TankStyle s, float shade) {
  s.hull = Metal(0.72f * shade, 0.14f * shade, 0.1f * shade);
  s.turret = Metal(0.62f * shade, 0.11f * shade, 0.08f * shade);
  return s;
}

// A square-section dart along +z with a pointed nose.
void AddDart(XMesh& m, float half, float back, float front, float nose, int body, int tip) {
  m.AddBox({-half, -half, back}, {half, half, front}, body);
  const Vec3 t{0, 0, nose};
  const Vec3 c[4] = {{-half, -half, front}, {half, -half, front}, {half, half, front},
                     {-half, half, front}};
  for (int i = 0; i < 4; ++i) {
    const Vec3& a = c[i];
    const Vec3& b = c[(i + 1) % 4];
    m.AddFace({a, b, t}, tip, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.2f});
  }
}

std::string Missile() {
  XMesh m;
  const int body = m.AddMaterial(Metal(0.85f, 0.85f, 0.82f));
  const int tip = m.AddMaterial(Metal(0.8f, 0.15f, 0.1f));
  XMaterial glow = XMaterial::Plain(1.0f, 0.6f, 0.2f);
  glow.emissive = 0.8f;
  const int flame = m.AddMaterial(glow);
  AddDart(m, 0.08f, -0.3f, 0.3f, 0.45f, body, tip);
  m.AddBox({-0.2f, -0.015f, -0.3f}, {0.2f, 0.015f, -0.12f}, tip);  // fins
  m.AddBox({-0.015f, -0.2f, -0.3f}, {0.015f, 0.2f, -0.12f}, tip);
  m.AddBox({-0.05f, -0.05f, -0.36f}, {0.05f, 0.05f, -0.3f}, flame);
  m.Scale(kEffectScale);
  return m.Text("Missile1");
}

std::string Gatling() {
  XMesh m;
  XMaterial brass = Metal(0.95f, 0.78f, 0.3f);
  brass.emissive = 0.3f;
  const int body = m.AddMaterial(brass);
  AddDart(m, 0.045f, -0.15f, 0.1f, 0.18f, body, body);
  m.Scale(kEffectScale);
  return m.Text("GatlingMissile1");
}

std::string Laser() {
  XMesh m;
  XMaterial core = XMaterial::Plain(0.5f, 1.0f, 1.0f, 0.9f);
  core.emissive = 1.0f;
  m.AddBox({-0.03f, -0.03f, -0.5f}, {0.03f, 0.03f, 0.5f}, m.AddMaterial(core));
  m.Scale(kEffectScale);
  return m.Text("Lazer1");
}

// The burst every puff is drawn with: a fiery core with a brighter heart and
// twenty flames thrown out from it, centred above the mesh's origin. A tank
// explodes at its origin on the ground, so the burst is built raised, and it
// reaches out past the largest hull (about 0.46 to a side, 0.69 to the
// barrel's end, 0.53 high) even at the 0.9 scale its first stage is drawn at;
// between the flames the wreck still shows.
std::string Explosion() {
  XMesh m;
  // Grey emissive pales a colour, so the fire keeps to a little of it.
  XMaterial fire = XMaterial::Plain(1.0f, 0.4f, 0.02f);
  fire.emissive = 0.12f;
  XMaterial core = XMaterial::Plain(1.0f, 0.85f, 0.2f);
  core.emissive = 0.2f;
  XMaterial flame = XMaterial::Plain(1.0f, 0.55f, 0.0f);
  flame.emissive = 0.12f;
  for (XMaterial* x : {&fire, &core, &flame}) x->specular = 0;
  const int outer = m.AddMaterial(fire), inner = m.AddMaterial(core), tongue = m.AddMaterial(flame);
  const float p = 1.618034f;
  const Vec3 v[12] = {{-1, p, 0}, {1, p, 0}, {-1, -p, 0}, {1, -p, 0}, {0, -1, p}, {0, 1, p},
                      {0, -1, -p}, {0, 1, -p}, {p, 0, -1}, {p, 0, 1}, {-p, 0, -1}, {-p, 0, 1}};
  const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                        {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                        {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                        {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  const float unit = 1.0f / std::sqrt(1 + p * p);
  const float lift = 0.8f, ball = 1.1f, heart = 0.65f, reach = 2.55f;
  auto at = [&](int k, float r) {
    return Vec3{v[k].x * unit * r, v[k].y * unit * r + lift, v[k].z * unit * r};
  };
  const Vec3 centre{0, lift, 0};
  for (float r : {ball, heart}) {
    for (const auto& face : f) {
      const Vec3 a = at(face[0], r), b = at(face[1], r), c = at(face[2], r);
      const Vec3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3 - lift, (a.z + b.z + c.z) / 3};
      m.AddFace({a, b, c}, r == ball ? outer : inner, mid);
    }
  }
  // A flame over each face of the ball: a three-sided spike to its tip.
  for (const auto& face : f) {
    const Vec3 a = at(face[0], ball * 0.8f), b = at(face[1], ball * 0.8f), c = at(face[2], ball * 0.8f);
    Vec3 dir{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y, (a.z + b.z + c.z) / 3 - centre.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    const Vec3 tip{centre.x + dir.x / len * reach, centre.y + dir.y / len * reach, centre.z + dir.z / len * reach};
    const Vec3* corners[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
      const Vec3& e0 = *corners[k];
      const Vec3& e1 = *corners[(k + 1) % 3];
      const Vec3 out{(e0.x + e1.x + tip.x) / 3 - centre.x, (e0.y + e1.y + tip.y) / 3 - centre.y,
                     (e0.z + e1.z + tip.z) / 3 - centre.z};
      m.AddFace({e0, e1, tip}, tongue, out);
    }
  }
  m.Scale(kEffectScale);
  return m.Text("Bakuhatu1");
}

// An upright eight-sided coin standing on its edge, facing z: a bright face
// inside a darker rim of its own colour, so it stands out on any floor
// (the stages' floors are grey, blue-grey, rust and sand).
std::string Coin(const std::string& name, float radius, XMaterial face, XMaterial rim) {
  XMesh m;
  face.emissive = 0.35f;
  face.power = 20;
  face.specular = 0.6f;
  rim.emissive = 0.1f;
  const int faceMat = m.AddMaterial(face), rimMat = m.AddMaterial(rim);
  const float half = 0.05f, cy = radius;
  auto corner = [&](int i, float r, float z) {
    const float a = kTau * i / 8 + kTau / 16;
    return Vec3{r * std::cos(a), cy + r * std::sin(a), z};
  };
  for (int i = 0; i < 8; ++i) {
    for (float side : {-1.0f, 1.0f}) {
      const float z = side * half, zIn = side * (half + 0.01f);
      const Vec3 out{0, 0, side};
      // The rim's ring, then the face raised a little inside it.
      m.AddFace({corner(i, radius, z), corner(i + 1, radius, z), corner(i + 1, radius * 0.72f, z),
                 corner(i, radius * 0.72f, z)},
                rimMat, out);
      m.AddFace({{0, cy, zIn}, corner(i, radius * 0.72f, zIn), corner(i + 1, radius * 0.72f, zIn)}, faceMat,
                out);
    }
    const float am = kTau * (i + 0.5f) / 8 + kTau / 16;
    m.AddFace({corner(i, radius, -half), corner(i, radius, half), corner(i + 1, radius, half),
               corner(i + 1, radius, -half)},
              rimMat, {std::cos(am), std::sin(am), 0});
  }
  m.Scale(kEffectScale);
  return m.Text(name);
}

// --- textures ----------------------------------------------------------------

void Disc(Picture& p, float cx, float cy, float r0, float r1, std::uint32_t c) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d >= r0 && d <= r1) p.At(x, y) = c;
    }
}

// Four green corner brackets around a clear middle.
Picture LockArea() {
  Picture p(256, 256);
  const std::uint32_t green = Argb(210, 60, 255, 90);
  const int t = 4, len = 48;
  for (int corner = 0; corner < 4; ++corner) {
    const int x0 = corner % 2 ? 256 - len : 0, y0 = corner / 2 ? 256 - t : 0;
    p.FillRect(x0, y0, x0 + len, y0 + t, green);
    const int vx = corner % 2 ? 256 - t : 0, vy = corner / 2 ? 256 - len : 0;
    p.FillRect(vx, vy, vx + t, vy + len, green);
  }
  p.FillRect(124, 127, 132, 129, Argb(120, 60, 255, 90));
  p.FillRect(127, 124, 129, 132, Argb(120, 60, 255, 90));
  return p;
}

// Eight 128 x 128 frames, four across and two down: a red ring whose four
// ticks turn and whose ring breathes.
Picture LockMark() {
  Picture p(512, 256);
  for (int frame = 0; frame < 8; ++frame) {
    const float ox = 128.0f * (frame % 4), oy = 128.0f * (frame / 4);
    const float r = 44 + 4 * std::sin(kTau * frame / 8);
    Disc(p, ox + 64, oy + 64, r - 3, r + 1, Argb(230, 255, 40, 30));
    const float turn = kTau * frame / 32;
    for (int k = 0; k < 4; ++k) {
      const float a = turn + kTau * k / 4;
      for (float d = r + 4; d < r + 16; d += 0.5f)
        for (float w = -2; w <= 2; w += 0.5f) {
          const int x = static_cast<int>(ox + 64 + d * std::cos(a) - w * std::sin(a));
          const int y = static_cast<int>(oy + 64 + d * std::sin(a) + w * std::cos(a));
          if (p.Inside(x, y)) p.At(x, y) = Argb(240, 255, 200, 40);
        }
    }
    Disc(p, ox + 64, oy + 64, 0, 3, Argb(230, 255, 40, 30));
  }
  return p;
}

Picture GaugeContainer() {
  Picture p(128, 16);
  p.Fill(Argb(160, 10, 10, 20));
  p.FillRect(0, 0, 128, 1, Argb(255, 230, 230, 230));
  p.FillRect(0, 15, 128, 16, Argb(255, 230, 230, 230));
  p.FillRect(0, 0, 1, 16, Argb(255, 230, 230, 230));
  p.FillRect(127, 0, 128, 16, Argb(255, 230, 230, 230));
  return p;
}

// A green bar, lighter along its top.
Picture GaugeContents() {
  Picture p(128, 16);
  for (int y = 0; y < 16; ++y) p.FillRect(0, y, 128, y + 1, Rgb(40 + (15 - y) * 8, 220 - y * 6, 60));
  return p;
}

// The CP bar: deep blue to cyan across, with a bright band.
Picture EnergyContents() {
  Picture p(128, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 128; ++x) {
      const int band = y >= 6 && y < 11 ? 70 : 0;
      p.At(x, y) = Rgb(20 + band + x / 4, 80 + band + x, 200 + band / 2);
    }
  return p;
}

Picture BulletIcon() {
  Picture p(32, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      const float dx = std::fabs(x + 0.5f - 16);
      bool in = false;
      std::uint32_t c = Rgb(220, 170, 60);
      if (y >= 20 && y < 60) in = dx < 9;
      else if (y >= 4 && y < 20) in = dx < 9 * std::sqrt((y - 4) / 16.0f);
      if (y >= 48) c = Rgb(180, 120, 40);
      if (in) p.At(x, y) = dx < 3 && y > 10 && y < 48 ? Rgb(255, 230, 150) : c;
    }
  return p;
}

// --- sounds ------------------------------------------------------------------

std::vector<double> Samples(double seconds) {
  return std::vector<double>(static_cast<size_t>(seconds * kWavRate), 0.0);
}
double T(size_t i) { return static_cast<double>(i) / kWavRate; }

// A low boom with rumbling noise.
std::vector<double> ExplosionSound() {
  auto s = Samples(1.3);
  Noise noise;
  double lp = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = T(i);
    lp += 0.06 * (noise.Next() - lp);
    const double thump = std::sin(2 * kPi * (55 - 25 * t) * t) * std::exp(-t / 0.25);
    s[i] = 0.9 * (3.0 * lp * std::exp(-t / 0.45) + 0.6 * thump) * std::min(1.0, t / 0.005);
  }
  return s;
}

// A short metallic clank.
std::vector<double> HitSound() {
  auto s = Samples(0.2);
  Noise noise;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = T(i);
    s[i] = std::exp(-t / 0.03) * (0.5 * noise.Next() + 0.4 * std::sin(2 * kPi * 740 * t) +
                                  0.25 * std::sin(2 * kPi * 1130 * t));
  }
  return s;
}

// A falling zap.
std::vector<double> LaserSound() {
  auto s = Samples(0.35);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = T(i);
    phase += 2 * kPi * (2200 * std::exp(-t / 0.12) + 300) / kWavRate;
    const double sq = std::sin(phase) > 0 ? 1 : -1;
    s[i] = std::exp(-t / 0.15) * (0.35 * std::sin(phase) + 0.15 * sq) * std::min(1.0, t / 0.003);
  }
  return s;
}

// A rushing launch.
std::vector<double> MissileSound() {
  auto s = Samples(0.6);
  Noise noise;
  double lp = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = T(i);
    lp += 0.25 * (noise.Next() - lp);
    const double env = std::min(1.0, t / 0.05) * std::exp(-t / 0.25);
    s[i] = env * (1.2 * lp + 0.2 * std::sin(2 * kPi * (180 + 300 * t) * t));
  }
  return s;
}

// Bell-like notes one after another.
std::vector<double> Chime(const std::vector<double>& freqs, double spacing, double length) {
  auto s = Samples(spacing * (freqs.size() - 1) + length);
  for (size_t n = 0; n < freqs.size(); ++n)
    for (size_t i = 0; i < s.size(); ++i) {
      const double u = T(i) - spacing * n;
      if (u < 0) continue;
      const double w = 2 * kPi * freqs[n] * u;
      s[i] += std::exp(-u / (length / 3)) * std::min(1.0, u / 0.002) *
              (0.3 * std::sin(w) + 0.1 * std::sin(2.76 * w));
    }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_battle <GameData folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const char* tool = "content_battle";
  bool ok = true;
  const fs::path x = root / "XFile";
  ok &= WriteFile(x / "Tank1.x", TankMesh(LightTank(), "Tank1"), tool);
  ok &= WriteFile(x / "Tank2.x", TankMesh(MediumTank(), "Tank2"), tool);
  ok &= WriteFile(x / "Tank3.x", TankMesh(HeavyTank(), "Tank3"), tool);
  ok &= WriteFile(x / "Tank1E.x", TankMesh(Hostile(LightTank(), 1.0f), "Tank1E"), tool);
  ok &= WriteFile(x / "Tank2E.x", TankMesh(Hostile(MediumTank(), 0.85f), "Tank2E"), tool);
  ok &= WriteFile(x / "Tank3E.x", TankMesh(Hostile(HeavyTank(), 0.7f), "Tank3E"), tool);
  ok &= WriteFile(x / "Missile1.x", Missile(), tool);
  ok &= WriteFile(x / "GatlingMissile1.x", Gatling(), tool);
  ok &= WriteFile(x / "Lazer1.x", Laser(), tool);
  ok &= WriteFile(x / "Bakuhatu1.x", Explosion(), tool);
  // Gold, a silver warmed toward yellow (plain silver is lost on the grey
  // quay), and copper.
  ok &= WriteFile(x / "Money500.x", Coin("Money500", 0.75f, Metal(1.0f, 0.82f, 0.2f), Metal(0.7f, 0.42f, 0.05f)), tool);
  ok &= WriteFile(x / "Money100.x", Coin("Money100", 0.65f, Metal(1.0f, 0.97f, 0.8f), Metal(0.2f, 0.45f, 0.75f)), tool);
  ok &= WriteFile(x / "Money50.x", Coin("Money50", 0.55f, Metal(1.0f, 0.55f, 0.3f), Metal(0.5f, 0.22f, 0.1f)), tool);

  const fs::path t = root / "Texture";
  ok &= WritePicture(t / "Lockon" / "LockArea.tga", LockArea(), tool);
  ok &= WritePicture(t / "Lockon" / "LockMark2.tga", LockMark(), tool);
  ok &= WritePicture(t / "TGauge2" / "Container.tga", GaugeContainer(), tool);
  ok &= WritePicture(t / "TGauge2" / "Contents.tga", GaugeContents(), tool);
  ok &= WritePicture(t / "TessarinGauge" / "Contents2.bmp", EnergyContents(), tool);
  ok &= WritePicture(t / "Icon" / "Bullet.dds", BulletIcon(), tool);

  const fs::path se = root / "Music" / "SE";
  ok &= WriteFile(se / "Explosion.wav", WavBytes(ExplosionSound()), tool);
  ok &= WriteFile(se / "Hit1.wav", WavBytes(HitSound()), tool);
  ok &= WriteFile(se / "Laser1.wav", WavBytes(LaserSound()), tool);
  ok &= WriteFile(se / "MissileEx.wav", WavBytes(MissileSound()), tool);
  ok &= WriteFile(se / "AppearMoney.wav", WavBytes(Chime({1760, 2217, 2637, 3520}, 0.05, 0.25)), tool);
  ok &= WriteFile(se / "GetMoney.wav", WavBytes(Chime({1568, 2093}, 0.07, 0.3)), tool);
  return ok ? 0 : 1;
}
