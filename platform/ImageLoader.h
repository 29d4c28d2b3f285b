#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GraphicsDevice.h"

// Image files held in memory, decoded for the device: TGA and BMP (stb_image,
// SDL for run-length BMP), PNG (libpng) and JPEG (libjpeg-turbo) to packed
// ARGB, DDS by a reader of our own (DXT1/3/5 kept compressed, the top level
// only; uncompressed 32-bit to ARGB). Every decoder here refuses what it
// cannot read instead of guessing: TGA and BMP headers are checked against
// the bytes that follow before any decoder allocates, and every other format
// (GIF, PNM, PSD, HDR, PIC) is refused by its first bytes.

namespace platform {

struct DecodedImage {
  int width = 0, height = 0;
  // Packed ARGB, row by row from the top (when not compressed).
  std::vector<std::uint32_t> argb;
  // Block-compressed top level, handed to the device as it is.
  bool compressed = false;
  gfx::CompressedFormat format = gfx::CompressedFormat::Dxt1;
  std::string blocks;
};

// The largest side an image may have; a texture of the renderer is never
// larger (the game's own are at most 1024).
inline constexpr int kMaxImageSide = 4096;

// What one decode may cost, checked against the header before any pixel is
// allocated: a side no longer than `maxSide`, and no more than `maxBytes` of
// decoded texels (4 bytes each, counted for block-compressed images too).
struct ImageLimits {
  int maxSide = kMaxImageSide;
  std::size_t maxBytes = static_cast<std::size_t>(kMaxImageSide) * kMaxImageSide * 4;
};

// Any of the formats above, told apart by content rather than by name (the
// game names BMP files ".tga" now and then). On false, `why` (when given)
// says why the bytes cannot be decoded.
bool DecodeImage(const std::string& bytes, DecodedImage& out, const ImageLimits& limits = {},
                 std::string* why = nullptr);

// A DDS file only; false for a format we do not read and for any header
// that does not fit the bytes.
bool ReadDds(const std::string& bytes, DecodedImage& out, const ImageLimits& limits = {},
             std::string* why = nullptr);

// Bytes of the top level of a block-compressed image (0 for a size we refuse).
std::size_t CompressedSize(gfx::CompressedFormat format, int width, int height);

// Expands DXT blocks to packed ARGB, for the colour key and for a device
// without S3TC. False when `size` is short of the image.
bool DecodeCompressed(gfx::CompressedFormat format, int width, int height, const void* data,
                      std::size_t size, std::vector<std::uint32_t>& argb);

}  // namespace platform
