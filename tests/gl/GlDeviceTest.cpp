// The OpenGL device against the fixed-function results the game relies on,
// read back pixel by pixel.
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/AppFramework.h"
#include "tests/gl/GlFixture.h"

namespace {

using gfx::RenderState;
using gfx::TextureStageState;

// Draws small scenes through the graphics device and compares the pixels read back with colours
// worked out by hand. Each test starts from a fixture that opens the window and device, applies
// the game's default states and light 0, and clears to one known colour, so a pixel still holding
// that colour means nothing was drawn there. Screen quads are given in pixels, while the mesh and
// world tests first install a perspective camera and mostly look at the screen centre. Render
// states persist between draws, so tests that loop over cases set their state and clear colour and
// depth again each time round.
constexpr std::uint32_t kClear = 0xFF102030u;

// The states the game's default block sets, and light 0 as the game sets it.
void ApplyGameDefaults(gfx::GraphicsDevice& d) {
  // The defaults come first and each test then overrides single states, so a test that names no
  // cull, blend or filter state is checking the game's own settings.
  SetDefaultRenderStates(d);
  d.SetLight(0, GameLight0());
  d.LightEnable(0, true);
}

// Corners top-left, top-right, bottom-right, bottom-left, as the game lists them.
std::array<gfx::ScreenVertex, 4> ScreenQuad(float x0, float y0, float x1, float y1, float z,
                                            std::uint32_t argb, float u0 = 0, float v0 = 0,
                                            float u1 = 1, float v1 = 1) {
  // The corners run round the edge, not in rows. Swapping entries 1 and 3 therefore keeps the same
  // area but reverses the winding, which the cull test uses.
  return {{{x0, y0, z, 1, argb, u0, v0},
           {x1, y0, z, 1, argb, u1, v0},
           {x1, y1, z, 1, argb, u1, v1},
           {x0, y1, z, 1, argb, u0, v1}}};
}

// Builds the matrix for row vectors: m[2][3] copies view z into w, so the later divide is by
// distance. Depth comes out as zf / (zf - zn) x (1 - zn / z), which is 0 at z = zn and 1 at z =
// zf.
gfx::Matrix4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  gfx::Matrix4 m;
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  // The divisor must be z alone; a 1 left here would make w equal z + 1 and shift both size and
  // depth.
  m.m[3][3] = 0;
  return m;
}

// Camera at the origin looking down +z, y up (left-handed).
void SetCamera(gfx::GraphicsDevice& d) {
  d.SetTransform(gfx::TransformKind::World, gfx::Matrix4{});
  d.SetTransform(gfx::TransformKind::View, gfx::Matrix4{});
  // With these values ys is about 2.414 and xs about 1.811. The 2 x 2 quad at z = 5 then reaches
  // about 145 pixels each way from the centre, roughly x 255 to 545 and y 155 to 445, so pixel
  // (400, 300) lies well inside it.
  d.SetTransform(gfx::TransformKind::Projection,
                 PerspectiveFovLH(45.0f * 0.017453292f, 800.0f / 600.0f, 0.1f, 1000.0f));
}

// A 2 x 2 quad at z = 5 facing the camera; clockwise as seen (not culled).
const gfx::MeshVertex kFacingQuad[4] = {
    {-1, 1, 5, 0, 0, -1, 0, 0}, {1, 1, 5, 0, 0, -1, 1, 0},
    {1, -1, 5, 0, 0, -1, 1, 1}, {-1, -1, 5, 0, 0, -1, 0, 1}};
const std::uint32_t kClockwise[6] = {0, 1, 2, 0, 2, 3};
// The same two triangles with the last two indices of each exchanged, which turns the winding
// round without moving a vertex.
const std::uint32_t kCounterClockwise[6] = {0, 2, 1, 0, 3, 2};

// Specular and emissive are black, so the shaded colour comes from the ambient and diffuse terms
// alone. Alpha is passed on unclamped, since the tests hand in values above 1 and below 0.
gfx::Material MeshMaterial(float r, float g, float b, float a) {
  gfx::Material m;
  m.diffuse = {r, g, b, a};
  m.ambient = m.diffuse;  // the mesh loader copies diffuse into ambient
  m.specular = {0, 0, 0, a};
  m.emissive = {0, 0, 0, a};
  return m;
}

