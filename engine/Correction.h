#pragma once
#include <optional>

#include "platform/GfxTypes.h"

// Where the collision tests of one step want a position to be, component by
// component. A component that was written replaces the position's, also when
// it is 0: a floor at height 0 is as good a place as any other, so "set" is
// kept apart from the value instead of reading 0 as "none".
struct Correction {
  std::optional<float> x, y, z;

  // All three components at once (a tank that is hit holds its place).
  void SetAll(const gfx::Vec3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
  // The position with the written components replaced.
  gfx::Vec3 AppliedTo(gfx::Vec3 p) const {
    if (x) p.x = *x;
    if (y) p.y = *y;
    if (z) p.z = *z;
    return p;
  }
};
