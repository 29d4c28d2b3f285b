#pragma once
#include <string>

namespace platform {

// The name of a keyboard key by its scancode, as the key-configuration
// screen shows it ("Left", "Space", "Return"); plain ASCII, so it is also
// valid CP932. Unknown scancodes read "Key <n>".
std::string KeyName(int scancode);

}  // namespace platform