// Allows one step per channel by default, for rounding in blending and shading. Alpha is not
// compared; the whole pixel is printed in hex on a mismatch.
void ExpectNear(std::uint32_t got, int r, int g, int b, int tolerance = 1) {
  EXPECT_NEAR(ChR(got), r, tolerance) << std::hex << got;
  EXPECT_NEAR(ChG(got), g, tolerance) << std::hex << got;
  EXPECT_NEAR(ChB(got), b, tolerance) << std::hex << got;
}

class GlDeviceTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    // An ASSERT inside a helper leaves only the helper. This wrapper also ends SetUp when
    // OpenDevice fails, before the device pointer is used below.
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
    ApplyGameDefaults(*device);
    device->Clear(kClear, 1.0f);
  }
};

TEST_F(GlDeviceTest, ClearedFrameReadsBackTheClearColour) {
  device->Clear(0xFF336699u, 1.0f);
  device->Present();
  const auto px = Pixels();
  // A step of 997 does not divide the 800-pixel row, so the 482 samples drift across the columns
  // instead of checking the same few. The two opposite corners are checked separately.
  for (std::size_t i = 0; i < px.size(); i += 997) ASSERT_EQ(px[i], 0xFF336699u) << i;
  EXPECT_EQ(At(px, 0, 0), 0xFF336699u);
  EXPECT_EQ(At(px, 799, 599), 0xFF336699u);
}

// Left and top edges belong to the quad, right and bottom edges do not: x 10 to 30 fills columns
// 10 to 29, and y 20 to 50 fills rows 20 to 49. The cases sit on both sides of each edge, so a
// shift of one pixel fails.
TEST_F(GlDeviceTest, ScreenQuadCoversExactlyItsPixels) {
  device->SetRenderState(RenderState::ZEnable, 0);
  const auto q = ScreenQuad(10, 20, 30, 50, 0.5f, 0xFFFFFFFFu);
  device->DrawScreenQuads(q.data(), 1);
  const auto px = Pixels();
  struct Case { int x, y; bool inside; };
  const Case cases[] = {{10, 20, true},  {29, 20, true},  {10, 49, true}, {29, 49, true},
                        {9, 20, false},  {30, 20, false}, {10, 19, false}, {10, 50, false},
                        {29, 50, false}, {30, 49, false}};
  for (const Case& c : cases)
    EXPECT_EQ(At(px, c.x, c.y), c.inside ? 0xFFFFFFFFu : kClear) << c.x << "," << c.y;
}

TEST_F(GlDeviceTest, TransparentTexelShowsTheClearColour) {
  // Left texel colour-keyed away (alpha 0), right texel opaque red.
  const std::uint32_t texels[2] = {0x00000000u, 0xFFFF0000u};
  auto tex = device->CreateTexture(2, 1, texels);
  ASSERT_TRUE(tex);
  device->SetTexture(0, tex.get());
  // Two texels over 100 pixels meet at x = 150. Pixel 149 samples u = 0.495 and pixel 150 samples
  // 0.505, so the exact colours on either side also show that the default filter does not mix
  // neighbouring texels.
  const auto q = ScreenQuad(100, 100, 200, 150, 0.5f, 0xFFFFFFFFu);
  device->DrawScreenQuads(q.data(), 1);
  const auto px = Pixels();
  EXPECT_EQ(At(px, 110, 120), kClear);
  EXPECT_EQ(At(px, 149, 120), kClear);
  EXPECT_EQ(At(px, 150, 120), 0xFFFF0000u);
  EXPECT_EQ(At(px, 190, 120), 0xFFFF0000u);
}

TEST_F(GlDeviceTest, HalfAlphaBlendsWithWhatIsBehind) {
  device->Clear(0xFF000000u, 1.0f);
  const auto q = ScreenQuad(0, 0, 50, 50, 0.5f, 0x80FFFFFFu);  // alpha 128 white over black
  device->DrawScreenQuads(q.data(), 1);
  const auto px = Pixels();
  ExpectNear(At(px, 25, 25), 128, 128, 128);
}

