#pragma once
#include <memory>
#include <string>

#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
class Texture;
}  // namespace gfx

// Looks for a texture the way the game always has: the path as given, then
// its bare file name in the current folder, then the SDK media folder.
// outPath is the game path that was found (kOk), or the unchanged name
// (kFail when the file is nowhere).
Result FindMediaFile(std::string& outPath, const std::string& name);

// The SDK media folder ("...\Media\"). There is no such installation here,
// so it is always the empty text and that step looks in the current folder.
std::string GetSdkMediaPath();

// Finds the file as above (a missing file is still tried under its own name)
// and loads it without a colour key.
Result CreateTextureFromMediaFile(gfx::GraphicsDevice& device, const std::string& name,
                                  std::unique_ptr<gfx::Texture>& out);
