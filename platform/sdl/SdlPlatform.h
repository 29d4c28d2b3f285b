#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Host.h"

namespace sdl {

struct HostOptions {
  // When set, no message box is ever shown: this answers each one instead
  // (texts are CP932). Tests use it; a real box would block them.
  std::function<platform::MessageBoxAnswer(const std::string& textCp932,
                                           const std::string& captionCp932,
                                           platform::MessageBoxButtons buttons)>
      answerBox;
};

// The real window system: SDL2 video with an OpenGL 3.3 core device.
// Returns null (after saying why on standard error) when no video driver
// can be started.
//
// Without options the environment variable TG_TEST_MESSAGEBOX_ANSWERS, when
// set, answers the boxes for end-to-end tests: a comma-separated list of
// "yes", "no" or "dismiss", one per Yes/No box in order (Dismissed when the
// list runs out); OK boxes are answered OK. Each answered box is reported on
// standard error.
std::unique_ptr<platform::Host> CreateHost();
std::unique_ptr<platform::Host> CreateHost(const HostOptions& options);

}  // namespace sdl