// Each channel is texel x vertex / 255: red 128 x 255 gives 128, green 255 x 128 gives 128, and
// blue 64 x 0 gives 0.
TEST_F(GlDeviceTest, VertexColourModulatesTheTexture) {
  const std::uint32_t texel = 0xFF80FF40u;
  auto tex = device->CreateTexture(1, 1, &texel);
  device->SetTexture(0, tex.get());
  const auto q = ScreenQuad(0, 0, 10, 10, 0.5f, 0xFFFF8000u);
  device->DrawScreenQuads(q.data(), 1);
  ExpectNear(At(Pixels(), 5, 5), 128, 128, 0);
}

TEST_F(GlDeviceTest, ScreenQuadsFollowTheCullRule) {
  // The game's quads are clockwise on screen and survive counter-clockwise
  // culling; the mirrored order does not.
  struct Case { std::uint32_t cull; bool clockwise; bool drawn; };
  const Case cases[] = {{gfx::Cull::CCW, true, true},
                        {gfx::Cull::CCW, false, false},
                        {gfx::Cull::CW, true, false},
                        {gfx::Cull::None, false, true}};
  for (const Case& c : cases) {
    device->Clear(kClear, 1.0f);
    device->SetRenderState(RenderState::CullMode, c.cull);
    auto q = ScreenQuad(0, 0, 40, 40, 0.5f, 0xFF00FF00u);
    if (!c.clockwise) std::swap(q[1], q[3]);
    device->DrawScreenQuads(q.data(), 1);
    EXPECT_EQ(At(Pixels(), 20, 20), c.drawn ? 0xFF00FF00u : kClear)
        << "cull " << c.cull << " clockwise " << c.clockwise;
  }
}

// The far quad is drawn second on purpose. With the test on it must lose by depth, leaving red;
// with it off the later draw wins, leaving blue.
TEST_F(GlDeviceTest, DepthTestFollowsZEnable) {
  struct Case { std::uint32_t zEnable; std::uint32_t expected; };
  const Case cases[] = {{1, 0xFFFF0000u}, {0, 0xFF0000FFu}};
  for (const Case& c : cases) {
    device->Clear(kClear, 1.0f);
    device->SetRenderState(RenderState::ZEnable, c.zEnable);
    const auto nearQuad = ScreenQuad(0, 0, 40, 40, 0.2f, 0xFFFF0000u);
    const auto farQuad = ScreenQuad(0, 0, 40, 40, 0.8f, 0xFF0000FFu);
    device->DrawScreenQuads(nearQuad.data(), 1);
    device->DrawScreenQuads(farQuad.data(), 1);
    EXPECT_EQ(At(Pixels(), 20, 20), c.expected) << "ZEnable " << c.zEnable;
  }
}

// Depth testing stays on here, but the near quad leaves no depth behind. The far quad at 0.8 is
// compared with the cleared 1.0, passes, and covers it.
TEST_F(GlDeviceTest, ZWriteOffLeavesTheDepthBufferAlone) {
  device->SetRenderState(RenderState::ZWriteEnable, 0);
  const auto nearQuad = ScreenQuad(0, 0, 40, 40, 0.2f, 0xFFFF0000u);
  const auto farQuad = ScreenQuad(0, 0, 40, 40, 0.8f, 0xFF0000FFu);
  device->DrawScreenQuads(nearQuad.data(), 1);
  device->DrawScreenQuads(farQuad.data(), 1);
  EXPECT_EQ(At(Pixels(), 20, 20), 0xFF0000FFu);
}

