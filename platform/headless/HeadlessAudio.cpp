/*
 * Stands in for an audio output by keeping books in memory. Sounds move from the loaded map,
 * through a play record, into the list of what sounds now, and leave that list only by being
 * freed, stopped or displaced. Music is a single file name, and its end is both latched for
 * polling and reported through a callback.
 */
#include "platform/headless/HeadlessAudio.h"

#include <algorithm>
#include <system_error>

#include "platform/MidiFile.h"
#include "platform/WavFile.h"

namespace headless {

using platform::SoundHandle;
using platform::SoundPath;

SoundHandle HeadlessAudio::LoadSound(const std::filesystem::path& file, bool midi, std::string& why) {
  ++loadCalls;
  // Read as the real backend reads it, so that a file it refuses is refused here.
  std::string bytes;
  if (!platform::ReadAudioFile(file, midi ? platform::kMaxMidiBytes : platform::kMaxWavBytes, bytes, why))
    return 0;
  const std::string name = file.filename().string();
  // The file has already been read within its limits, so a missing or oversized file reports its
  // own reason first.
  if (undecodable.count(name)) {
    why = "cannot be decoded";
    return 0;
  }
  // Handles start at 1 and only count up, which keeps 0 free to mean failure.
  const SoundHandle handle = next_++;
  loaded[handle] = name;
  return handle;
}

void HeadlessAudio::FreeSound(SoundHandle sound) {
  ++freeCalls;
  loaded.erase(sound);
  std::erase_if(sounding, [sound](const Play& p) { return p.sound == sound; });
}

bool HeadlessAudio::PlaySound(SoundHandle sound, SoundPath path, bool loop) {
  auto it = loaded.find(sound);
  if (it == loaded.end()) return false;
  const Play play{sound, it->second, path, loop};
  plays.push_back(play);
  if (path == SoundPath::Primary) {
    // The primary path holds one sound at a time, so a new one displaces the old; other paths pile
    // up.
    std::erase_if(sounding, [](const Play& p) { return p.path == SoundPath::Primary; });
  }
  sounding.push_back(play);
  return true;
}

void HeadlessAudio::StopAllSounds() { sounding.clear(); }

bool HeadlessAudio::SetMasterVolume(int volume) {
  masterVolume = volume;
  ++masterSets;
  return true;
}

bool HeadlessAudio::SetPathVolume(SoundPath path, int volume) {
  pathVolume[static_cast<int>(path)] = volume;
  ++pathSets;
  return true;
}

int HeadlessAudio::CountPlayingSounds() const { return static_cast<int>(sounding.size()); }

bool HeadlessAudio::PlayMusic(const std::filesystem::path& file, std::string& why) {
  // A new piece drops an end that nobody has taken yet, even if the start then fails.
  pendingEnd_ = false;
  std::string bytes;
  const bool read = platform::ReadAudioFile(file, platform::kMaxMidiBytes, bytes, why);
  if (read && undecodable.count(file.filename().string()))
    why = "cannot be played (not a MIDI file the synthesiser reads)";
  if (!read || !why.empty()) {
    musicFile.clear();
    return false;
  }
  musicFile = file.filename().string();
  musicStarts.push_back(musicFile);
  return true;
}

void HeadlessAudio::StopMusic() {
  pendingEnd_ = false;
  musicFile.clear();
}

bool HeadlessAudio::SetMusicVolume(int volume) {
  musicVolume = volume;
  return true;
}

void HeadlessAudio::SetMusicEndCallback(std::function<void()> callback) {
  callback_ = std::move(callback);
}

bool HeadlessAudio::TakeMusicEnd() {
  const bool pending = pendingEnd_;
  pendingEnd_ = false;
  return pending;
}

void HeadlessAudio::EndPiece() {
  if (musicFile.empty()) return;
  musicFile.clear();
  // Latched before the callback runs, so a callback that calls TakeMusicEnd already sees the end.
  pendingEnd_ = true;
  if (callback_) callback_();
}

}  // namespace headless
