#pragma once
// A pilot that knows only the picture: it reads nothing of the battle but the
// frames drawn at the steps it looks at; it knows what an enemy tank's red
// paint, the lock-on ring and the coins look like, turns toward what it
// sees, fires once the target is centred and drives over the coins left.
// How often it looks and how late its hands follow is its pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "tests/gl/DemoBattleGl.h"


constexpr int kWidth = 800, kHeight = 600;
constexpr int kSample = 2;  // the pilot looks at every second pixel across and down
constexpr int kCell = 8;    // and groups what it sees in cells of 8 x 8 pixels
constexpr int kCellsX = kWidth / kCell, kCellsY = kHeight / kCell;

// What the pilot tells apart in one pixel.
enum class Seen { kNothing, kEnemyPaint, kLockRing, kCoin };

// The enemy tanks' red paint as lit: a lit face keeps its colour's shares of
// r + g + b whatever its brightness.
constexpr float kPaintRed = 0.746f, kPaintGreen = 0.145f, kPaintReach = 0.03f;

inline Seen Classify(std::uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF),
            b = static_cast<int>(c & 0xFF);
  // The lock-on ring: a red brighter than any lit paint.
  if (r > 215 && g < 90 && b < 80) return Seen::kLockRing;
  // The coins shine: bright gold, copper or silver (not the white of a cloud).
  if (r > 230 && g > 130 && b < 215) return Seen::kCoin;
  const int sum = r + g + b;
  if (sum < 40) return Seen::kNothing;
  const float cr = static_cast<float>(r) / sum, cg = static_cast<float>(g) / sum;
  if (std::fabs(cr - kPaintRed) < kPaintReach && std::fabs(cg - kPaintGreen) < kPaintReach)
    return Seen::kEnemyPaint;
  return Seen::kNothing;
}

// Where the HUD and the pilot's own tank are drawn: nothing to chase there.
inline bool Masked(int x, int y) {
  struct Box {
    int x0, y0, x1, y1;
  };
  static constexpr Box kMasks[] = {
      {0, 10, 220, 75},     // HP
      {320, 10, 470, 60},   // time
      {540, 10, 800, 65},   // enemies left
      {0, 290, 130, 325},   // money
      {0, 490, 160, 540},   // CP
      {580, 505, 800, 580}, // rounds
      {290, 330, 510, 600}, // the pilot's own tank
  };
  for (const Box& m : kMasks)
    if (x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1) return true;
  return false;
}

// One blob of cells that hold something the pilot wants.
struct Blob {
  int samples = 0;
  int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
  long sumX = 0, sumY = 0;
  bool ring = false;
  // The painted part alone (a lock ring is wider than a far tank).
  int paint = 0, paintX0 = kWidth, paintX1 = 0;
  long paintSumX = 0;
  int AimX() const { return paint ? static_cast<int>(paintSumX / paint) : CentreX(); }
  int PaintWidth() const { return paint ? paintX1 - paintX0 + kCell : 0; }
  int CentreX() const { return samples ? static_cast<int>(sumX / samples) : 0; }
  int CentreY() const { return samples ? static_cast<int>(sumY / samples) : 0; }
};

struct Sight {
  bool enemy = false, coin = false;
  Blob target;
  std::vector<std::uint8_t> thumbnail;  // 20 x 15 averages of brightness
};

// The biggest blob of cells flagged in `hot` (a cell's weight is its samples).
inline Blob Biggest(const std::vector<int>& hot, const std::vector<std::uint8_t>& ring,
             const std::vector<int>& painted) {
  std::vector<std::uint8_t> done(hot.size(), 0);
  Blob best;
  std::vector<int> stack;
  for (int start = 0; start < static_cast<int>(hot.size()); ++start) {
    if (!hot[start] || done[start]) continue;
    Blob blob;
    stack.assign(1, start);
    done[start] = 1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int cx = i % kCellsX, cy = i / kCellsX;
      blob.samples += hot[i];
      blob.sumX += static_cast<long>(hot[i]) * (cx * kCell + kCell / 2);
      blob.sumY += static_cast<long>(hot[i]) * (cy * kCell + kCell / 2);
      blob.x0 = std::min(blob.x0, cx * kCell), blob.x1 = std::max(blob.x1, cx * kCell);
      blob.y0 = std::min(blob.y0, cy * kCell), blob.y1 = std::max(blob.y1, cy * kCell);
      blob.ring = blob.ring || ring[i];
      if (painted[i]) {
        blob.paint += painted[i];
        blob.paintSumX += static_cast<long>(painted[i]) * (cx * kCell + kCell / 2);
        blob.paintX0 = std::min(blob.paintX0, cx * kCell), blob.paintX1 = std::max(blob.paintX1, cx * kCell);
      }
      // Neighbours up to two cells away join: a tank's parts lie apart.
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= kCellsX || ny >= kCellsY) continue;
          const int n = ny * kCellsX + nx;
          if (hot[n] && !done[n]) done[n] = 1, stack.push_back(n);
        }
    }
    const int weight = blob.samples + (blob.ring ? 1000 : 0);  // a locked enemy first
    const int bestWeight = best.samples + (best.ring ? 1000 : 0);
    if (weight > bestWeight) best = blob;
  }
  return best;
}

