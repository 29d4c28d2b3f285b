/*
 * Carries a tank through each step together with its model, camera, locks, weapon and explosions.
 * Commands queued on the model become velocity and turn speed in Move, which shifts the tank;
 * FinishFrame then applies the correction, rebuilds the matrices and advances locks, explosions
 * and shots. Locks and shots name a target by key, and the shared registry turns the key into a
 * living tank or null, so they need not hold a pointer to a tank that may die. Setup must succeed
 * before a tank can fire.
 */
#include "battle/Tank.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/MeshManager.h"
#include "engine/SoundEffectManager.h"
#include "platform/Cp932.h"

namespace {

SoundEffectManager* g_battleSounds = nullptr;

// Every living tank by its key, in key order; keys are never reused.
struct TankRegistry {
  std::map<TargetKey, Tank*> tanks;
  TargetKey next = 1;
};

TankRegistry& Registry() {
  static TankRegistry registry;
  return registry;
}

constexpr float kEyeShift = 0.04f;
constexpr float kEyeShiftLimit = 0.12f;
constexpr float kReloadSeconds = 0.6f;

}  // namespace

void LoadBattleResources(SoundEffectManager* sounds) {
  g_battleSounds = sounds;
  if (sounds) IgnoreFailure(sounds->Load("Explosion.wav", "爆発", 1, 0, 0, 0),
      "a sound that does not load stays silent");
  RegisterWeaponSounds(sounds);
  LockList::LoadSharedResources();
}

void ReleaseBattleResources() {
  LockList::FreeSharedResources();
}

Tank::Tank(float radius)
    : camera(std::make_unique<Camera>()),
      explosions(std::make_unique<ExplosionManager>()),
      dangerRadius(radius) {
  reloadTimer.Reset();
  // Started here: a timer never started would read 0 for ever.
  behaviourTimer.Reset();
  TankRegistry& r = Registry();
  key_ = r.next++;
  r.tanks[key_] = this;
  lockList.owner = key_;
}

Tank::~Tank() {
  Release();
  TankRegistry& r = Registry();
  // Taken out first, so the loop below visits only other tanks and Find already answers null for
  // this key.
  r.tanks.erase(key_);
  // Every list lets go at once, so no one counts or fires at a lock on it.
  for (auto& [key, tank] : r.tanks) tank->lockList.Remove(key_);
}

// The tank stays registered after this, so Find returns it until the destructor runs; the null
// pointers left here are what the other methods test for.
void Tank::Release() {
  model.FreeCommands();
  if (camera) camera->Detach();
  camera.reset();
  lockList.targets.clear();
  weapon.reset();
  explosions.reset();
}

Tank* Tank::Find(TargetKey key) {
  TankRegistry& r = Registry();
  auto it = r.tanks.find(key);
  return it == r.tanks.end() ? nullptr : it->second;
}

const gfx::Vec3* Tank::FindLockPoint(TargetKey key) {
  Tank* t = Find(key);
  return t ? &t->lockPoint : nullptr;
}

void Tank::SetRotationDegrees(float x, float y, float z) {
  // The helper takes yaw, pitch, roll, so y comes first.
  orientation = math::RotationYawPitchRollQuaternion(y * math::kDegToRad, x * math::kDegToRad,
                                                     z * math::kDegToRad);
}

void Tank::SetSpeedLevel(int level) {
  speedLevel = level;
  // Level 6 gives 0.15. Move uses this both as the gain per command and as the scale of the
  // displacement, so top speed grows with its square: driving forward every step, velocity.z
  // settles at 1.5 and a step covers 1.5 * 0.15 * 1.25, about 0.28.
  acceleration = 0.1f + static_cast<float>(level - 1) * 0.01f;
}

Result Tank::Setup(const std::string& meshName) {
  model.SetMesh(meshName);
  if (!explosions || !camera) return kFail;  // released
  explosions->SetLifeStep(1);
  camera->Init(MeshManager::Device(), 4.0f / 3.0f);
  weapon = CreateWeapon(weaponKind);
  if (!weapon) {
    std::fprintf(stderr, "battle: the weapon part \"%s\" is not a weapon the game knows\n",
                 platform::Cp932ToMessage(weaponKind).c_str());
    return kFail;
  }
  weapon->LoadMesh();
  return kOk;
}

void Tank::Reset() {
  cameraEye = {0, 2.5f, -3.0f};
  cameraLookAt = {0, 1.0f, 0};
  cameraUp = {0, 1.0f, 0};
  model.SetOrientation(0, 180, 0);
  UpdateTransforms();
}

void Tank::ResetWithRoute() {
  // Named with its class to bypass the virtual call, so an override of Reset can call this method
  // without endless recursion.
  Tank::Reset();
  routeCursor = 0;
}

