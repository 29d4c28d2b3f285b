/*
 * Provides a base with mostly empty operations and the quads built on it: a flat one in screen
 * coordinates, one that steps through texture cells, and one placed in the 3D world. Setters store
 * state, and Render turns it into four vertices for the device held by the TextureManager. Each
 * Render sets the device states it needs and then puts back fixed values, so the quads do not
 * depend on the order in which they are drawn.
 */
#include "engine/ScreenObject.h"

#include "engine/Math3D.h"
#include "engine/TextureManager.h"
#include "platform/GraphicsDevice.h"

namespace {
// Out-of-range input sticks to the nearer end: 300 becomes 255 and -20 becomes 0.
int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

using gfx::RenderState;
using gfx::TextureStageState;

void SetLinearFilters(gfx::GraphicsDevice& dev) {
  dev.SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::Linear);
  dev.SetTextureStageState(TextureStageState::MagFilter, gfx::Filter::Linear);
}

// What every quad leaves behind, whatever it found: no texture, depth test
// on, no filtering.
void ResetAfterQuad(gfx::GraphicsDevice& dev) {
  dev.SetTexture(0, nullptr);
  dev.SetRenderState(RenderState::ZEnable, 1);
  dev.SetTextureStageState(TextureStageState::MinFilter, gfx::Filter::None);
  dev.SetTextureStageState(TextureStageState::MagFilter, gfx::Filter::None);
}
}  // namespace

void FillScreenQuad(gfx::ScreenVertex quad[4], float x, float y, float z, float w, float h,
                    std::uint32_t color, const UVRect& uv) {
  // Corners run top left, top right, bottom right, bottom left, with y growing downwards. A quad
  // at (10, 20) sized 100 by 50 ends at (110, 70).
  quad[0] = {x, y, z, 1.0f, color, uv.u0, uv.v0};
  quad[1] = {x + w, y, z, 1.0f, color, uv.u1, uv.v0};
  quad[2] = {x + w, y + h, z, 1.0f, color, uv.u1, uv.v1};
  quad[3] = {x, y + h, z, 1.0f, color, uv.u0, uv.v1};
}

ScreenObject::ScreenObject() {
  for (Stopwatch& t : timers) t.Reset();
}
void ScreenObject::Load(const std::string&) {}
void ScreenObject::Init(float, float, float, float, float, float, int, int) {}
void ScreenObject::ReservedA(const std::array<std::int32_t, 10>&) {}
void ScreenObject::SetMatrix(gfx::Matrix4) {}
void ScreenObject::Update(int) {}
void ScreenObject::Render() {}
void ScreenObject::Release() {}
void ScreenObject::SetPosition(float px, float py, float pz) { x = px; y = py; z = pz; }
gfx::Vec3* ScreenObject::GetPosition(gfx::Vec3* out) { *out = {x, y, z}; return out; }
void ScreenObject::Move(float, float, float) {}
void ScreenObject::Shift(float, float, float) {}
void ScreenObject::SetSize(float, float, float) {}
// The base has no size of its own to report, so it gives zeros; Sprite overrides this.
gfx::Vec3* ScreenObject::GetSize(gfx::Vec3* out) { *out = {0, 0, 0}; return out; }
void ScreenObject::SetUVRect(float, float, float, float) {}
void ScreenObject::SetUVRectFromStruct(UVRect) {}
void ScreenObject::SetValue(int) {}
void ScreenObject::ReservedB(int) {}

// The name is stored before the lookup, so it tells what was asked for, not whether a texture was
// found.
void ScreenObject::SetTexture(const std::string& name) {
  textureName = name;
  if (name == "Nothing") texture = nullptr;
  else TextureManager::Get(&texture, name);
}
// Leaves textureName as it was, so the name may no longer match the texture drawn.
void ScreenObject::SetTexturePointer(gfx::Texture* t) { texture = t; }
void ScreenObject::SetColor(int a, int r, int g, int b) {
  alpha = Clamp255(a); red = Clamp255(r); green = Clamp255(g); blue = Clamp255(b);
  // The vertices take this packed value, not the four components, so a change of alpha or colour
  // has to pass through here to be seen.
  color = gfx::PackArgb(alpha, red, green, blue);
}
void ScreenObject::SetAlpha(int a) { SetColor(a, red, green, blue); }

