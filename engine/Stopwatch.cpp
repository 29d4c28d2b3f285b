/*
 * Polls a one-shot wait whose pending flag and duration are program-wide, while its start time
 * stays in the stopwatch that began it.
 */
#include "engine/Stopwatch.h"

namespace {
bool g_waitPending = false;
float g_waitDuration = 0.0f;
}  // namespace

int Stopwatch::WaitOnce(float seconds) {
  if (!g_waitPending) {
    start_ = platform::GetClock().NowMs();
    g_waitDuration = seconds;
    g_waitPending = true;
  }
  if (Elapsed() >= g_waitDuration) {
    g_waitPending = false;
    return 0;
  }
  return 1;
}

void Stopwatch::CancelWaitOnce() { g_waitPending = false; }
