/*
 * Builds and combines 4 x 4 matrices, vectors and quaternions for row vectors, so a translation
 * sits in row 3 and the left factor of a product acts first. Most matrix builders start from a
 * default Matrix4, which is the identity, and write just the cells that differ. Yaw, pitch and
 * roll are composed in the same order in matrix and quaternion form, so the two give the same
 * rotation. Nothing is kept between calls, so they may come in any order.
 */
#include "engine/Math3D.h"

#include <cmath>

namespace math {

Matrix4 Identity() { return Matrix4{}; }

// Row i of a times column j of b. Multiply(Scaling(2, 2, 2), Translation(5, 0, 0)) takes x = 1 to
// 7; with the arguments swapped it gives 12.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix4 Scaling(float x, float y, float z) {
  Matrix4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// A positive angle turns +Y towards +Z: at 90 degrees row 1, the image of the Y axis, becomes (0,
// 0, 1).
Matrix4 RotationX(float a) {
  Matrix4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c; r.m[1][2] = s;
  r.m[2][1] = -s; r.m[2][2] = c;
  return r;
}

// Here +Z turns towards +X, which is why the minus sign sits in the upper row, unlike in the X and
// Z rotations.
Matrix4 RotationY(float a) {
  Matrix4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c; r.m[0][2] = -s;
  r.m[2][0] = s; r.m[2][2] = c;
  return r;
}

Matrix4 RotationZ(float a) {
  Matrix4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c; r.m[0][1] = s;
  r.m[1][0] = -s; r.m[1][1] = c;
  return r;
}

Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll) {
  return Multiply(Multiply(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

// Needs a unit quaternion, as nothing here divides by its length. A quarter turn about Z, (0, 0,
// 0.7071, 0.7071), has zz = wz = 0.5, so row 0 becomes (0, 1, 0), the same as RotationZ gives.
Matrix4 RotationQuaternion(const Quaternion& q) {
  Matrix4 r;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0][0] = 1 - 2 * (yy + zz); r.m[0][1] = 2 * (xy + wz); r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz); r.m[1][1] = 1 - 2 * (xx + zz); r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy); r.m[2][1] = 2 * (yz - wx); r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

Matrix4 AffineTransformation(float scaling, const Quaternion& rotation, const Vec3& t) {
  Matrix4 r = RotationQuaternion(rotation);
  // Scales the 3 x 3 part alone; row 3 is filled in afterwards, so the translation is not scaled.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] *= scaling;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

// Row operations on the 4 x 8 array [src | identity] turn the left half into the identity, which
// leaves the inverse in the right half. Since src is copied first, out may be the same object.
bool Inverse(const Matrix4& src, Matrix4& out) {
  // Gauss-Jordan elimination with partial pivoting.
  float a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = src.m[i][j];
      a[i][j + 4] = i == j ? 1.0f : 0.0f;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest remaining entry as pivot limits rounding error and also copes with a zero
    // on the diagonal.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // The limit is absolute, not relative to the matrix: a uniform scale of 1e-4 still inverts,
    // one of 1e-13 counts as singular.
    if (std::fabs(a[pivot][col]) < 1e-12f) {
      out = Identity();
      return false;
    }
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    // Taken before the loop, which overwrites a[col][col] itself; f below is copied for the same
    // reason.
    const float inv = 1.0f / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const float f = a[r][col];
      if (f == 0.0f) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = a[i][j + 4];
  return true;
}

Matrix4 Transpose(const Matrix4& m) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

// The camera's axes go into the columns, and row 3 moves the eye to the origin. y needs no
// normalising because z and x are perpendicular unit vectors. up must not be parallel to the line
// of sight: the cross product would be zero, Normalize would leave it zero, and the view would
// collapse.
Matrix4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  const Vec3 z = Normalize(Subtract(at, eye));
  const Vec3 x = Normalize(Cross(up, z));
  const Vec3 y = Cross(z, x);
  Matrix4 r;
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0;
  r.m[3][0] = -Dot(x, eye); r.m[3][1] = -Dot(y, eye); r.m[3][2] = -Dot(z, eye); r.m[3][3] = 1;
  return r;
}

Matrix4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2);
  const float xScale = yScale / aspect;
  Matrix4 r;
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  // Together with the division by w this maps zn to depth 0 and zf to 1. With zn = 1 and zf = 101
  // the terms are 1.01 and -1.01: z = 1 gives 0, z = 101 gives 101 / 101 = 1.
  r.m[2][2] = zf / (zf - zn);
  // Copies view-space z into w for the perspective division; m[3][3] must then be cleared from its
  // default 1.
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  r.m[3][3] = 0;
  return r;
}

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
Vec3 Normalize(const Vec3& v) {
  const float len = Length(v);
  return len > 0 ? Scale(v, 1.0f / len) : Vec3{};
}