void Tank::SetAlpha(int alpha) {
  model.alpha = alpha;
  LockList::SetAreaAlpha(alpha);
}

void Tank::AddAlpha(int delta) {
  model.alpha += delta;
  LockList::AddAreaAlpha(delta);
}

void Tank::PushCommand(std::int32_t kind, float x, float y, float z) {
  // A kind pushed again is ignored: the first command keeps its arguments and timer.
  if (model.HasCommand(kind)) return;
  model.commands.emplace_back(kind, x, y, z);
}

void Tank::UpdateTransforms() {
  transform = math::AffineTransformation(1.25f, orientation, position);
  gfx::Matrix4 inverse;
  math::Inverse(transform, inverse);
  // The inverse takes the world into the tank's frame, where eye and look-at are given; it also
  // undoes the scale, so an eye 3 behind is 3.75 behind in the world.
  if (camera) camera->view = math::Multiply(inverse, math::LookAtLH(cameraEye, cameraLookAt, cameraUp));
  // The model faces -z in its file: it is turned about its own vertical
  // axis before it is placed.
  model.SetMatrix(math::Multiply(math::RotationYawPitchRoll(math::kPi, 0, 0), transform));
}

void Tank::Move() {
  // Damped before the commands run, so what they add this step counts in full.
  velocity = math::Scale(velocity, 0.9f);
  turnSpeed *= 0.9f;
  if (!model.HasCommand(CommandKind::kDestroyed) && !model.HasCommand(CommandKind::kGone) &&
      enemyFlag)
    Think();
  // By index: the destroyed command empties the list while it is walked.
  // Nothing behind a destroyed or gone command runs.
  for (std::size_t i = 0; i < model.commands.size(); ++i) {
    // Copied first, because the command may be erased while it runs.
    const std::int32_t kind = model.commands[i].kind;
    RunCommand(i);
    if (kind == CommandKind::kDestroyed || kind == CommandKind::kGone) break;
  }
  // An exact comparison works because the levelling command sets 0 itself once it reaches or
  // crosses it.
  if (model.HasCommand(CommandKind::kLevelCamera) && cameraEye.x == 0.0f)
    model.RemoveCommand(CommandKind::kLevelCamera);
  const gfx::Vec3 displacement = math::TransformNormal(math::Scale(velocity, acceleration), transform);
  previousPosition = position;
  position = math::Add(position, displacement);
  orientation = math::Multiply(
      orientation, math::RotationAxisQuaternion({0, 1, 0}, angleStep * turnSpeed));
}

void Tank::RunCommand(std::size_t i) {
  Command& c = model.commands[i];
  switch (c.kind) {
    case CommandKind::kTurnLeft:
      turnSpeed -= acceleration;
      // Tested before the shift, so the eye can end up to one step of 0.04 past the limit.
      if (!(cameraEye.x > kEyeShiftLimit)) {
        cameraEye.x += kEyeShift;
        cameraLookAt.x += kEyeShift;
      }
      break;
    case CommandKind::kTurnRight:
      turnSpeed += acceleration;
      if (!(cameraEye.x < -kEyeShiftLimit)) {
        cameraEye.x -= kEyeShift;
        cameraLookAt.x -= kEyeShift;
      }
      break;
    case CommandKind::kLevelCamera:
      if (cameraEye.x > 0) {
        cameraEye.x -= kEyeShift;
        cameraLookAt.x -= kEyeShift;
        if (cameraEye.x <= 0) cameraEye.x = cameraLookAt.x = 0;
      } else if (cameraEye.x < 0) {
        cameraEye.x += kEyeShift;
        cameraLookAt.x += kEyeShift;
        if (cameraEye.x >= 0) cameraEye.x = cameraLookAt.x = 0;
      }
      break;
    case CommandKind::kForward: velocity.z += acceleration; break;
    case CommandKind::kBackward: velocity.z -= acceleration; break;
    case CommandKind::kDestroyed: RunDestroyedCommand(i); break;
    case CommandKind::kFall:
      velocity.x += 0.1f * c.x;
      velocity.z += 0.1f * c.z;
      velocity.y -= 0.0588f * c.timer.Elapsed();
      break;
    default: break;  // 207 and anything else: nothing
  }
}

