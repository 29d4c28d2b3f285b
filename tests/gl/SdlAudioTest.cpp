// The real audio backend. Each test picks its own SDL audio driver: "disk"
// writes the mix to a file that the test measures, "dummy" runs the audio
// thread with no device at all, so these pass on machines without a sound
// card.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"
#include "platform/sdl/SdlAudio.h"

namespace {

namespace fs = std::filesystem;
using platform::SoundPath;

void SleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

// The process id keeps parallel runs apart, while the same name gives the same path throughout one
// process. TearDown relies on that to find the files again without having stored their paths.
fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("tg-sdl-audio-" + std::to_string(::getpid()) + "-" + name);
}

// Low byte first, as WAV files need: 44100 (0xAC44) is stored as 44 AC. Bits above the sixteenth
// are dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// One second of a 1 kHz sine at half of full scale, 16-bit mono.
fs::path WriteSineWav() {
  const int rate = 44100;
  std::string data;
  for (int i = 0; i < rate; ++i) {
    // A second holds exactly 1000 whole periods, so the sound can loop without a step at the join.
    const double v = 0.5 * std::sin(2 * 3.14159265358979 * 1000.0 * i / rate);
    // The peak is 16384. Negative samples go through unsigned and the mask to their two's
    // complement form, so -1 is stored as FF FF.
    Put16(data, static_cast<unsigned>(static_cast<int>(std::lround(v * 32767))) & 0xFFFF);
  }
  std::string w = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, and 88200 bytes of samples bring it to 88236.
  Put32(w, static_cast<unsigned>(36 + data.size()));
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, 1);
  Put32(w, rate);
  Put32(w, rate * 2);
  Put16(w, 2);
  Put16(w, 16);
  w += "data";
  Put32(w, static_cast<unsigned>(data.size()));
  const fs::path path = TempPath("sine.wav");
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is handed out.
  std::ofstream(path, std::ios::binary) << w << data;
  return path;
}

// A quarter-second piece: one piano note.
fs::path WriteShortMidi() {
  // The header sets 96 ticks to a quarter note. With no tempo event MIDI's default of 500 ms a
  // quarter holds, so the note-off after 0x30 = 48 ticks comes at 250 ms. The track length of 15
  // must match the four events below it (3 + 4 + 4 + 4 bytes).
  const unsigned char bytes[] = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
      'M', 'T', 'r', 'k', 0, 0, 0, 15,
      0x00, 0xC0, 0x00,        // piano
      0x00, 0x90, 0x3C, 0x64,  // note on
      0x30, 0x80, 0x3C, 0x00,  // note off a half beat later
      0x00, 0xFF, 0x2F, 0x00,
  };
  const fs::path path = TempPath("short.mid");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return path;
}

fs::path DemoFile(const std::string& rel) { return fs::path(TG_GAMEDATA_PARENT) / "GameData" / rel; }

class SdlAudioTest : public ::testing::Test {
 protected:
  // Must come first in each test, since audio is null until then. The variables are set before
  // CreateAudio so that SDL finds them when it opens the device.
  void UseDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (std::string(driver) == "disk") {
      capture = TempPath("capture.raw");
      setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }
    audio = sdl::CreateAudio();
    ASSERT_NE(audio, nullptr) << "the " << driver << " audio driver did not open";
  }
  void TearDown() override {
    // The backend goes before the files, so nothing is still playing or writing when they are
    // removed.
    audio.reset();
    std::error_code ec;
    for (const char* f : {"capture.raw", "sine.wav", "short.mid"}) fs::remove(TempPath(f), ec);
  }

  std::uintmax_t CaptureSize() const {
    std::error_code ec;
    const auto size = fs::file_size(capture, ec);
    // A file that cannot be measured, such as one not yet created, counts as empty.
    return ec ? 0 : size;
  }

  // The 16-bit samples the driver wrote between two moments `ms` apart,
  // starting `settleMs` from now (so that what was mixed before is out).
  std::vector<std::int16_t> Capture(int settleMs, int ms) {
    SleepMs(settleMs);
    // Rounds down to a whole stereo frame of 4 bytes, so 1003 becomes 1000 and a half-written
    // frame is never split.
    const std::uintmax_t from = CaptureSize() & ~std::uintmax_t{3};
    SleepMs(ms);
    const std::uintmax_t to = CaptureSize() & ~std::uintmax_t{3};
    std::vector<std::int16_t> samples((to - from) / 2);
    std::ifstream in(capture, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    // Keeps only what was really read, so that no zeros from the allocation pass for captured
    // silence.
    samples.resize(static_cast<std::size_t>(in.gcount()) / 2);
    return samples;
  }

  // The level as a fraction of full scale, over both channels together; an empty capture gives 0.
  static double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size()) / 32768.0;
  }
  // An empty capture also counts as silent, which is why the music test asserts the number of
  // samples first.
  static bool Silent(const std::vector<std::int16_t>& s) {
    for (std::int16_t v : s) {
      if (v != 0) return false;
    }
    return true;
  }

  std::unique_ptr<platform::AudioBackend> audio;
  fs::path capture;
  std::string why;  // the last refusal's reason
};

