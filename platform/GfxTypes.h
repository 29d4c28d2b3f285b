#pragma once
#include <cstdint>

// Plain graphics records shared by the game and the device. Conventions are
// those the game's 3D code is written in: left-handed space, row vectors
// (v' = v * M), matrices stored row by row with the translation in row 3,
// depth range 0..1.

namespace gfx {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A colour as four floats, as materials and lights hold it.
struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

enum class LightType : std::int32_t { Point = 1, Spot = 2, Directional = 3 };

struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse, specular, ambient;
  Vec3 position, direction;
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

// Pre-transformed screen vertex: x, y in back-buffer pixels from the top-left,
// z straight into the depth buffer, rhw 1. 28 bytes.
struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;  // packed ARGB
  float u, v;
};

// Untransformed, unlit vertex with a colour. 24 bytes.
struct WorldVertex {
  float x, y, z;
  std::uint32_t diffuse;
  float u, v;
};

// Lit mesh vertex: position, normal, one texture coordinate set. 32 bytes.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Colours are four integers clamped to 0..255, packed alpha << 24 | red << 16
// | green << 8 | blue.
inline std::uint32_t PackArgb(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace gfx
