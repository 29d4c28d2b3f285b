#include "engine/SoundEffectManager.h"

#include <algorithm>

#include "engine/FileReport.h"
#include "platform/GamePath.h"

using platform::SoundPath;

SoundEffectManager::~SoundEffectManager() { IgnoreFailure(ReleaseAll(), "nothing is held before Init"); }

void SoundEffectManager::Init(platform::AudioBackend* audio) {
  folder_ = "GameData\\Music\\SE\\";
  audio_ = audio;
  initialised_ = true;
  masterVolume_ = 0;
  path1Volume_ = path2Volume_ = 0;
  // New paths: whatever the old ones held is already stopped by ReleaseAll,
  // and a fresh path starts at full level.
  pathsOpen_ = true;
  IgnoreFailure(SetPath1Volume(0), "without an audio device there is no volume");
  IgnoreFailure(SetPath2Volume(0), "without an audio device there is no volume");
}

Result SoundEffectManager::Load(const std::string& file, const std::string& alias,
                                int secondary, int midi, int loop, int /*unused*/) {
  if (byFile_.count(file)) return kFail;
  // The alias keeps its first sound; the new one would never be playable,
  // so it is not loaded at all.
  if (byAlias_.count(alias)) return kFail;

  auto record = std::make_unique<SoundRecord>();
  record->alias = alias;
  record->file = file;
  record->secondary = secondary;
  record->midi = midi;
  record->loop = loop;

  const std::string gamePath = folder_ + file;
  const auto path = platform::ResolveExisting(gamePath);
  if (!path) {
    ReportFileProblem(gamePath, "is missing; no sound");
    return kFail;
  }
  if (audio_) {
    std::string why;
    record->sound = audio_->LoadSound(*path, midi != 0, why);
    if (record->sound == 0) {
      ReportFileProblem(gamePath, (why.empty() ? std::string("cannot be loaded") : why) + "; no sound");
      return kFail;
    }
  }
  byFile_[file] = record.get();
  byAlias_[alias] = std::move(record);
  return kOk;
}

Result SoundEffectManager::Play(const std::string& alias) {
  auto it = byAlias_.find(alias);
  if (it == byAlias_.end()) return kFail;
  const SoundRecord& r = *it->second;
  // A play that fails is not the caller's concern; it only stays silent.
  if (audio_ && r.sound != 0) {
    audio_->PlaySound(r.sound, r.secondary ? SoundPath::Secondary : SoundPath::Primary,
                      r.loop != 0);
  }
  return kOk;
}

Result SoundEffectManager::ReleaseAll() {
  if (!initialised_) return kFail;
  if (audio_) {
    audio_->StopAllSounds();
    for (auto& [alias, record] : byAlias_) {
      if (record->sound != 0) audio_->FreeSound(record->sound);
    }
  }
  byAlias_.clear();
  byFile_.clear();
  pathsOpen_ = false;
  return kOk;
}

Result SoundEffectManager::SetMasterVolume(int volume) {
  masterVolume_ = std::clamp(volume, -10000, 1000);
  if (!audio_ || !audio_->SetMasterVolume(masterVolume_)) return kFail;
  return kOk;
}

Result SoundEffectManager::SetPathVolume(SoundPath path, int volume, int& stored) {
  stored = std::clamp(volume, -9600, 0);
  // Outside Init..ReleaseAll there is no path to set it on.
  if (!pathsOpen_ || !audio_ || !audio_->SetPathVolume(path, stored)) return kFail;
  return kOk;
}

Result SoundEffectManager::SetPath1Volume(int volume) {
  return SetPathVolume(SoundPath::Primary, volume, path1Volume_);
}

Result SoundEffectManager::SetPath2Volume(int volume) {
  return SetPathVolume(SoundPath::Secondary, volume, path2Volume_);
}

Result SoundEffectManager::SetPathVolumes(int volume) {
  const Result r = SetPath1Volume(volume);
  if (Failed(r)) return r;
  return SetPath2Volume(volume);
}
