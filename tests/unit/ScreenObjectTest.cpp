// Screen objects, the number display and the camera, drawn on the recording
// device: exact vertices, the states during each draw and what is left after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/TextureManager.h"
#include "platform/Clock.h"
#include "platform/headless/RecordingDevice.h"
#include "tests/unit/ImageFiles.h"
#include "tests/unit/TestGameFolder.h"

namespace {

using gfx::RenderState;
using gfx::TextureStageState;
using headless::DrawCall;

// Looks a state up in a snapshot. Given a draw call's state it tells what was set during that
// draw, while the device's own getters tell what is left afterwards.
std::uint32_t RS(const gfx::DeviceState& s, RenderState r) {
  return s.render[static_cast<int>(r)];
}
std::uint32_t TS(const gfx::DeviceState& s, TextureStageState t) {
  return s.stage0[static_cast<int>(t)];
}

// Members are built in the order they are declared and destroyed in reverse. The clock must
// therefore stand before the ScopedClock that refers to it.
class ScreenObjectTest : public ::testing::Test {
 protected:
  ScreenObjectTest() : folder(false), scoped(clock) {
    folder.Put("GameData/Texture/Pic.tga",
               imagefiles::Tga(2, 1, {0xFFFFFFFFu, 0xFF000000u}));
    // The manager keeps working with this device and looks names up below this folder, so tests
    // pass the bare "Pic.tga".
    TextureManager::Init("GameData\\Texture\\", &device);
  }
  // The destructor body runs before the members are destroyed, so the textures are given back
  // while the device they came from still exists.
  ~ScreenObjectTest() override { TextureManager::ReleaseAll(); }

  TestGameFolder folder;
  platform::ManualClock clock;
  platform::ScopedClock scoped;
  headless::RecordingDevice device;
};

TEST_F(ScreenObjectTest, ColoursAreClampedAndPacked) {
  Sprite s;
  // The order is alpha, red, green, blue, and each channel is clamped to 0..255 before packing.
  // 300, -5, 128 and 255 become FF, 00, 80 and FF, hence 0xFF0080FF.
  s.SetColor(300, -5, 128, 255);
  EXPECT_EQ(s.alpha, 255);
  EXPECT_EQ(s.red, 0);
  EXPECT_EQ(s.green, 128);
  EXPECT_EQ(s.blue, 255);
  EXPECT_EQ(s.color, 0xFF0080FFu);
  s.SetAlpha(250);
  s.AddAlpha(10);
  EXPECT_EQ(s.GetAlpha(), 255);
  s.SetAlpha(3);
  s.SubtractAlpha(10);
  EXPECT_EQ(s.GetAlpha(), 0);
  EXPECT_EQ(s.color, 0x000080FFu);  // the colour keeps its channels
  s.SetAlpha(-40);
  EXPECT_EQ(s.color >> 24, 0u);
}

TEST_F(ScreenObjectTest, NothingMeansNoTextureAndOtherSpellingsAreFileNames) {
  Sprite s;
  EXPECT_EQ(s.textureName, "Nothing");
  s.SetTexture("Pic.tga");
  EXPECT_NE(s.texture, nullptr);
  s.SetTexture("Nothing");
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(TextureManager::EntryCount(), 1u);  // nothing looked up
  // The match with "Nothing" is exact. A lower-case letter or a trailing space makes it an
  // ordinary file name, and each of the two adds an entry to the manager: 1 + 2 = 3.
  for (const char* name : {"nothing", "Nothing "}) {
    s.SetTexture(name);
    EXPECT_EQ(s.textureName, name);
  }
  EXPECT_EQ(TextureManager::EntryCount(), 3u);  // both handed to the manager
  gfx::Texture* t = nullptr;
  TextureManager::Get(&t, "Pic.tga");
  // Setting a pointer changes only what is drawn. The name stays the last one given, so it need
  // not describe the current texture.
  s.SetTexturePointer(t);
  EXPECT_EQ(s.texture, t);
  EXPECT_EQ(s.textureName, "Nothing ");
}

TEST_F(ScreenObjectTest, SpriteDrawsItsQuadAndResetsTheStates) {
  Sprite s;
  s.SetTexture("Pic.tga");
  // The 128 is the alpha, which returns as 0x80 in each vertex colour, and the final 1 switches
  // the depth test on.
  s.Init(10, 20, 0.5f, 64, 32, 0, 128, 1);
  s.SetUVRect(0.25f, 0, 0.75f, 1);
  // Whatever the device had before, the draw sets what it needs.
  device.SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::Point);
  // The device is put into the opposite state first, so the values found in the draw can only come
  // from Render.
  device.SetRenderState(RenderState::ZEnable, 0);
  s.Render();
  ASSERT_EQ(device.draws.size(), 1u);
  const DrawCall& d = device.draws[0];
  EXPECT_EQ(d.kind, DrawCall::Kind::ScreenQuads);
  ASSERT_EQ(d.screenVertices.size(), 4u);
  // Corners run clockwise from the top left. The right edge is 10 + 64 = 74 and the bottom 20 + 32
  // = 52. The columns are x, y, z, rhw, an unused place for the colour, u and v.
  const float expected[4][7] = {{10, 20, 0.5f, 1, 0, 0.25f, 0},
                                {74, 20, 0.5f, 1, 0, 0.75f, 0},
                                {74, 52, 0.5f, 1, 0, 0.75f, 1},
                                {10, 52, 0.5f, 1, 0, 0.25f, 1}};
  for (int i = 0; i < 4; ++i) {
    const gfx::ScreenVertex& v = d.screenVertices[i];
    EXPECT_EQ(v.x, expected[i][0]) << i;
    EXPECT_EQ(v.y, expected[i][1]) << i;
    EXPECT_EQ(v.z, expected[i][2]) << i;
    EXPECT_EQ(v.rhw, 1.0f) << i;
    EXPECT_EQ(v.diffuse, 0x80FFFFFFu) << i;
    EXPECT_EQ(v.u, expected[i][5]) << i;
    EXPECT_EQ(v.v, expected[i][6]) << i;
  }
  EXPECT_EQ(d.state.texture0, s.texture);
  EXPECT_EQ(RS(d.state, RenderState::ZEnable), 1u);
  EXPECT_EQ(TS(d.state, TextureStageState::MinFilter), gfx::Filter::Linear);
  EXPECT_EQ(TS(d.state, TextureStageState::MagFilter), gfx::Filter::Linear);
  // Afterwards: no texture, depth test on, no filtering.
  EXPECT_EQ(device.State().texture0, nullptr);
  EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::MinFilter), gfx::Filter::None);
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::MagFilter), gfx::Filter::None);

  // Z test off; filter off keeps the device's filters during the draw.
  s.zTest = 0;
  // With the flag off, Render leaves the filters alone while drawing, so Point is seen in the
  // draw. The reset to None afterwards happens all the same.
  s.filter = 0;
  device.SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::Point);
  s.Render();
  EXPECT_EQ(RS(device.draws[1].state, RenderState::ZEnable), 0u);
  EXPECT_EQ(TS(device.draws[1].state, TextureStageState::MinFilter), gfx::Filter::Point);
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::MinFilter), gfx::Filter::None);
}

