#pragma once
#include <string>

#include "bench/CaptureDevice.h"

namespace bench {

// Draws a captured frame `frames` times through a minimal OpenGL 3.3 loop of
// its own on the current context: everything uploaded once into static
// buffers, one small shader, per draw only the states that change what is
// drawn (depth, culling, blending, alpha test, texture, transform, light).
// Returns the mean milliseconds per frame (each frame finished with glFinish),
// or a negative value when the loop cannot be built. `picture` receives the
// last frame as packed ARGB, top row first.
double RunGlBaseline(const CapturedFrame& frame,
                     const std::map<const gfx::Texture*, CapturedTexture>& textures,
                     const std::map<const gfx::MeshBuffer*, CapturedMesh>& meshes, int frames,
                     std::vector<std::uint32_t>& picture);

// The current context's renderer, as GL names it.
std::string GlRenderer();

// Waits until the current context has finished drawing.
void FinishGl();

// Milliseconds from a monotonic clock.
double NowMs();

}  // namespace bench
