#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes an image file held in memory (TGA, BMP, PNG, JPEG) to packed ARGB
// pixels, row by row from the top. No colour key: mesh textures keep every
// texel as stored. False when the bytes are not an image it can read.
bool DecodeMeshTextureImage(const std::string& bytes, int& width, int& height,
                            std::vector<std::uint32_t>& argb);

}  // namespace platform
