#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/MusicPlayer.h"
#include "engine/SoundEffectManager.h"
#include "platform/Clock.h"
#include "platform/GamePath.h"
#include "platform/MidiFile.h"
#include "platform/WavFile.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessHost.h"
#include "TestGameFolder.h"

namespace {

namespace fs = std::filesystem;
using headless::HeadlessAudio;
using platform::SoundPath;

// A game folder of its own (the demo data, so an App can start) with a few
// (empty) sound and music files; the headless backend only needs them to exist.
class AudioFolder {
 public:
  AudioFolder() {
    folder_.Put("GameData/Music/MIDI/Folder.mid/.keep", "");
    for (const char* f : {"MissileEx.wav", "Explosion.wav", "Hit.wav", "DirKey.wav", "Jingle.mid"}) {
      Touch("GameData/Music/SE/" + std::string(f));
    }
    for (const char* f : {"Title.mid", "Town.mid", "Bad.mid"}) Touch("GameData/Music/MIDI/" + std::string(f));
  }
  void Touch(const std::string& rel) { folder_.Put(rel, "x"); }
  // In the place of a sound file: none, a folder, a pipe, a link to a device
  // that never ends, or a file one byte past the limit (sparse).
  void PutUnusable(const std::string& rel, const std::string& kind, std::size_t limit) {
    const fs::path at = folder_.Root() / rel;
    if (kind == "folder") fs::create_directories(at);
    if (kind == "pipe") {
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    }
    if (kind == "device") fs::create_symlink("/dev/zero", at);
    if (kind == "too large") {
      std::ofstream(at, std::ios::binary) << "RIFF";
      fs::resize_file(at, limit + 1);
    }
  }

