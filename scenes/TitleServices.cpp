// The music and key-configuration services the title calls, in one place.
#include "app/App.h"
#include "engine/InputDeviceManager.h"
#include "engine/MusicPlayer.h"

void App::PlayMusic(const std::string& file) {
  if (musicPlayer) musicPlayer->Play(file);
}

void App::StopMusic() {
  if (musicPlayer) musicPlayer->Stop();
}

// The screen is modal: the game waits until it is closed.
void App::OpenKeyConfiguration() {
  if (inputManager) inputManager->ConfigureDevices();
}
