#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"

namespace headless {

// An audio backend that sounds nothing and remembers everything: what was
// loaded and played, on which path, the volumes, and the music. A test ends a
// piece with EndPiece(), as the audio thread would.
class HeadlessAudio final : public platform::AudioBackend {
 public:
  struct Play {
    platform::SoundHandle sound;
    std::string file;  // file name of the sound (no folder)
    platform::SoundPath path;
    bool loop;
  };

  platform::SoundHandle LoadSound(const std::filesystem::path& file, bool midi, std::string& why) override;
  void FreeSound(platform::SoundHandle sound) override;
  bool PlaySound(platform::SoundHandle sound, platform::SoundPath path, bool loop) override;
  void StopAllSounds() override;
  bool SetMasterVolume(int volume) override;
  bool SetPathVolume(platform::SoundPath path, int volume) override;
  int CountPlayingSounds() const override;

  bool PlayMusic(const std::filesystem::path& file, std::string& why) override;
  void StopMusic() override;
  bool SetMusicVolume(int volume) override;
  bool IsMusicPlaying() const override { return !musicFile.empty(); }
  void SetMusicEndCallback(std::function<void()> callback) override;
  bool TakeMusicEnd() override;

  // --- test controls
  // The piece that plays reaches its end: the end is noted and the callback
  // runs (here on the calling thread).
  void EndPiece();
  // Loads of files with these names fail as undecodable files would. (The
  // backend reads a file as the real one does, with its limits, but does not
  // decode it.)
  std::set<std::string> undecodable;

  // --- what happened
  std::map<platform::SoundHandle, std::string> loaded;  // live sounds by handle
  int loadCalls = 0;
  int freeCalls = 0;
  std::vector<Play> plays;             // every play, in order
  std::vector<Play> sounding;          // what sounds now (no sound ends by itself)
  int masterVolume = 0;
  int pathVolume[3] = {0, 0, 0};       // indexed by SoundPath
  int masterSets = 0, pathSets = 0;
  std::string musicFile;               // file name of the piece that plays; empty when stopped
  std::vector<std::string> musicStarts;  // every piece started from its beginning
  int musicVolume = 0;

 private:
  platform::SoundHandle next_ = 1;
  bool pendingEnd_ = false;
  std::function<void()> callback_;
};

}  // namespace headless
