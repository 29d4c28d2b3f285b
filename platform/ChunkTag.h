#pragma once
#include <string>

namespace platform {

// A chunk's four-byte name as a message shows it: a byte that is no printable
// ASCII becomes '?', so that a damaged file cannot put control bytes on the
// terminal.
inline std::string ChunkTag(const std::string& id) {
  std::string tag = id;
  for (char& c : tag)
    if (c < 0x20 || c > 0x7E) c = '?';
  return tag;
}

}  // namespace platform
