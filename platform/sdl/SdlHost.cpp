#include "platform/sdl/SdlPlatform.h"

#include <cstdio>

namespace sdl {

std::unique_ptr<platform::Host> CreateHost() {
  std::fprintf(stderr, "tessarin-grux: the SDL window system is not built yet\n");
  return nullptr;
}

}  // namespace sdl
