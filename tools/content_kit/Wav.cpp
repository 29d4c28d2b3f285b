/*
 * Packs samples into a WAV byte string and produces a repeatable noise sequence.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>

#include "ContentFiles.h"

namespace content {

std::string WavBytes(const std::vector<double>& samples, int rate) {
  std::string data;
  for (double v : samples) {
    const int s = static_cast<int>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    Put16(data, static_cast<unsigned>(s) & 0xFFFF);
  }
  std::string w = "RIFF";
  // 36 counts the header bytes after this field.
  Put32(w, static_cast<unsigned>(36 + data.size()));
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);  // PCM
  Put16(w, 1);  // mono
  Put32(w, rate);
  Put32(w, rate * 2);
  Put16(w, 2);
  Put16(w, 16);
  w += "data";
  Put32(w, static_cast<unsigned>(data.size()));
  return w + data;
}

double Noise::Next() {
  state = state * 1664525u + 1013904223u;
  // The upper 24 bits are scaled to 0 up to just under 1, then stretched to -1 up to just under 1.
  return (static_cast<double>(state >> 8) / (1 << 24)) * 2.0 - 1.0;
}

}  // namespace content
