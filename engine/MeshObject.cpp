/*
 * Places a model in the world, draws it, holds its list of commands and tests other boxes against
 * its own. The position lives in row 3 of objectMatrix and the rotation in the rows above, so
 * every setter edits that one matrix and Render passes it to the device. The mesh, materials and
 * textures belong to a shared MeshResource, which the object merely points to. SetMesh also copies
 * the model-space box that the two collision methods rely on.
 */
#include "engine/MeshObject.h"

#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "platform/GraphicsDevice.h"

Command::Command(std::int32_t k, float px, float py, float pz) : kind(k), x(px), y(py), z(pz) {
  timer.Reset();
}

MeshObject::MeshObject() {
  commands.emplace_back(CommandKind::kStart, 0.0f, 0.0f, 0.0f);
  SetMesh("Nothing");
  for (Stopwatch& t : timers) t.Reset();
}

MeshObject::~MeshObject() { FreeCommands(); }

// "Nothing" is a reserved name that clears the resource and the box. Any other name gets a table
// entry even if its file fails to load, so the pointer can be used without a check.
void MeshObject::SetMesh(const std::string& name) {
  meshName = name;
  if (name == "Nothing") {
    resource = nullptr;
    boxMin = boxMax = gfx::Vec3{};
    return;
  }
  resource = MeshManager::Acquire(name);
  resource->ComputeBoundingBox();
  boxMin = resource->boundingBoxMin;
  boxMax = resource->boundingBoxMax;
}

// Changes what is drawn only: meshName and the box stay as SetMesh left them, and GetD3DXMesh goes
// on looking up that name.
void MeshObject::SetResource(MeshResource* r) { resource = r; }

Mesh* MeshObject::GetD3DXMesh() const {
  MeshResource* r = MeshManager::Find(meshName);
  return r ? r->mesh.get() : nullptr;
}

void MeshObject::Update() {}

void MeshObject::Render() {
  if (!resource) return;
  // A resource without a mesh falls back to the manager's device, so its materials are still set
  // although nothing is drawn.
  gfx::GraphicsDevice* device = resource->mesh ? resource->mesh->Device() : MeshManager::Device();
  if (!device) return;
  device->SetTransform(gfx::TransformKind::World, objectMatrix);
  // The materials are shared by every object of this mesh: each writes its
  // own alpha into them just before drawing. 255 * 0.004 is 1.02, not 1.
  const float a = static_cast<float>(alpha) * 0.004f;
  for (std::uint32_t i = 0; i < resource->materialCount && i < resource->materials.size(); ++i) {
    gfx::Material& m = resource->materials[i];
    // Written on every draw, since another object sharing the resource may have left its own alpha
    // here.
    m.diffuse.a = m.ambient.a = m.specular.a = m.emissive.a = a;
    device->SetMaterial(m);
    const MeshResource* owner = resource->textureSource ? resource->textureSource : resource;
    gfx::Texture* texture = i < owner->textures.size() ? owner->textures[i].get() : nullptr;
    if (texture) device->SetTexture(0, texture);
    if (resource->mesh) resource->mesh->DrawSubset(i);
    // Unbinds the texture so that a following subset without one is not drawn with this one.
    device->SetTexture(0, nullptr);
  }
  device->SetTexture(0, nullptr);
}

gfx::Vec3* MeshObject::GetPosition(gfx::Vec3* out) const {
  out->x = objectMatrix.m[3][0];
  out->y = objectMatrix.m[3][1];
  out->z = objectMatrix.m[3][2];
  return out;
}

void MeshObject::SetPosition(float x, float y, float z) {
  objectMatrix.m[3][0] = x;
  objectMatrix.m[3][1] = y;
  objectMatrix.m[3][2] = z;
}

// Rebuilds the upper rows from the angles, in degrees, so any scale or earlier Rotate held there
// is dropped.
void MeshObject::SetRotation(float x, float y, float z) {
  angleX = x;
  angleY = y;
  angleZ = z;
  gfx::Matrix4 m = math::RotationYawPitchRoll(y * math::kDegToRad, x * math::kDegToRad,
                                              z * math::kDegToRad);
  // Carries row 3 over, so the object turns without moving.
  for (int c = 0; c < 4; ++c) m.m[3][c] = objectMatrix.m[3][c];
  objectMatrix = m;
}

