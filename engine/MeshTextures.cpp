/*
 * Turns a game file into a texture in three steps, read, decode and create, and gives up with
 * nullptr as soon as reading or decoding fails.
 */
#include "engine/MeshTextures.h"

#include <cstdint>
#include <vector>

#include "platform/GamePath.h"
#include "platform/GraphicsDevice.h"
#include "platform/MeshImageDecoder.h"

std::unique_ptr<gfx::Texture> LoadMeshTexture(gfx::GraphicsDevice& device,
                                              const std::string& gamePath) {
  std::string bytes;
  if (!platform::ReadGameFile(gamePath, bytes)) return nullptr;
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  if (!platform::DecodeMeshTextureImage(bytes, width, height, argb)) return nullptr;
  return device.CreateTexture(width, height, argb.data());
}
