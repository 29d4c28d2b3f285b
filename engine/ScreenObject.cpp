#include "engine/ScreenObject.h"

#include "engine/TextureManager.h"

// Placeholder bodies until the screen-object renderer lands: the state is
// kept as specified, drawing does nothing.

namespace {
int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

ScreenObject::ScreenObject() {
  for (Stopwatch& t : timers) t.Reset();
}
Result ScreenObject::Load(const std::string&) { return kOk; }
Result ScreenObject::Init(float, float, float, float, float, float, int, int) { return kOk; }
Result ScreenObject::ReservedA(const std::array<std::int32_t, 10>&) { return kOk; }
Result ScreenObject::SetMatrix(gfx::Matrix4) { return kOk; }
Result ScreenObject::Update(int) { return kOk; }
Result ScreenObject::Render() { return kOk; }
Result ScreenObject::Release() { return kOk; }
void ScreenObject::SetPosition(float px, float py, float pz) { x = px; y = py; z = pz; }
gfx::Vec3* ScreenObject::GetPosition(gfx::Vec3* out) { *out = {x, y, z}; return out; }
void ScreenObject::Move(float, float, float) {}
void ScreenObject::Shift(float, float, float) {}
void ScreenObject::SetSize(float, float, float) {}
gfx::Vec3* ScreenObject::GetSize(gfx::Vec3* out) { *out = {0, 0, 0}; return out; }
void ScreenObject::SetUVRect(float, float, float, float) {}
void ScreenObject::SetUVRectFromStruct(UVRect) {}
void ScreenObject::SetValue(int) {}
void ScreenObject::ReservedB(int) {}

Result ScreenObject::SetTexture(const std::string& name) {
  textureName = name;
  if (name == "Nothing") texture = nullptr;
  else TextureManager::Get(&texture, name);
  return kOk;
}
Result ScreenObject::SetTexturePointer(gfx::Texture* t) { texture = t; return kOk; }
void ScreenObject::SetColor(int a, int r, int g, int b) {
  alpha = Clamp255(a); red = Clamp255(r); green = Clamp255(g); blue = Clamp255(b);
  color = gfx::PackArgb(alpha, red, green, blue);
}
void ScreenObject::SetAlpha(int a) { SetColor(a, red, green, blue); }

Sprite::Sprite() {
  x = 0; y = 0; z = 0.9f; w = 100; h = 100; d = 0;
  textureName = "Nothing";
}
Result Sprite::Init(float px, float py, float pz, float pw, float ph, float pd, int a, int flag) {
  SetPosition(px, py, pz);
  SetSize(pw, ph, pd);
  filter = 1;
  SetColor(a, 255, 255, 255);
  zTest = flag;
  return kOk;
}
Result Sprite::Render() { return kOk; }
void Sprite::Move(float dx, float dy, float dz) { x += dx; y += dy; z += dz; }
void Sprite::Shift(float dx, float dy, float dz) { x += dx; y += dy; z += dz; }
void Sprite::SetSize(float pw, float ph, float pd) { w = pw; h = ph; d = pd; }
gfx::Vec3* Sprite::GetSize(gfx::Vec3* out) { *out = {w, h, d}; return out; }
void Sprite::SetUVRect(float u0, float v0, float u1, float v1) { uv = {u0, v0, u1, v1}; }
void Sprite::SetUVRectFromStruct(UVRect r) { uv = r; }

Result AnimatedSprite::SetFrames(std::vector<UVRect> f, float iv, float px, float py, float pz,
                                 float pw, float ph, float pd, int a, int flag) {
  frames = std::move(f);
  currentFrame = 0;
  interval = iv;
  Sprite::Init(px, py, pz, pw, ph, pd, a, flag);
  frameTimer.Reset();
  return kOk;
}
Result AnimatedSprite::Animate() { return kOk; }

Quad3D::Quad3D() { w = h = d = 0; }
Result Quad3D::Init(float px, float py, float pz, float pw, float ph, float pd, int a, int flag) {
  SetPosition(px, py, pz);
  SetSize(pw, ph, pd);
  SetAlpha(a);
  SetColor(a, 255, 255, 255);
  filter = 1;
  zTest = flag;
  return kOk;
}
Result Quad3D::SetMatrix(gfx::Matrix4) { return kOk; }
Result Quad3D::Render() { return kOk; }
void Quad3D::SetPosition(float px, float py, float pz) { x = px; y = py; z = pz; }
void Quad3D::Move(float dx, float dy, float dz) { SetPosition(x + dx, y + dy, z + dz); }
void Quad3D::SetSize(float pw, float ph, float pd) { w = pw; h = ph; d = pd; }
