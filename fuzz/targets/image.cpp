// Any image file the texture manager is handed (TGA, BMP, DDS, PNG, JPEG, or
// anything else by mistake): decoded or refused, never more pixels than the
// size limit allows, and a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::DecodedImage image;
  std::string why;
  if (!platform::DecodeImage(std::string(reinterpret_cast<const char*>(data), size), image, {}, &why)) {
    // Every refusal says why.
    if (!image.argb.empty() || !image.blocks.empty() || why.empty()) std::abort();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.width > platform::kMaxImageSide ||
      image.height > platform::kMaxImageSide)
    std::abort();
  if (image.compressed) {
    std::vector<std::uint32_t> argb;
    if (!platform::DecodeCompressed(image.format, image.width, image.height, image.blocks.data(),
                                    image.blocks.size(), argb))
      std::abort();
  } else if (image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
    std::abort();
  }
  return 0;
}
