#include "engine/TextureManager.h"

// Placeholder until the texture loader lands: no texture is ever found.

namespace {
gfx::GraphicsDevice* g_device = nullptr;
}  // namespace

Result TextureManager::Init(const std::string&, gfx::GraphicsDevice* device) {
  g_device = device;
  return kOk;
}
Result TextureManager::ReleaseAll() { return kOk; }
Result TextureManager::Load(const std::string&) { return kOk; }
Result TextureManager::Unload(const std::string&) { return kFail; }
Result TextureManager::Get(gfx::Texture** out, const std::string&) {
  *out = nullptr;
  return kOk;
}
gfx::GraphicsDevice* TextureManager::Device() { return g_device; }