TEST_F(SdlAudioTest, CapturedMixHasMusicThenSilenceAfterStop) {
  UseDriver("disk");
  ASSERT_TRUE(audio->PlayMusic(DemoFile("Music/MIDI/Title.mid"), why));
  // Volumes are in hundredths of a decibel, so 0 is full level and not mute.
  ASSERT_TRUE(audio->SetMusicVolume(0));
  EXPECT_TRUE(audio->IsMusicPlaying());
  const auto playing = Capture(300, 1000);
  ASSERT_GT(playing.size(), 44100u);  // about a second of stereo reached the file
  EXPECT_GT(Rms(playing), 0.01);
  RecordProperty("music_rms", std::to_string(Rms(playing)));

  audio->StopMusic();
  EXPECT_FALSE(audio->IsMusicPlaying());
  const auto stopped = Capture(300, 500);
  ASSERT_GT(stopped.size(), 10000u);
  EXPECT_TRUE(Silent(stopped));
}

TEST_F(SdlAudioTest, EffectGainsAreExactDecibels) {
  UseDriver("disk");
  const platform::SoundHandle sine = audio->LoadSound(WriteSineWav(), false, why);
  ASSERT_NE(sine, 0);
  ASSERT_TRUE(audio->PlaySound(sine, SoundPath::Secondary, true));
  const double full = Rms(Capture(300, 400));
  // A sine's RMS is its peak divided by the square root of 2, here about 0.354. The mono sound
  // must reach both channels at full level for this to hold over the interleaved samples.
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.01);

  audio->SetMasterVolume(-600);
  audio->SetPathVolume(SoundPath::Secondary, -1400);  // -20 dB in all
  const double quiet = Rms(Capture(300, 400));
  // The two volumes add up in decibels: -6 and -14 make -20, and 10^(-20/20) is 0.1. Dividing by
  // the measured full level leaves only the gain to be judged.
  EXPECT_NEAR(quiet / full, 0.1, 0.005);
  RecordProperty("gain_ratio_at_minus_20_dB", std::to_string(quiet / full));

  // A gain of -100 dB alone takes the peak of 16384 down to about 0.16, less than half a sample
  // step, so exact zeros are expected.
  audio->SetPathVolume(SoundPath::Secondary, -10000);
  EXPECT_TRUE(Silent(Capture(300, 300)));

  // The demo's own effect sounds, and stops by itself.
  audio->SetPathVolume(SoundPath::Secondary, 0);
  audio->SetMasterVolume(0);
  // The sine still loops, and with the volumes back at 0 it would be heard and counted along with
  // the next sound.
  audio->StopAllSounds();
  const platform::SoundHandle decide = audio->LoadSound(DemoFile("Music/SE/DecideKey.wav"), false, why);
  ASSERT_NE(decide, 0);
  ASSERT_TRUE(audio->PlaySound(decide, SoundPath::Primary, false));
  EXPECT_EQ(audio->CountPlayingSounds(), 1);
  // No settling time here: the effect is short and has to be caught from its start.
  EXPECT_GT(Rms(Capture(0, 150)), 0.01);
  SleepMs(400);
  EXPECT_EQ(audio->CountPlayingSounds(), 0);
}

TEST_F(SdlAudioTest, PrimaryReplacesPrimarySecondariesOverlap) {
  UseDriver("dummy");
  const auto a = audio->LoadSound(DemoFile("Music/SE/DirKey.wav"), false, why);
  const auto b = audio->LoadSound(DemoFile("Music/SE/DecideKey.wav"), false, why);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_TRUE(audio->PlaySound(a, SoundPath::Primary, true));
  EXPECT_TRUE(audio->PlaySound(b, SoundPath::Primary, true));
  // Both sounds loop, so neither can end by itself and a count of 1 can only come from the
  // replacement.
  EXPECT_EQ(audio->CountPlayingSounds(), 1);
  EXPECT_TRUE(audio->PlaySound(a, SoundPath::Secondary, true));
  EXPECT_TRUE(audio->PlaySound(a, SoundPath::Secondary, true));
  EXPECT_EQ(audio->CountPlayingSounds(), 3);
  audio->FreeSound(a);  // a freed sound stops wherever it plays
  // Freeing the first sound ends its two secondary copies, 3 - 2 = 1, and leaves the other on the
  // primary path.
  EXPECT_EQ(audio->CountPlayingSounds(), 1);
  EXPECT_FALSE(audio->PlaySound(a, SoundPath::Primary, false));
  audio->StopAllSounds();
  EXPECT_EQ(audio->CountPlayingSounds(), 0);

  EXPECT_EQ(audio->LoadSound(TempPath("none.wav"), false, why), 0);
  const fs::path text = TempPath("text.wav");
  std::ofstream(text) << "not a sound at all";
  EXPECT_EQ(audio->LoadSound(text, false, why), 0);
  fs::remove(text);
}

