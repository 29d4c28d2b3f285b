#include "platform/WavFile.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/ChunkTag.h"

namespace platform {
namespace {


std::string Mb(std::size_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

bool CheckWav(const std::string& b, int rate, std::string& why) {
  if (b.size() > kMaxWavBytes) {
    why = "is larger than " + std::to_string(kMaxWavBytes) + " bytes";
    return false;
  }
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    why = "is not a WAV file";
    return false;
  }
  std::size_t fmtAt = 0, fmtLength = 0, dataLength = 0;
  bool data = false;
  // SDL reads the chunks up to the sound's data, each at its claimed length.
  for (std::size_t at = 12; !data && at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::size_t length = Le32(b, at + 4), left = b.size() - at - 8;
    if (length > left) {
      why = "is damaged (its \"" + ChunkTag(id) + "\" chunk claims " + std::to_string(length) + " bytes, more than the " +
            std::to_string(left) + " left in the file)";
      return false;
    }
    if (id == "fmt " && fmtAt == 0) {
      fmtAt = at + 8;
      fmtLength = length;
    } else if (id == "data") {
      data = true;
      dataLength = length;
    }
    at += 8 + length + (length & 1);
  }
  if (fmtAt == 0 || fmtLength < 16 || !data) {
    why = std::string("is damaged (") + (fmtAt == 0 || fmtLength < 16 ? "no format chunk" : "no data chunk") + ")";
    return false;
  }
  const unsigned channels = Le16(b, fmtAt + 2), bits = Le16(b, fmtAt + 14);
  const std::uint32_t frequency = Le32(b, fmtAt + 4);
  if (channels == 0 || bits == 0 || frequency == 0) {
    why = "is damaged (its format gives no channels, bits or rate)";
    return false;
  }
  // At most this many frames (4-bit ADPCM gives two samples a byte), each
  // becoming rate / frequency frames of 4 bytes in the mix.
  const std::uint64_t frames = std::uint64_t{dataLength} * 8 / (std::uint64_t{bits} * channels);
  const std::uint64_t decoded = (frames * static_cast<std::uint64_t>(rate) / frequency + 1) * 4;
  if (decoded > kMaxDecodedSoundBytes) {
    why = "would take " + Mb(static_cast<std::size_t>(std::min<std::uint64_t>(decoded, SIZE_MAX))) +
          " once decoded, more than the " + Mb(kMaxDecodedSoundBytes) + " a sound may take";
    return false;
  }
  return true;
}

bool DecodeWav(const std::string& bytes, int rate, std::vector<std::int16_t>& stereo, std::string& why) {
  stereo.clear();
  if (!CheckWav(bytes, rate, why)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    why = std::string("cannot be read (") + SDL_GetError() + ")";
    return false;
  }
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
    why = std::string("cannot be decoded (") + SDL_GetError() + ")";
    return false;
  }
  // As SDL_mixer converts an effect for the device.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, rate) < 0) {
    SDL_FreeWAV(buffer);
    why = std::string("cannot be converted (") + SDL_GetError() + ")";
    return false;
  }
  const std::size_t work = static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult);
  if (work > 3 * kMaxDecodedSoundBytes) {
    SDL_FreeWAV(buffer);
    why = "would take " + Mb(work) + " to convert, more than " + Mb(3 * kMaxDecodedSoundBytes);
    return false;
  }
  std::vector<Uint8> converted(work);
  std::copy(buffer, buffer + length, converted.begin());
  SDL_FreeWAV(buffer);
  cvt.buf = converted.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    why = std::string("cannot be converted (") + SDL_GetError() + ")";
    return false;
  }
  const std::size_t out = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  // Whole stereo frames only: a data chunk that ends inside a frame (six
  // channels, 200 bytes) leaves a part frame after the conversion.
  constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);
  stereo.resize(out / kFrameBytes * 2);
  // No sound at all (an empty data chunk) is not an error here.
  if (!stereo.empty()) std::memcpy(stereo.data(), converted.data(), stereo.size() * sizeof(std::int16_t));
  return true;
}

}  // namespace platform
