// The music and key-configuration services the title calls, in one place.
#include "app/App.h"
#include "engine/InputDeviceManager.h"
#include "engine/MusicPlayer.h"

void App::PlayMusic(const std::string& file) {
  if (musicPlayer) IgnoreFailure(musicPlayer->Play(file),
      "a missing tune leaves the music as it was");
}

void App::StopMusic() {
  if (musicPlayer) musicPlayer->Stop();
}

// The screen is modal: the game waits until it is closed.
void App::OpenKeyConfiguration() {
  if (inputManager) IgnoreFailure(inputManager->ConfigureDevices(),
      "bindings that cannot be saved are named on standard error");
}
