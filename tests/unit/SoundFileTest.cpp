// Sound-effect and MIDI files checked before SDL and FluidSynth read them:
// both allocate a chunk or an event at the length the file claims.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MidiFile.h"
#include "platform/WavFile.h"
#include "tests/unit/AllocationBudget.h"

namespace {

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// A PCM WAV; `claimed` is what its data chunk says it holds.
std::string Wav(int channels, std::uint32_t rate, int bits, const std::string& data, std::uint32_t claimed) {
  const int block = channels * bits / 8;
  const std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) + Le(block, 2) + Le(bits, 2);
  const std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(claimed, 4) + data;
  return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}
std::string Wav(int channels, std::uint32_t rate, int bits, const std::string& data) {
  return Wav(channels, rate, bits, data, static_cast<std::uint32_t>(data.size()));
}

std::string Sine16(int frames) {
  std::string s;
  for (int i = 0; i < frames; ++i) s += Le(static_cast<std::uint16_t>(std::lround(8000 * std::sin(i / 5.0))), 2);
  return s;
}

// What DecodeWav says, where the address space may grow by 64 MB only.
std::string WavRefusalWithin64Mb(const std::string& bytes) {
  const auto decode = [&bytes] {
    std::vector<std::int16_t> stereo;
    std::string why;
    return platform::DecodeWav(bytes, 44100, stereo, why) ? std::string("decoded") : why;
  };
  if (!budget::kMeasurable) return decode();
  return budget::RunWithin(std::size_t{64} << 20, decode).value_or("ran out of its 64 MB");
}

TEST(WavFileTest, DecodesToStereoAtTheMixRate) {
  std::vector<std::int16_t> stereo;
  std::string why;
  ASSERT_TRUE(platform::DecodeWav(Wav(1, 44100, 16, Sine16(441)), 44100, stereo, why)) << why;
  ASSERT_EQ(stereo.size(), 2u * 441);
  EXPECT_EQ(stereo[2 * 7], stereo[2 * 7 + 1]);  // mono to both sides
  ASSERT_TRUE(platform::DecodeWav(Wav(1, 22050, 16, Sine16(441)), 44100, stereo, why)) << why;
  EXPECT_NEAR(static_cast<double>(stereo.size()), 4.0 * 441, 8.0);  // twice the frames
}

// A few dozen bytes that claim gigabytes are refused by the claim, before SDL
// allocates it.
TEST(WavFileTest, ClaimsPastTheFileAreRefusedWithinABudget) {
  const std::string sine = Sine16(4);
  std::string hugeFormat = Wav(1, 44100, 16, sine);
  hugeFormat.replace(16, 4, Le(2120121893u, 4));
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;
  };
  const Case cases[] = {
      {"a data chunk claiming 2 GB", Wav(1, 44100, 16, sine, 2120121893u),
       "is damaged (its \"data\" chunk claims 2120121893 bytes, more than the 8 left in the file)"},
      {"a format chunk claiming 2 GB", hugeFormat,
       "is damaged (its \"fmt \" chunk claims 2120121893 bytes, more than the 32 left in the file)"},
      {"a sound at 1 Hz, 80 MB in the mix", Wav(1, 1, 16, std::string(1000, '\0')),
       "would take 85 MB once decoded, more than the 32 MB a sound may take"},
      {"no WAV at all", "RIFF\x04\0\0\0AVI LIST", "is not a WAV file"},
      {"no format chunk", "RIFF" + Le(12, 4) + "WAVEdata" + Le(0, 4), "is damaged (no format chunk)"},
      {"no data chunk", Wav(1, 44100, 16, "").substr(0, 36), "is damaged (no data chunk)"},
      {"no channels", Wav(0, 44100, 16, sine), "is damaged (its format gives no channels, bits or rate)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.bytes.size(), 1100u);
    EXPECT_EQ(WavRefusalWithin64Mb(c.bytes), c.why);
  }
}

// A quarter-second piece: one piano note, with `extra` events before its end.
std::string Midi(const std::string& extra = "") {
  const std::string track = std::string("\x00\xC0\x00\x00\x90\x3C\x64\x30\x3C\x00", 10) + extra +
                            std::string("\x00\xFF\x2F\x00", 4);
  std::string m("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  m += "MTrk";
  for (int i = 3; i >= 0; --i) m += static_cast<char>(track.size() >> (8 * i));
  return m + track;
}

// Midi() with `notes` more notes by running status, three bytes each.
std::string ManyNotes(std::size_t notes) {
  std::string extra;
  for (std::size_t i = 0; i < notes; ++i) extra += std::string("\x00\x3C\x40", 3);
  return Midi(extra);
}

TEST(MidiFileTest, EveryLengthWithinItsTrack) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;  // empty: passes
  };
  const Case cases[] = {
      {"a plain piece (running status included)", Midi(), ""},
      {"a text event and a system-exclusive one", Midi(std::string("\x00\xFF\x01\x03""abc\x00\xF0\x02\x7E\xF7", 12)), ""},
      {"a meta event claiming 256 MB", Midi(std::string("\x00\xFF\x01\xFF\xFF\xFF\x7F", 7)),
       "is damaged (in its track 1, an event claims 268435455 bytes, more than its track holds)"},
      {"a system-exclusive event claiming 2 MB", Midi(std::string("\x00\xF0\xFF\xFF\x7F", 5)),
       "is damaged (in its track 1, an event claims 2097151 bytes, more than its track holds)"},
      {"a track claiming 2 GB", Midi().substr(0, 18) + std::string("\x7F\xFF\xFF\xFF", 4) + Midi().substr(22),
       "is damaged (its track 1 claims 2147483647 bytes, more than the 14 left in the file)"},
      // The synthesiser repeats a meta status too: this is a second meta
      // event, of type 0x20, claiming 256 MB.
      {"running status after a meta event", Midi(std::string("\x00\xFF\x01\x00\x00\x20\xFF\xFF\xFF\x7F", 10)),
       "is damaged (in its track 1, an event claims 268435455 bytes, more than its track holds)"},
      // The synthesiser takes the bytes after a chunk that is no track for
      // more lengths to skip (-8 skipped back for ever).
      {"a chunk where the track should be",
       std::string("MThd\0\0\0\6\0\0\0\1\0\x60XTrk\0\0\0\0\xFF\xFF\xFF\xF8", 26),
       "is damaged (a \"XTrk\" chunk stands where its track 1 should be)"},
      {"fewer tracks than the header says", Midi().substr(0, 11) + "\x02" + Midi().substr(12),
       "is damaged (it holds 1 of its 2 tracks)"},
      {"data with no status", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\3\0\x3C\x64", 25),
       "is damaged (in its track 1, an event has no status)"},
      {"a note cut short", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\3\0\x90\x3C", 25),
       "is damaged (in its track 1, an event runs past its track)"},
      {"a delta time of five bytes", Midi(std::string("\xFF\xFF\xFF\xFF\x7F\x90\x3C\x00", 8)),
       "is damaged (in its track 1, a delta time is cut short or longer than four bytes)"},
      {"no MIDI at all", "RIFF....RMIDdata", "is not a standard MIDI file"},
      {"the most events the game plays", ManyNotes(platform::kMaxMidiEvents - 4), ""},
      {"one event more", ManyNotes(platform::kMaxMidiEvents - 3),
       "holds more than 1048576 events; no tune of the game has that many"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(platform::CheckMidi(c.bytes, why), c.why.empty());
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
