/*
 * Decodes an in-memory image with stb_image, forced to four channels, and repacks its bytes into
 * ARGB words.
 */
#include "platform/MeshImageDecoder.h"

#include <climits>

#include <stb/stb_image.h>

namespace platform {

bool DecodeMeshTextureImage(const std::string& bytes, int& width, int& height,
                            std::vector<std::uint32_t>& argb) {
  // Cleared first, so a failed decode leaves no pixels and a size of 0 by 0.
  argb.clear();
  width = height = 0;
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return false;
  if (w <= 0 || h <= 0) {
    stbi_image_free(pixels);
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  argb.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + i * 4;
    // Bytes 11 22 33 80 become 0x80112233; the casts keep high bytes out of an int's sign bit.
    argb[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
              static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
  stbi_image_free(pixels);
  width = w;
  height = h;
  return true;
}

}  // namespace platform