 private:
  TestGameFolder folder_;
};

TEST(AudioGainTest, HundredthsOfADecibelToGain) {
  struct Case { int volume; float gain; };
  const Case cases[] = {
      {0, 1.0f},          {-600, 0.501187f}, {-2000, 0.1f},  {-6000, 0.001f},
      {-9600, 1.58489e-5f}, {-9999, 1.00115e-5f}, {1000, 3.16228f},
      {-10000, 0.0f},     {-20000, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(platform::GainFromHundredthsDb(c.volume), c.gain, c.gain * 1e-4f) << c.volume;
  }
  EXPECT_EQ(platform::GainFromHundredthsDb(-10000), 0.0f);  // silence is exact
}

class SoundEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { se.Init(&audio); }
  std::vector<std::string> Sounding() const {
    std::vector<std::string> files;
    for (const auto& p : audio.sounding) files.push_back(p.file);
    return files;
  }

  AudioFolder folder;
  HeadlessAudio audio;
  SoundEffectManager se;
};

TEST_F(SoundEffectTest, PrimaryReplacesPrimaryAndSecondariesOverlap) {
  ASSERT_EQ(se.Load("MissileEx.wav", "ミサイル", 0, 0, 0), kOk);
  ASSERT_EQ(se.Load("Hit.wav", "ヒット", 0, 0, 0), kOk);
  ASSERT_EQ(se.Load("Explosion.wav", "爆発", 1, 0, 0), kOk);

  EXPECT_EQ(se.Play("ミサイル"), kOk);
  EXPECT_EQ(se.Play("ヒット"), kOk);  // same step: the second primary replaces the first
  EXPECT_EQ(Sounding(), (std::vector<std::string>{"Hit.wav"}));

  EXPECT_EQ(se.Play("爆発"), kOk);
  EXPECT_EQ(se.Play("爆発"), kOk);  // the same secondary twice overlaps itself
  EXPECT_EQ(se.Play("ミサイル"), kOk);  // and a new primary leaves the secondaries alone
  EXPECT_EQ(Sounding(), (std::vector<std::string>{"Explosion.wav", "Explosion.wav", "MissileEx.wav"}));
  EXPECT_EQ(audio.plays[2].path, SoundPath::Secondary);
  EXPECT_EQ(audio.plays[0].path, SoundPath::Primary);

  EXPECT_EQ(se.Play("未登録"), kFail);
  EXPECT_EQ(audio.plays.size(), 5u);
}

TEST_F(SoundEffectTest, LoopFlagReachesThePlay) {
  ASSERT_EQ(se.Load("DirKey.wav", "ループ", 1, 0, 1), kOk);
  IgnoreFailure(se.Play("ループ"), "an unknown sound plays as silence");
  ASSERT_EQ(audio.plays.size(), 1u);
  EXPECT_TRUE(audio.plays[0].loop);
}

TEST_F(SoundEffectTest, OneFileServesOneAlias) {
  ASSERT_EQ(se.Load("MissileEx.wav", "ミサイル", 0, 0, 0), kOk);
  EXPECT_EQ(se.Load("MissileEx.wav", "ガトリング", 0, 0, 0), kFail);
  EXPECT_FALSE(se.IsRegistered("ガトリング"));
  EXPECT_EQ(se.Play("ガトリング"), kFail);
  EXPECT_TRUE(audio.plays.empty());
  EXPECT_EQ(audio.loadCalls, 1);  // the second registration loads nothing
}

TEST_F(SoundEffectTest, AliasHeldByAnotherFileFailsAndKeepsNothing) {
  ASSERT_EQ(se.Load("MissileEx.wav", "ミサイル", 0, 0, 0), kOk);
  EXPECT_EQ(se.Load("Hit.wav", "ミサイル", 1, 0, 0), kFail);
  EXPECT_EQ(audio.loadCalls, 1);
  EXPECT_EQ(audio.loaded.size(), 1u);
  IgnoreFailure(se.Play("ミサイル"), "an unknown sound plays as silence");
  ASSERT_EQ(audio.plays.size(), 1u);
  EXPECT_EQ(audio.plays[0].file, "MissileEx.wav");  // the alias keeps its first sound
  // The refused file was never taken, so another alias may still have it.
  EXPECT_EQ(se.Load("Hit.wav", "ヒット", 0, 0, 0), kOk);
  IgnoreFailure(se.ReleaseAll(), "nothing is held before Init");
  EXPECT_TRUE(audio.loaded.empty());  // every loaded sound was freed
  EXPECT_EQ(audio.freeCalls, 2);
}

TEST_F(SoundEffectTest, UnloadableFilesRegisterNothing) {
  audio.undecodable.insert("Hit.wav");
  EXPECT_EQ(se.Load("Nothing.wav", "無い", 0, 0, 0), kFail);
  EXPECT_EQ(se.Load("Hit.wav", "ヒット", 0, 0, 0), kFail);
  EXPECT_EQ(se.Count(), 0u);
  audio.undecodable.clear();
  EXPECT_EQ(se.Load("Hit.wav", "ヒット", 0, 0, 0), kOk);  // a failed load holds no file
}

// Each file that cannot be a sound is named once per load with its reason, and
// none is opened for reading (a pipe would block, /dev/zero never ends).
TEST_F(SoundEffectTest, EveryUnusableFileIsSaidOnceWithItsReason) {
  struct Case {
    const char* kind;
    std::string said;
  };
  const Case cases[] = {
      {"missing", "is missing; no sound"},
      {"folder", "is a folder, not a file; no sound"},
      {"pipe", "is a pipe (FIFO), not a file; no sound"},
      {"device", "is a device, not a file; no sound"},
      {"too large", "is larger than 16777216 bytes (16777217); no file of the game is that large; no sound"},
      {"undecodable", "cannot be decoded; no sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string name = std::string("Bad-") + (c.kind[0] == 't' ? "large" : c.kind) + ".wav";
    folder.PutUnusable("GameData/Music/SE/" + name, c.kind, platform::kMaxWavBytes);
    if (std::string(c.kind) == "undecodable") {
      folder.Touch("GameData/Music/SE/" + name);
      audio.undecodable.insert(name);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(se.Load(name, name, 0, 0, 0), kFail);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessarin-grux: GameData\\Music\\SE\\" + name + ": " + c.said + "\n");
    EXPECT_FALSE(se.IsRegistered(name));
  }
}

TEST_F(SoundEffectTest, ReleaseAllStopsAndForgetsEverything) {
  IgnoreFailure(se.Load("Explosion.wav", "爆発", 1, 0, 1), "the test looks at what is played");
  IgnoreFailure(se.Load("Hit.wav", "ヒット", 0, 0, 0), "the test looks at what is played");
  IgnoreFailure(se.Play("爆発"), "an unknown sound plays as silence");
  IgnoreFailure(se.Play("ヒット"), "an unknown sound plays as silence");
  EXPECT_EQ(se.ReleaseAll(), kOk);
  EXPECT_EQ(audio.CountPlayingSounds(), 0);
  EXPECT_TRUE(audio.loaded.empty());
  EXPECT_EQ(se.Play("爆発"), kFail);
  // The file may be registered again in the next scene.
  EXPECT_EQ(se.Load("Explosion.wav", "爆発", 1, 0, 0), kOk);

  SoundEffectManager never;
  EXPECT_EQ(never.ReleaseAll(), kFail);
}

TEST_F(SoundEffectTest, InitKeepsRegistrationsAndOpensFreshPaths) {
  // Scene change: release, the battle's shared sounds registered, then Init.
  IgnoreFailure(se.ReleaseAll(), "nothing is held before Init");
  ASSERT_EQ(se.Load("Explosion.wav", "爆発", 1, 0, 0), kOk);
  audio.pathVolume[1] = audio.pathVolume[2] = -777;
  se.Init(&audio);
  EXPECT_TRUE(se.IsRegistered("爆発"));
  EXPECT_EQ(se.Play("爆発"), kOk);
  EXPECT_EQ(audio.CountPlayingSounds(), 1);
  EXPECT_EQ(audio.pathVolume[1], 0);
  EXPECT_EQ(audio.pathVolume[2], 0);
  EXPECT_EQ(se.GetMasterVolume(), 0);
  EXPECT_EQ(se.Folder(), "GameData\\Music\\SE\\");
}

TEST_F(SoundEffectTest, VolumesAreClampedStoredAndApplied) {
  struct Case {
    Result (SoundEffectManager::*set)(int);
    int (SoundEffectManager::*get)() const;
    int requested, stored;
  };
  const Case cases[] = {
      {&SoundEffectManager::SetPath1Volume, &SoundEffectManager::GetPath1Volume, 200, 0},
      {&SoundEffectManager::SetPath1Volume, &SoundEffectManager::GetPath1Volume, -9700, -9600},
      {&SoundEffectManager::SetPath2Volume, &SoundEffectManager::GetPath2Volume, -1234, -1234},
      {&SoundEffectManager::SetPath2Volume, &SoundEffectManager::GetPath2Volume, 1, 0},
      {&SoundEffectManager::SetMasterVolume, &SoundEffectManager::GetMasterVolume, -20000, -10000},
      {&SoundEffectManager::SetMasterVolume, &SoundEffectManager::GetMasterVolume, 5000, 1000},
      {&SoundEffectManager::SetMasterVolume, &SoundEffectManager::GetMasterVolume, -500, -500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((se.*c.set)(c.requested), kOk);
    EXPECT_EQ((se.*c.get)(), c.stored) << c.requested;
  }
  EXPECT_EQ(audio.pathVolume[1], -9600);
  EXPECT_EQ(audio.pathVolume[2], 0);
  EXPECT_EQ(audio.masterVolume, -500);

  EXPECT_EQ(se.SetPathVolumes(-300), kOk);
  EXPECT_EQ(audio.pathVolume[1], -300);
  EXPECT_EQ(audio.pathVolume[2], -300);
}

TEST_F(SoundEffectTest, PathVolumesFailWhileThePathsAreClosed) {
  IgnoreFailure(se.ReleaseAll(), "nothing is held before Init");
  const int sets = audio.pathSets;
  EXPECT_EQ(se.SetPathVolumes(-300), kFail);
  EXPECT_EQ(se.SetPath2Volume(-300), kFail);
  EXPECT_EQ(audio.pathSets, sets);  // nothing reached the backend
}

TEST(SoundEffectSilentTest, WithoutAudioTheRegistrationsStillHold) {
  AudioFolder folder;
  SoundEffectManager se;
  se.Init(nullptr);
  EXPECT_EQ(se.Load("Hit.wav", "ヒット", 0, 0, 0), kOk);
  EXPECT_EQ(se.Load("Hit.wav", "別名", 0, 0, 0), kFail);
  EXPECT_EQ(se.Load("Nothing.wav", "無い", 0, 0, 0), kFail);
  EXPECT_EQ(se.Play("ヒット"), kOk);
  EXPECT_EQ(se.SetMasterVolume(-500), kFail);
  EXPECT_EQ(se.GetMasterVolume(), -500);
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IgnoreFailure(MusicPlayer::InitGraph(&audio, &host), "without audio the game plays silently");
    player.SetFolder("GameData\\Music\\MIDI\\");
  }
  void TearDown() override { MusicPlayer::ReleaseGraph(); }

  // Runs "play:NAME", "stop", "ended" (the piece reaches its end), "handle"
  // (the main loop takes the music message) or "end" (both); returns the last
  // operation's result.
  Result Run(const std::vector<std::string>& ops) {
    Result r = kOk;
    for (const std::string& op : ops) {
      if (op.rfind("play:", 0) == 0) {
        r = player.Play(op.substr(5));
      } else if (op == "stop") {
        player.Stop();
        r = kOk;
      } else if (op == "ended" || op == "end") {
        clock.Advance(90000);  // a piece of a minute and a half
        audio.EndPiece();
      }
      if (op == "handle" || op == "end") {
        platform::Message m;
        while (host.PeekMessage() && host.GetMessage(m)) {
          if (m.id == platform::MessageId::MusicEvent) player.HandleGraphEvents();
        }
      }
    }
    return r;
  }

  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  AudioFolder folder;
  headless::HeadlessHost host;
  HeadlessAudio audio;
  MusicPlayer player;
};

TEST_F(MusicTest, EdgeCases) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    V ops;
    Result result;      // of the last operation
    std::string current;
    std::string sounding;  // what the backend plays at the end
    V starts;           // every start from the beginning
  };
  const Case cases[] = {
      {"play twice", {"play:Title.mid", "play:Title.mid"}, 0, "Title.mid", "Title.mid", {"Title.mid"}},
      {"stop then play", {"play:Title.mid", "stop", "play:Title.mid"}, 0, "Title.mid", "Title.mid",
       {"Title.mid", "Title.mid"}},
      {"stop", {"play:Title.mid", "stop"}, 0, "", "", {"Title.mid"}},
      {"empty restarts", {"play:Title.mid", "play:"}, 0, "Title.mid", "Title.mid",
       {"Title.mid", "Title.mid"}},
      {"empty with nothing", {"play:"}, 0, "", "", {}},
      {"change", {"play:Title.mid", "play:Town.mid"}, 0, "Town.mid", "Town.mid",
       {"Title.mid", "Town.mid"}},
      {"missing keeps the old piece sounding", {"play:Title.mid", "play:Missing.mid"}, 2, "Missing.mid",
       "Title.mid", {"Title.mid"}},
      {"missing, then the old piece ends and stops",
       {"play:Title.mid", "play:Missing.mid", "end", "end"}, 2, "Missing.mid", "", {"Title.mid"}},
      {"missing, then the old name restarts it",
       {"play:Title.mid", "play:Missing.mid", "play:Title.mid"}, 0, "Title.mid", "Title.mid",
       {"Title.mid", "Title.mid"}},
      {"missing with nothing playing", {"play:Missing.mid"}, 2, "Missing.mid", "", {}},
      {"a folder is no file", {"play:Folder.mid"}, 2, "Folder.mid", "", {}},
      {"no climbing out of the folder", {"play:..\\SE\\Hit.wav"}, 2, "..\\SE\\Hit.wav", "", {}},
      {"end of piece loops", {"play:Title.mid", "end", "end"}, 0, "Title.mid", "Title.mid",
       {"Title.mid", "Title.mid", "Title.mid"}},
      {"end taken after a stop is dropped", {"play:Title.mid", "ended", "stop", "handle"}, 0, "", "",
       {"Title.mid"}},
      {"end taken after a change is dropped",
       {"play:Title.mid", "ended", "play:Town.mid", "handle"}, 0, "Town.mid", "Town.mid",
       {"Title.mid", "Town.mid"}},
      {"unplayable file stays stopped", {"play:Title.mid", "play:Bad.mid"}, 0, "Bad.mid", "",
       {"Title.mid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player.Stop();
    audio.musicStarts.clear();
    audio.undecodable = {"Bad.mid"};
    EXPECT_EQ(Run(c.ops), c.result);
    EXPECT_EQ(player.CurrentFile(), c.current);
    EXPECT_EQ(audio.musicFile, c.sounding);
    EXPECT_EQ(audio.musicStarts, c.starts);
  }
}

// A tune cut short ends as soon as it starts: it is said once and not
// started again every frame.
TEST_F(MusicTest, APieceThatEndsAtOnceIsNotRestartedInALoop) {
  struct Case {
    const char* name;
    std::uint64_t lastsMs;  // how long the piece plays before it ends
    std::size_t starts;      // in five seconds
  };
  const Case cases[] = {{"ends at once", 1, 1}, {"ends just short of a second", 999, 1},
                        {"a second is a piece", 1000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player.Stop();
    audio.musicStarts.clear();
    testing::internal::CaptureStderr();
    IgnoreFailure(player.Play("Title.mid"), "the test looks at what is played");
    std::uint64_t playing = 0;
    for (int ms = 0; ms < 5000; ++ms) {
      clock.Advance(1);
      ++playing;
      if (!audio.musicFile.empty() && playing >= c.lastsMs) {
        audio.EndPiece();
        playing = 0;
      }
      IgnoreFailure(Run({"handle"}), "the test looks at what is played");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio.musicStarts.size(), c.starts);
    const bool refused = c.starts == 1;
    EXPECT_EQ(said.find("Title.mid: ends ") != std::string::npos, refused) << said;
    EXPECT_EQ(said.find("not played again"), said.rfind("not played again")) << said;  // once
    // It stays the current piece: asking for it again does not restart it.
    IgnoreFailure(Run({"play:Title.mid"}), "the test looks at what is played");
    EXPECT_EQ(audio.musicStarts.size(), c.starts);
  }
  // Another piece, or the same after a stop, is tried again.
  IgnoreFailure(Run({"play:Town.mid"}), "the test looks at what is played");
  EXPECT_EQ(audio.musicFile, "Town.mid");
}

TEST_F(MusicTest, AFileThatCannotBePlayedIsNamed) {
  audio.undecodable = {"Bad.mid"};
  testing::internal::CaptureStderr();
  IgnoreFailure(Run({"play:Bad.mid", "play:Bad.mid"}), "the test looks at what is played");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("GameData\\Music\\MIDI\\Bad.mid: cannot be played"), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot be played"), said.rfind("cannot be played")) << said;
}

// A piece that cannot be played is said once, however often it is asked for,
// and a missing one or a folder leaves the old piece playing.
TEST_F(MusicTest, EveryUnusableFileIsSaidOnceWithItsReason) {
  struct Case {
    const char* kind;
    std::string said;
    std::string sounding;
  };
  const Case cases[] = {
      {"missing", "is missing; no music", "Title.mid"},
      {"folder", "is a folder, not a file; no music", "Title.mid"},
      {"pipe", "is a pipe (FIFO), not a file; no music", "Title.mid"},
      {"too large", "is larger than 16777216 bytes (16777217); no file of the game is that large; no music", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string name = std::string("Bad-") + (c.kind[0] == 't' ? "large" : c.kind) + ".mid";
    folder.PutUnusable("GameData/Music/MIDI/" + name, c.kind, platform::kMaxMidiBytes);
    IgnoreFailure(Run({"stop", "play:Title.mid"}), "the test looks at what is played");
    testing::internal::CaptureStderr();
    IgnoreFailure(Run({"play:" + name, "play:" + name}), "the test looks at what is said");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessarin-grux: GameData\\Music\\MIDI\\" + name + ": " + c.said + "\n");
    EXPECT_EQ(audio.musicFile, c.sounding);
  }
}

TEST_F(MusicTest, VolumeIsClampedAndApplied) {
  MusicPlayer fresh;
  EXPECT_EQ(fresh.GetVolume(), -3000);
  struct Case { int start; bool add; int value; int stored; };
  const Case cases[] = {
      {-500, false, 500, 0},
      {-500, true, -20000, -10000},
      {-500, true, 200, -300},
      {-500, false, -10001, -10000},
  };
  for (const Case& c : cases) {
    IgnoreFailure(player.SetVolume(c.start), "without music there is no volume");
    EXPECT_EQ(c.add ? player.AddVolume(c.value) : player.SetVolume(c.value), kOk);
    EXPECT_EQ(player.GetVolume(), c.stored);
    EXPECT_EQ(audio.musicVolume, c.stored);
  }
  // A new piece starts at the stored volume.
  IgnoreFailure(player.SetVolume(-1200), "without music there is no volume");
  audio.musicVolume = 0;
  IgnoreFailure(player.Play("Title.mid"), "the test looks at what is played");
  EXPECT_EQ(audio.musicVolume, -1200);
}

TEST(MusicSilentTest, WithoutAudioNothingFails) {
  AudioFolder folder;
  IgnoreFailure(MusicPlayer::InitGraph(nullptr, nullptr), "without audio the game plays silently");
  MusicPlayer player;
  player.SetFolder("GameData\\Music\\MIDI\\");
  EXPECT_EQ(player.Play("Title.mid"), kOk);
  EXPECT_EQ(player.CurrentFile(), "Title.mid");
  EXPECT_EQ(player.Play("Missing.mid"), MusicPlayer::kFileMissing);
  EXPECT_EQ(player.SetVolume(-800), kOk);
  player.HandleGraphEvents();
  player.Stop();
  MusicPlayer::ReleaseGraph();
}

TEST(FadeMusicVolumeTest, OneStepPerCall) {
  headless::HeadlessHost host;
  HeadlessAudio audio;
  IgnoreFailure(MusicPlayer::InitGraph(&audio, &host), "without audio the game plays silently");
  App app(host, &audio);
  app.musicPlayer = std::make_unique<MusicPlayer>();
  struct Case { int from, target, fadeIn, step, ones; };
  const Case cases[] = {
      {-500, -4000, 0, 50, 70},   // the shops' and the battle's fade-out
      {-4000, -500, 1, 50, 70},
      {-500, -520, 0, 50, 1},     // overshoots once, then lands on the target
      {-500, -500, 0, 50, 0},
      {-9990, -10000, 0, 50, 1},  // clamped at silence
  };
  for (const Case& c : cases) {
    IgnoreFailure(app.musicPlayer->SetVolume(c.from), "without music there is no volume");
    int ones = 0;
    while (app.FadeMusicVolume(c.target, c.fadeIn, c.step) == 1 && ones < 1000) ++ones;
    EXPECT_EQ(ones, c.ones) << c.from << " -> " << c.target;
    EXPECT_EQ(app.musicPlayer->GetVolume(), c.target);
    EXPECT_EQ(audio.musicVolume, c.target);
  }
}

// The App's part: scene loads set the volumes, scene releases forget the
// sounds, and the end of a piece comes back through the message queue.
TEST(AppAudioTest, SceneHooksAndTheMusicMessage) {
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  AudioFolder folder;
  headless::HeadlessHost host;
  HeadlessAudio audio;
  {
    App app(host, &audio);
    ASSERT_EQ(app.Create(), kOk);
    ASSERT_NE(app.soundEffects, nullptr);
    ASSERT_NE(app.musicPlayer, nullptr);
    EXPECT_EQ(app.musicPlayer->Folder(), "GameData\\Music\\MIDI\\");
    EXPECT_EQ(app.musicPlayer->GetVolume(), -500);
    EXPECT_EQ(audio.musicVolume, -500);
    EXPECT_EQ(audio.masterVolume, -500);
    EXPECT_EQ(audio.pathVolume[1], 0);
    EXPECT_EQ(audio.pathVolume[2], 0);

    // A scene change: what is registered between the release and the load
    // (the battle's shared sounds) survives the load.
    ASSERT_EQ(app.soundEffects->Load("Hit.wav", "打撃", 0, 0, 0), kOk);
    IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
    EXPECT_FALSE(app.soundEffects->IsRegistered("打撃"));
    ASSERT_EQ(app.soundEffects->Load("Explosion.wav", "爆発", 1, 0, 0), kOk);
    IgnoreFailure(app.musicPlayer->SetVolume(0), "without music there is no volume");
    IgnoreFailure(app.LoadSceneResources(), "a scene change goes on whatever a scene gives back");
    EXPECT_TRUE(app.soundEffects->IsRegistered("爆発"));
    EXPECT_EQ(app.musicPlayer->GetVolume(), -500);

    ASSERT_EQ(app.musicPlayer->Play("Title.mid"), kOk);
    clock.Advance(60000);
    audio.EndPiece();  // what the audio thread does at the end of the piece
    EXPECT_EQ(audio.musicStarts.size(), 1u);
    int exitCode = 0;
    for (int i = 0; i < 3; ++i) app.RunOnePass(exitCode);
    EXPECT_EQ(audio.musicStarts, (std::vector<std::string>{"Title.mid", "Title.mid"}));
  }
  // The App is gone: the backend lost its callback and every sound.
  EXPECT_TRUE(audio.loaded.empty());
  EXPECT_EQ(audio.musicFile, "");
  audio.musicFile = "Title.mid";
  audio.EndPiece();
  EXPECT_FALSE(host.PeekMessage());
}

}  // namespace
