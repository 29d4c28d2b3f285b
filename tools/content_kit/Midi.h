#pragma once
#include <string>
#include <vector>

namespace content {

// A General MIDI tune written note by note: one track per part, gathered into
// a format-1 standard MIDI file.
class MidiTrack {
 public:
  void Control(int tick, int channel, int controller, int value);
  void Program(int tick, int channel, int program);
  void Note(int tick, int length, int channel, int key, int velocity);
  void Meta(int tick, int type, const std::string& data);
  // The track's name, 4/4 time and the tempo in beats per minute.
  void Header(const std::string& name, int beatsPerMinute);
  int end = 0;  // the track's length in ticks
  std::string Chunk() const;

 private:
  struct Event {
    int tick;
    int order;  // at one tick: meta and controls first, then note-offs, then note-ons
    std::string bytes;
  };
  void Add(int tick, int order, std::string bytes);
  std::vector<Event> events_;
};

constexpr int kMidiDivision = 480;  // ticks per beat

// One step of a melody: a key (0 = rest) held for some beats.
struct MidiStep {
  int key;
  double beats;
};
// Plays `steps` from `tick` on `channel`, each note sounding `gate` of its
// length; returns the tick after the last step.
int PlaySteps(MidiTrack& track, int tick, int channel, const std::vector<MidiStep>& steps,
              int velocity, double gate = 0.9);

std::string MidiBytes(const std::vector<const MidiTrack*>& tracks, int division = kMidiDivision);

}  // namespace content
