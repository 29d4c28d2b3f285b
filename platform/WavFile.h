#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sound effects: a WAV file checked against the bytes it holds before SDL
// reads it (SDL allocates a chunk at the length its header claims), then
// converted to the mix's format, 16-bit stereo.

namespace platform {

// The largest sound-effect file (the demo's largest is 60 KB; 16 MB is about
// 95 s at 44.1 kHz, 16-bit stereo) and the most one may take decoded (about
// 190 s of the mix).
inline constexpr std::size_t kMaxWavBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxDecodedSoundBytes = std::size_t{32} << 20;

// The chunks' lengths against the file and what the sound would take once
// decoded at `rate`; false with the reason in `why` ("is not a WAV file",
// "is damaged (...)", "would take ... once decoded ...").
bool CheckWav(const std::string& bytes, int rate, std::string& why);

// CheckWav, then SDL's decoder: interleaved 16-bit stereo at `rate`.
bool DecodeWav(const std::string& bytes, int rate, std::vector<std::int16_t>& stereo, std::string& why);

}  // namespace platform
