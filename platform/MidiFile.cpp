#include "platform/MidiFile.h"

#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/ChunkTag.h"

namespace platform {
namespace {

// One track's events, from `at` to `end`, framed as FluidSynth frames them: a
// byte below 0x80 repeats the last status, whatever it was (a meta or a
// system-exclusive one too), and the end-of-track event ends the track.
class TrackReader {
 public:
  TrackReader(const std::string& b, std::size_t at, std::size_t end) : b_(b), at_(at), end_(end) {}

  // Counts the events into `events` (the synthesiser keeps each in memory).
  bool Read(std::size_t& events, std::string& problem) {
    unsigned running = 0;
    while (at_ < end_) {
      if (++events > kMaxMidiEvents) return true;
      std::uint32_t delta = 0;
      if (!VarLength(delta)) return Fail(problem, "a delta time is cut short or longer than four bytes");
      if (at_ >= end_) return Fail(problem, "an event runs past its track");
      unsigned status = Byte();
      if (status & 0x80) {
        ++at_;
      } else if (running == 0) {
        return Fail(problem, "an event has no status");
      } else {
        status = running;
      }
      running = status;
      if (status == 0xFF || status == 0xF0) {
        unsigned type = 0;
        if (status == 0xFF) {
          if (at_ >= end_) return Fail(problem, "a meta event runs past its track");
          type = Byte();
          ++at_;
        }
        std::uint32_t length = 0;
        if (!VarLength(length)) return Fail(problem, "an event's length is cut short or longer than four bytes");
        if (length > end_ - at_)
          return Fail(problem, "an event claims " + std::to_string(length) + " bytes, more than its track holds");
        at_ += length;
        if (status == 0xFF && type == 0x2F) return true;  // the end of the track; the rest is skipped
        continue;
      }
      if (status >= 0xF0) return Fail(problem, "an event has a status the synthesiser does not read");
      const std::size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (data > end_ - at_) return Fail(problem, "an event runs past its track");
      at_ += data;
    }
    return true;
  }

 private:
  unsigned Byte() const { return static_cast<unsigned char>(b_[at_]); }
  // A variable-length number: at most four bytes of seven bits.
  bool VarLength(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_ >= end_) return false;
      const unsigned byte = Byte();
      ++at_;
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  static bool Fail(std::string& problem, const std::string& what) {
    problem = what;
    return false;
  }

  const std::string& b_;
  std::size_t at_, end_;
};

}  // namespace

bool LooksLikeMidi(const std::string& bytes) {
  return bytes.size() >= 14 && std::memcmp(bytes.data(), "MThd", 4) == 0;
}

bool CheckMidi(const std::string& b, std::string& why) {
  if (b.size() > kMaxMidiBytes) {
    why = "is larger than " + std::to_string(kMaxMidiBytes) + " bytes";
    return false;
  }
  if (!LooksLikeMidi(b)) {
    why = "is not a standard MIDI file";
    return false;
  }
  if (Be32(b, 4) != 6) {
    why = "is damaged (its header is not 6 bytes long)";
    return false;
  }
  // The tracks the synthesiser reads, one after the other (as it counts them;
  // anything after them it never reads). It takes a chunk that is no track
  // for a run of lengths to skip, so none may come first.
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const std::size_t tracks = p[11] + (std::size_t{p[10]} << 16);
  std::size_t at = 14, events = 0;
  for (std::size_t track = 1; track <= tracks; ++track) {
    if (at + 8 > b.size()) {
      why = "is damaged (it holds " + std::to_string(track - 1) + " of its " + std::to_string(tracks) + " tracks)";
      return false;
    }
    const std::string id = b.substr(at, 4);
    const std::size_t length = Be32(b, at + 4), left = b.size() - at - 8;
    if (id != "MTrk") {
      why = "is damaged (a \"" + ChunkTag(id) + "\" chunk stands where its track " + std::to_string(track) + " should be)";
      return false;
    }
    if (length > left) {
      why = "is damaged (its track " + std::to_string(track) + " claims " + std::to_string(length) +
            " bytes, more than the " + std::to_string(left) + " left in the file)";
      return false;
    }
    std::string problem;
    if (!TrackReader(b, at + 8, at + 8 + length).Read(events, problem)) {
      why = "is damaged (in its track " + std::to_string(track) + ", " + problem + ")";
      return false;
    }
    if (events > kMaxMidiEvents) {
      why = "holds more than " + std::to_string(kMaxMidiEvents) + " events; no tune of the game has that many";
      return false;
    }
    at += 8 + length;
  }
  return true;
}

}  // namespace platform
