#pragma once
#include <functional>

#include "engine/Stopwatch.h"

// The fade every scene shares. Each call is one step: once the lead object's
// alpha has reached the target (from below when fading in, from above when
// fading out) every faded object is set to the target and the fade is over
// (0); otherwise, each time `timer` shows `interval`, every object moves by
// `step` toward the target and the timer restarts (1 either way).
// A scene names what it fades: the lead alpha, how to set all, how to add.
// Every scene paces its fade on the same scene timer.
inline constexpr int kFadeTimer = 7;

struct SceneFade {
  std::function<int()> leadAlpha;
  std::function<void(int)> setAll;
  std::function<void(int)> addAll;

  static constexpr float kInterval = 0.03f;  // Stopwatch 7's pace in every scene

  int Step(Stopwatch& timer, int target, int fadeIn, int step,
           float interval = kInterval) const;
};
