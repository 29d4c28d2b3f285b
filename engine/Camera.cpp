/*
 * Keeps a view and a projection matrix: moving the eye or the look-at point rebuilds the view at
 * once, and Apply hands both to the device.
 */
#include "engine/Camera.h"

#include "engine/Math3D.h"
#include "platform/GraphicsDevice.h"

void Camera::Init(gfx::GraphicsDevice* d, float a) {
  device = d;
  aspect = a;
  view = math::Identity();
  projection = math::PerspectiveFovLH(math::kPi / 4, aspect, 0.1f, 1000.0f);
}

void Camera::Apply() {
  // Nothing is sent before Init or after Detach.
  if (!device) return;
  device->SetTransform(gfx::TransformKind::View, view);
  device->SetTransform(gfx::TransformKind::Projection, projection);
}

void Camera::UpdateView() { view = math::LookAtLH(eye, lookAt, up); }

void Camera::SetEye(float x, float y, float z) {
  eye = {x, y, z};
  UpdateView();
}

void Camera::SetLookAt(float x, float y, float z) {
  lookAt = {x, y, z};
  UpdateView();
}
