// Entry point: the real platform (SDL2 window, OpenGL device, audio) and the
// game. The game reads everything from GameData/ under the current folder.
#include <cstdio>

#include "app/GameMain.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlPlatform.h"

int main() {
  auto host = sdl::CreateHost();
  if (!host) return 1;
  // Null when no audio device opens: the game then plays silently. It is
  // destroyed before the host, which its music callback posts to.
  auto audio = sdl::CreateAudio();
  return RunGame(*host, audio.get());
}
