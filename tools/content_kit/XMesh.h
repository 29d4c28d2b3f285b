#pragma once
#include <array>
#include <string>
#include <vector>

namespace content {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Uv {
  float u = 0, v = 0;
};

// A material of a .x mesh: diffuse colour with alpha, specular power and
// colour, emissive colour, and an optional texture file name.
struct XMaterial {
  float r = 1, g = 1, b = 1, a = 1;
  float power = 8;
  float specular = 0.1f;  // grey specular
  float emissive = 0;     // grey emissive
  std::string texture;

  static XMaterial Plain(float r, float g, float b, float a = 1) {
    XMaterial m;
    m.r = r, m.g = g, m.b = b, m.a = a;
    return m;
  }
  static XMaterial Textured(const std::string& file) {
    XMaterial m;
    m.texture = file;
    return m;
  }
};

// Builds one mesh in the game's conventions (left-handed, y up, faces wound
// clockwise seen from outside, texture v running downward) and writes it as
// a text .x file: a frame holding the mesh, its normals, texture coordinates
// and material list. Each face has its own vertices, so edges stay sharp.
class XMesh {
 public:
  int AddMaterial(const XMaterial& material);
  // A flat polygon of 3 or 4 corners; the winding is turned, if need be, so
  // the face looks toward `outward` (any vector on the visible side).
  void AddFace(const std::vector<Vec3>& corners, int material, const Vec3& outward,
               const std::vector<Uv>& uvs = {});
  // A box between two corners, all six faces outward, each face's texture
  // covering it once.
  void AddBox(const Vec3& lo, const Vec3& hi, int material);
  // A prism standing on the x-z plane between y0 and y1 whose section is the
  // convex polygon `section` (x, z pairs, any order around it).
  void AddPrism(const std::vector<std::array<float, 2>>& section, float y0, float y1,
                int material);

  // Multiplies every position by `factor` (normals and texture coordinates
  // stay as they are).
  void Scale(float factor);
  // Turns every position and normal about the vertical axis by `degrees`
  // (the game's yaw: +z turns toward +x), then moves the positions by
  // `offset`, as the game would place a mesh object turned and set there.
  void Place(float degrees, const Vec3& offset);

  std::string Text(const std::string& frameName) const;
  bool Empty() const { return faces_.empty(); }

 private:
  struct Face {
    std::vector<int> indices;
    int material;
  };
  std::vector<Vec3> positions_, normals_;
  std::vector<Uv> uvs_;
  std::vector<Face> faces_;
  std::vector<XMaterial> materials_;
};

}  // namespace content