Vec3 TransformCoord(const Vec3& v, const Matrix4& m) {
  const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  // A point with w = 0 has no finite projection, so it comes back undivided instead of as
  // infinities.
  if (w == 0.0f) return {x, y, z};
  return {x / w, y / w, z / w};
}

Vec3 TransformNormal(const Vec3& v, const Matrix4& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vec3 Project(const Vec3& v, int vpX, int vpY, int vpWidth, int vpHeight, float minZ,
             float maxZ, const Matrix4& projection, const Matrix4& view, const Matrix4& world) {
  const Matrix4 wvp = Multiply(Multiply(world, view), projection);
  const Vec3 c = TransformCoord(v, wvp);
  // Maps -1..1 to the viewport, with y flipped because pixel rows grow downwards. In a 640 x 480
  // viewport at (0, 0), c = (0.5, 0.5) lands on x = 1.5 * 320 = 480 and y = 0.5 * 240 = 120.
  return {vpX + (1.0f + c.x) * vpWidth / 2.0f, vpY + (1.0f - c.y) * vpHeight / 2.0f,
          minZ + c.z * (maxZ - minZ)};
}

Quaternion Multiply(const Quaternion& q1, const Quaternion& q2) {
  // The product q2 * q1 in Hamilton's notation: rotate by q1, then by q2.
  const Quaternion& a = q2;
  const Quaternion& b = q1;
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The axis may have any length. The half angle is used because a quaternion acts twice on a
// vector: 180 degrees about X gives (1, 0, 0, 0).
Quaternion RotationAxisQuaternion(const Vec3& axis, float a) {
  const Vec3 n = Normalize(axis);
  const float s = std::sin(a / 2);
  return {n.x * s, n.y * s, n.z * s, std::cos(a / 2)};
}

Quaternion RotationYawPitchRollQuaternion(float yaw, float pitch, float roll) {
  const Quaternion qr = RotationAxisQuaternion({0, 0, 1}, roll);
  const Quaternion qp = RotationAxisQuaternion({1, 0, 0}, pitch);
  const Quaternion qy = RotationAxisQuaternion({0, 1, 0}, yaw);
  return Multiply(Multiply(qr, qp), qy);
}

Quaternion Normalize(const Quaternion& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // The zero quaternion has no direction, so it becomes the identity (0, 0, 0, 1).
  if (len == 0.0f) return Quaternion{};
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quaternion RotationMatrixQuaternion(const Matrix4& m) {
  // The inverse of RotationQuaternion, taking the largest of w, x, y, z
  // first so the square root never meets a small number.
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  Quaternion q;
  if (trace > 0) {
    // For a rotation trace + 1 is 4ww, so s is 4w, and each difference below is 4w times one
    // component. The identity has trace 3, s = 4 and w = 1.
    const float s = std::sqrt(trace + 1.0f) * 2;
    q.w = s / 4;
    q.x = (m.m[1][2] - m.m[2][1]) / s;
    q.y = (m.m[2][0] - m.m[0][2]) / s;
    q.z = (m.m[0][1] - m.m[1][0]) / s;
  } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
    // The same idea with x as the largest: s is 4x, and the sums of mirrored cells are 4xy and
    // 4xz. A half turn about X has diagonal (1, -1, -1), so s = 4 and x = 1.
    const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2;
    q.x = s / 4;
    q.y = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[0][2] + m.m[2][0]) / s;
    q.w = (m.m[1][2] - m.m[2][1]) / s;
  } else if (m.m[1][1] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2;
    q.y = s / 4;
    q.x = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[2][0] - m.m[0][2]) / s;
  } else {
    const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2;
    q.z = s / 4;
    q.x = (m.m[0][2] + m.m[2][0]) / s;
    q.y = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[0][1] - m.m[1][0]) / s;
  }
  return q;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = bIn;
  float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (cosTheta < 0) {  // take the shorter way round
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  // Below about 1.8 degrees sin(theta) nears zero and the division would lose precision, or be 0 /
  // 0 for equal inputs, so plain linear weights are used.
  if (cosTheta > 0.9995f) {
    wa = 1 - t;
    wb = t;
  } else {
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    // The weights keep the result at unit length: for theta = 90 degrees and t = 0.5 both are
    // 0.7071.
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace math
