#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/LayoutRect.h"
#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

namespace gfx {
class Texture;
}

// The texture-coordinate rectangle of a quad: left, top, right, bottom.
struct UVRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// The textured quads every scene draws. Textures belong to the
// TextureManager; an object only refers to one.
class ScreenObject {
 public:
  ScreenObject();
  virtual ~ScreenObject() = default;

  virtual void Load(const std::string& name);
  virtual void Init(float x, float y, float z, float w, float h, float d, int alpha, int flag);
  virtual void ReservedA(const std::array<std::int32_t, 10>& values);
  virtual void SetMatrix(gfx::Matrix4 m);
  virtual void Update(int value);
  virtual void Render();
  virtual void Release();
  virtual void SetPosition(float x, float y, float z);
  virtual gfx::Vec3* GetPosition(gfx::Vec3* out);
  virtual void Move(float dx, float dy, float dz);
  virtual void Shift(float dx, float dy, float dz);
  virtual void SetSize(float w, float h, float d);
  virtual gfx::Vec3* GetSize(gfx::Vec3* out);
  virtual void SetUVRect(float u0, float v0, float u1, float v1);
  virtual void SetUVRectFromStruct(UVRect rect);
  virtual void SetValue(int value);
  virtual void ReservedB(int value);

  // "Nothing" means no texture; any other name is asked of the TextureManager.
  void SetTexture(const std::string& name);
  void SetTexturePointer(gfx::Texture* texture);
  void SetColor(int alpha, int red, int green, int blue);
  void SetAlpha(int alpha);
  int GetAlpha() const { return alpha; }
  void AddAlpha(int delta) { SetAlpha(alpha + delta); }
  void SubtractAlpha(int delta) { SetAlpha(alpha - delta); }

  gfx::Texture* texture = nullptr;
  std::string textureName;
  float x = 0, y = 0, z = 0;
  float w = 0, h = 0, d = 0;
  std::int32_t red = 255, green = 255, blue = 255, alpha = 255;
  std::uint32_t color = 0xFFFFFFFFu;
  // Held for the owning code; no operation of these classes reads them.
  std::array<Stopwatch, 10> timers;
  std::array<std::int32_t, 10> flags{};
};

// Init at a named place, the flag 0.
inline void InitAt(ScreenObject& object, const LayoutRect& r, int alpha) {
  object.Init(r.x, r.y, r.z, r.w, r.h, r.d, alpha, 0);
}

// The four corners of a screen quad (top-left, top-right, bottom-right,
// bottom-left), rhw 1, one colour.
void FillScreenQuad(gfx::ScreenVertex quad[4], float x, float y, float z, float w, float h,
                    std::uint32_t color, const UVRect& uv);

// A 2D quad in back-buffer pixels.
class Sprite : public ScreenObject {
 public:
  Sprite();
  void Init(float x, float y, float z, float w, float h, float d, int alpha, int flag) override;
  void Render() override;
  void Move(float dx, float dy, float dz) override;
  void Shift(float dx, float dy, float dz) override;
  void SetSize(float w, float h, float d) override;
  gfx::Vec3* GetSize(gfx::Vec3* out) override;
  void SetUVRect(float u0, float v0, float u1, float v1) override;
  void SetUVRectFromStruct(UVRect rect) override;

  UVRect uv;
  int zTest = 0;   // 1: depth test on while drawing
  int filter = 1;  // 1: linear filtering while drawing
};

// A Sprite that cycles through texture-coordinate frames.
class AnimatedSprite : public Sprite {
 public:
  void SetFrames(std::vector<UVRect> frames, float interval, float x, float y, float z, float w,
                 float h, float d, int alpha, int flag);
  void Animate();

  std::vector<UVRect> frames;
  size_t currentFrame = 0;
  float interval = 0;
  Stopwatch frameTimer;
};

// A quad placed in view space (the battle's sky board).
class Quad3D : public ScreenObject {
 public:
  Quad3D();
  void Init(float x, float y, float z, float w, float h, float d, int alpha, int flag) override;
  void SetMatrix(gfx::Matrix4 m) override;
  void Render() override;
  void SetPosition(float x, float y, float z) override;
  void Move(float dx, float dy, float dz) override;
  void SetSize(float w, float h, float d) override;

  gfx::Matrix4 translation;
  gfx::Matrix4 world;
  int zTest = 0;
  int filter = 0;
};