void Tank::RunDestroyedCommand(std::size_t i) {
  Command& c = model.commands[i];
  // Both live in the command itself, so they last from step to step and are gone once the list is
  // cleared.
  int& phase = c.work[0];
  int& count = c.work[1];
  switch (phase) {
    case 0:  // the wait, then the explosion
      if (c.timer.Elapsed() >= 2.0f) {
        if (explosions) explosions->Spawn(position);
        if (g_battleSounds) IgnoreFailure(g_battleSounds->Play("爆発"),
            "an unknown sound plays as silence");
        model.alpha = 255;
        phase = 1;
        c.timer.Restart();
      }
      break;
    case 1:  // six blinks
      if (c.timer.Elapsed() >= 0.2f) {
        // Kept on purpose: the complement swings 255 to -256 and back, which
        // draws as opaque, then gone; the blink the player knows.
        model.alpha = ~model.alpha;
        if (count == 5) {
          model.alpha = 250;
          phase = 2;
        }
        ++count;
        c.timer.Restart();
      }
      break;
    case 2:  // the fade, one step of 10 per logic step
      if (c.timer.Elapsed() >= 0.01f) {
        model.alpha -= 10;
        // Starting from 250, this is met on the 25th step. The clear must come before the push, or
        // the gone mark would be wiped too.
        if (model.alpha <= 0) {
          model.ClearCommands();  // `c` is gone from here on
          PushCommand(CommandKind::kGone, 0, 0, 0);
        } else {
          c.timer.Restart();
        }
      }
      break;
    default: break;
  }
}

bool Tank::PassFireGate() {
  ++fireGate;
  if (fireRate == 0) return false;  // never shoots
  // The gate counts calls: at rate 5 the wait is 30 / 5 = 6, so five calls are refused and the
  // sixth passes; at rate 4, 7.5 means the eighth.
  if (30.0f / static_cast<float>(fireRate) > static_cast<float>(fireGate)) return false;
  if (rounds < 1) {
    // With no rounds the wait starts over, so a reloaded round has to sit it out again.
    fireGate = 0;
    return false;
  }
  return true;
}

void Tank::AfterShot() {
  rounds = std::clamp(rounds - 1, 0, std::max(0, maxRounds));
  reloadTimer.Restart();
  fireGate = 0;
}

int Tank::FireAtLockedTargets(const gfx::Vec3& pos, const math::Quaternion& orient,
                              const gfx::Vec3& vel, std::vector<TargetKey> keys) {
  if (!weapon || !PassFireGate()) return 0;
  const int cost = cpPerTarget * static_cast<int>(lockList.targets.size());
  // With three locks at 2 each the cost is 6: at 5 CP one straight shot leaves and CP drops to 0,
  // at 6 every key passed in gets its shot. One round is spent either way.
  if (cp < cost) keys.clear();  // too little CP: one unguided shot, still paid for
  weapon->Fire(pos, orient, vel, std::move(keys), firePower * 10, static_cast<float>(homing) * 0.5f);
  cp = std::max(0, cp - cost);
  AfterShot();
  return 1;
}

int Tank::Fire(const gfx::Vec3& pos, const math::Quaternion& orient, const gfx::Vec3& vel) {
  if (!weapon || !PassFireGate()) return 0;
  weapon->Fire(pos, orient, vel, {}, firePower * 10, static_cast<float>(homing) * 0.5f);
  AfterShot();
  return 1;
}

void Tank::TakeDamage(int total) {
  // -1 means nothing hit, the same mark HitTank replaces with its first damage.
  if (total == -1) return;
  // Defence is taken off the step's total once, and a hit costs at least 1: against defence 3, 40
  // costs 25 and 10 costs 1.
  hp -= std::max(1, total - 5 * defence);
}

void Tank::FinishFrame() {
  // Done before the matrices, so the model and the camera are placed at the corrected position.
  position = correction.AppliedTo(position);
  UpdateTransforms();
  if (playerFlag && camera) camera->Apply();
  lockList.Update();
  if (explosions) explosions->Update();
  if (weapon) weapon->UpdateProjectiles();
}

int Tank::Reload() {
  if (reloadTimer.Elapsed() < kReloadSeconds) return 0;
  rounds = std::clamp(rounds + 1, 0, std::max(0, maxRounds));
  reloadTimer.Restart();
  return 1;
}

void Tank::RefreshLockPoint() {
  lockPoint = position;
  lockPoint.y += (model.boxMax.y - model.boxMin.y) * 0.5f;
}

void Tank::TrackTarget(Tank& other, const Viewport& viewport) {
  // Done before the camera test, so homing shots have a current aim even when this tank has no
  // camera.
  other.RefreshLockPoint();
  if (!camera) return;
  if (LockList::IsInLockArea(viewport, camera->projection, camera->view, other.model.objectMatrix,
                             other.model.boxMin, other.model.boxMax))
    lockList.Add(other.Key(), viewport);
  else
    lockList.Remove(other.Key());
}

void Tank::DrawLockArea() {
  if (!playerFlag) return;
  lockList.DrawArea();
  lockList.DrawMarks();
}

void Tank::DrawLockGauges() {
  if (playerFlag) lockList.DrawGauges();
}

void Tank::Draw() {
  model.Render();
  if (explosions) explosions->Draw();
}

void Tank::DrawWeapon() {
  // Includes the weapon's own explosions; the tank's are drawn by Draw.
  if (weapon) weapon->Draw();
}
