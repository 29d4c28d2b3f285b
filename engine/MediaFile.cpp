/*
 * Resolves a texture name to a path by trying several places in turn, then loads the texture from
 * the result. A failed search still hands back the name, so the load goes ahead and it alone
 * decides what the caller is told.
 */
#include "engine/MediaFile.h"

#include "engine/TextureManager.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"
#include "platform/GraphicsDevice.h"

namespace {

// The part after the last separator; a 0x5C that is the trail byte of a
// double-byte character is not one.
std::string BareFileName(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (platform::IsCp932LeadByte(c)) {
      // Steps over the trail byte so that it is never compared with a separator.
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return path.substr(start);
}

}  // namespace

Result FindMediaFile(std::string& outPath, const std::string& name) {
  if (name.empty()) {
    outPath = name;
    return kInvalidArg;
  }
  if (platform::GameFileExists(name)) {
    outPath = name;
    return kOk;
  }
  const std::string bare = BareFileName(name);
  // The bare name is empty when the name ends in a separator, as in "data/"; without this check a
  // folder would be looked up as a file.
  if (!bare.empty() && platform::GameFileExists(bare)) {
    outPath = bare;
    return kOk;
  }
  const std::string media = GetSdkMediaPath() + bare;
  if (!bare.empty() && platform::GameFileExists(media)) {
    outPath = media;
    return kOk;
  }
  outPath = name;
  return kFail;
}

std::string GetSdkMediaPath() { return std::string(); }

Result CreateTextureFromMediaFile(gfx::GraphicsDevice& device, const std::string& name,
                                  std::unique_ptr<gfx::Texture>& out) {
  std::string path;
  IgnoreFailure(FindMediaFile(path, name), "a name not found is loaded as given");
  out = LoadTextureFile(device, path, false);
  return out ? kOk : kFail;
}