void MeshObject::SetOrientation(float x, float y, float z) { SetRotation(x, y, z); }

void MeshObject::Rotate(float x, float y, float z) {
  // The turn is applied after the existing matrix, so it swings the position round the world
  // origin too: an object at (10, 0, 0) given Rotate(0, 90, 0) ends at (0, 0, -10). The stored
  // angles do not change.
  objectMatrix = math::Multiply(
      objectMatrix, math::RotationYawPitchRoll(y * math::kDegToRad, x * math::kDegToRad,
                                               z * math::kDegToRad));
}

void MeshObject::SetMatrix(const gfx::Matrix4& matrix) { objectMatrix = matrix; }

int MeshObject::HasCommand(std::int32_t kind) const {
  for (const Command& c : commands)
    if (c.kind == kind) return 1;
  return 0;
}

void MeshObject::RemoveCommand(std::int32_t kind) {
  for (auto it = commands.begin(); it != commands.end(); ++it) {
    if (it->kind == kind) {
      // Removes the first match only, and must return at once because erase invalidates the
      // iterator.
      commands.erase(it);
      return;
    }
  }
}

void MeshObject::ClearCommands() { commands.clear(); }

void MeshObject::FreeCommands() {
  commands.clear();
  commands.shrink_to_fit();
}

// Treats this box as a room. An edge of the other box less than 0.3 from a wall, or beyond it,
// sets a position 1.5 inside: with a wall at x = 0, an edge at 0.2 gives out.x = 1.5. Axes without
// contact are not written, so the caller must fill out beforehand. The box is shifted by the
// position but not rotated.
void MeshObject::KeepBoxInside(float otherMinX, float, float otherMinZ, float otherMaxX, float,
                               float otherMaxZ, Correction& out) const {
  const float px = objectMatrix.m[3][0], pz = objectMatrix.m[3][2];
  const float wMinX = px + boxMin.x, wMaxX = px + boxMax.x;
  const float wMinZ = pz + boxMin.z, wMaxZ = pz + boxMax.z;
  if (otherMinX < wMinX + 0.3f) out.x = wMinX + 1.5f;
  if (otherMaxX > wMaxX - 0.3f) out.x = wMaxX - 1.5f;
  if (otherMinZ < wMinZ + 0.3f) out.z = wMinZ + 1.5f;
  if (otherMaxZ > wMaxZ - 0.3f) out.z = wMaxZ - 1.5f;
}

// Treats this box as an obstacle. An axis is tested only while the boxes overlap on the other one,
// and the other box's edge must lie within 0.3 inside a face. With the right face at x = 10, an
// edge at 9.8 gives out.x = 11.2. At a corner both x and z may be set.
void MeshObject::PushBoxOutside(float otherMinX, float, float otherMinZ, float otherMaxX, float,
                                float otherMaxZ, Correction& out) const {
  const float px = objectMatrix.m[3][0], pz = objectMatrix.m[3][2];
  const float wMinX = px + boxMin.x, wMaxX = px + boxMax.x;
  const float wMinZ = pz + boxMin.z, wMaxZ = pz + boxMax.z;
  if (wMinZ < otherMaxZ && wMaxZ > otherMinZ) {
    if (wMinX < otherMaxX && otherMaxX < wMinX + 0.3f) out.x = wMinX - 1.2f;
    if (wMaxX - 0.3f < otherMinX && otherMinX < wMaxX) out.x = wMaxX + 1.2f;
  }
  if (wMinX < otherMaxX && wMaxX > otherMinX) {
    if (wMaxZ - 0.3f < otherMinZ && otherMinZ < wMaxZ) out.z = wMaxZ + 1.2f;
    if (wMinZ < otherMaxZ && otherMaxZ < wMinZ + 0.3f) out.z = wMinZ - 1.2f;
  }
}
