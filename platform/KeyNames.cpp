/*
 * Turns an SDL scancode into an ASCII label, with "Key <n>" for codes that give no usable name.
 */
#include "platform/KeyNames.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

namespace platform {

std::string KeyName(int scancode) {
  if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) {
    // A table lookup in SDL: needs no SDL_Init.
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (name && *name) {
      std::string ascii;
      for (const char* c = name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        // One byte outside ASCII drops the whole name, so no broken UTF-8 sequence is returned.
        if (u >= 0x80) return "Key " + std::to_string(scancode);
        ascii += *c;
      }
      return ascii;
    }
  }
  return "Key " + std::to_string(scancode);
}

}  // namespace platform
