#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Correction.h"
#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

class Mesh;
struct MeshResource;

// What a Command asks of the tank that holds it.
namespace CommandKind {
enum : std::int32_t {
  kStart = 0,  // held by every MeshObject from construction; nothing acts on it
  kTurnLeft = 200,
  kTurnRight = 201,
  kLevelCamera = 202,
  kForward = 203,
  kBackward = 204,
  kDestroyed = 206,
  kGone = 207,
  kFall = 208,
};
}  // namespace CommandKind

// An action record; the code that runs it keeps its progress in the work
// values and times it with the stopwatch, started when the record is made.
struct Command {
  Command(std::int32_t kind, float x, float y, float z);

  std::int32_t kind;
  std::array<std::int32_t, 4> work{};
  Stopwatch timer;
  float x, y, z;
};

// One instance of a shared mesh: its own transform, alpha and commands.
class MeshObject {
 public:
  MeshObject();
  ~MeshObject();
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  // "Nothing" means no mesh; any other name is the MeshManager's resource of
  // that name, loaded on first use.
  void SetMesh(const std::string& name);
  // Draws another resource without touching the name or the box.
  void SetResource(MeshResource* resource);
  // The mesh stored under the object's mesh name, for ray tests; nullptr
  // without a mesh or when its file did not load.
  Mesh* GetD3DXMesh() const;

  void Update();
  void Render();

  gfx::Vec3* GetPosition(gfx::Vec3* out) const;
  // Moves the translation row; the rotation is kept.
  void SetPosition(float x, float y, float z);
  // Angles in degrees: pitch about x, yaw about y, roll about z. The
  // translation is kept.
  void SetRotation(float x, float y, float z);
  void SetOrientation(float x, float y, float z);
  // Applies a further rotation after the current transform: it turns the
  // object about the world origin. The stored angles stay as they are.
  void Rotate(float x, float y, float z);
  void SetMatrix(const gfx::Matrix4& matrix);

  int HasCommand(std::int32_t kind) const;
  // Deletes the first record of that kind, if any.
  void RemoveCommand(std::int32_t kind);
  void ClearCommands();
  void FreeCommands();

  // Box tests on x and z, with this object's box moved by its position (not
  // rotated) against another box; they write the correction's x or z only.
  // Keeps the other box within this one:
  void KeepBoxInside(float otherMinX, float otherMinY, float otherMinZ, float otherMaxX,
                     float otherMaxY, float otherMaxZ, Correction& out) const;
  // Keeps the other box out of this one when it has entered less than 0.3:
  void PushBoxOutside(float otherMinX, float otherMinY, float otherMinZ, float otherMaxX,
                      float otherMaxY, float otherMaxZ, Correction& out) const;

  std::vector<Command> commands;  // at most one record per kind
  std::string meshName;
  MeshResource* resource = nullptr;  // owned by the MeshManager
  float angleX = 0, angleY = 0, angleZ = 0;  // degrees
  std::int32_t alpha = 255;                  // 0..255 by convention; not clamped
  gfx::Matrix4 objectMatrix;                 // rotation rows, translation row 3
  gfx::Vec3 boxMin, boxMax;                  // model space
  // Held for the owning code; no operation of this class reads them.
  std::array<Stopwatch, 10> timers;
  std::array<std::int32_t, 10> flags{};
};
