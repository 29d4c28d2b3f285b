#pragma once
#include <cstdint>
#include <string>

#include "platform/AudioBackend.h"
#include "platform/Host.h"
#include "platform/Result.h"

// Looping background music: one MIDI file at a time, with a volume in
// hundredths of a decibel from -10000 (silent) to 0 (full). When a piece ends
// the backend's end reaches the main loop as Message MusicEvent, and
// HandleGraphEvents starts the same file again.
class MusicPlayer {
 public:
  // Play's result when the file does not exist.
  static constexpr Result kFileMissing = 2;

  MusicPlayer() = default;

  // The one music output of the process (null: no audio, music stays
  // silent). Ends of pieces are posted to `host` as MusicEvent.
  static Result InitGraph(platform::AudioBackend* audio, platform::Host* host);
  static void ReleaseGraph();

  void SetFolder(const std::string& folder) { folder_ = folder; }
  const std::string& Folder() const { return folder_; }

  // The current file again does nothing (the music goes on); "" starts the
  // current file again from its beginning. A file that does not exist
  // returns kFileMissing and changes nothing: the music that plays goes on
  // and stays the current file. A file that cannot be played leaves the
  // music stopped. Otherwise 0.
  Result Play(const std::string& file);
  // Stops the music; no current file afterwards.
  void Stop();
  // Takes the backend's news; at the end of a piece it starts it again,
  // unless the piece ended within kShortestPiece of its start (a file cut
  // short or holding no notes): that is said once and the music stays
  // stopped until another file is asked for.
  void HandleGraphEvents();
  static constexpr std::uint64_t kShortestPieceMs = 1000;

  Result SetVolume(int volume);
  Result AddVolume(int delta) { return SetVolume(volume_ + delta); }
  int GetVolume() const { return volume_; }
  const std::string& CurrentFile() const { return currentFile_; }

 private:
  std::string currentFile_;
  std::string folder_;
  int volume_ = -3000;
  std::uint64_t startedAtMs_ = 0;
};
