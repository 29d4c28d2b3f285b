/*
 * Turns volumes into linear gains and reads audio files whole, within a size limit.
 */
#include "platform/AudioBackend.h"

#include <cmath>

#include "platform/GamePath.h"

namespace platform {

float GainFromHundredthsDb(int volume) {
  if (volume <= kSilentVolume) return 0.0f;
  // Dividing by 2000.0 keeps the fraction: -600 gives 10^-0.3, about 0.5.
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

bool ReadAudioFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes,
                   std::string& why) {
  const ReadResult read = ReadFileUpTo(file, maxBytes, bytes, why);
  if (read == ReadResult::Missing) why = "is missing";
  return read == ReadResult::Ok;
}

}  // namespace platform
