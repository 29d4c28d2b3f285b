#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Loudness as the game states it: hundredths of a decibel, 0 = full level.
// Gain = 10^(v / 2000); -10000 and below are silence.
inline constexpr int kSilentVolume = -10000;
float GainFromHundredthsDb(int volume);

// Reads a sound or music file of at most `maxBytes` (a pipe, a device or a
// folder in its place is never opened for reading); false with the reason
// in `why` ("is missing", "is larger than ...").
bool ReadAudioFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes,
                   std::string& why);

// A loaded sound; 0 is "none".
using SoundHandle = int;

// The two ways an effect is played. A primary sound replaces the primary sound
// that is playing; secondary sounds play over everything, the same sound
// twice included.
enum class SoundPath { Primary = 1, Secondary = 2 };

// What the game needs of the sound hardware: sound effects on two paths with
// master and per-path volumes, and one MIDI piece at a time as music. Every
// call comes from the main thread. The end-of-piece callback is the one thing
// that runs on the audio thread; it must only hand the news over (post a
// message) and never run game code.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // --- sound effects
  // Loads a WAV file, or a standard MIDI file rendered to a sound when `midi`
  // is set. 0 when the file cannot be read or decoded, with the reason in
  // `why` ("is a folder, not a file", "is damaged (...)").
  virtual SoundHandle LoadSound(const std::filesystem::path& file, bool midi, std::string& why) = 0;
  // Stops the sound where it plays and frees it.
  virtual void FreeSound(SoundHandle sound) = 0;
  // Starts the sound from its beginning; `loop` repeats it until stopped.
  virtual bool PlaySound(SoundHandle sound, SoundPath path, bool loop) = 0;
  virtual void StopAllSounds() = 0;
  // Effect volumes in hundredths of a decibel; a sound on a path plays at
  // master gain x path gain.
  virtual bool SetMasterVolume(int volume) = 0;
  virtual bool SetPathVolume(SoundPath path, int volume) = 0;
  // How many effect sounds are sounding now.
  virtual int CountPlayingSounds() const = 0;

  // --- music
  // Stops the piece that plays and starts `file` (a standard MIDI file) from
  // its beginning. False when it cannot be played (music then stays stopped),
  // with the reason in `why`; empty when music is off altogether.
  virtual bool PlayMusic(const std::filesystem::path& file, std::string& why) = 0;
  virtual void StopMusic() = 0;
  virtual bool SetMusicVolume(int volume) = 0;
  virtual bool IsMusicPlaying() const = 0;
  // Called on the audio thread when a piece has played to its end (once per
  // end). Replacing or clearing it waits until no call is running.
  virtual void SetMusicEndCallback(std::function<void()> callback) = 0;
  // True once for every end of piece not yet taken; a later PlayMusic or
  // StopMusic drops an end not yet taken, so it never restarts the wrong piece.
  virtual bool TakeMusicEnd() = 0;
};

}  // namespace platform