inline Sight Look(const std::vector<std::uint32_t>& px) {
  static const std::vector<std::uint8_t> masked = [] {
    std::vector<std::uint8_t> m(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) m[static_cast<std::size_t>(y) * kWidth + x] = Masked(x, y);
    return m;
  }();
  Sight sight;
  std::vector<Seen> seen(static_cast<std::size_t>(kWidth / kSample) * (kHeight / kSample), Seen::kNothing);
  sight.thumbnail.assign(20 * 15, 0);
  std::vector<int> thumbSum(20 * 15, 0);
  for (int y = 0; y < kHeight; y += kSample)
    for (int x = 0; x < kWidth; x += kSample) {
      const std::uint32_t c = px[static_cast<std::size_t>(y) * kWidth + x];
      thumbSum[(y / 40) * 20 + x / 40] += static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
      if (masked[static_cast<std::size_t>(y) * kWidth + x]) continue;
      seen[static_cast<std::size_t>(y / kSample) * (kWidth / kSample) + x / kSample] = Classify(c);
    }
  for (int i = 0; i < 20 * 15; ++i) sight.thumbnail[i] = static_cast<std::uint8_t>(thumbSum[i] / (400 * 3));
  std::vector<int> enemyCells(kCellsX * kCellsY, 0), coinCells(kCellsX * kCellsY, 0),
      paintCells(kCellsX * kCellsY, 0);
  std::vector<std::uint8_t> ringCells(kCellsX * kCellsY, 0);
  for (int y = 0; y < kHeight; y += kSample)
    for (int x = 0; x < kWidth; x += kSample) {
      const Seen s = seen[static_cast<std::size_t>(y / kSample) * (kWidth / kSample) + x / kSample];
      const int cell = (y / kCell) * kCellsX + x / kCell;
      if (s == Seen::kLockRing) ++enemyCells[cell], ringCells[cell] = 1;
      else if (s == Seen::kEnemyPaint) ++enemyCells[cell], ++paintCells[cell];
      else if (s == Seen::kCoin) ++coinCells[cell];
    }
  // A single stray sample is noise.
  for (int i = 0; i < kCellsX * kCellsY; ++i)
    if (enemyCells[i] < 2) enemyCells[i] = paintCells[i] = 0;
  const Blob enemy = Biggest(enemyCells, ringCells, paintCells);
  if (enemy.samples >= 6) {
    sight.enemy = true;
    sight.target = enemy;
    return sight;
  }
  const Blob coin = Biggest(coinCells, std::vector<std::uint8_t>(coinCells.size(), 0), coinCells);
  if (coin.samples >= 2) {
    sight.coin = true;
    sight.target = coin;
  }
  return sight;
}

// The pilot's hands: which keys it holds for the next steps.
struct Keys {
  bool left = false, right = false, forward = false, back = false, fire = false, homing = false;
};

// How often the pilot looks, how late its hands follow, in logic steps.
struct Pace {
  int lookEvery;  // steps between two looks; the keys stay held in between
  int lag;        // steps from a look to the keys it chose
  int offset = 0; // steps into the fight of the first look
};

class Pilot {
 public:
  explicit Pilot(Pace pace) : pace_(pace) {}

