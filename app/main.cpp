// Entry point: the real platform (SDL2 window, OpenGL device, audio) and the
// game. The game reads everything from GameData/ under the current folder.
#include <cstdio>

#include "app/GameMain.h"
#include "platform/sdl/SdlPlatform.h"

int main() {
  auto host = sdl::CreateHost();
  if (!host) return 1;
  return RunGame(*host, nullptr);
}