TEST_F(SdlAudioTest, EndOfPieceIsReportedOnceAndStopDropsIt) {
  UseDriver("dummy");
  std::atomic<int> ends{0};
  audio->SetMusicEndCallback([&ends] { ++ends; });
  const fs::path piece = WriteShortMidi();
  ASSERT_TRUE(audio->PlayMusic(piece, why));
  // Polls for up to 3 s, far longer than the piece lasts, and leaves as soon as the callback has
  // run.
  for (int i = 0; i < 300 && ends == 0; ++i) SleepMs(10);
  ASSERT_EQ(ends, 1);
  SleepMs(200);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(audio->IsMusicPlaying());
  // The end is also kept as a flag apart from the callback, and taking it clears it.
  EXPECT_TRUE(audio->TakeMusicEnd());
  EXPECT_FALSE(audio->TakeMusicEnd());

  ASSERT_TRUE(audio->PlayMusic(piece, why));
  for (int i = 0; i < 300 && ends == 1; ++i) SleepMs(10);
  ASSERT_EQ(ends, 2);
  audio->StopMusic();  // an end not yet taken belongs to the stopped piece
  EXPECT_FALSE(audio->TakeMusicEnd());

  // The callback refers to the local counter, which is gone by the time TearDown destroys the
  // backend.
  audio->SetMusicEndCallback(nullptr);
  EXPECT_FALSE(audio->PlayMusic(TempPath("none.mid"), why));
  EXPECT_FALSE(audio->PlayMusic(DemoFile("Music/SE/DirKey.wav"), why));  // not MIDI
  EXPECT_FALSE(audio->IsMusicPlaying());
}

// Every file is read as the game's other readers read theirs: what cannot be
// used is refused with its reason, a pipe or a device is never opened for
// reading, and a header's claim is checked before anything is allocated by it.
TEST_F(SdlAudioTest, UnusableFilesAreRefusedWithTheirReason) {
  UseDriver("dummy");
  const fs::path dir = TempPath("unusable");
  fs::create_directories(dir / "folder.wav");
  // Opening a pipe for reading waits for a writer, and none ever comes here, so a reader that
  // opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.wav");
  std::ofstream(dir / "large.wav", std::ios::binary) << "RIFF";
  // One byte past the limit of 16 MiB, the smallest size that must be refused.
  fs::resize_file(dir / "large.wav", (std::size_t{16} << 20) + 1);
  std::string claim = "RIFF";
  Put32(claim, 36);
  claim += "WAVEfmt ";
  for (unsigned v : {16u}) Put32(claim, v);
  for (unsigned v : {1u, 1u}) Put16(claim, v);
  for (unsigned v : {44100u, 88200u}) Put32(claim, v);
  for (unsigned v : {2u, 16u}) Put16(claim, v);
  claim += "data";
  Put32(claim, 2120121893u);
  claim += std::string(8, '\0');
  std::ofstream(dir / "claim.wav", std::ios::binary) << claim;
  std::ofstream(dir / "text.wav") << "not a sound at all";
  // The length is given because the text holds zero bytes: 14 for the header, 8 for the track's
  // header and 11 of events. FF FF FF 7F is the largest four-byte MIDI length, 28 one bits or
  // 268435455.
  const std::string meta("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0B\0\xFF\x01\xFF\xFF\xFF\x7F\0\xFF\x2F\0", 33);
  std::ofstream(dir / "meta.mid", std::ios::binary) << meta;

  struct Case {
    const char* file;
    bool music;
    std::string why;
  };
  const Case cases[] = {
      {"none.wav", false, "is missing"},
      {"folder.wav", false, "is a folder, not a file"},
      {"pipe.wav", false, "is a pipe (FIFO), not a file"},
      {"zero.wav", false, "is a device, not a file"},
      {"large.wav", false, "is larger than 16777216 bytes (16777217); no file of the game is that large"},
      {"claim.wav", false, "is damaged (its \"data\" chunk claims 2120121893 bytes, more than the 8 left in the file)"},
      {"text.wav", false, "is not a WAV file"},
      {"none.mid", true, "is missing"},
      {"pipe.wav", true, "is a pipe (FIFO), not a file"},
      {"large.wav", true, "is larger than 16777216 bytes (16777217); no file of the game is that large"},
      {"meta.mid", true, "is damaged (in its track 1, an event claims 268435455 bytes, more than its track holds)"},
      {"text.wav", true, "is not a standard MIDI file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.music ? " as music" : " as an effect"));
    // Cleared so that a reason left by the case before cannot satisfy this one.
    why.clear();
    if (c.music) {
      EXPECT_FALSE(audio->PlayMusic(dir / c.file, why));
    } else {
      EXPECT_EQ(audio->LoadSound(dir / c.file, false, why), 0);
    }
    EXPECT_EQ(why, c.why);
  }
  EXPECT_FALSE(audio->IsMusicPlaying());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(SdlAudioTest, MidiFileAsAnEffect) {
  UseDriver("dummy");
  const auto jingle = audio->LoadSound(WriteShortMidi(), true, why);
  ASSERT_NE(jingle, 0);
  EXPECT_TRUE(audio->PlaySound(jingle, SoundPath::Secondary, false));
  // Counted at once, while the quarter-second piece is still playing.
  EXPECT_EQ(audio->CountPlayingSounds(), 1);
}

}  // namespace
