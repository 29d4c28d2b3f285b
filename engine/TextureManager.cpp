#include "engine/TextureManager.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/FileReport.h"
#include "engine/MediaFile.h"
#include "platform/Cp932.h"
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

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
TextureTable& Table() {
  static TextureTable table;
  return table;
}

constexpr std::uint32_t kColourKey = 0xFF000000u;

// The largest image file read: an uncompressed picture of the largest side
// with a generous header.
constexpr std::size_t kMaxImageFileBytes =
    std::size_t{platform::kMaxImageSide} * platform::kMaxImageSide * 4 + (std::size_t{1} << 20);

std::size_t g_textureBytes = 0;

// Four bytes per texel whatever the storage format: a 256x256 texture counts as 262144 bytes even
// when it was uploaded as compressed blocks.
std::size_t TexelBytes(const gfx::Texture& t) {
  return static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) * 4;
}

std::unique_ptr<gfx::Texture> MakeTexture(gfx::GraphicsDevice& device, const std::string& gamePath,
                                          bool colourKey) {
  std::string bytes, why;
  switch (platform::ReadGameFileUpTo(gamePath, kMaxImageFileBytes, bytes, why)) {
    case platform::ReadResult::Ok:
      break;
    case platform::ReadResult::Missing:
      ReportFileProblem(gamePath, "is missing; drawn without its picture");
      return nullptr;
    default:
      ReportFileProblem(gamePath, why + "; drawn without its picture");
      return nullptr;
  }
  platform::ImageLimits limits;
  limits.maxSide = std::min(limits.maxSide, device.MaxTextureSize());
  limits.maxBytes = std::min(limits.maxBytes, kTextureBudgetBytes - std::min(kTextureBudgetBytes, g_textureBytes));
  platform::DecodedImage image;
  if (!platform::DecodeImage(bytes, image, limits, &why)) {
    ReportFileProblem(gamePath, "cannot be decoded: " + why + "; drawn without its picture");
    return nullptr;
  }
  if (image.compressed) {
    if (!colourKey) {
      auto t = device.CreateCompressedTexture(image.format, image.width, image.height,
                                              image.blocks.data(), image.blocks.size());
      if (t) return t;
    }
    // The key needs the texels, and so does a device without S3TC.
    if (!platform::DecodeCompressed(image.format, image.width, image.height,
                                    image.blocks.data(), image.blocks.size(), image.argb)) {
      ReportFileProblem(gamePath, "cannot be decoded: its compressed blocks are cut short; drawn without its picture");
      return nullptr;
    }
  }
  if (colourKey) {
    for (std::uint32_t& texel : image.argb)
      if (texel == kColourKey) texel = 0;
  }
  auto t = device.CreateTexture(image.width, image.height, image.argb.data());
  if (!t) ReportFileProblem(gamePath, "cannot be made into a texture by the graphics device; drawn without its picture");
  return t;
}

// The bytes go back before clear(), because the size is read from the texture that clear()
// destroys.
void ReturnAll(std::map<std::string, std::unique_ptr<gfx::Texture>>& entries) {
  for (auto& [name, texture] : entries) ReturnTextureBytes(texture.get());
  entries.clear();
}

}  // namespace

std::unique_ptr<gfx::Texture> LoadTextureFile(gfx::GraphicsDevice& device,
                                              const std::string& gamePath, bool colourKey) {
  auto t = MakeTexture(device, gamePath, colourKey);
  // Counted only after creation succeeded, with the same formula that ReturnTextureBytes
  // subtracts, so the two balance.
  if (t) g_textureBytes += TexelBytes(*t);
  return t;
}

std::size_t TextureBytesHeld() { return g_textureBytes; }

void ReturnTextureBytes(const gfx::Texture* texture) {
  // Null is accepted because failed loads leave null entries; the min stops the total from
  // wrapping below zero.
  if (texture) g_textureBytes -= std::min(g_textureBytes, TexelBytes(*texture));
}

void TextureManager::Init(const std::string& folder, gfx::GraphicsDevice* device) {
  TextureTable& t = Table();
  // Empty at start-up; a second Init only forgets what it held.
  ReturnAll(t.entries);
  t.folder = folder;
  t.device = device;
}

void TextureManager::ReleaseAll() {
  TextureTable& t = Table();
  ReturnAll(t.entries);
  t.device = nullptr;
}

void TextureManager::Load(const std::string& name) {
  TextureTable& t = Table();
  const std::string path = t.folder + name;
  std::unique_ptr<gfx::Texture> texture;
  if (t.device) {
    // A substring test, case-sensitive: "Icon.tga.bmp" counts, "Icon.TGA" not.
    if (path.find(".tga") != std::string::npos || path.find(".dds") != std::string::npos)
      IgnoreFailure(CreateTextureFromMediaFile(*t.device, path, texture),
          "a picture that does not load leaves the texture empty");
    else
      texture = LoadTextureFile(*t.device, path, true);
  }
  // A name already present keeps its first texture.
  if (!t.entries.try_emplace(name, std::move(texture)).second) ReturnTextureBytes(texture.get());
}

// Kept on purpose: Load keys an entry by its bare name and this looks for the
// folder and the name, so it never finds one and every picture stays cached.
// The scripts load and unload freely and rely on the cache.
Result TextureManager::Unload(const std::string& name) {
  TextureTable& t = Table();
  auto it = t.entries.find(t.folder + name);
  if (it == t.entries.end()) return kFail;
  ReturnTextureBytes(it->second.get());
  t.entries.erase(it);
  return kOk;
}

void TextureManager::Get(gfx::Texture** out, const std::string& name) {
  TextureTable& t = Table();
  auto it = t.entries.find(name);
  if (it == t.entries.end()) {
    Load(name);
    it = t.entries.find(name);
  }
  *out = it != t.entries.end() ? it->second.get() : nullptr;
}

gfx::GraphicsDevice* TextureManager::Device() { return Table().device; }

std::size_t TextureManager::EntryCount() { return Table().entries.size(); }
