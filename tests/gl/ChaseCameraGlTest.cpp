// The chase camera keeps the player's tank in sight wherever the tank can
// go. A seeded random driver roams every demo stage on the real OpenGL
// device and, time and again, turns its back to the nearest wall, corner,
// block or slope and backs into it, pressing on a while once it stops; on
// every third fight frame the tank must change the picture when it is left
// out, in at least 99 % of those frames and never for more than a second
// in a row. The player is kept alive and the clock full, so the whole run
// is fight; nobody fires, so the enemies stay. The blindest moment and a
// few backed against something are kept as pictures in the build folder;
// TG_SIGHT_TRACE=1 prints where the tank was whenever it was out of sight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "tests/gl/DemoBattleGl.h"
#include "engine/Math3D.h"
#include "engine/Mesh.h"

namespace {

constexpr int kSteps = 1500;     // 50 s of fight per stage
constexpr int kLookEvery = 3;    // steps between checks
constexpr double kPi = 3.14159265358979;

struct Keys {
  bool left = false, right = false, forward = false, back = false;
};

// The angle from a to b, in (-pi, pi].
double Turn(double a, double b) {
  double d = std::fmod(b - a, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

// Drives by episodes: pick a heading to back toward, turn the tank's rear to
// it, back until the tank stops and press on, then roam a little.
class RandomDriver {
 public:
  explicit RandomDriver(unsigned seed) : rng_(seed) {}

  Keys Decide(const Tank& tank, const Mesh& stage) {
    const gfx::Vec3 ahead = math::TransformNormal({0, 0, 1}, tank.transform);
    const double heading = std::atan2(ahead.x, ahead.z);  // +z turns toward +x
    const gfx::Vec3 at = tank.position;
    Keys k;
    ++inPhase_;
    switch (phase_) {
      case Phase::kChoose:
        rear_ = ChooseRear(at, stage);
        Enter(Phase::kTurn);
        [[fallthrough]];
      case Phase::kTurn: {
        // The rear points at `rear_` when the heading is its opposite.
        const double error = Turn(heading, rear_ + kPi);
        // A tank turns on once the key is let go, by about nine steps' worth.
        const double coast = std::fabs(tank.turnSpeed * tank.angleStep) * 9;
        if ((std::fabs(error) < 0.1 && std::fabs(tank.turnSpeed) < 0.05) || inPhase_ > 150) {
          Enter(Phase::kBack);
          break;
        }
        if (std::fabs(error) > 0.1 + coast) (error > 0 ? k.right : k.left) = true;
        break;
      }
      case Phase::kBack: {
        k.back = true;
        const double moved = std::hypot(at.x - mark_.x, at.z - mark_.z);
        // Free, it backs 3.75 in a second; against a wall the side rays
        // bounce it to and fro.
        if (inPhase_ % 30 == 0) {
          if (moved < 1.0) Enter(Phase::kPress, Uniform(30, 75)), ++presses_;
          mark_ = at;
        }
        if (inPhase_ > 450) Enter(Phase::kRoam, Uniform(20, 60));
        break;
      }
      case Phase::kPress:
        // Against it: keep backing, swinging the tail now and then.
        k.back = true;
        if (inPhase_ % 30 < 8) (wiggle_ ? k.left : k.right) = true;
        if (inPhase_ % 30 == 29) wiggle_ = !wiggle_;
        if (inPhase_ >= length_) Enter(Phase::kRoam, Uniform(15, 45));
        break;
      case Phase::kRoam:
        if (inPhase_ % 15 == 1) {
          roam_.forward = Uniform(0, 3) > 0;
          roam_.back = !roam_.forward && Uniform(0, 1) == 1;
          const int turn = Uniform(0, 2);
          roam_.left = turn == 1, roam_.right = turn == 2;
        }
        k = roam_;
        if (inPhase_ >= length_) Enter(Phase::kChoose);
        break;
    }
    if (phase_ != Phase::kBack) mark_ = at;
    return k;
  }
  // Backing against something, this many steps so far (0 when not).
  int Pressing() const { return phase_ == Phase::kPress ? inPhase_ : 0; }
  // How many times it has backed against something.
  int Presses() const { return presses_; }

 private:
  enum class Phase { kChoose, kTurn, kBack, kPress, kRoam };

  void Enter(Phase phase, int length = 0) {
    phase_ = phase;
    inPhase_ = 0;
    length_ = length;
  }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Half the time the nearest thing round the tank, a third the nearest
  // corner-ward diagonal, else any way at all.
  double ChooseRear(const gfx::Vec3& at, const Mesh& stage) {
    const int pick = Uniform(0, 5);
    if (pick == 5) return std::uniform_real_distribution<double>(-kPi, kPi)(rng_);
    double best = 0, nearest = 1e9;
    for (int i = 0; i < 16; ++i) {
      if (pick >= 3 && i % 4 != 2) continue;  // the diagonals only
      const double a = i * kPi / 8;
      std::vector<MeshHit> hits;
      const gfx::Vec3 dir{static_cast<float>(std::sin(a)), 0, static_cast<float>(std::cos(a))};
      if (!stage.Intersect({at.x, at.y + 0.5f, at.z}, dir, hits)) continue;
      for (const MeshHit& h : hits)
        if (h.distance < nearest) nearest = h.distance, best = a;
    }
    return best;
  }

  std::mt19937 rng_;
  Phase phase_ = Phase::kChoose;
  int inPhase_ = 0, length_ = 0, presses_ = 0;
  double rear_ = 0;
  bool wiggle_ = false;
  gfx::Vec3 mark_;
  Keys roam_;
};

class ChaseCameraGlTest : public DemoBattleGlTest {};

TEST_P(ChaseCameraGlTest, TheTankStaysInSightWhereverItDrives) {
  const DemoStage& s = GetParam();
  const std::string name = platform::Cp932ToUtf8(s.file);
  Enter(s);
  ASSERT_TRUE(ToFirstFightFrame()) << name;
  app->InputState[ActionId::Decide] = 0;
  const Mesh& stage = *app->battle.stageObject->GetD3DXMesh();
  const int limit = app->battle.remainingTime;
  unsigned seed = 0;  // one fixed run per stage
  for (const unsigned char c : std::string(s.file)) seed = seed * 31 + c;
  RandomDriver driver(seed);
  SightLog sight;
  const std::string shot = "sight-" + DemoStageName({s, 0}) + "-";
  int fewest = 1 << 30, pictures = 0;
  bool kept = false;
  const char* traceFlag = std::getenv("TG_SIGHT_TRACE");
  const bool trace = traceFlag && *traceFlag == '1';
  std::vector<std::uint32_t> blindest;
  for (int step = 0; step < kSteps; ++step) {
    ASSERT_EQ(app->SceneIndex, SceneId::Battle) << name;
    ASSERT_EQ(app->ScenePhase, BattlePhase::kFight) << name << " at step " << step;
    Tank& player = Player();
    player.hp = std::max(player.maxHp, 1);
    app->battle.remainingTime = limit;
    const Keys k = driver.Decide(player, stage);
    app->InputState[ActionId::TurnLeft] = k.left;
    app->InputState[ActionId::TurnRight] = k.right;
    app->InputState[ActionId::MoveForward] = k.forward;
    app->InputState[ActionId::MoveBack] = k.back;
    const bool look = step % kLookEvery == 0;
    if (look) Step();
    else StepUndrawn();
    if (!look) continue;
    const std::vector<std::uint32_t> full = Frame();
    const int pixels = PlayerPixels(full);
    sight.Add(pixels);
    if (trace && pixels < SightLog::kInSight)
      std::printf("step %d: out of sight at (%.2f, %.2f, %.2f)\n", step, player.position.x, player.position.y,
                  player.position.z);
    if (pixels < fewest) fewest = pixels, blindest = full;
    // A few moments backed against something, to look at.
    if (driver.Pressing() < 24) {
      kept = false;
    } else if (!kept && pictures < 4) {
      kept = true;
      KeepPicture(full, shot + "backed-" + std::to_string(++pictures) + ".png", "");
    }
  }
  if (!blindest.empty()) KeepPicture(blindest, shot + "fewest-pixels.png", "");
  char report[240];
  std::snprintf(report, sizeof report,
                "%s: backed against something %d times; the tank in sight in %.1f %% of %d looks, longest out "
                "of sight %.1f s, fewest pixels %d",
                name.c_str(), driver.Presses(), 100 * sight.InSightShare(), sight.looks,
                sight.LongestBlindSeconds(kLookEvery), fewest);
  std::printf("%s\n", report);
  EXPECT_GE(sight.InSightShare(), 0.99) << report;
  EXPECT_LE(sight.LongestBlindSeconds(kLookEvery), 1.0) << report;
}

INSTANTIATE_TEST_SUITE_P(Demo, ChaseCameraGlTest, ::testing::ValuesIn(kDemoStages), DemoStageName);

}  // namespace
