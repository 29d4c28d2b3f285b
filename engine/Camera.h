#pragma once
#include "platform/GfxTypes.h"
#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
}

// A view and a projection for the device. A plain record: owners write the
// eye, the look-at point or the whole view themselves when they need to.
class Camera {
 public:
  // Identity view; 45 degree vertical field of view, near 0.1, far 1000.
  void Init(gfx::GraphicsDevice* device, float aspect);
  // The view transform, then the projection.
  void Apply();
  // view := the left-handed look-at of eye, look-at and up.
  void UpdateView();
  void SetEye(float x, float y, float z);
  void SetLookAt(float x, float y, float z);
  // Owners let go of the device before deleting the record.
  void Detach() { device = nullptr; }

  gfx::GraphicsDevice* device = nullptr;
  float aspect = 0;
  // Start as the identity view would look (from the origin along +z, +y up),
  // so a view rebuilt from one new point alone is still a proper one.
  gfx::Vec3 eye{0, 0, 0};
  gfx::Vec3 lookAt{0, 0, 1};
  gfx::Vec3 up{0, 1, 0};
  gfx::Matrix4 view;
  gfx::Matrix4 projection;
};
