/*
 * Collects notes and settings as timed byte strings and turns them into a standard MIDI file.
 * Events may be added in any order, since they are sorted only when a track is written out.
 * PlaySteps lays a melody onto a track through Note, and MidiBytes joins the chunks of several
 * tracks behind one header.
 */
#include "Midi.h"

#include <algorithm>

#include "ContentFiles.h"

namespace content {

void MidiTrack::Add(int tick, int order, std::string bytes) {
  events_.push_back({tick, order, std::move(bytes)});
}
void MidiTrack::Control(int tick, int channel, int controller, int value) {
  Add(tick, 0, {static_cast<char>(0xB0 | channel), static_cast<char>(controller),
                static_cast<char>(value)});
}
void MidiTrack::Program(int tick, int channel, int program) {
  Add(tick, 0, {static_cast<char>(0xC0 | channel), static_cast<char>(program)});
}
// Length must be above zero, or the note-off would sort ahead of its own note-on.
void MidiTrack::Note(int tick, int length, int channel, int key, int velocity) {
  Add(tick, 2, {static_cast<char>(0x90 | channel), static_cast<char>(key),
                static_cast<char>(velocity)});
  Add(tick + length, 1, {static_cast<char>(0x80 | channel), static_cast<char>(key), 0});
}
// The size is written as a single byte, so data may hold at most 127 bytes.
void MidiTrack::Meta(int tick, int type, const std::string& data) {
  std::string b = {static_cast<char>(0xFF), static_cast<char>(type),
                   static_cast<char>(data.size())};
  Add(tick, 0, b + data);
}
void MidiTrack::Header(const std::string& name, int beatsPerMinute) {
  Meta(0, 0x03, name);
  Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));  // 4/4
  // The tempo is stored in three bytes as microseconds per beat: 126 beats per minute gives
  // 476190.
  const unsigned usPerBeat = 60000000u / static_cast<unsigned>(beatsPerMinute);
  Meta(0, 0x51, {static_cast<char>(usPerBeat >> 16), static_cast<char>(usPerBeat >> 8),
                 static_cast<char>(usPerBeat)});
}

std::string MidiTrack::Chunk() const {
  // A stable sort of a copy: events with equal tick and order keep the order they were added in.
  std::vector<Event> sorted = events_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::string body;
  int last = 0;
  // Writes a variable-length number, seven bits per byte with the highest group first; all but the
  // last byte have the top bit set. 480 becomes 83 60.
  auto delta = [&body](int d) {
    unsigned v = static_cast<unsigned>(d);
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n--) body += buf[n];
  };
  for (const Event& e : sorted) {
    delta(e.tick - last);
    last = e.tick;
    body += e.bytes;
  }
  // Pads the track with silence up to end; events beyond end make it longer instead.
  delta(std::max(0, end - last));
  body += std::string("\xFF\x2F\x00", 3);
  std::string chunk = "MTrk";
  Put32Be(chunk, static_cast<unsigned>(body.size()));
  return chunk + body;
}

int PlaySteps(MidiTrack& track, int tick, int channel, const std::vector<MidiStep>& steps,
              int velocity, double gate) {
  for (const MidiStep& s : steps) {
    // Half a beat is 240 ticks and sounds for 216 at the default gate, but the tick moves on by
    // the full 240.
    const int len = static_cast<int>(s.beats * kMidiDivision);
    if (s.key) track.Note(tick, static_cast<int>(len * gate), channel, s.key, velocity);
    tick += len;
  }
  return tick;
}

std::string MidiBytes(const std::vector<const MidiTrack*>& tracks, int division) {
  std::string midi = "MThd";
  Put32Be(midi, 6);
  midi += std::string("\x00\x01", 2);  // format 1
  midi += static_cast<char>(0);
  // The track count goes into one byte, so 255 is the limit.
  midi += static_cast<char>(tracks.size());
  midi += static_cast<char>(division >> 8);
  midi += static_cast<char>(division & 0xFF);
  for (const MidiTrack* t : tracks) midi += t->Chunk();
  return midi;
}

}  // namespace content
