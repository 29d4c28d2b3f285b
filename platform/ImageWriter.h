#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes packed ARGB pixels (rows from the top) as a PNG file; for
// screenshots. `path` is a plain file-system path (UTF-8).
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& argb);

}  // namespace platform
