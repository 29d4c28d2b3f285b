#pragma once
#include <string>
#include <vector>

namespace content {

constexpr int kWavRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// 16-bit mono PCM WAV from samples in -1..1 (clamped).
std::string WavBytes(const std::vector<double>& samples, int rate = kWavRate);

// A small deterministic noise source for sound effects (-1..1).
struct Noise {
  unsigned state = 12345;
  double Next();
};

}  // namespace content
