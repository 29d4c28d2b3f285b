// A sound effect's bytes as the game decodes them for the mix: refused with a
// reason, or whole stereo frames within the decoded size limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::int16_t> stereo;
  std::string why;
  if (!platform::DecodeWav(fuzz::Bytes(data, size), 44100, stereo, why)) {
    fuzz::Check(!why.empty() && stereo.empty());
    return 0;
  }
  fuzz::Check(stereo.size() % 2 == 0 && stereo.size() * sizeof(std::int16_t) <= platform::kMaxDecodedSoundBytes);
  return 0;
}
