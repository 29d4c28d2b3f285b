/*
 * Repacks ARGB pixels into R, G, B, A bytes and has stb_image_write store them as a PNG file.
 */
#include "platform/ImageWriter.h"

#include <stb/stb_image_write.h>

namespace platform {

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& argb) {
  if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) return false;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const std::uint32_t c = argb[i];
    // Shifts give the same byte order on any host: 0x80112233 is stored as 11 22 33 80.
    rgba[i * 4 + 0] = static_cast<unsigned char>(c >> 16);
    rgba[i * 4 + 1] = static_cast<unsigned char>(c >> 8);
    rgba[i * 4 + 2] = static_cast<unsigned char>(c);
    rgba[i * 4 + 3] = static_cast<unsigned char>(c >> 24);
  }
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace platform