TEST_F(ScreenObjectTest, SpriteDefaultsAndMirroredUv) {
  Sprite s;
  EXPECT_EQ(s.z, 0.9f);
  EXPECT_EQ(s.w, 100);
  EXPECT_EQ(s.h, 100);
  EXPECT_EQ(s.color, 0xFFFFFFFFu);
  EXPECT_EQ(s.zTest, 0);
  EXPECT_EQ(s.filter, 1);
  // The struct holds u0, v0, u1, v1. Giving u0 = 1 and u1 = 0 swaps left and right without moving
  // the quad.
  s.SetUVRectFromStruct({1, 0, 0, 1});
  s.Render();
  const auto& v = device.draws.at(0).screenVertices;
  EXPECT_EQ(v[0].u, 1.0f);  // the left edge shows the right of the texture
  EXPECT_EQ(v[1].u, 0.0f);
  EXPECT_EQ(device.draws[0].state.texture0, nullptr);  // "Nothing" binds none
  gfx::Vec3 size;
  // GetSize fills the vector it is given and returns that pointer, which allows the chained read.
  EXPECT_EQ(s.GetSize(&size)->x, 100);
  s.SetSize(7, 8, 9);
  s.GetSize(&size);
  EXPECT_EQ(size.y, 8);
  EXPECT_EQ(size.z, 9);
  ScreenObject base;
  base.GetSize(&size);
  EXPECT_EQ(size.x, 0);
  EXPECT_EQ(size.y, 0);
  s.Move(1, 2, 0);
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 2);
}