TEST_F(GlDeviceTest, ScreenAndWorldDepthsShareOneScale) {
  // A quad 0.2 in front of the camera lands at depth zf / (zf - zn) x
  // (1 - zn / 0.2) = 0.50005 of the 0..1 range; sprites at 0.4 pass in front
  // of it, sprites at 0.6 stay behind.
  SetCamera(*device);
  device->SetRenderState(RenderState::Lighting, 0);
  const std::uint32_t grey = 0xFF808080u;
  // At distance 0.2 this wall reaches about nine half-screens to each side, so it lies under both
  // sprites and only depth decides which one shows.
  const gfx::WorldVertex wall[4] = {{-1, 1, 0.2f, grey, 0, 0}, {1, 1, 0.2f, grey, 1, 0},
                                    {1, -1, 0.2f, grey, 1, 1}, {-1, -1, 0.2f, grey, 0, 1}};
  device->DrawWorldQuads(wall, 1);
  const auto front = ScreenQuad(100, 100, 200, 200, 0.4f, 0xFFFF0000u);
  const auto behind = ScreenQuad(300, 100, 400, 200, 0.6f, 0xFF0000FFu);
  device->DrawScreenQuads(front.data(), 1);
  device->DrawScreenQuads(behind.data(), 1);
  const auto px = Pixels();
  EXPECT_EQ(At(px, 150, 150), 0xFFFF0000u);
  EXPECT_EQ(At(px, 350, 150), grey);
}

// At z = 0.05 with the near plane at 0.1 the depth would be about -1, outside the 0 to 1 range.
// The quad would otherwise fill the screen, so a clear centre shows that it was cut away.
TEST_F(GlDeviceTest, GeometryNearerThanTheNearPlaneIsClipped) {
  SetCamera(*device);
  device->SetRenderState(RenderState::Lighting, 0);
  const std::uint32_t c = 0xFFFFFFFFu;
  const gfx::WorldVertex q[4] = {{-1, 1, 0.05f, c, 0, 0}, {1, 1, 0.05f, c, 1, 0},
                                 {1, -1, 0.05f, c, 1, 1}, {-1, -1, 0.05f, c, 0, 1}};
  device->DrawWorldQuads(q, 1);
  EXPECT_EQ(At(Pixels(), 400, 300), kClear);
}

TEST_F(GlDeviceTest, LitMeshQuadIsShadedByTheLightingFormula) {
  SetCamera(*device);
  auto mesh = device->CreateMeshBuffer(kFacingQuad, 4, kClockwise, 6);
  ASSERT_TRUE(mesh);
  device->SetMaterial(MeshMaterial(1.0f, 0.5f, 0.25f, 1.02f));
  device->DrawMesh(mesh.get(), 0, 6);
  // ambient 0.2 x material ambient + diffuse 0.8 x material diffuse x N.-L,
  // with N = (0, 0, -1) and L = normalise(0, -1.8, 1): N.-L = 1 / |L|.
  const float ndotl = 1.0f / std::sqrt(1.8f * 1.8f + 1.0f);
  // N.-L is about 0.486, so k is about 0.589 and the expected colour is 150, 75, 38.
  const float k = 0.2f + 0.8f * ndotl;
  const auto px = Pixels();
  ExpectNear(At(px, 400, 300), static_cast<int>(std::lround(255 * k)),
             static_cast<int>(std::lround(255 * 0.5f * k)),
             static_cast<int>(std::lround(255 * 0.25f * k)));
  EXPECT_EQ(At(px, 10, 10), kClear);
}

TEST_F(GlDeviceTest, GlobalAmbientAndEmissiveAddToTheLight) {
  SetCamera(*device);
  // With light 0 off, only the global ambient and the emissive term remain: red and green are 128
  // x 1, and blue is 128 x 0 plus 0.25 x 255, about 64.
  device->LightEnable(0, false);
  device->SetRenderState(RenderState::Ambient, 0xFF808080u);
  auto mesh = device->CreateMeshBuffer(kFacingQuad, 4, kClockwise, 6);
  gfx::Material m = MeshMaterial(1.0f, 1.0f, 0.0f, 1.0f);
  m.emissive = {0.0f, 0.0f, 0.25f, 1.0f};
  device->SetMaterial(m);
  device->DrawMesh(mesh.get(), 0, 6);
  ExpectNear(At(Pixels(), 400, 300), 128, 128, 64);
}

