#pragma once
#include "platform/Host.h"

namespace platform {
class AudioBackend;
}

// Builds the App on the given platform, starts it and runs it to the end.
// Returns the process exit code: the quit message's code, or 1 when start-up
// failed (the failed step is named on standard error and in a message box).
int RunGame(platform::Host& host, platform::AudioBackend* audio);
