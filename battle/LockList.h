#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/AppFramework.h"
#include "engine/ScreenObject.h"
#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"


// Names a tank as a target. A tank keeps its key for its whole life and no
// key is reused, so a shot or a lock can ask whether its target still exists.
using TargetKey = std::uint32_t;

// The lock area: a target whose box centre projects inside it (borders
// included) is locked.
inline constexpr float kLockAreaLeft = 225, kLockAreaTop = 80;
inline constexpr float kLockAreaWidth = 350, kLockAreaHeight = 300;

struct LockTarget {
  TargetKey key = 0;
  gfx::Vec3 screen;  // the box centre in pixels, z the depth
  gfx::Vec2 markHalfSize{64, 64};
  // The locking tank's camera and the target's model; the target's tank
  // takes its key out of every list before it goes.
  Viewport viewport;
  const gfx::Matrix4* projection = nullptr;
  const gfx::Matrix4* view = nullptr;
  const gfx::Matrix4* world = nullptr;
  const gfx::Vec3* boxMin = nullptr;
  const gfx::Vec3* boxMax = nullptr;
  const int* maxHp = nullptr;
  const int* hp = nullptr;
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
  void Add(TargetKey key, const Viewport& viewport, const gfx::Matrix4* projection,
           const gfx::Matrix4* view, const gfx::Matrix4* world, const gfx::Vec3* boxMin,
           const gfx::Vec3* boxMax, const int* maxHp, const int* hp);
  void Remove(TargetKey key);
  std::vector<TargetKey> GetKeys() const;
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