TEST_F(GlDeviceTest, ReversedMeshQuadIsCulled) {
  SetCamera(*device);
  auto mesh = device->CreateMeshBuffer(kFacingQuad, 4, kCounterClockwise, 6);
  ASSERT_TRUE(mesh);
  device->SetMaterial(MeshMaterial(1, 1, 1, 1));
  device->DrawMesh(mesh.get(), 0, 6);
  EXPECT_EQ(At(Pixels(), 400, 300), kClear);
}

TEST_F(GlDeviceTest, MaterialAlphaIsClampedNotWrapped) {
  // Object alpha x 0.004: 255 gives 1.02 (opaque), a destroyed tank's -256
  // gives -1.024 (invisible), 128 about half.
  SetCamera(*device);
  device->LightEnable(0, false);
  device->SetRenderState(RenderState::Ambient, 0xFFFFFFFFu);
  auto mesh = device->CreateMeshBuffer(kFacingQuad, 4, kClockwise, 6);
  struct Case { int alpha; int expectedRed; };
  // Over a black background the red channel reads the clamped alpha directly: 128 x 0.004 = 0.512,
  // and 0.512 x 255 rounds to 131.
  const Case cases[] = {{255, 255}, {-256, 0}, {128, 131}};
  for (const Case& c : cases) {
    device->Clear(0xFF000000u, 1.0f);
    device->SetMaterial(MeshMaterial(1, 0, 0, c.alpha * 0.004f));
    device->DrawMesh(mesh.get(), 0, 6);
    const std::uint32_t p = At(Pixels(), 400, 300);
    EXPECT_NEAR(ChR(p), c.expectedRed, 1) << "alpha " << c.alpha;
    EXPECT_EQ(ChG(p), 0);
  }
}

TEST_F(GlDeviceTest, WorldQuadColours) {
  // Unlit: the vertex colour. Lit: the vertex colour stands in for the
  // material's diffuse colour, and with no normal only ambient light reaches it.
  SetCamera(*device);
  struct Case { std::uint32_t lighting; int r, g, b; };
  // The lit result is light 0's ambient 0.2 x the material's blue 1 x 255 = 51. Red and green stay
  // 0 because the vertex colour replaces the diffuse colour only; had it replaced the ambient one
  // too, they would show.
  const Case cases[] = {{0, 255, 128, 0}, {1, 0, 0, 51}};
  for (const Case& c : cases) {
    device->Clear(0xFF000000u, 1.0f);
    device->SetRenderState(RenderState::Lighting, c.lighting);
    device->SetMaterial(MeshMaterial(0, 0, 1, 1));
    const std::uint32_t col = 0xFFFF8000u;
    const gfx::WorldVertex q[4] = {{-1, 1, 5, col, 0, 0}, {1, 1, 5, col, 1, 0},
                                   {1, -1, 5, col, 1, 1}, {-1, -1, 5, col, 0, 1}};
    device->DrawWorldQuads(q, 1);
    ExpectNear(At(Pixels(), 400, 300), c.r, c.g, c.b);
  }
}

TEST_F(GlDeviceTest, WorldTrianglesDraw) {
  SetCamera(*device);
  device->SetRenderState(RenderState::Lighting, 0);
  const std::uint32_t col = 0xFF00FF00u;
  const gfx::WorldVertex t[3] = {{-1, 1, 5, col, 0, 0}, {1, 1, 5, col, 1, 0},
                                 {1, -1, 5, col, 1, 1}};
  device->DrawWorldTriangles(t, 1);
  const auto px = Pixels();
  // The triangle's diagonal runs on screen along y = x - 100. Point (450, 280) is above it, as 280
  // is less than 350; point (350, 320) is below it, as 320 is more than 250.
  EXPECT_EQ(At(px, 450, 280), col);   // inside, upper right half
  EXPECT_EQ(At(px, 350, 320), kClear);  // lower left half
}