TEST_F(ScreenObjectTest, AnimateAdvancesOnlyPastTheInterval) {
  AnimatedSprite a;
  a.Animate();  // no frames yet: nothing happens
  EXPECT_EQ(a.uv.u0, 0);
  std::vector<UVRect> frames;
  for (int i = 0; i < 4; ++i) frames.push_back({i * 0.25f, 0, (i + 1) * 0.25f, 1});
  // The interval is in seconds, so 0.3 means 300 ms on the manual clock. Setting the frames does
  // not yet show the first: uv stays at the full 0..1 range.
  a.SetFrames(frames, 0.3f, 5, 6, 0.5f, 16, 16, 0, 255, 0);
  EXPECT_EQ(a.uv.u0, 0);  // unchanged until the first frame falls due
  EXPECT_EQ(a.uv.u1, 1);
  clock.Advance(300);  // exactly the interval
  a.Animate();
  EXPECT_EQ(a.uv.u1, 1);
  std::vector<float> shown;
  for (int i = 0; i < 6; ++i) {
    // The first round adds 1 ms to the 300 already waited, and 301 is past the interval. Showing a
    // frame restarts the timer, so later rounds need the full 301 again. The first frame due is
    // frame 0, and after frame 3 the sequence wraps to it.
    clock.Advance(i == 0 ? 1 : 301);
    a.Animate();
    a.Animate();  // at most one frame per call, and the timer restarted
    shown.push_back(a.uv.u0);
  }
  EXPECT_EQ(shown, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 0, 0.25f}));
  // The time is long overdue here, so Animate must notice the empty list before it picks a frame.
  a.frames.clear();
  clock.Advance(1000);
  a.Animate();
}

TEST_F(ScreenObjectTest, Quad3DFollowsTheInverseViewUnlessDepthTested) {
  Quad3D q;
  q.SetTexture("Pic.tga");
  q.Init(-50, 50, 50, 100, 100, 0, 0, 0);
  const gfx::Matrix4 view = math::LookAtLH({3, 4, -10}, {0, 0, 0}, {0, 1, 0});
  // The world matrix becomes the quad's translation times the inverse of the view. Multiplying by
  // the view again removes the camera, which the comparison below relies on.
  q.SetMatrix(view);
  // world × view is the plain translation: the quad sits still before the eye.
  const gfx::Matrix4 cancelled = math::Multiply(q.world, view);
  const gfx::Matrix4 t = math::Translation(-50, 50, 50);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(cancelled.m[r][c], t.m[r][c], 1e-4) << r << c;

  // With the z-test flag SetMatrix is ignored; moving changes only the
  // position and translation until the flag is clear again.
  const gfx::Matrix4 kept = q.world;
  q.zTest = 1;
  q.Move(1, 0, 0);
  q.SetMatrix(math::Identity());
  EXPECT_EQ(q.x, -49);
  EXPECT_EQ(q.translation.m[3][0], -49);
  // Compared byte for byte, because the matrix must be left untouched, not merely recomputed to
  // something close.
  EXPECT_EQ(std::memcmp(&q.world, &kept, sizeof kept), 0);
  q.zTest = 0;
  q.SetMatrix(math::Identity());
  EXPECT_EQ(q.world.m[3][0], -49);

  // Lighting is on beforehand so that the check can see both halves: off during the draw, on again
  // afterwards.
  device.SetRenderState(RenderState::Lighting, 1);
  q.Render();
  ASSERT_EQ(device.draws.size(), 1u);
  const DrawCall& d = device.draws[0];
  EXPECT_EQ(d.kind, DrawCall::Kind::WorldQuads);
  EXPECT_EQ(RS(d.state, RenderState::Lighting), 0u);
  EXPECT_EQ(RS(d.state, RenderState::ZEnable), 0u);
  EXPECT_EQ(TS(d.state, TextureStageState::MinFilter), gfx::Filter::Linear);
  EXPECT_EQ(d.state.world.m[3][0], -49);
  EXPECT_EQ(d.state.texture0, q.texture);
  // The corners are relative to the quad's own origin, its top left, and the world matrix places
  // them. World y points up, so the lower edge lies at -100. The columns are x, y, z, u and v.
  const float corners[4][5] = {{0, 0, 0, 0, 0}, {100, 0, 0, 1, 0}, {100, -100, 0, 1, 1},
                               {0, -100, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    const gfx::WorldVertex& v = d.worldVertices[i];
    EXPECT_EQ(v.x, corners[i][0]);
    EXPECT_EQ(v.y, corners[i][1]);
    EXPECT_EQ(v.z, corners[i][2]);
    EXPECT_EQ(v.u, corners[i][3]);
    EXPECT_EQ(v.v, corners[i][4]);
    EXPECT_EQ(v.diffuse, 0x00FFFFFFu);
  }
  EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
  EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.State().texture0, nullptr);
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::MagFilter), gfx::Filter::None);
  gfx::Vec3 size{1, 1, 1};
  q.GetSize(&size);
  EXPECT_EQ(size.x, 0);  // the base's zero size
}

