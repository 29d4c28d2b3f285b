#pragma once
#include "platform/GfxTypes.h"

// Matrix, vector and quaternion helpers in the conventions the game's 3D code
// is written in: left-handed space, row vectors (v' = v * M, so A * B applies
// A first), angles in radians unless a name says degrees.

namespace math {

using gfx::Matrix4;
using gfx::Vec3;

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

inline constexpr float kPi = 3.14159265f;
// The game's own degrees-to-radians factor.
inline constexpr float kDegToRad = 0.017453292f;

Matrix4 Identity();
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);  // a then b
Matrix4 Translation(float x, float y, float z);
Matrix4 Scaling(float x, float y, float z);
Matrix4 RotationX(float radians);
Matrix4 RotationY(float radians);
Matrix4 RotationZ(float radians);
// Roll about Z, then pitch about X, then yaw about Y.
Matrix4 RotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix4 RotationQuaternion(const Quaternion& q);
// Scaling, then the rotation, then the translation (no rotation centre).
Matrix4 AffineTransformation(float scaling, const Quaternion& rotation, const Vec3& translation);
// False (and identity) when the matrix cannot be inverted.
bool Inverse(const Matrix4& m, Matrix4& out);
Matrix4 Transpose(const Matrix4& m);
Matrix4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

Vec3 Add(const Vec3& a, const Vec3& b);
Vec3 Subtract(const Vec3& a, const Vec3& b);
Vec3 Scale(const Vec3& v, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
Vec3 Normalize(const Vec3& v);  // the zero vector stays zero
// Position through the whole matrix, divided by w.
Vec3 TransformCoord(const Vec3& v, const Matrix4& m);
// Direction through the 3 x 3 part only.
Vec3 TransformNormal(const Vec3& v, const Matrix4& m);
// Projects a point to viewport pixels (x, y) and depth z in minZ..maxZ.
Vec3 Project(const Vec3& v, int vpX, int vpY, int vpWidth, int vpHeight, float minZ,
             float maxZ, const Matrix4& projection, const Matrix4& view, const Matrix4& world);

// q1 then q2 (the rotation of q1 followed by that of q2).
Quaternion Multiply(const Quaternion& q1, const Quaternion& q2);
Quaternion RotationAxisQuaternion(const Vec3& axis, float radians);
Quaternion RotationYawPitchRollQuaternion(float yaw, float pitch, float roll);
Quaternion Normalize(const Quaternion& q);
// The rotation of a matrix's upper 3 x 3 part (which must be a rotation).
Quaternion RotationMatrixQuaternion(const Matrix4& m);
// Shortest-path spherical interpolation.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace math
