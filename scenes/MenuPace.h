#pragma once
#include "engine/Stopwatch.h"

// The pace of a menu scene: the cursor blinks on one timer and the keys are
// looked at on another, at most once per interval. Blinks `menu`'s cursor
// when its interval has passed; true when the keys are due (the caller
// restarts `keys` once it has looked at them).
template <class Menu>
bool BlinkAndKeysDue(Menu& menu, Stopwatch& blink, float blinkInterval, Stopwatch& keys,
                     float keyInterval) {
  if (blink.Due(blinkInterval)) {
    menu.BlinkCursor();
    blink.Restart();
  }
  return keys.Due(keyInterval);
}
