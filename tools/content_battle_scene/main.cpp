// Generates the battle's music into <MIDI folder>: three looping General
// MIDI tunes written note by note, one per mood of the demo stages
// (Battle1.mid the harbour, Battle2.mid the iron works, Battle3.mid the
// desert base). The stage scripts are readable sources enciphered by
// content_data (see CMakeLists.txt).
#include "ContentFiles.h"
#include "Midi.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace content;

constexpr int kBeat = kMidiDivision;
constexpr int kBar = 4 * kBeat;

// What tells the three tunes apart.
struct TuneSpec {
  const char* name;
  int tempo;
  int leadProgram;
  int padProgram;
  std::vector<int> roots;                // one bass root per bar
  std::vector<std::vector<int>> chords;  // one pad chord per bar
  std::vector<MidiStep> lead;            // the melody over all bars
  bool halfTimeDrums;
};

std::string Tune(const TuneSpec& spec) {
  const int bars = static_cast<int>(spec.roots.size());
  const int end = bars * kBar;

  MidiTrack tempo;
  tempo.Header(spec.name, spec.tempo);
  tempo.end = end;

  MidiTrack lead;
  lead.Program(0, 0, spec.leadProgram);
  lead.Control(0, 0, 7, 96);
  lead.Control(0, 0, 10, 70);
  PlaySteps(lead, 0, 0, spec.lead, 92);
  lead.end = end;

  MidiTrack pad;
  pad.Program(0, 1, spec.padProgram);
  pad.Control(0, 1, 7, 70);
  pad.Control(0, 1, 10, 44);
  for (int bar = 0; bar < bars; ++bar)
    for (int key : spec.chords[static_cast<size_t>(bar)]) pad.Note(bar * kBar, kBar - 10, 1, key, 64);
  pad.end = end;

  // Driving eighths on the root, an octave jump on the last one.
  MidiTrack bass;
  bass.Program(0, 2, 34);  // picked bass
  bass.Control(0, 2, 7, 104);
  for (int bar = 0; bar < bars; ++bar) {
    const int r = spec.roots[static_cast<size_t>(bar)];
    for (int e = 0; e < 8; ++e)
      bass.Note(bar * kBar + e * kBeat / 2, kBeat * 2 / 5, 2, e == 7 ? r + 12 : r, e % 2 ? 80 : 98);
  }
  bass.end = end;

  MidiTrack drums;
  drums.Control(0, 9, 7, 92);
  for (int bar = 0; bar < bars; ++bar) {
    const int b = bar * kBar;
    for (int e = 0; e < 8; ++e) drums.Note(b + e * kBeat / 2, 60, 9, 42, e % 2 ? 48 : 72);
    drums.Note(b, 120, 9, 36, 104);
    drums.Note(b + (spec.halfTimeDrums ? 2 * kBeat : kBeat), 120, 9, 38, 94);
    if (!spec.halfTimeDrums) {
      drums.Note(b + 2 * kBeat + kBeat / 2, 120, 9, 36, 90);
      drums.Note(b + 3 * kBeat, 120, 9, 38, 94);
    }
  }
  drums.Note(0, 400, 9, 49, 100);  // a crash at the top of the loop
  drums.end = end;

  return MidiBytes({&tempo, &lead, &pad, &bass, &drums});
}

// The harbour: E minor, brisk, a bright synth lead.
TuneSpec Harbour() {
  return {"Battle1", 150, 81, 89, {40, 40, 36, 38, 40, 40, 43, 47},
          {{52, 55, 59}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57},
           {52, 55, 59}, {52, 55, 59}, {55, 59, 62}, {47, 51, 54}},
          {{76, 1}, {74, .5}, {76, .5}, {79, 1}, {76, 1},
           {71, 1.5}, {74, .5}, {76, 2},
           {72, 1}, {71, .5}, {72, .5}, {76, 1}, {72, 1},
           {74, 1.5}, {72, .5}, {69, 2},
           {76, 1}, {79, .5}, {81, .5}, {83, 1}, {81, 1},
           {79, 1}, {76, 1}, {74, 1}, {71, 1},
           {74, 1}, {79, 1}, {83, 1.5}, {81, .5},
           {78, 2}, {75, 1.5}, {0, .5}},
          false};
}

// The iron works: D minor, heavier, distorted guitar over brass.
TuneSpec IronWorks() {
  return {"Battle2", 138, 30, 61, {38, 38, 46, 45, 38, 41, 43, 45},
          {{50, 53, 57}, {50, 53, 57}, {46, 50, 53}, {45, 49, 52},
           {50, 53, 57}, {48, 53, 57}, {46, 50, 55}, {45, 49, 52}},
          {{62, .5}, {62, .5}, {65, .5}, {62, .5}, {67, 1}, {65, 1},
           {62, .5}, {62, .5}, {69, 1}, {67, 2},
           {70, 1}, {69, .5}, {67, .5}, {65, 1}, {62, 1},
           {64, 1.5}, {61, .5}, {57, 2},
           {62, .5}, {62, .5}, {65, .5}, {62, .5}, {69, 1}, {72, 1},
           {70, 1}, {69, 1}, {65, 2},
           {67, 1}, {70, 1}, {74, 1.5}, {72, .5},
           {73, 2}, {69, 1.5}, {0, .5}},
          false};
}

// The desert base: A minor, half-time drums, a wide string lead.
TuneSpec DesertBase() {
  return {"Battle3", 120, 49, 95, {45, 45, 41, 43, 45, 45, 41, 40},
          {{57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
           {57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59}},
          {{69, 2}, {72, 1}, {71, 1},
           {69, 1.5}, {67, .5}, {64, 2},
           {65, 2}, {69, 1}, {72, 1},
           {71, 3}, {67, 1},
           {69, 2}, {76, 1}, {74, 1},
           {72, 1.5}, {71, .5}, {69, 2},
           {65, 1}, {69, 1}, {72, 1}, {76, 1},
           {75, 3}, {0, 1}},
          true};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_battle_scene <GameData/Music/MIDI folder>\n");
    return 2;
  }
  const fs::path midi = argv[1];
  bool ok = WriteFile(midi / "Battle1.mid", Tune(Harbour()), "content_battle_scene");
  ok = WriteFile(midi / "Battle2.mid", Tune(IronWorks()), "content_battle_scene") && ok;
  ok = WriteFile(midi / "Battle3.mid", Tune(DesertBase()), "content_battle_scene") && ok;
  return ok ? 0 : 1;
}