TEST_F(GlDeviceTest, FiltersPointAndLinear) {
  const std::uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  auto tex = device->CreateTexture(2, 1, texels);
  device->SetTexture(0, tex.get());
  struct Case { std::uint32_t filter; int lo, hi; };
  // Pixel 80 samples u = 0.4025. Point sampling takes the left texel, black; linear sampling sits
  // about 0.305 of the way from the left texel's centre to the right one's, giving about 78. The
  // wide range leaves room for filter precision.
  const Case cases[] = {{gfx::Filter::None, 0, 0}, {gfx::Filter::Linear, 60, 200}};
  for (const Case& c : cases) {
    device->Clear(kClear, 1.0f);
    device->SetTextureStageState(TextureStageState::MinFilter, c.filter);
    device->SetTextureStageState(TextureStageState::MagFilter, c.filter);
    device->SetTextureStageState(TextureStageState::AddressU, gfx::Address::Clamp);
    const auto q = ScreenQuad(0, 0, 200, 10, 0.5f, 0xFFFFFFFFu);
    device->DrawScreenQuads(q.data(), 1);
    const int v = ChR(At(Pixels(), 80, 5));  // just left of the middle
    EXPECT_GE(v, c.lo) << "filter " << c.filter;
    EXPECT_LE(v, c.hi) << "filter " << c.filter;
  }
}

// Each texel covers 10 x 10 pixels of the quad, so (5, 5) reads the untouched texel (0, 0) and
// (15, 15) the replaced texel (1, 1).
TEST_F(GlDeviceTest, UpdateTextureReplacesTexels) {
  const std::uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
  auto tex = device->CreateTexture(2, 2, red);
  const std::uint32_t blue = 0xFF0000FFu;
  device->UpdateTexture(tex.get(), 1, 1, 1, 1, &blue);
  device->UpdateTexture(tex.get(), 2, 2, 1, 1, &blue);  // outside: ignored
  device->SetTexture(0, tex.get());
  const auto q = ScreenQuad(0, 0, 20, 20, 0.5f, 0xFFFFFFFFu);
  device->DrawScreenQuads(q.data(), 1);
  const auto px = Pixels();
  EXPECT_EQ(At(px, 5, 5), 0xFFFF0000u);
  EXPECT_EQ(At(px, 15, 15), 0xFF0000FFu);
}

TEST_F(GlDeviceTest, Dxt1TextureUploadsCompressed) {
  // One 4 x 4 block: colour 0 pure red (565), colour 1 black, every texel 0.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  auto tex = device->CreateCompressedTexture(gfx::CompressedFormat::Dxt1, 4, 4, block, 8);
  ASSERT_TRUE(tex) << "S3TC missing";
  // An 8 x 8 picture needs four blocks of 8 bytes, 32 in all, and only 8 are passed.
  EXPECT_FALSE(device->CreateCompressedTexture(gfx::CompressedFormat::Dxt1, 8, 8, block, 8))
      << "a short block list must be refused";
  device->SetTexture(0, tex.get());
  const auto q = ScreenQuad(0, 0, 8, 8, 0.5f, 0xFFFFFFFFu);
  device->DrawScreenQuads(q.data(), 1);
  EXPECT_EQ(At(Pixels(), 4, 4), 0xFFFF0000u);
}

TEST_F(GlDeviceTest, MeshIndicesOutsideTheVerticesAreRefused) {
  // Four vertices allow indices 0 to 3, so the 4 is the first one out of range.
  const std::uint32_t bad[3] = {0, 1, 4};
  EXPECT_FALSE(device->CreateMeshBuffer(kFacingQuad, 4, bad, 3));
  auto mesh = device->CreateMeshBuffer(kFacingQuad, 4, kClockwise, 6);
  // Starting at 3 and taking 6 would run to index 8 of a buffer that holds 0 to 5.
  device->DrawMesh(mesh.get(), 3, 6);  // past the end: draws nothing
  EXPECT_EQ(At(Pixels(), 400, 300), kClear);
}

TEST_F(GlDeviceTest, TexturesOutliveTheDeviceAndTheWindow) {
  // The game frees its textures after the window and the device are gone.
  const std::uint32_t texel = 0xFFFFFFFFu;
  auto tex = device->CreateTexture(1, 1, &texel);
  host->DestroyMainWindow();
  device.reset();
  EXPECT_FALSE(host->HasWindow());
  // The texture handle is released last, so its clean-up must not need the device or window. The
  // fixture's TearDown then resets a device pointer that is already empty, which does nothing.
  tex.reset();
}

}  // namespace
