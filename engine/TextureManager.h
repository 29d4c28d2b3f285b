#pragma once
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
  static Result Init(const std::string& folder, gfx::GraphicsDevice* device);
  static Result ReleaseAll();
  static Result Load(const std::string& name);
  static Result Unload(const std::string& name);
  static Result Get(gfx::Texture** out, const std::string& name);
  static gfx::GraphicsDevice* Device();
};