// --- number display

// What the five places show: a digit, or ' ' for a hidden place.
std::string Shown(const NumberDisplay& n) {
  std::string s;
  // A hidden place may still hold an old digit, so visibility decides first and the digit is read
  // only for places that are shown.
  for (const auto& d : n.digits) s += d.visible ? static_cast<char>('0' + d.digit) : ' ';
  return s;
}

TEST_F(ScreenObjectTest, NumberDisplayShowsValuesRightAligned) {
  NumberDisplay n;
  n.Load("Pic.tga");
  n.Init(100, 20, 0.5f, 16, 24, 0, 255, 0);
  // Leading zeros are hidden but inner and trailing ones stay, as in 105 and 500, and 0 still
  // shows one digit. Five places hold at most 99999, so larger values stop there and negative ones
  // show 0.
  const struct {
    int value;
    const char* shown;
  } cases[] = {{0, "    0"},     {7, "    7"},      {500, "  500"}, {105, "  105"},
               {99999, "99999"}, {10000, "10000"}, {100000, "99999"},  // clamped
               {1000000, "99999"}, {-5, "    0"}, {42, "   42"}};
  for (const auto& c : cases) {
    n.SetValue(c.value);
    EXPECT_EQ(Shown(n), c.shown) << c.value;
    // The value is remembered as given, before clamping: after 100000 the display shows 99999 but
    // lastValue is 100000.
    EXPECT_EQ(n.lastValue, c.value);
  }
}

TEST_F(ScreenObjectTest, NumberDisplayKeepsItsLastValue) {
  NumberDisplay n;
  n.SetValue(-1);  // the value a new display holds: nothing happens
  EXPECT_EQ(n.lastValue, -1);
  n.SetValue(12);  // before Load there are no places to fill
  n.Load("Pic.tga");
  EXPECT_EQ(n.digitCount, 5);
  // The texture is split into ten equal columns, one for each digit, so digit 3 covers u from 0.3
  // to 0.4.
  ASSERT_EQ(n.cells.size(), 10u);
  EXPECT_FLOAT_EQ(n.cells[3].u0, 0.3f);
  EXPECT_FLOAT_EQ(n.cells[3].u1, 0.4f);
  n.Init(100, 20, 0.5f, 16, 24, 0, 0, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(n.digits[i].x, 100 + 16 * i);
  n.SetValue(321);
  EXPECT_EQ(Shown(n), "  321");
  // Init blanks the places but keeps lastValue. SetValue does nothing for an unchanged value, so a
  // caller that starts again with the same number sees an empty display.
  n.Init(100, 20, 0.5f, 16, 24, 0, 0, 1);
  n.SetValue(321);  // the value shown before: stays blank
  EXPECT_EQ(Shown(n), "     ");
  n.SetSize(10, 10, 0);  // sizes change, places do not
  EXPECT_EQ(n.digits[1].x, 116);
  EXPECT_EQ(n.digits[1].w, 10);
  // Places are laid out with the width valid at this moment: the second digit moves to 0 + 10 =
  // 10. SetSize alone left it at 100 + 16 = 116.
  n.SetPosition(0, 0, 0.1f);
  EXPECT_EQ(n.digits[1].x, 10);
  EXPECT_EQ(n.color, 0xFFFFFFFFu);  // Init's alpha is not used
}

TEST_F(ScreenObjectTest, NumberDisplayDrawsOneQuadPerVisibleDigit) {
  NumberDisplay n;
  n.Load("Pic.tga");
  n.Init(100, 20, 0.5f, 16, 24, 0, 255, 1);
  n.SetColor(200, 0, 255, 0);
  n.SetValue(105);
  device.SetRenderState(RenderState::ZEnable, 1);
  n.Render();
  ASSERT_EQ(device.draws.size(), 3u);
  // The digits of 105, which are also their columns in the texture. They fill the last three of
  // five places, so the first starts at 100 + 2 x 16 = 132. Digit 5 uses u from 0.5 to 0.6.
  const int cell[3] = {1, 0, 5};
  for (int i = 0; i < 3; ++i) {
    const DrawCall& d = device.draws[i];
    // This holds although Init was given 1 for the depth test. The device had it on before the
    // draw and has it on again afterwards.
    EXPECT_EQ(RS(d.state, RenderState::ZEnable), 0u);  // never depth-tested
    EXPECT_EQ(TS(d.state, TextureStageState::MagFilter), gfx::Filter::Linear);
    EXPECT_EQ(d.state.texture0, n.texture);
    const auto& v = d.screenVertices;
    EXPECT_EQ(v[0].x, 132 + 16 * i);
    EXPECT_EQ(v[2].x, 148 + 16 * i);
    EXPECT_EQ(v[2].y, 44);
    EXPECT_EQ(v[0].z, 0.5f);
    EXPECT_EQ(v[0].diffuse, 0xC800FF00u);
    EXPECT_FLOAT_EQ(v[0].u, cell[i] / 10.0f);
    EXPECT_FLOAT_EQ(v[1].u, (cell[i] + 1) / 10.0f);
    EXPECT_EQ(v[0].v, 0);
    EXPECT_EQ(v[3].v, 1);
  }
  EXPECT_EQ(device.State().texture0, nullptr);
  EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::MinFilter), gfx::Filter::None);
  // Release drops the places and the display's pointer but does not free the texture itself, which
  // the lookup below still finds.
  n.Release();
  EXPECT_EQ(n.texture, nullptr);
  EXPECT_TRUE(n.digits.empty());
  n.SetValue(77);  // nothing left to fill, nothing to draw
  n.Render();
  EXPECT_EQ(device.draws.size(), 3u);
  gfx::Texture* t = nullptr;
  TextureManager::Get(&t, "Pic.tga");
  EXPECT_NE(t, nullptr);  // the texture stays with the manager
}

