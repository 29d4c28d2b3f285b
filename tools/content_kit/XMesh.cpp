/*
 * Builds meshes out of boxes and prisms and writes them as DirectX .x text. Both shapes go through
 * AddFace, which settles winding, normals and texture coordinates, so the shape code only has to
 * say which way is outward. Materials are added first, because faces refer to them by the index
 * AddMaterial returns. Scale and Place then change the stored vertices, and Text prints the
 * result.
 */
#include "XMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(const Vec3& v) {
  const float len = std::sqrt(Dot(v, v));
  // A zero vector, as from a face without area, becomes straight up instead of dividing by zero.
  return len > 0 ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0, 1, 0};
}

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  return buf;
}

}  // namespace

// The index is the position in the list, and Text writes it out as it is, so materials must not be
// reordered.
int XMesh::AddMaterial(const XMaterial& material) {
  materials_.push_back(material);
  return static_cast<int>(materials_.size()) - 1;
}

// Takes the corners in either direction around the face, at least three of them and in one plane,
// since the normal comes from the first three alone.
void XMesh::AddFace(const std::vector<Vec3>& corners, int material, const Vec3& outward,
                    const std::vector<Uv>& uvs) {
  std::vector<Vec3> c = corners;
  std::vector<Uv> t = uvs;
  // Without a matching set of texture coordinates the face gets a standard one. These exist for
  // three or four corners only, so larger faces must bring their own.
  if (t.size() != c.size()) {
    static const Uv kQuad[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const Uv kTri[3] = {{0, 0}, {1, 0}, {0.5f, 1}};
    t.assign(c.size() == 4 ? kQuad : kTri, (c.size() == 4 ? kQuad : kTri) + c.size());
  }
  // Clockwise seen from outside: (c1 - c0) x (c2 - c0) points outward.
  Vec3 n = Cross(Sub(c[1], c[0]), Sub(c[2], c[0]));
  // A normal pointing against outward means the corners run the wrong way round. Corners and
  // texture coordinates are reversed together so that each pair stays matched, and the normal
  // flips with them.
  if (Dot(n, outward) < 0) {
    std::reverse(c.begin(), c.end());
    std::reverse(t.begin(), t.end());
    n = Vec3{-n.x, -n.y, -n.z};
  }
  n = Normalised(n);
  Face face{{}, material};
  // Each face gets its own vertices even where corners coincide, which keeps edges sharply shaded.
  // Positions, normals and texture coordinates stay the same length and share one index.
  for (size_t i = 0; i < c.size(); ++i) {
    face.indices.push_back(static_cast<int>(positions_.size()));
    positions_.push_back(c[i]);
    normals_.push_back(n);
    uvs_.push_back(t[i]);
  }
  faces_.push_back(face);
}

// The outward directions below assume that lo is under hi on each axis.
void XMesh::AddBox(const Vec3& lo, const Vec3& hi, int material) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  // Texture v runs downward: the top edge of each side face gets v = 0.
  AddFace({{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}, material, {-1, 0, 0});
  AddFace({{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}, material, {1, 0, 0});
  AddFace({{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, material, {0, 0, -1});
  AddFace({{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}, material, {0, 0, 1});
  AddFace({{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}, material, {0, 1, 0});
  AddFace({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, material, {0, -1, 0});
}

// Stands an outline given in x and z upright between y0 and y1. Fewer than three corners add
// nothing.
void XMesh::AddPrism(const std::vector<std::array<float, 2>>& section, float y0, float y1,
                     int material) {
  if (section.size() < 3) return;
  // Order the corners around their centre so any listing works.
  float cx = 0, cz = 0;
  for (const auto& p : section) cx += p[0], cz += p[1];
  cx /= section.size();
  cz /= section.size();
  std::vector<std::array<float, 2>> ring = section;
  // Sorting by angle around the average corner turns any listing into a ring. This and the caps
  // below suit convex outlines; a dent could be joined up wrongly.
  std::sort(ring.begin(), ring.end(), [&](const auto& a, const auto& b) {
    return std::atan2(a[1] - cz, a[0] - cx) < std::atan2(b[1] - cz, b[0] - cx);
  });
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& a = ring[i];
    const auto& b = ring[(i + 1) % n];
    // From the centre to the middle of the edge, which is enough to tell AddFace the outer side.
    const Vec3 out{(a[0] + b[0]) / 2 - cx, 0, (a[1] + b[1]) / 2 - cz};
    AddFace({{a[0], y1, a[1]}, {b[0], y1, b[1]}, {b[0], y0, b[1]}, {a[0], y0, a[1]}}, material,
            out);
  }
  // Caps as fans of triangles.
  for (size_t i = 1; i + 1 < n; ++i) {
    // Each cap is a fan from the first corner, so six corners give four triangles. The same corner
    // order serves top and bottom because AddFace turns whichever faces the wrong way.
    AddFace({{ring[0][0], y1, ring[0][1]}, {ring[i][0], y1, ring[i][1]},
             {ring[i + 1][0], y1, ring[i + 1][1]}},
            material, {0, 1, 0});
    AddFace({{ring[0][0], y0, ring[0][1]}, {ring[i][0], y0, ring[i][1]},
             {ring[i + 1][0], y0, ring[i + 1][1]}},
            material, {0, -1, 0});
  }
}

// Works about the origin, so after Place it scales the offset too. Normals keep their length and
// direction under a positive factor.
void XMesh::Scale(float factor) {
  for (Vec3& p : positions_) p = {p.x * factor, p.y * factor, p.z * factor};
}

void XMesh::Place(float degrees, const Vec3& offset) {
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  // Turns about the y axis: at 90 degrees a front along +z ends up along +x.
  auto turn = [c, s](const Vec3& v) { return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c}; };
  for (Vec3& p : positions_) {
    p = turn(p);
    p = {p.x + offset.x, p.y + offset.y, p.z + offset.z};
  }
  // Normals are directions, so they are turned but not moved.
  for (Vec3& n : normals_) n = turn(n);
}

std::string XMesh::Text(const std::string& frameName) const {
  std::string s = "xof 0303txt 0032\n\nFrame " + frameName + " {\n FrameTransformMatrix {\n";
  s += "  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n";
  s += " Mesh " + frameName + "Mesh {\n";
  // Prints a count and then the entries, with a comma between entries and a semicolon after the
  // last, as the .x text format requires.
  auto vectors = [&s](const std::vector<Vec3>& v) {
    s += "  " + std::to_string(v.size()) + ";\n";
    for (size_t i = 0; i < v.size(); ++i)
      s += "  " + Num(v[i].x) + ";" + Num(v[i].y) + ";" + Num(v[i].z) + ";" +
           (i + 1 < v.size() ? ",\n" : ";\n");
  };
  auto faces = [&s, this] {
    s += "  " + std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i) {
      const Face& f = faces_[i];
      s += "  " + std::to_string(f.indices.size()) + ";";
      for (size_t k = 0; k < f.indices.size(); ++k)
        s += std::to_string(f.indices[k]) + (k + 1 < f.indices.size() ? "," : ";");
      s += i + 1 < faces_.size() ? ",\n" : ";\n";
    }
  };
  vectors(positions_);
  faces();
  s += "  MeshNormals {\n";
  vectors(normals_);
  // The same index lists serve the normals, because normals_ runs parallel to positions_.
  faces();
  s += "  }\n  MeshTextureCoords {\n  " + std::to_string(uvs_.size()) + ";\n";
  for (size_t i = 0; i < uvs_.size(); ++i)
    s += "  " + Num(uvs_[i].u) + ";" + Num(uvs_[i].v) + ";" + (i + 1 < uvs_.size() ? ",\n" : ";\n");
  s += "  }\n  MeshMaterialList {\n  " + std::to_string(materials_.size()) + ";\n  " +
       std::to_string(faces_.size()) + ";\n";
  // One material index per face, in the order in which the faces were printed.
  for (size_t i = 0; i < faces_.size(); ++i)
    s += "  " + std::to_string(faces_[i].material) + (i + 1 < faces_.size() ? ",\n" : ";;\n");
  // Specular and emissive are single strengths, repeated for red, green and blue and therefore
  // grey.
  for (const XMaterial& m : materials_) {
    s += "   Material {\n    " + Num(m.r) + ";" + Num(m.g) + ";" + Num(m.b) + ";" + Num(m.a) +
         ";;\n    " + Num(m.power) + ";\n    " + Num(m.specular) + ";" + Num(m.specular) + ";" +
         Num(m.specular) + ";;\n    " + Num(m.emissive) + ";" + Num(m.emissive) + ";" +
         Num(m.emissive) + ";;\n";
    if (!m.texture.empty()) s += "    TextureFilename { \"" + m.texture + "\"; }\n";
    s += "   }\n";
  }
  s += "  }\n }\n}\n";
  return s;
}

}  // namespace content
