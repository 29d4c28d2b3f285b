#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/Explosions.h"
#include "battle/LockList.h"
#include "battle/Weapons.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "engine/Stopwatch.h"
#include "engine/Viewport.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

class SoundEffectManager;

// The battle's shared sounds and lock-on sprites, made at every scene load
// (the sounds registered before the manager's scene Init, which keeps them)
// and freed at every release.
void LoadBattleResources(SoundEffectManager* sounds);
void ReleaseBattleResources();

// The one actor of a battle: the player's tank and every enemy. A tank
// drives only by the commands in its model's list; each step Move turns them
// into velocity, turn speed and camera shifts. The enemy kinds override
// Think (and Reset for the route followers).
class Tank {
 public:
  explicit Tank(float dangerRadius);
  virtual ~Tank();
  Tank(const Tank&) = delete;
  Tank& operator=(const Tank&) = delete;

  // The behaviour run once per step before the commands; the player's tank
  // has none.
  virtual void Think() {}
  // The chase camera and the model's turn in their start state.
  virtual void Reset();
  void ResetWithRoute();

  // --- set-up
  void SetRotationDegrees(float x, float y, float z);
  void SetSpeedLevel(int level);
  void SetWeaponKind(const std::string& name) { weaponKind = name; }
  void SetRoute(const std::vector<gfx::Vec3>& waypoints) { route = waypoints; }
  // kFail, with a message naming the part, when the weapon kind is none of
  // the five weapon parts: the stage cannot be fought with such a tank.
  Result Setup(const std::string& meshName);
  void SetAlpha(int alpha);
  void AddAlpha(int delta);
  void PushCommand(std::int32_t kind, float x, float y, float z);

  // --- per step
  int FireAtLockedTargets(const gfx::Vec3& position, const math::Quaternion& orientation,
                          const gfx::Vec3& velocity, std::vector<TargetKey> keys);
  int Fire(const gfx::Vec3& position, const math::Quaternion& orientation,
           const gfx::Vec3& velocity);
  void Move();
  void TakeDamage(int total);
  void FinishFrame();
  int Reload();
  void UpdateTransforms();

  // Refreshes the other tank's lock point and locks it while its box centre
  // lies in this tank's lock area, as seen through this tank's camera.
  void TrackTarget(Tank& other, const Viewport& viewport);
  // The position raised by half the model's box height.
  void RefreshLockPoint();
  // The model's box moved to the position (not rotated).
  gfx::Vec3 WorldBoxMin() const { return math::Add(position, model.boxMin); }
  gfx::Vec3 WorldBoxMax() const { return math::Add(position, model.boxMax); }

  // --- getters
  const gfx::Vec3& GetPosition() const { return position; }
  const math::Quaternion& GetOrientation() const { return orientation; }
  const gfx::Vec3& GetVelocity() const { return velocity; }
  std::vector<TargetKey> GetLockKeys() const { return lockList.GetKeys(); }
  TargetKey Key() const { return key_; }
  Weapon* GetWeapon() { return weapon.get(); }
  bool HasCommand(std::int32_t kind) const { return model.HasCommand(kind) != 0; }

  // A living tank by its key, and its lock point; nullptr once it is gone.
  static Tank* Find(TargetKey key);
  static const gfx::Vec3* FindLockPoint(TargetKey key);

  // --- drawing passes
  void DrawLockArea();
  void DrawLockGauges();
  void Draw();
  void DrawWeapon();

  void Release();

  MeshObject model;  // the tank model with its command list and alpha
  std::unique_ptr<Camera> camera;
  LockList lockList;
  std::unique_ptr<ExplosionManager> explosions;
  gfx::Vec3 position;
  gfx::Vec3 previousPosition;  // before this step's Move
  gfx::Vec3 lockPoint;
  gfx::Vec3 velocity;  // in the tank's own frame: x sideways, y up, z forward
  float turnSpeed = 0;
  float acceleration = 0.15f;
  float angleStep = 0.04f;
  math::Quaternion orientation;
  float dangerRadius = 0;
  gfx::Matrix4 transform;  // scale 1.25, orientation, position
  // The chase camera in the tank's own frame.
  gfx::Vec3 cameraEye{0, 2.5f, -3.0f};
  gfx::Vec3 cameraLookAt{0, 1.0f, 0};
  gfx::Vec3 cameraUp{0, 1.0f, 0};
  Correction correction;  // the components written this step replace the position's
  int enemyFlag = 0;
  gfx::Vec3 targetPoint;  // the player's position, for Think
  int playerFlag = 0;
  Stopwatch behaviourTimer;
  int behaviourPhase = 0;
  int firePhase = 0;
  int hp = 100, maxHp = 0;
  int cp = 10, maxCp = 10;
  int cpPerTarget = 2;
  int firePower = 0;
  int defence = 0;
  int speedLevel = 0;
  int fireRate = 0;
  int homing = 0;
  int rounds = 0, maxRounds = 0;
  Stopwatch reloadTimer;
  int fireGate = 0;
  std::string weaponKind;
  std::unique_ptr<Weapon> weapon;
  int moneyCarried = 0;
  std::vector<gfx::Vec3> route;
  std::size_t routeCursor = 0;

 private:
  void RunCommand(std::size_t index);
  void RunDestroyedCommand(std::size_t index);
  // Counts the step toward the next permitted shot; true when one may leave.
  bool PassFireGate();
  void AfterShot();

  TargetKey key_;
};
