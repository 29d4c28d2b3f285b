#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ScreenObject.h"
#include "engine/Stopwatch.h"
#include "engine/Viewport.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"


// Names a tank as a target. A tank keeps its key for its whole life and no
// key is reused, so a shot or a lock can ask whether its target still exists.
using TargetKey = std::uint32_t;

// The lock area: a target whose box centre projects inside it (borders
// included) is locked.
inline constexpr float kLockAreaLeft = 225, kLockAreaTop = 80;
inline constexpr float kLockAreaWidth = 350, kLockAreaHeight = 300;

// A target may be deleted while it is locked: a lock holds its key and
// looks the tank up at every step, and is dropped once the tank is gone.
struct LockTarget {
  TargetKey key = 0;
  gfx::Vec3 screen;  // the box centre in pixels, z the depth
  gfx::Vec2 markHalfSize{64, 64};
  Viewport viewport;      // the one the lock was made through
  Stopwatch timer;        // paces the mark animation
  std::size_t frame = 0;  // index into the shared mark frames
};

// The targets one tank has locked, in the order of locking.
class LockList {
 public:
  // The area and mark sprites, the eight mark frames and the gauge, shared
  // by every list; made at every scene load, freed at every release.
  static void LoadSharedResources();
  static void FreeSharedResources();

  static int IsInLockArea(const Viewport& viewport, const gfx::Matrix4& projection,
                          const gfx::Matrix4& view, const gfx::Matrix4& world,
                          const gfx::Vec3& boxMin, const gfx::Vec3& boxMax);
  void Add(TargetKey key, const Viewport& viewport);
  void Remove(TargetKey key);
  std::vector<TargetKey> GetKeys() const;
  // Drops the locks whose tank is gone, then steps every mark and projects
  // its target's box centre through the owner's camera.
  void Update();
  void DrawArea();
  void DrawMarks();
  void DrawGauges();
  static void SetAreaAlpha(int alpha);
  static void AddAreaAlpha(int delta);

  // For the shared items' owners and tests.
  static Sprite* AreaSprite();
  static Sprite* MarkSprite();
  static const std::vector<UVRect>& MarkFrames();
  static class LockGauge* Gauge();

  std::vector<LockTarget> targets;
  TargetKey owner = 0;  // the locking tank, whose camera the locks are seen through
};

// The small HP bar drawn above each locked target: a 104 x 16 frame with a
// bar of up to 100 x 12 inside it.
class LockGauge {
 public:
  static void Load();
  static void FreeSprites();
  static Sprite* Container();
  static Sprite* Contents();

  void SetMax(int maximum);
  void SetValue(int value);
  void SetPosition(float x, float y, float z);
  void SetAlpha(int alpha);
  void Draw();

  int maximum = 0;
  int value = 0;
};