  Keys Decide(const Sight& sight, int look) {
    Keys k;
    // Stuck against something: the picture hardly changes while driving.
    if (look % Looks(2.0) == 0) {
      if (!last_.empty() && drove_) {
        int change = 0;
        for (std::size_t i = 0; i < last_.size(); ++i) change += std::abs(sight.thumbnail[i] - last_[i]);
        if (change < 150) escapeUntil_ = look + Looks(2.5);
      }
      last_ = sight.thumbnail;
      drove_ = false;
    }
    if (look < escapeUntil_) {
      k.back = true;
      k.right = true;
      return k;
    }
    if (sight.enemy || sight.coin) {
      searching_ = 0;
      const Blob& t = sight.target;
      const int dx = t.AimX() - kWidth / 2;
      lastSide_ = dx < 0 ? -1 : 1;
      // The tank turns on after the key is let go (about nine steps' worth
      // of its turn): steer by where the target will come to rest.
      // A late hand steers by where it will be when the keys take hold.
      const float drift = sawTarget_ && std::abs(dx - lastDx_) < 150
                              ? static_cast<float>(dx - lastDx_) / pace_.lookEvery : 0.0f;
      const float settle = static_cast<float>(dx) + drift * static_cast<float>(9 + pace_.lag);
      sawTarget_ = true;
      lastDx_ = dx;
      // A lock ring alone: about as wide as a tank at a shooting distance,
      // or, low on the screen, as one close by.
      const int width = t.paint ? std::max(t.PaintWidth(), 8) : t.CentreY() > 250 ? 100 : 40;
      // Late hands turn in coarse steps: they let more go before turning.
      const float aim = static_cast<float>(std::max(4, width / 4)) * (1.0f + pace_.lag / 10.0f);
      k.left = settle < -aim;
      k.right = settle > aim;
      if (sight.enemy) {
        ++engaged_;
        unseen_ = 0;
        // Rounds are few: shoot at what is near enough to hit.
        // Slow eyes fire through a wider window, as the aim drifts between looks.
        k.fire = std::abs(dx) < std::max(6, width / 2) * pace_.lookEvery / 3 && (t.ring || width >= 24);
        k.homing = t.ring && look % Looks(1.0) == 0;
        // Keep a shooting distance: close in from afar, back off from one
        // that comes too close. A tank's width tells how near it is; a lock
        // ring alone (a tank hard to tell from the ground) by how low it is.
        // After a while at one distance without a kill, press in closer.
        const bool pressIn = engaged_ % Looks(15.0) >= Looks(10.0);
        const bool far = t.paint ? width < (pressIn ? 80 : 45) : t.CentreY() < (pressIn ? 230 : 150);
        const bool near = t.paint ? width > 70 : t.CentreY() > 270;
        k.forward = std::abs(dx) < 150 && far;
        k.back = near;
      } else {
        k.forward = std::abs(dx) < 120;
      }
    } else {
      if (++unseen_ > Looks(1.0)) engaged_ = 0;
      // Nothing in sight: look round in place, first toward where the last
      // target went, then drive on and look again.
      sawTarget_ = false;
      ++searching_;
      const int phase = searching_ % Looks(20.0);
      if (phase < Looks(13.0)) (lastSide_ < 0 ? k.left : k.right) = true;
      else k.forward = true;
    }
    drove_ = drove_ || k.forward;
    return k;
  }

 private:
  // Looks in so many seconds of the 33 ms logic step.
  int Looks(double seconds) const {
    return std::max(1, static_cast<int>(seconds * 30 / pace_.lookEvery + 0.5));
  }

  Pace pace_;
  std::vector<std::uint8_t> last_;
  bool drove_ = false;
  int escapeUntil_ = 0;
  int searching_ = 0;
  int lastSide_ = 1;
  bool sawTarget_ = false;
  int lastDx_ = 0;
  int engaged_ = 0;  // looks spent on enemies since the last lull
  int unseen_ = 0;
};

// What a pilot's battle came to, for the test and its report.
struct PilotOutcome {
  bool won = false;
  int hp = 0, live = 0, enemies = 0, limit = 0, remaining = 0, looks = 0;
  double fightSeconds = 0, runSeconds = 0;
  double longestUnseen = 0;  // the longest spell of fighting with no enemy in sight
  SightLog sight;             // the pilot's own tank, at every look
  int lookEvery = 1;
  std::string report;
};

