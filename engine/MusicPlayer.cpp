#include "engine/MusicPlayer.h"

#include <algorithm>

#include "platform/GamePath.h"

namespace {
// The process's one music output, shared by every player.
platform::AudioBackend* g_graph = nullptr;
}  // namespace

Result MusicPlayer::InitGraph(platform::AudioBackend* audio, platform::Host* host) {
  g_graph = audio;
  if (!audio) return kFail;
  if (host) {
    // Runs on the audio thread: only the message crosses to the main loop.
    audio->SetMusicEndCallback([host] {
      platform::Message m;
      m.id = platform::MessageId::MusicEvent;
      host->PostMessage(m);
    });
  }
  return kOk;
}

Result MusicPlayer::ReleaseGraph() {
  if (g_graph) {
    g_graph->StopMusic();
    g_graph->SetMusicEndCallback(nullptr);
  }
  g_graph = nullptr;
  return kOk;
}

Result MusicPlayer::Play(const std::string& file) {
  if (file == currentFile_) return kOk;
  // The current file takes the new name even when it is missing: the old
  // piece plays to its end and stops, and asking for it again restarts it.
  if (!file.empty()) currentFile_ = file;
  const std::string gamePath = folder_ + currentFile_;
  if (!platform::GameFileExists(gamePath)) return kFileMissing;
  const auto path = platform::ResolveExisting(gamePath);
  if (!path) return kFileMissing;
  if (!g_graph) return kOk;
  if (g_graph->PlayMusic(*path)) SetVolume(volume_);
  return kOk;
}

Result MusicPlayer::Stop() {
  if (g_graph) g_graph->StopMusic();
  currentFile_.clear();
  return kOk;
}

void MusicPlayer::HandleGraphEvents() {
  if (!g_graph) return;
  if (g_graph->TakeMusicEnd()) Play("");
}

Result MusicPlayer::SetVolume(int volume) {
  volume_ = std::clamp(volume, -10000, 0);
  if (!g_graph) return kOk;
  return g_graph->SetMusicVolume(volume_) ? kOk : kFail;
}