Sprite::Sprite() {
  x = 0; y = 0; z = 0.9f; w = 100; h = 100; d = 0;
  textureName = "Nothing";
}
void Sprite::Init(float px, float py, float pz, float pw, float ph, float pd, int a, int flag) {
  SetPosition(px, py, pz);
  SetSize(pw, ph, pd);
  filter = 1;
  SetColor(a, 255, 255, 255);
  zTest = flag;
}
void Sprite::Render() {
  gfx::GraphicsDevice* dev = TextureManager::Device();
  if (!dev) return;
  // With zTest 0 the sprite covers whatever was drawn before it, whatever its z.
  dev->SetRenderState(RenderState::ZEnable, zTest ? 1 : 0);
  if (filter) SetLinearFilters(*dev);
  gfx::ScreenVertex quad[4];
  FillScreenQuad(quad, x, y, z, w, h, color, uv);
  // Without a texture stage 0 is left alone; it is normally empty, because the previous quad
  // cleared it.
  if (texture) dev->SetTexture(0, texture);
  dev->DrawScreenQuads(quad, 1);
  ResetAfterQuad(*dev);
}
void Sprite::Move(float dx, float dy, float dz) { x += dx; y += dy; z += dz; }
void Sprite::Shift(float dx, float dy, float dz) { x += dx; y += dy; z += dz; }
void Sprite::SetSize(float pw, float ph, float pd) { w = pw; h = ph; d = pd; }
gfx::Vec3* Sprite::GetSize(gfx::Vec3* out) { *out = {w, h, d}; return out; }
void Sprite::SetUVRect(float u0, float v0, float u1, float v1) { uv = {u0, v0, u1, v1}; }
void Sprite::SetUVRectFromStruct(UVRect r) { uv = r; }

void AnimatedSprite::SetFrames(std::vector<UVRect> f, float iv, float px, float py, float pz,
                               float pw, float ph, float pd, int a, int flag) {
  // The texture cell is not changed here: the first frame appears at the first Animate call that
  // finds the interval exceeded.
  frames = std::move(f);
  currentFrame = 0;
  interval = iv;
  Sprite::Init(px, py, pz, pw, ph, pd, a, flag);
  frameTimer.Reset();
}
void AnimatedSprite::Animate() {
  // Nothing to show before SetFrames (or after an empty list).
  if (frames.empty()) return;
  // At most one frame passes per call, and the timer restarts from now, so a long pause delays the
  // animation instead of skipping frames. With three frames the order is 0, 1, 2, 0.
  if (frameTimer.Elapsed() > interval) {
    // Keeps the index valid if the list has become shorter since the last step.
    if (currentFrame >= frames.size()) currentFrame = 0;
    uv = frames[currentFrame];
    currentFrame = (currentFrame + 1) % frames.size();
    frameTimer.Restart();
  }
}

Quad3D::Quad3D() {
  x = y = z = 0;
  w = h = d = 0;
}
void Quad3D::Init(float px, float py, float pz, float pw, float ph, float pd, int a, int flag) {
  SetPosition(px, py, pz);
  SetSize(pw, ph, pd);
  SetAlpha(a);
  SetColor(a, 255, 255, 255);
  filter = 1;
  zTest = flag;
}
void Quad3D::SetMatrix(gfx::Matrix4 m) {
  // Under the view matrix the inverse cancels out: the quad stays put in
  // front of the camera.
  if (zTest) return;
  gfx::Matrix4 inverse;
  math::Inverse(m, inverse);
  // The translation is applied first and the inverse view second, so the view matrix later leaves
  // the translation alone: a quad at (0, 0, 5) stays 5 units along the camera's z axis.
  world = math::Multiply(translation, inverse);
}
void Quad3D::Render() {
  gfx::GraphicsDevice* dev = TextureManager::Device();
  if (!dev) return;
  // Lighting goes off so that the quad shows its own vertex colour, and comes back on at the end
  // for the meshes.
  dev->SetRenderState(RenderState::Lighting, 0);
  dev->SetRenderState(RenderState::ZEnable, zTest ? 1 : 0);
  if (filter) SetLinearFilters(*dev);
  // The local origin is the top left corner, and the quad extends right and down from it. A
  // non-zero d shifts the lower edge along -z, which tilts the quad.
  const gfx::WorldVertex quad[4] = {{0, 0, 0, color, 0, 0},
                                    {w, 0, 0, color, 1, 0},
                                    {w, -h, -d, color, 1, 1},
                                    {0, -h, -d, color, 0, 1}};
  // This transform stays set after the call, so whatever draws next in world space has to set its
  // own.
  dev->SetTransform(gfx::TransformKind::World, world);
  if (texture) dev->SetTexture(0, texture);
  dev->DrawWorldQuads(quad, 1);
  ResetAfterQuad(*dev);
  dev->SetRenderState(RenderState::Lighting, 1);
}
void Quad3D::SetPosition(float px, float py, float pz) {
  x = px;
  y = py;
  z = pz;
  translation = math::Translation(px, py, pz);
}
// Goes through SetPosition so that the translation matrix follows the coordinates; changing x, y
// or z directly would leave it behind.
void Quad3D::Move(float dx, float dy, float dz) { SetPosition(x + dx, y + dy, z + dz); }
void Quad3D::SetSize(float pw, float ph, float pd) { w = pw; h = ph; d = pd; }
