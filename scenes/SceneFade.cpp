/*
 * Steps a group's alpha toward a target, steered by one lead alpha; arrival snaps all to the
 * target.
 */
#include "scenes/SceneFade.h"

int SceneFade::Step(Stopwatch& timer, int target, int fadeIn, int step, float interval) const {
  const int alpha = leadAlpha();
  if ((fadeIn && alpha >= target) || (!fadeIn && target >= alpha)) {
    setAll(target);
    return 0;
  }
  if (timer.Elapsed() >= interval) {
    addAll(fadeIn ? step : -step);
    timer.Restart();
  }
  return 1;
}
