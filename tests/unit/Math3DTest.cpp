#include <gtest/gtest.h>

#include <cmath>

#include "engine/Math3D.h"

namespace {

using gfx::Vec3;

void ExpectVec(const Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(Math3DTest, RotationsTurnPointsTheLeftHandedWay) {
  const float q = 90 * math::kDegToRad;
  // Yaw 90 degrees turns +x to -z (seen from above, clockwise), as the game's
  // meshes turn.
  ExpectVec(math::TransformCoord({1, 0, 0}, math::RotationY(q)), 0, 0, -1);
  ExpectVec(math::TransformCoord({0, 1, 0}, math::RotationX(q)), 0, 0, 1);
  ExpectVec(math::TransformCoord({1, 0, 0}, math::RotationZ(q)), 0, 1, 0);
  // Roll first, then pitch, then yaw: (1,0,0) rolls to (0,1,0), pitches to
  // (0,0,1) and yaws to (1,0,0).
  ExpectVec(math::TransformCoord({1, 0, 0}, math::RotationYawPitchRoll(q, q, q)), 1, 0, 0);
}

TEST(Math3DTest, RowVectorsApplyTheLeftMatrixFirst) {
  const auto m = math::Multiply(math::Translation(1, 0, 0), math::RotationY(90 * math::kDegToRad));
  ExpectVec(math::TransformCoord({0, 0, 0}, m), 0, 0, -1);
  ExpectVec(math::TransformNormal({1, 0, 0}, math::Translation(5, 5, 5)), 1, 0, 0);
}

TEST(Math3DTest, InverseUndoesAView) {
  const auto view = math::LookAtLH({3, 4, -10}, {0, 1, 0}, {0, 1, 0});
  gfx::Matrix4 inv;
  ASSERT_TRUE(math::Inverse(view, inv));
  ExpectVec(math::TransformCoord({0, 0, 0}, inv), 3, 4, -10);  // the eye
  gfx::Matrix4 singular = math::Scaling(0, 1, 1);
  EXPECT_FALSE(math::Inverse(singular, inv));
}

TEST(Math3DTest, LookAtAndPerspectiveMatchHandWorkedValues) {
  // Eye at the origin looking along +z: the view is the identity.
  const auto view = math::LookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  ExpectVec(math::TransformCoord({1, 2, 3}, view), 1, 2, 3);
  // 45 degree field, aspect 4/3, near 0.1, far 1000: near maps to depth 0,
  // far to 1, and the top edge of the field to y = 1.
  const auto proj = math::PerspectiveFovLH(math::kPi / 4, 4.0f / 3.0f, 0.1f, 1000.0f);
  EXPECT_NEAR(math::TransformCoord({0, 0, 0.1f}, proj).z, 0.0f, 1e-5f);
  EXPECT_NEAR(math::TransformCoord({0, 0, 1000}, proj).z, 1.0f, 1e-5f);
  EXPECT_NEAR(math::TransformCoord({0, std::tan(math::kPi / 8) * 10, 10}, proj).y, 1.0f, 1e-5f);
  const Vec3 p = math::Project({0, 0, 10}, 0, 0, 800, 600, 0, 1, proj, view, math::Identity());
  EXPECT_NEAR(p.x, 400, 1e-3f);
  EXPECT_NEAR(p.y, 300, 1e-3f);
}

TEST(Math3DTest, QuaternionsComposeInTheGamesOrder) {
  const float q = 90 * math::kDegToRad;
  const auto qx = math::RotationAxisQuaternion({1, 0, 0}, q);
  const auto qy = math::RotationAxisQuaternion({0, 1, 0}, q);
  // qx then qy, as the matrices RotationX * RotationY.
  const auto m1 = math::RotationQuaternion(math::Multiply(qx, qy));
  const auto m2 = math::Multiply(math::RotationX(q), math::RotationY(q));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m1.m[i][j], m2.m[i][j], 1e-5f);
  // Slerp half way takes the short way round even from a negated quaternion.
  const math::Quaternion neg{-qy.x, -qy.y, -qy.z, -qy.w};
  const auto half = math::Slerp(math::Quaternion{}, neg, 0.5f);
  ExpectVec(math::TransformCoord({1, 0, 0}, math::RotationQuaternion(half)),
            std::cos(math::kPi / 4), 0, -std::sin(math::kPi / 4));
}

void ExpectSameRotation(const gfx::Matrix4& a, const gfx::Matrix4& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
}

// Angles chosen so that no two of the three rotations commute.
const float kYaw = 30 * math::kDegToRad, kPitch = 50 * math::kDegToRad,
            kRoll = 70 * math::kDegToRad;

TEST(Math3DTest, YawPitchRollQuaternionIsTheMatrixRotation) {
  const auto q = math::RotationYawPitchRollQuaternion(kYaw, kPitch, kRoll);
  ExpectSameRotation(math::RotationQuaternion(q), math::RotationYawPitchRoll(kYaw, kPitch, kRoll));
  // The other order is a different rotation: the test would see a swap.
  const auto swapped = math::Multiply(math::Multiply(math::RotationY(kYaw), math::RotationX(kPitch)),
                                      math::RotationZ(kRoll));
  EXPECT_GT(std::fabs(swapped.m[0][1] - math::RotationQuaternion(q).m[0][1]), 0.1f);
}

TEST(Math3DTest, MatrixToQuaternionRoundTripsEveryBranch) {
  const math::Quaternion cases[] = {
      math::RotationYawPitchRollQuaternion(kYaw, kPitch, kRoll),  // trace above 0
      math::RotationAxisQuaternion({1, 0, 0}, 3.0f),               // x largest
      math::RotationAxisQuaternion({0, 1, 0}, 3.0f),               // y largest
      math::RotationAxisQuaternion({0.2f, 0.1f, 1}, 3.0f),         // z largest
  };
  for (const auto& q : cases) {
    const auto m = math::RotationQuaternion(q);
    ExpectSameRotation(math::RotationQuaternion(math::RotationMatrixQuaternion(m)), m);
  }
}

TEST(Math3DTest, AffineTransformationScalesThenRotatesThenMoves) {
  const auto q = math::RotationYawPitchRollQuaternion(kYaw, kPitch, kRoll);
  const Vec3 t{1, 2, 3};
  const auto affine = math::AffineTransformation(1.25f, q, t);
  const auto expected = math::Multiply(
      math::Multiply(math::Scaling(1.25f, 1.25f, 1.25f), math::RotationQuaternion(q)),
      math::Translation(t.x, t.y, t.z));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(affine.m[i][j], expected.m[i][j], 1e-5f);
}

TEST(Math3DTest, APointBehindTheCameraProjectsMirrored) {
  // Behind the eye w is negative: the divide flips the point through the
  // centre, as the lock test sees it.
  const auto proj = math::PerspectiveFovLH(math::kPi / 4, 4.0f / 3.0f, 0.1f, 1000.0f);
  const Vec3 front = math::Project({1, 1, 10}, 0, 0, 800, 600, 0, 1, proj, math::Identity(),
                                   math::Identity());
  const Vec3 behind = math::Project({1, 1, -10}, 0, 0, 800, 600, 0, 1, proj, math::Identity(),
                                    math::Identity());
  EXPECT_GT(front.x, 400);
  EXPECT_LT(front.y, 300);
  EXPECT_LT(behind.x, 400);
  EXPECT_GT(behind.y, 300);
}

}  // namespace