class ScreenPilotGlBase : public DemoBattleGlBase {
 protected:
  // Plays the entered stage to its end with a pilot of this pace. The
  // harness only pages through the scripts, as a reader would, and reads
  // the battle for the report. TG_PILOT_TRACE=1 prints what the pilot saw
  // and did at every look.
  PilotOutcome Fly(const DemoStage& s, Pace pace) {
    PilotOutcome out;
    platform::SystemClock wall;
    const std::uint64_t began = wall.NowMs();
    out.limit = app->battle.remainingTime;
    out.enemies = static_cast<int>(app->battle.battleTanks.size()) - 1;
    out.live = out.enemies;
    out.remaining = out.limit;
    Pilot pilot(pace);
    std::deque<std::pair<int, Keys>> chosen;  // keys waiting for the hands, by the step they take hold
    int step = 0, fightSteps = 0, unseenSince = 0;
    bool fought = false;
    const char* traceFlag = std::getenv("TG_PILOT_TRACE");
    const bool trace = traceFlag && *traceFlag == '1';
    while (app->SceneIndex == SceneId::Battle && step < 20000) {
      const int phase = app->ScenePhase;
      if (phase == BattlePhase::kOpening || phase == BattlePhase::kEnding) {
        app->InputState[ActionId::Decide] = step % 4 == 0;
      } else if (phase == BattlePhase::kFight) {
        if ((fightSteps + pace.offset) % pace.lookEvery == 0) {
          // The frame drawn after the last step.
          const std::vector<std::uint32_t> full = Frame();
          const Sight sight = Look(full);
          // The chase camera must keep showing the pilot's own tank.
          if (!app->battle.battleTanks.empty() && Player().playerFlag &&
              !Player().HasCommand(CommandKind::kDestroyed))
            out.sight.Add(PlayerPixels(full));
          const Keys keys = pilot.Decide(sight, out.looks++);
          if (sight.enemy) unseenSince = fightSteps;
          out.longestUnseen = std::max(out.longestUnseen, (fightSteps - unseenSince) * 0.033);
          if (trace)
            std::printf("look %d: %s at (%d, %d) width %d%s | keys %s%s%s%s%s | HP %d, %d enemies\n", out.looks,
                        sight.enemy ? "enemy" : sight.coin ? "coin" : "nothing", sight.target.AimX(),
                        sight.target.CentreY(), sight.target.PaintWidth(), sight.target.ring ? " locked" : "",
                        keys.left ? "L" : "", keys.right ? "R" : "", keys.forward ? "F" : "", keys.back ? "B" : "",
                        keys.fire ? "*" : "", out.hp, out.live);
          chosen.emplace_back(fightSteps + pace.lag, keys);
        }
        // The keys stay held until the next choice takes hold.
        for (; !chosen.empty() && chosen.front().first <= fightSteps; chosen.pop_front()) {
          const Keys& keys = chosen.front().second;
          app->InputState[ActionId::TurnLeft] = keys.left;
          app->InputState[ActionId::TurnRight] = keys.right;
          app->InputState[ActionId::MoveForward] = keys.forward;
          app->InputState[ActionId::MoveBack] = keys.back;
          app->InputState[ActionId::Decide] = keys.fire;
          app->InputState[ActionId::Homing] = keys.homing;
        }
      }
      if (phase != BattlePhase::kFight && phase != BattlePhase::kOpening && phase != BattlePhase::kEnding) {
        chosen.clear();
        for (int f : {ActionId::TurnLeft, ActionId::TurnRight, ActionId::MoveForward, ActionId::MoveBack,
                      ActionId::Decide, ActionId::Homing})
          app->InputState[f] = 0;
      }
      fightSteps += phase == BattlePhase::kFight;
      fought = fought || phase >= BattlePhase::kFight;
      // Only the frames the pilot looks at are drawn.
      if (phase == BattlePhase::kFight || phase == BattlePhase::kFadeToFull) {
        if ((fightSteps + pace.offset) % pace.lookEvery == 0 || phase == BattlePhase::kFadeToFull) Step();
        else StepUndrawn();
      } else {
        StepUndrawn();
      }
      ++step;
      // How far it got, for the report only: the pilot never reads this.
      if (app->SceneIndex == SceneId::Battle && app->ScenePhase == BattlePhase::kFight) {
        app->CountLiveEnemies(out.live);
        out.hp = app->battle.battleTanks.empty() || !app->battle.battleTanks[0]->playerFlag
                     ? 0 : app->battle.battleTanks[0]->hp;
        out.remaining = app->battle.remainingTime;
      }
      if (fought && app->SceneIndex == SceneId::Battle && app->ScenePhase == BattlePhase::kFadeIn) break;
    }
    out.runSeconds = static_cast<double>(wall.NowMs() - began) / 1000;
    out.fightSeconds = fightSteps * 0.033;
    out.won = app->SceneIndex == s.sceneAfterWin && app->liveGame.stages[s.place].unlockedStage >= 2;
    out.lookEvery = pace.lookEvery;
    char report[480];
    std::snprintf(report, sizeof report,
                  "%s: %s after %.1f s of fighting (limit %d s, %d s left on the clock); %d of %d enemies "
                  "destroyed, HP %d; longest without an enemy in sight %.1f s; %d looks, %.1f s to run; its "
                  "tank in sight in %.1f %% of them, longest out of sight %.1f s",
                  platform::Cp932ToUtf8(s.file).c_str(), out.won ? "won" : "lost", out.fightSeconds, out.limit,
                  out.remaining, out.enemies - out.live, out.enemies, out.hp, out.longestUnseen, out.looks,
                  out.runSeconds, 100 * out.sight.InSightShare(), out.sight.LongestBlindSeconds(pace.lookEvery));
    out.report = report;
    return out;
  }
};
