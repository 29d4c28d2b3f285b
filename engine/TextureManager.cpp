#include "engine/TextureManager.h"

#include <map>

#include "engine/MediaFile.h"
#include "platform/GamePath.h"
#include "platform/GraphicsDevice.h"
#include "platform/ImageLoader.h"

namespace {

struct TextureTable {
  std::string folder;
  gfx::GraphicsDevice* device = nullptr;
  // Keyed by the name as the caller gave it; none for a file that failed.
  std::map<std::string, std::unique_ptr<gfx::Texture>> entries;
};

TextureTable& Table() {
  static TextureTable table;
  return table;
}

constexpr std::uint32_t kColourKey = 0xFF000000u;

}  // namespace

std::unique_ptr<gfx::Texture> LoadTextureFile(gfx::GraphicsDevice& device,
                                              const std::string& gamePath, bool colourKey) {
  std::string bytes;
  if (!platform::ReadGameFile(gamePath, bytes)) return nullptr;
  platform::DecodedImage image;
  if (!platform::DecodeImage(bytes, image)) return nullptr;
  if (image.compressed) {
    if (!colourKey) {
      auto t = device.CreateCompressedTexture(image.format, image.width, image.height,
                                              image.blocks.data(), image.blocks.size());
      if (t) return t;
    }
    // The key needs the texels, and so does a device without S3TC.
    if (!platform::DecodeCompressed(image.format, image.width, image.height,
                                    image.blocks.data(), image.blocks.size(), image.argb))
      return nullptr;
  }
  if (colourKey) {
    for (std::uint32_t& texel : image.argb)
      if (texel == kColourKey) texel = 0;
  }
  return device.CreateTexture(image.width, image.height, image.argb.data());
}

Result TextureManager::Init(const std::string& folder, gfx::GraphicsDevice* device) {
  TextureTable& t = Table();
  // Empty at start-up; a second Init only forgets what it held.
  t.entries.clear();
  t.folder = folder;
  t.device = device;
  return kOk;
}

Result TextureManager::ReleaseAll() {
  TextureTable& t = Table();
  t.entries.clear();
  t.device = nullptr;
  return kOk;
}

Result TextureManager::Load(const std::string& name) {
  TextureTable& t = Table();
  const std::string path = t.folder + name;
  std::unique_ptr<gfx::Texture> texture;
  if (t.device) {
    // A substring test, case-sensitive: "Icon.tga.bmp" counts, "Icon.TGA" not.
    if (path.find(".tga") != std::string::npos || path.find(".dds") != std::string::npos)
      CreateTextureFromMediaFile(*t.device, path, texture);
    else
      texture = LoadTextureFile(*t.device, path, true);
  }
  // A name already present keeps its first texture.
  t.entries.emplace(name, std::move(texture));
  return kOk;
}

Result TextureManager::Unload(const std::string& name) {
  TextureTable& t = Table();
  auto it = t.entries.find(t.folder + name);
  if (it == t.entries.end()) return kFail;
  t.entries.erase(it);
  return kOk;
}

Result TextureManager::Get(gfx::Texture** out, const std::string& name) {
  TextureTable& t = Table();
  auto it = t.entries.find(name);
  if (it == t.entries.end()) {
    Load(name);
    it = t.entries.find(name);
  }
  *out = it != t.entries.end() ? it->second.get() : nullptr;
  return kOk;
}

gfx::GraphicsDevice* TextureManager::Device() { return Table().device; }

std::size_t TextureManager::EntryCount() { return Table().entries.size(); }
