#pragma once
#include <memory>

#include "platform/Host.h"

namespace sdl {

// The real window system: SDL2 video with an OpenGL 3.3 core device.
// Returns null (after saying why on standard error) when no video driver
// can be started.
std::unique_ptr<platform::Host> CreateHost();

}  // namespace sdl
