#pragma once
#include <memory>
#include <string>

namespace gfx {
class GraphicsDevice;
class Texture;
}  // namespace gfx

// The texture of a mesh material: read from a game path and uploaded as it is
// stored (no colour key, unlike the 2D textures of the TextureManager). Each
// material owns its own copy. nullptr when the file is missing or unreadable.
std::unique_ptr<gfx::Texture> LoadMeshTexture(gfx::GraphicsDevice& device,
                                              const std::string& gamePath);
