#pragma once

// The rectangle scenes project 3D points into; it is never set on the device.
struct Viewport {
  int x = 0, y = 0, width = 800, height = 600;
  float minZ = 0.0f, maxZ = 1.0f;
};
