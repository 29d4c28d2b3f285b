#pragma once
#include <cstdint>

namespace platform {

// The millisecond clock behind every Stopwatch. The game reads time only
// through this, so a test can install a ManualClock and play a scene step by
// step.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowMs() = 0;
};

// Monotonic wall clock (steady_clock), milliseconds since the process started.
class SystemClock final : public Clock {
 public:
  std::uint64_t NowMs() override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint64_t start = 1000) : now_(start) {}
  std::uint64_t NowMs() override { return now_; }
  void Advance(std::uint64_t ms) { now_ += ms; }
  void Set(std::uint64_t ms) { now_ = ms; }

 private:
  std::uint64_t now_;
};

// The clock in use. SetClock(nullptr) restores the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) { SetClock(&clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
