// Generates the demo campaign's sounds and music into <Music folder>/SE and
// <Music folder>/MIDI: short synthesised WAV effects and a looping title tune
// written note by note as a standard MIDI file.
#include "ContentFiles.h"
#include "Midi.h"
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace content;

// The cursor tick: a short bright click with a little noise, dying in ~30 ms.
std::vector<double> DirKey() {
  std::vector<double> s;
  Noise noise;
  const int n = kWavRate * 40 / 1000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kWavRate;
    const double white = noise.Next();
    const double env = std::exp(-t / 0.006);
    s.push_back(env * (0.55 * std::sin(2 * kPi * 1800 * t) + 0.15 * white));
  }
  return s;
}

// The confirm chime: two rising notes, a little hollow (odd harmonics).
std::vector<double> DecideKey() {
  std::vector<double> s;
  struct Note { double freq, start, length; };
  const Note notes[] = {{987.77, 0.0, 0.07}, {1318.51, 0.07, 0.16}};
  const int n = kWavRate * 240 / 1000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kWavRate;
    double v = 0;
    for (const Note& note : notes) {
      const double u = t - note.start;
      if (u < 0 || u > note.length) continue;
      const double attack = std::min(1.0, u / 0.004);
      const double release = std::min(1.0, (note.length - u) / 0.01);
      const double env = attack * release * std::exp(-u / 0.09);
      const double w = 2 * kPi * note.freq * u;
      v += env * (0.5 * std::sin(w) + 0.15 * std::sin(3 * w) + 0.05 * std::sin(5 * w));
    }
    s.push_back(v);
  }
  return s;
}

// --- the title tune ----------------------------------------------------------

constexpr int kDivision = kMidiDivision;
using Track = MidiTrack;

using Step = MidiStep;

std::string TitleTune() {
  const int bars = 8;
  const int end = bars * 4 * kDivision;

  Track tempo;
  tempo.Header("Title", 112);
  tempo.end = end;

  // Melody: brass over D minor - B flat - F - C - D minor - G minor - A - A.
  Track melody;
  melody.Program(0, 0, 61);      // brass section
  melody.Control(0, 0, 7, 100);  // channel volume
  melody.Control(0, 0, 10, 64);
  const std::vector<Step> tune = {
      {74, 1}, {69, .5}, {74, .5}, {77, 1}, {76, .5}, {74, .5},
      {74, 1.5}, {72, .5}, {70, 1}, {65, 1},
      {69, 1}, {72, .5}, {77, .5}, {76, 1}, {72, 1},
      {76, 1.5}, {74, .5}, {72, 1}, {67, 1},
      {74, 1}, {77, .5}, {81, .5}, {81, 1}, {79, .5}, {77, .5},
      {79, 1}, {74, .5}, {70, .5}, {74, 1}, {79, 1},
      {76, 1}, {73, .5}, {76, .5}, {69, 1}, {73, 1},
      {73, 1}, {76, 1}, {81, 1.5}, {0, .5},
  };
  PlaySteps(melody, 0, 0, tune, 96);
  melody.end = end;

  // Strings: one held chord a bar.
  Track strings;
  strings.Program(0, 1, 48);  // string ensemble
  strings.Control(0, 1, 7, 76);
  strings.Control(0, 1, 10, 40);
  const std::vector<std::vector<int>> chords = {
      {50, 53, 57}, {46, 50, 53}, {53, 57, 60}, {48, 52, 55},
      {50, 53, 57}, {50, 55, 58}, {49, 52, 57}, {49, 52, 57}};
  for (int bar = 0; bar < bars; ++bar) {
    for (int key : chords[bar]) strings.Note(bar * 4 * kDivision, 4 * kDivision - 10, 1, key, 70);
  }
  strings.end = end;

  // Bass: root, root, octave, fifth, root.
  Track bass;
  bass.Program(0, 2, 33);  // finger bass
  bass.Control(0, 2, 7, 104);
  bass.Control(0, 2, 10, 64);
  const int roots[] = {38, 34, 41, 36, 38, 43, 45, 45};
  for (int bar = 0; bar < bars; ++bar) {
    const int r = roots[bar];
    const Step pattern[] = {{r, 1}, {r, .5}, {r + 12, .5}, {r + 7, 1}, {r, 1}};
    int t = bar * 4 * kDivision;
    for (const Step& s : pattern) {
      const int len = static_cast<int>(s.beats * kDivision);
      bass.Note(t, len * 8 / 10, 2, s.key, 92);
      t += len;
    }
  }
  bass.end = end;

  // Drums (channel 10): kick on 1 and 3, snare on 2 and 4, closed hi-hat on
  // the eighths, a snare roll into the loop.
  Track drums;
  drums.Control(0, 9, 7, 90);
  for (int bar = 0; bar < bars; ++bar) {
    const int b = bar * 4 * kDivision;
    for (int e = 0; e < 8; ++e) drums.Note(b + e * kDivision / 2, 60, 9, 42, e % 2 ? 50 : 70);
    drums.Note(b, 120, 9, 36, 100);
    drums.Note(b + 2 * kDivision, 120, 9, 36, 96);
    drums.Note(b + kDivision, 120, 9, 38, 90);
    drums.Note(b + 3 * kDivision, 120, 9, 38, 90);
  }
  for (int i = 0; i < 4; ++i) {
    drums.Note(end - kDivision + i * kDivision / 4, 60, 9, 38, 60 + i * 12);
  }
  drums.end = end;

  return MidiBytes({&tempo, &melody, &strings, &bass, &drums});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_audio <GameData/Music folder>\n");
    return 2;
  }
  const fs::path music = argv[1];
  std::error_code ec;
  fs::create_directories(music / "SE", ec);
  fs::create_directories(music / "MIDI", ec);
  bool ok = WriteFile(music / "SE" / "DirKey.wav", WavBytes(DirKey()), "content_audio");
  ok = WriteFile(music / "SE" / "DecideKey.wav", WavBytes(DecideKey()), "content_audio") && ok;
  ok = WriteFile(music / "MIDI" / "Title.mid", TitleTune(), "content_audio") && ok;
  return ok ? 0 : 1;
}
