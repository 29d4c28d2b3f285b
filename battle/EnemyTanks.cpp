#include "battle/EnemyTanks.h"

#include <cmath>

namespace {

constexpr float kFaceFactor = 0.1f;
constexpr float kWaypointReached = 1.0f;
constexpr float kHornetClose = 9.0f;

float DistanceXZ(const gfx::Vec3& a, const gfx::Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool IsNear(const Tank& t) { return DistanceXZ(t.position, t.targetPoint) < t.dangerRadius; }

// Turns a tenth of the way toward the point, about the vertical only. A
// point at the tank's own x-z leaves the orientation as it is.
void Face(Tank& t, const gfx::Vec3& p) {
  math::Quaternion wanted;
  if (FacingRotation(t.position, {p.x, t.position.y, p.z}, wanted))
    t.orientation = math::Slerp(t.orientation, wanted, kFaceFactor);
}

// An empty route has nothing to follow: the step is skipped.
void RouteStep(Tank& t) {
  if (t.route.empty()) return;
  if (t.routeCursor >= t.route.size()) t.routeCursor = 0;
  if (DistanceXZ(t.position, t.route[t.routeCursor]) < kWaypointReached)
    t.routeCursor = (t.routeCursor + 1) % t.route.size();
  Face(t, t.route[t.routeCursor]);
}

void StartTimer(Tank& t) { t.behaviourTimer.Restart(); }
bool After(Tank& t, float seconds) { return t.behaviourTimer.Elapsed() > seconds; }
// A move to any phase but 0 restarts the timer.
void GoTo(Tank& t, int phase) {
  t.behaviourPhase = phase;
  if (phase != 0) StartTimer(t);
}
void Push(Tank& t, std::int32_t kind) { t.PushCommand(kind, 0, 0, 0); }
void Remove(Tank& t, std::int32_t kind) { t.model.RemoveCommand(kind); }

void FireCheck(Tank& t) {
  if (!t.lockList.targets.empty())
    t.FireAtLockedTargets(t.position, t.orientation, t.velocity, t.GetLockKeys());
}

// Enemy1's, Enemy2's and Enemy3's first two steps: no fire on the very
// first step, then face the player while near.
void FireThenFace(Tank& t) {
  if (t.firePhase == 0)
    t.firePhase = 1;
  else
    FireCheck(t);
  if (IsNear(t)) Face(t, t.targetPoint);
}

// One row of the drive cycle: forward 3.0 s, backward 1.0 s, right 1.0 s,
// level 1.3 s. `next` is the phase the row leads to.
void DriveRow(Tank& t, int row, int next) {
  using namespace CommandKind;
  switch (row) {
    case 0:
      StartTimer(t);
      Push(t, kForward);
      GoTo(t, next);
      break;
    case 1:
      if (After(t, 3.0f)) {
        Remove(t, kForward);
        Push(t, kBackward);
        GoTo(t, next);
      }
      break;
    case 2:
      if (After(t, 1.0f)) {
        Remove(t, kBackward);
        Push(t, kTurnRight);
        GoTo(t, next);
      }
      break;
    case 3:
      if (After(t, 1.0f)) {
        Remove(t, kTurnRight);
        Push(t, kLevelCamera);
        GoTo(t, next);
      }
      break;
    case 4:
      if (After(t, 1.3f)) {
        Remove(t, kLevelCamera);
        GoTo(t, next);
      }
      break;
    default: break;
  }
}

void DriveCycle(Tank& t) {
  const int p = t.behaviourPhase;
  if (p >= 0 && p <= 4) DriveRow(t, p, p == 4 ? 0 : p + 1);
}

// The route followers' far cycle: start the timer, then drive forward.
void FarForward(Tank& t, int lastPhase) {
  const int p = t.behaviourPhase;
  if (p == 0) {
    StartTimer(t);
    GoTo(t, 1);
  } else if (p == 1) {
    Push(t, CommandKind::kForward);
  } else if (p >= 2 && p <= lastPhase) {
    GoTo(t, 0);
  }
}

// The hornets' near branch: stop when close, approach in bursts otherwise.
// `lastPhase` is the highest phase that leads back to 0.
void HornetNear(Tank& t, int lastPhase) {
  using namespace CommandKind;
  Face(t, t.targetPoint);
  const int p = t.behaviourPhase;
  if (DistanceXZ(t.position, t.targetPoint) < kHornetClose) {
    if (p == 0) {
      StartTimer(t);
      GoTo(t, 1);
    } else if (p == 1) {
      Remove(t, kForward);
    } else if (p >= 2 && p <= lastPhase) {
      GoTo(t, 0);
    }
    return;
  }
  switch (p) {
    case 0:
      StartTimer(t);
      GoTo(t, 1);
      break;
    case 1:
      Push(t, kForward);
      GoTo(t, 2);
      break;
    case 2:
      if (After(t, 3.0f)) {
        Remove(t, kForward);
        GoTo(t, 3);
      }
      break;
    case 3:
      if (After(t, 1.5f)) GoTo(t, 0);
      break;
    default:
      if (p <= lastPhase) GoTo(t, 0);
      break;
  }
}

}  // namespace

void RootTracer1Tank::Think() {
  if (IsNear(*this)) {
    Face(*this, targetPoint);
    // The drive cycle one phase later: phases 0 and 1 both start it.
    const int p = behaviourPhase;
    if (p == 0 || p == 1)
      DriveRow(*this, 0, 2);
    else if (p >= 2 && p <= 5)
      DriveRow(*this, p - 1, p == 5 ? 0 : p + 1);
  } else {
    RouteStep(*this);
    FarForward(*this, 5);
  }
  FireCheck(*this);
}

void RootTracer2Tank::Think() {
  RouteStep(*this);
  FarForward(*this, 1);
  FireCheck(*this);
}

void Enemy1Tank::Think() {
  FireThenFace(*this);
  DriveCycle(*this);
}

void Enemy2Tank::Think() {
  using namespace CommandKind;
  FireThenFace(*this);
  switch (behaviourPhase) {
    case 0:
      StartTimer(*this);
      Push(*this, kForward);
      Push(*this, kTurnRight);
      GoTo(*this, 1);
      break;
    case 1:
      if (After(*this, 5.0f)) {
        Remove(*this, kForward);
        Remove(*this, kTurnRight);
        Push(*this, kBackward);
        Push(*this, kTurnLeft);
        GoTo(*this, 2);
      }
      break;
    case 2:
      if (After(*this, 1.6f)) {
        Remove(*this, kBackward);
        Remove(*this, kTurnLeft);
        Push(*this, kTurnRight);
        GoTo(*this, 3);
      }
      break;
    case 3:
      if (After(*this, 1.5f)) {
        Remove(*this, kTurnRight);
        GoTo(*this, 0);
      }
      break;
    default: break;
  }
}

void Enemy3Tank::Think() {
  FireThenFace(*this);
  switch (behaviourPhase) {
    case 0:
      StartTimer(*this);
      Push(*this, CommandKind::kForward);
      GoTo(*this, 1);
      break;
    case 1:
      if (After(*this, 5.0f)) {
        Remove(*this, CommandKind::kForward);
        GoTo(*this, 2);
      }
      break;
    case 2:
      if (After(*this, 1.5f)) GoTo(*this, 999);
      break;
    case 999:  // two more standing steps
      if (After(*this, 0.0f)) GoTo(*this, 1000);
      break;
    case 1000:
      if (After(*this, 0.0f)) GoTo(*this, 0);
      break;
    default: break;
  }
}

void Hornet1Tank::Think() {
  if (IsNear(*this)) {
    HornetNear(*this, 3);
  } else {
    RouteStep(*this);
    FarForward(*this, 3);
  }
  FireCheck(*this);
}

void Hornet2Tank::Think() {
  if (IsNear(*this))
    HornetNear(*this, 4);
  else
    DriveCycle(*this);
  FireCheck(*this);
}

std::unique_ptr<Tank> CreateEnemyTank(const std::string& kind, float radius) {
  if (kind == "RootTracer1") return std::make_unique<RootTracer1Tank>(radius);
  if (kind == "RootTracer2") return std::make_unique<RootTracer2Tank>(radius);
  if (kind == "Enemy1") return std::make_unique<Enemy1Tank>(radius);
  if (kind == "Enemy2") return std::make_unique<Enemy2Tank>(radius);
  if (kind == "Enemy3") return std::make_unique<Enemy3Tank>(radius);
  if (kind == "Hornet1") return std::make_unique<Hornet1Tank>(radius);
  if (kind == "Hornet2") return std::make_unique<Hornet2Tank>(radius);
  return std::make_unique<Tank>(radius);
}
