#include "engine/MusicPlayer.h"

#include <algorithm>
#include <cstdio>

#include "engine/FileReport.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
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

void MusicPlayer::ReleaseGraph() {
  if (g_graph) {
    g_graph->StopMusic();
    g_graph->SetMusicEndCallback(nullptr);
  }
  g_graph = nullptr;
}

Result MusicPlayer::Play(const std::string& file) {
  if (file == currentFile_) return kOk;
  // The current file takes the new name even when it is missing: the old
  // piece plays to its end and stops, and asking for it again restarts it.
  if (!file.empty()) currentFile_ = file;
  const std::string gamePath = folder_ + currentFile_;
  const auto path = platform::ResolveExisting(gamePath);
  if (!path) {
    // Said once: asking for the same file again does nothing.
    ReportFileProblem(gamePath, "is missing; no music");
    return kFileMissing;
  }
  // A folder or a pipe in its place is said and taken for a missing file: the
  // old piece plays on.
  if (const std::string notAFile = platform::NotARegularFile(*path); !notAFile.empty()) {
    ReportFileProblem(gamePath, notAFile + "; no music");
    return kFileMissing;
  }
  if (!g_graph) return kOk;
  std::string why;
  if (g_graph->PlayMusic(*path, why)) {
    IgnoreFailure(SetVolume(volume_), "without music there is no volume");
    startedAtMs_ = platform::GetClock().NowMs();
  } else if (!why.empty()) {
    ReportFileProblem(gamePath, why + "; no music");
  }
  return kOk;
}

void MusicPlayer::Stop() {
  if (g_graph) g_graph->StopMusic();
  currentFile_.clear();
}

void MusicPlayer::HandleGraphEvents() {
  if (!g_graph || !g_graph->TakeMusicEnd()) return;
  // A piece that ends as it starts would be restarted many times a second.
  const std::uint64_t played = platform::GetClock().NowMs() - startedAtMs_;
  if (played < kShortestPieceMs) {
    ReportFileProblem(folder_ + currentFile_, "ends " + std::to_string(played) +
                                       " ms after it starts (cut short, or no notes); not played again");
    return;
  }
  IgnoreFailure(Play(""), "a missing tune leaves the music as it was");
}

Result MusicPlayer::SetVolume(int volume) {
  volume_ = std::clamp(volume, -10000, 0);
  if (!g_graph) return kOk;
  return g_graph->SetMusicVolume(volume_) ? kOk : kFail;
}
