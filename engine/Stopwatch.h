#pragma once
#include <cstdint>

#include "platform/Clock.h"

// The one timer of the game: elapsed seconds over the millisecond clock.
// Periodic users compare Elapsed() with their interval and call Restart()
// once they have acted, so time spent acting never counts toward the next
// interval and a late tick is not made up.
class Stopwatch {
 public:
  Stopwatch() = default;  // reads 0 s until the first Reset

  void Reset() {
    created_ = platform::GetClock().NowMs();
    start_ = created_;
    scale_ = 0.001f;
  }
  void Restart() { start_ = platform::GetClock().NowMs(); }

  // Seconds since the start, in single precision: 33 ms reads exactly 0.033f.
  float Elapsed() {
    lastSample_ = platform::GetClock().NowMs();
    const auto ms = static_cast<std::int64_t>(lastSample_ - start_);
    return static_cast<float>(ms) * scale_;
  }

  // Whether at least `seconds` have passed since the last restart: the test
  // every paced key, blink and fade makes.
  bool Due(float seconds) { return Elapsed() >= seconds; }

  // A one-shot wait: 1 while waiting, 0 once `seconds` have passed since the
  // first call. One wait is pending for the whole program, not one per
  // stopwatch; later calls of a pending wait do not look at `seconds`.
  int WaitOnce(float seconds);
  // Forgets the pending wait (every scene load does, so a wait never leaks
  // from one scene into the next).
  static void CancelWaitOnce();

 private:
  std::uint64_t created_ = 0;
  std::uint64_t lastSample_ = 0;
  std::uint64_t start_ = 0;
  float scale_ = 0.0f;
};
