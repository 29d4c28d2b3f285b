/*
 * Launches shots from a tank and carries them until they hit something or near the stage's border.
 * Fire makes one projectile per target key, or a single unguided one, UpdateProjectiles flies and
 * steers them, and the hit and cull methods erase those that are done. The weapon classes set
 * their own model and explosion pace, and CreateWeapon picks one by name.
 */
#include "battle/Weapons.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/Tank.h"
#include "engine/Mesh.h"
#include "engine/SoundEffectManager.h"

namespace {

SoundEffectManager* g_weaponSounds = nullptr;

void PlayWeaponSound(const char* alias) {
  if (alias && g_weaponSounds) IgnoreFailure(g_weaponSounds->Play(alias),
      "an unknown sound plays as silence");
}

constexpr float kStraightTime = 0.4f;  // a homing shot flies straight this long
constexpr float kSteerFactor = 0.2f;

float& Axis(gfx::Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float Axis(const gfx::Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// The nearest hit of a ray, or a negative value for none.
float NearestHit(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction) {
  std::vector<MeshHit> hits;
  if (!IntersectMesh(mesh, origin, direction, hits)) return -1;
  float nearest = hits.front().distance;
  for (const MeshHit& h : hits) nearest = std::min(nearest, h.distance);
  return nearest;
}

}  // namespace

void RegisterWeaponSounds(SoundEffectManager* sounds) {
  g_weaponSounds = sounds;
  if (!sounds) return;
  IgnoreFailure(sounds->Load("Hit1.wav", "ヒット", 1, 0, 0, 0),
      "a sound that does not load stays silent");
  IgnoreFailure(sounds->Load("Laser1.wav", "レーザー", 1, 0, 0, 0),
      "a sound that does not load stays silent");
  IgnoreFailure(sounds->Load("MissileEx.wav", "ミサイル", 1, 0, 0, 0),
      "a sound that does not load stays silent");
  // Refused: the file already serves "ミサイル", so the gatling stays silent.
  IgnoreFailure(sounds->Load("MissileEx.wav", "ガトリング", 1, 0, 0, 0),
      "a sound that does not load stays silent");
}

bool CrossesBoxEdge(const Box& s, const Box& t) {
  const bool zOverlap = s.min.z < t.max.z && s.max.z > t.min.z;
  const bool xOverlap = s.min.x < t.max.x && s.max.x > t.min.x;
  const bool xEdge = (t.max.x - 0.5f < s.min.x && s.min.x < t.max.x) ||
                     (t.min.x < s.max.x && s.max.x < t.min.x + 0.5f);
  const bool zEdge = (t.min.z < s.max.z && s.max.z < t.min.z + 0.5f) ||
                     (t.max.z - 0.5f < s.min.z && s.min.z < t.max.z);
  return (zOverlap && xEdge) || (xOverlap && zEdge);
}

bool FacingRotation(const gfx::Vec3& eye, const gfx::Vec3& at, math::Quaternion& out) {
  const gfx::Vec3 dir = math::Subtract(at, eye);
  // Its length is that of dir times the sine of the angle to the vertical, hence the limit
  // relative to dir below.
  const gfx::Vec3 side = math::Cross({0, 1, 0}, dir);
  // Nothing to face (the point itself, or straight above or below): a look-at
  // would normalise a zero vector.
  if (math::Length(dir) < 1e-6f || math::Length(side) < 1e-6f * math::Length(dir)) return false;
  gfx::Matrix4 look = math::LookAtLH(eye, at, {0, 1, 0});
  // Without the translation, the inverse of the view is purely the rotation that looks along dir.
  look.m[3][0] = look.m[3][1] = look.m[3][2] = 0;
  gfx::Matrix4 inverse;
  if (!math::Inverse(look, inverse)) return false;
  out = math::RotationMatrixQuaternion(inverse);
  return true;
}

Weapon::Weapon() : explosions(std::make_unique<ExplosionManager>()) {}

Weapon::~Weapon() { Release(); }

void Weapon::Release() {
  projectileModel.FreeCommands();
}

void Weapon::Fire(const gfx::Vec3& position, const math::Quaternion& orientation,
                  const gfx::Vec3& velocity, std::vector<TargetKey> targets, int damage,
                  float homingTime) {
  const gfx::Matrix4 launch = math::AffineTransformation(1.25f, orientation, position);
  gfx::Vec3 own;
  projectileModel.GetPosition(&own);
  const float depth = projectileModel.boxMax.z - projectileModel.boxMin.z;
  // The launch matrix scales this: a model 1.2 deep with its own z at 0 gives 1.7, so the shot
  // starts 2.125 ahead and 0.625 up.
  const gfx::Vec3 offset{0, 0.5f, depth + 0.5f - own.z};

  Projectile p;
  p.position = math::Add(position, math::TransformNormal(offset, launch));
  p.transform = math::Multiply(math::Translation(offset.x, offset.y, offset.z), launch);
  p.world = p.transform;
  p.orientation = orientation;
  p.wanted = orientation;
  p.velocity = velocity;
  p.damage = damage;
  p.homingTime = homingTime;
  p.launched.Reset();
  if (targets.empty()) {
    projectiles.push_back(p);
  } else {
    for (TargetKey key : targets) {
      p.homing = 1;
      p.target = key;
      projectiles.push_back(p);
    }
  }
  PlayWeaponSound(ShotSound());  // once, however many shots left
}

void Weapon::UpdateProjectiles() {
  explosions->Update();
  for (Projectile& p : projectiles) {
    const float t = p.launched.Elapsed();
    // The decay sets a top speed: adding 1 a step, z settles at 10; adding 0.5, at 5.
    p.velocity = math::Scale(p.velocity, 0.9f);
    // Looked up anew each update, since the tank may be gone by the next; a shot that loses its
    // target flies straight from then on.
    const gfx::Vec3* target = p.homing ? Tank::FindLockPoint(p.target) : nullptr;
    if (p.homing && !target) p.homing = 0;  // its target is gone
    const auto move = [&p] {
      // The transform is still that of the previous update, so a turn shows in the path one step
      // later.
      p.lastDisplacement = math::TransformNormal(math::Scale(p.velocity, p.speedFactor), p.transform);
      p.position = math::Add(p.position, p.lastDisplacement);
    };
    if (p.homing) {
      const gfx::Vec3 aim = *target;
      bool wasAtOrBelow[3];
      // Notes the side of the target on each axis before the move, so the check after it can find
      // a crossing. At 3 with the aim at 5, a move to 5.4 is set back to 5.
      for (int a = 0; a < 3; ++a) wasAtOrBelow[a] = Axis(std::as_const(p.position), a) <= Axis(aim, a);
      // A homing time of 1.5 steers from 0.4 s to 1.5 s; one of 0.4 or less never steers.
      const bool steering = t >= kStraightTime && t < p.homingTime;
      p.velocity.z += steering ? 0.5f : 1.0f;
      move();
      if (steering) {
        if (FacingRotation(p.position, aim, p.wanted))
          p.orientation = math::Slerp(p.orientation, p.wanted, kSteerFactor);
        // No overshoot: an axis that has reached the target stops on it.
        for (int a = 0; a < 3; ++a) {
          float& c = Axis(p.position, a);
          const float g = Axis(aim, a);
          if ((wasAtOrBelow[a] && c >= g) || (!wasAtOrBelow[a] && c < g)) c = g;
        }
      }
    } else {
      p.velocity.z += 1.0f;
      move();
    }
    p.transform = math::AffineTransformation(1.25f, p.orientation, p.position);
    p.world = p.transform;
  }
}

void Weapon::Draw() {
  // The model's own matrix is where the next launch measures its offset
  // from: each shot borrows it for drawing and it is put back afterwards.
  const gfx::Matrix4 own = projectileModel.objectMatrix;
  for (const Projectile& p : projectiles) {
    projectileModel.SetMatrix(p.world);
    projectileModel.Render();
  }
  projectileModel.SetMatrix(own);
  explosions->Draw();
}

Box Weapon::BoxAt(const Projectile& p) const {
  // Neither turned nor scaled, although the shots are drawn turned and at 1.25.
  return {math::Add(p.position, projectileModel.boxMin), math::Add(p.position, projectileModel.boxMax)};
}

void Weapon::HitTank(const gfx::Vec3& targetPosition, const gfx::Vec3& boxMin,
                     const gfx::Vec3& boxMax, Correction& correction, int* damageTotal) {
  const Box target{boxMin, boxMax};
  for (std::size_t i = 0; i < projectiles.size();) {
    if (!CrossesBoxEdge(BoxAt(projectiles[i]), target)) {
      ++i;
      continue;
    }
    // -1 stands for no hit, so the first shot replaces it: two shots of 30 give 30, then 60. With
    // a null total the shot is still used up.
    if (damageTotal)
      *damageTotal = *damageTotal == -1 ? projectiles[i].damage : *damageTotal + projectiles[i].damage;
    correction.SetAll(targetPosition);  // the target holds its place this step
    if (ExplodesOnHit()) explosions->Spawn(targetPosition);
    PlayWeaponSound("ヒット");
    projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void Weapon::CullOutside(const gfx::Vec3& stageMin, const gfx::Vec3& stageMax) {
  std::erase_if(projectiles, [&](const Projectile& p) {
    const Box b = BoxAt(p);
    // Only x and z count: with a stage ending at 50, a shot is dropped once its box passes 49.7,
    // without sound or explosion.
    return b.min.x < stageMin.x + 0.3f || b.max.x > stageMax.x - 0.3f ||
           b.min.z < stageMin.z + 0.3f || b.max.z > stageMax.z - 0.3f;
  });
}

void Weapon::HitSomething(std::size_t i) {
  const Projectile& p = projectiles[i];
  if (ExplodesOnHit()) explosions->Spawn(math::Subtract(p.position, math::Scale(p.lastDisplacement, 1.5f)));
  PlayWeaponSound("ヒット");
  // The next shot moves into slot i, so callers must not advance after this, and p is no longer
  // valid.
  projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(i));
}

void Weapon::HitObstacles(std::vector<Box> boxes) {
  // A shot taken by one box is gone before the next is tested, so it hits once.
  for (const Box& box : boxes) {
    for (std::size_t i = 0; i < projectiles.size();) {
      if (CrossesBoxEdge(BoxAt(projectiles[i]), box))
        HitSomething(i);
      else
        ++i;
    }
  }
}

void Weapon::HitGround(const Mesh* stageMesh) {
  // Two diagonal rays in the stage model's own space; the distances are in
  // units of the unnormalised directions.
  for (std::size_t i = 0; i < projectiles.size();) {
    const gfx::Vec3 from = projectiles[i].position;
    const float back = NearestHit(stageMesh, from, {-1, 0, -1});
    // The direction is about 1.414 long, so 0.5 of it reaches about 0.71 along the diagonal, or
    // 0.5 on x and z each.
    bool hit = back >= 0 && back < 0.5f;
    if (!hit) {
      const float ahead = NearestHit(stageMesh, from, {1, 0, 1});
      hit = ahead >= 0 && ahead < 0.5f;
    }
    if (hit)
      HitSomething(i);
    else
      ++i;
  }
}

// Fire measures the depth of this model and BoxAt its box, so it has to be set before the first
// shot.
void MissileWeapon::LoadMesh() {
  projectileModel.SetMesh("Missile1.x");
  explosions->SetLifeStep(30);
}
const char* MissileWeapon::ShotSound() const { return "ミサイル"; }

void GatlingWeapon::LoadMesh() {
  projectileModel.SetMesh("GatlingMissile1.x");
  explosions->SetLifeStep(40);
}

void LaserWeapon::LoadMesh() {
  projectileModel.SetMesh("Lazer1.x");
  explosions->SetLifeStep(40);
}
const char* LaserWeapon::ShotSound() const { return "レーザー"; }

std::unique_ptr<Weapon> CreateWeapon(const std::string& name) {
  // Matched as whole strings; an unknown name falls through to null, which Tank::Setup reports as
  // a failure.
  if (name == "ミサイル砲" || name == "バックパック付きミサイル砲" || name == "コンボミサイル砲")
    return std::make_unique<MissileWeapon>();
  if (name == "ガトリング砲") return std::make_unique<GatlingWeapon>();
  if (name == "レーザー砲") return std::make_unique<LaserWeapon>();
  return nullptr;
}
