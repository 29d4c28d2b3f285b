#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
class Texture;
}

// Every 2D texture of the game, loaded once per name from the texture folder
// and kept until the program ends. It also holds the device all screen
// objects draw on. One module-wide instance with static operations.
class TextureManager {
 public:
  static void Init(const std::string& folder, gfx::GraphicsDevice* device);
  static void ReleaseAll();
  static void Load(const std::string& name);
  // Looks the name up with the folder in front, which no entry has: it
  // reports kFail and every texture stays usable by the screen objects that
  // hold it.
  static Result Unload(const std::string& name);
  static void Get(gfx::Texture** out, const std::string& name);
  static gfx::GraphicsDevice* Device();
  // How many entries the table holds (a failed load counts: it is cached).
  static std::size_t EntryCount();
};

// Reads an image file by its game path and creates a texture of it. With
// `colourKey` every exactly opaque black texel (0xFF000000) becomes fully
// transparent (0x00000000); mesh textures and the .tga/.dds names load
// without it. nullptr when the file is missing or not an image we read; the
// file is then named on standard error with the reason.
std::unique_ptr<gfx::Texture> LoadTextureFile(gfx::GraphicsDevice& device,
                                              const std::string& gamePath, bool colourKey);

// The decoded texels of all the textures held at once stay within this: the
// textures of a whole campaign take some tens of MB, and a header that lies
// must not cost gigabytes.
// A texture that would pass it is refused before it is decoded.
inline constexpr std::size_t kTextureBudgetBytes = std::size_t{192} << 20;
// Bytes counted against the budget now (4 per texel of every texture made by
// LoadTextureFile and not yet given back).
std::size_t TextureBytesHeld();
// Gives a texture's share back; whoever frees a texture of LoadTextureFile
// calls it first.
void ReturnTextureBytes(const gfx::Texture* texture);
