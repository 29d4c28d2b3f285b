/*
 * Turns hundredths of a decibel into linear gain: -2000 gives 0.1.
 */
#include "platform/AudioBackend.h"

#include <cmath>

namespace platform {

float GainFromHundredthsDb(int volume) {
  if (volume <= kSilentVolume) return 0.0f;
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

}  // namespace platform