// --- camera

TEST_F(ScreenObjectTest, CameraStartsWithIdentityViewAndTheGamesProjection) {
  Camera cam;
  cam.Init(&device, 800.0f / 600.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cam.view.m[r][c], r == c ? 1.0f : 0.0f);
  // The vertical field of view is 45 degrees, so its scale is 1 / tan(22.5°), about 2.414. The
  // horizontal scale is that divided by the aspect of 4/3, that is times 0.75. The depth terms
  // follow from a near plane at 0.1 and a far plane at 1000.
  const float ys = 1.0f / std::tan(math::kPi / 8);
  EXPECT_NEAR(cam.projection.m[1][1], ys, 1e-5);
  EXPECT_NEAR(cam.projection.m[0][0], ys * 0.75f, 1e-5);
  EXPECT_NEAR(cam.projection.m[2][2], 1000.0f / 999.9f, 1e-5);
  EXPECT_NEAR(cam.projection.m[3][2], -0.1f * 1000.0f / 999.9f, 1e-5);
  EXPECT_EQ(cam.projection.m[2][3], 1.0f);
  EXPECT_EQ(cam.projection.m[3][3], 0.0f);
  // A stray view is set on the device so that Apply has something to overwrite. A zero in the
  // translation row then shows that the identity view arrived.
  device.SetTransform(gfx::TransformKind::View, math::Translation(1, 2, 3));
  cam.Apply();
  EXPECT_EQ(device.GetTransform(gfx::TransformKind::View).m[3][0], 0.0f);
  EXPECT_NEAR(device.GetTransform(gfx::TransformKind::Projection).m[1][1], ys, 1e-5);
}

TEST_F(ScreenObjectTest, CameraViewIsBuiltFromBothNewPoints) {
  Camera cam;
  cam.Init(&device, 4.0f / 3.0f);
  cam.SetEye(0, 10, -20);
  cam.SetLookAt(5, 0, 0);
  // Both setters rebuild the view, so after the second call it must combine the new eye with the
  // new look-at point. Exact equality is fair because the same function gets the same inputs, with
  // +y as up.
  const gfx::Matrix4 expected = math::LookAtLH({0, 10, -20}, {5, 0, 0}, {0, 1, 0});
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cam.view.m[r][c], expected.m[r][c]);
  // The look-at point lands on the view's +z axis.
  const gfx::Vec3 at = math::TransformCoord({5, 0, 0}, cam.view);
  EXPECT_NEAR(at.x, 0, 1e-4);
  EXPECT_NEAR(at.y, 0, 1e-4);
  EXPECT_GT(at.z, 0);
  cam.Detach();
  cam.Apply();  // without a device: nothing
  EXPECT_EQ(cam.device, nullptr);
}

}  // namespace
