#pragma once

// One rectangle of a screen layout: position, depth, size and a second depth,
// in the order ScreenObject::Init takes them.
struct LayoutRect {
  float x = 0, y = 0, z = 0, w = 0, h = 0, d = 0;
};
