#pragma once
#include <memory>
#include <string>
#include <vector>

#include "battle/Explosions.h"
#include "battle/LockList.h"
#include "engine/Math3D.h"
#include "engine/MeshObject.h"
#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

class Mesh;
class SoundEffectManager;

// Registers the weapons' sounds with the scene's manager and keeps it for
// playing them. Runs at every scene load.
void RegisterWeaponSounds(SoundEffectManager* sounds);

struct Projectile {
  int homing = 0;  // 1: flies at `target`
  gfx::Vec3 position;
  gfx::Vec3 velocity;  // in the projectile's own frame, z forward
  gfx::Matrix4 transform;
  gfx::Matrix4 world;
  // A target may be deleted while a shot is in flight: aim by key, and fly
  // on unguided once the key names no tank.
  TargetKey target = 0;
  math::Quaternion orientation;
  math::Quaternion wanted;
  Stopwatch launched;  // its elapsed seconds are the projectile's age
  int damage = 0;
  float homingTime = 0;  // seconds of steering
  float speedFactor = 0.06f;
  gfx::Vec3 lastDisplacement;  // zero until the first move
};

// An axis-aligned box in world coordinates.
struct Box {
  gfx::Vec3 min, max;
};

// The launcher of one tank and the projectiles it has in flight. The kinds
// differ in their model, their shot sound, how long their explosions last
// and whether a hit explodes.
class Weapon {
 public:
  Weapon();
  virtual ~Weapon();
  Weapon(const Weapon&) = delete;
  Weapon& operator=(const Weapon&) = delete;

  virtual void Fire(const gfx::Vec3& position, const math::Quaternion& orientation,
                    const gfx::Vec3& velocity, std::vector<TargetKey> targets, int damage,
                    float homingTime);
  virtual void LoadMesh() = 0;
  virtual void UpdateProjectiles();
  virtual void Draw();
  virtual void Release();
  // Projectiles against a tank's world box (x and z only); each hit adds its
  // damage to `damageTotal` (-1 meaning none yet) when given and writes the
  // target's position into `correction`.
  virtual void HitTank(const gfx::Vec3& targetPosition, const gfx::Vec3& boxMin,
                       const gfx::Vec3& boxMax, Correction& correction, int* damageTotal);
  virtual void CullOutside(const gfx::Vec3& stageMin, const gfx::Vec3& stageMax);
  virtual void HitObstacles(std::vector<Box> boxes);
  virtual void HitGround(const Mesh* stageMesh);

  MeshObject projectileModel;  // its box is every projectile's box
  std::vector<Projectile> projectiles;  // in launch order
  std::unique_ptr<ExplosionManager> explosions;

 protected:
  // What the kinds differ in.
  virtual const char* ShotSound() const { return nullptr; }
  virtual bool ExplodesOnHit() const { return false; }
  // A projectile's box, moved to its position.
  Box BoxAt(const Projectile& p) const;
  // A hit on the stage or an obstacle.
  void HitSomething(std::size_t index);
};

class MissileWeapon : public Weapon {
 public:
  void LoadMesh() override;

 protected:
  const char* ShotSound() const override;
  bool ExplodesOnHit() const override { return true; }
};

class GatlingWeapon : public Weapon {
 public:
  void LoadMesh() override;
};

class LaserWeapon : public Weapon {
 public:
  void LoadMesh() override;

 protected:
  const char* ShotSound() const override;
};

// The weapon a part name selects, or nullptr for a name that is none of the
// five weapon parts.
std::unique_ptr<Weapon> CreateWeapon(const std::string& partName);

// True when the box edge test of a shot against a target box holds: one of
// the shot's edges lies inside one of the target's sides by less than 0.5
// while the other axis overlaps (x and z only).
bool CrossesBoxEdge(const Box& shot, const Box& target);

// The rotation that turns +z toward `at` from `eye` (up +y); false, leaving
// `out` alone, when the direction is zero or straight up or down.
bool FacingRotation(const gfx::Vec3& eye, const gfx::Vec3& at, math::Quaternion& out);
