#include "platform/Clock.h"

#include <chrono>

namespace platform {

std::uint64_t SystemClock::NowMs() {
  static const auto origin = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - origin;
  // Start at 1 s so that a value of 0 never means "now".
  return 1000 + static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

namespace {
SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
}  // namespace

Clock& GetClock() { return *g_clock; }
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }

}  // namespace platform
