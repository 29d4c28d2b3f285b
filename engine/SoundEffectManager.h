#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/AudioBackend.h"
#include "platform/Result.h"

// Short sounds registered under an alias (often a Japanese word such as
// "爆発") and played by it. Ordinary sounds play one at a time on path 1;
// sounds registered as secondary play on path 2 over everything. A file serves
// one alias: registrations last until ReleaseAll at the next scene change.
class SoundEffectManager {
 public:
  struct SoundRecord {
    std::string alias;
    std::string file;  // relative to the folder
    platform::SoundHandle sound = 0;
    int secondary = 0;
    int loop = 0;
    int midi = 0;
  };

  SoundEffectManager() = default;
  ~SoundEffectManager();
  SoundEffectManager(const SoundEffectManager&) = delete;
  SoundEffectManager& operator=(const SoundEffectManager&) = delete;

  // Sets the folder, takes the backend (null: silent, registrations still
  // work), sets every volume to 0 and opens both paths afresh. Registrations
  // made before it are kept: the battle's shared sounds are registered just
  // before the scene load runs it.
  void Init(platform::AudioBackend* audio);
  // Registers one sound. Fails, registering and keeping nothing, when the
  // file is already registered (under any alias), when the alias already
  // names another file, or when the file cannot be loaded. `unused` is kept
  // for the callers' argument lists.
  Result Load(const std::string& file, const std::string& alias, int secondary, int midi,
              int loop, int unused = 0);
  // Plays the alias's sound: path 2 when secondary, else path 1 replacing the
  // primary sound that plays. kFail only for an unknown alias.
  Result Play(const std::string& alias);
  // Stops every sound, forgets every registration and closes both paths.
  // kFail when Init never ran.
  Result ReleaseAll();

  // Volumes in hundredths of a decibel; the stored value is the clamped one.
  Result SetMasterVolume(int volume);  // -10000..1000
  Result SetPath1Volume(int volume);   // -9600..0
  Result SetPath2Volume(int volume);   // -9600..0
  // Path 1, then path 2 only when path 1 succeeded.
  Result SetPathVolumes(int volume);

  int GetMasterVolume() const { return masterVolume_; }
  int GetPath1Volume() const { return path1Volume_; }
  int GetPath2Volume() const { return path2Volume_; }
  const std::string& Folder() const { return folder_; }
  bool IsRegistered(const std::string& alias) const { return byAlias_.count(alias) != 0; }
  std::size_t Count() const { return byAlias_.size(); }

 private:
  Result SetPathVolume(platform::SoundPath path, int volume, int& stored);

  std::string folder_;
  platform::AudioBackend* audio_ = nullptr;
  bool initialised_ = false;
  int masterVolume_ = 0;
  bool pathsOpen_ = false;
  int path1Volume_ = 0;
  int path2Volume_ = 0;
  // Byte order of the names; the alias table owns the records.
  std::map<std::string, std::unique_ptr<SoundRecord>> byAlias_;
  std::map<std::string, SoundRecord*> byFile_;
};
