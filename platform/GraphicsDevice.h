#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/GfxTypes.h"

// The graphics device the game draws through. Its model is the fixed-function
// pipeline the game was written for: render states and texture-stage states
// set one by one, recorded state blocks, world/view/projection transforms,
// one material, light 0, one texture on stage 0, and a few typed draw calls.
// The state bookkeeping (including state blocks) lives in this base class;
// a backend reads State() when it draws.
//
// Backends: the OpenGL 3.3 device (platform/sdl) and the recording device
// (platform/headless) that tests inspect.

namespace gfx {

enum class RenderState : int {
  ZEnable,           // bool; "Z off" disables the depth test and depth writes
  ZWriteEnable,      // bool
  Lighting,          // bool
  CullMode,          // Cull
  ShadeMode,         // Shade
  FillMode,          // Fill
  AlphaBlendEnable,  // bool
  SrcBlend,          // Blend
  DestBlend,         // Blend
  AlphaTestEnable,   // bool
  AlphaRef,          // 0..255
  AlphaFunc,         // Compare
  ZFunc,             // Compare
  StencilEnable,     // bool
  FogEnable,         // bool
  Clipping,          // bool
  EdgeAntialias,     // bool
  ClipPlaneEnable,   // bit mask
  VertexBlend,       // 0 = disabled
  IndexedVertexBlendEnable,  // bool
  Ambient,           // packed ARGB, the global ambient light
  Count
};

enum class TextureStageState : int {
  ColorOp, ColorArg1, ColorArg2,
  AlphaOp, AlphaArg1, AlphaArg2,
  MinFilter, MagFilter, MipFilter,
  AddressU, AddressV,
  Count
};

namespace Cull { enum : std::uint32_t { None = 1, CW = 2, CCW = 3 }; }
namespace Shade { enum : std::uint32_t { Flat = 1, Gouraud = 2 }; }
namespace Fill { enum : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 }; }
namespace Blend {
enum : std::uint32_t {
  Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
  DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10
};
}
namespace Compare {
enum : std::uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8 };
}
namespace TextureOp { enum : std::uint32_t { Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4 }; }
namespace TextureArg { enum : std::uint32_t { Diffuse = 0, Current = 1, Texture = 2 }; }
namespace Filter { enum : std::uint32_t { None = 0, Point = 1, Linear = 2 }; }
namespace Address { enum : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 }; }

enum class TransformKind : int { World = 0, View = 1, Projection = 2 };

// A texture owned by whoever created it; the device only borrows it while it
// is bound.
class Texture {
 public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// A mesh's vertex and index data on the device.
class MeshBuffer {
 public:
  virtual ~MeshBuffer() = default;
};

enum class CompressedFormat { Dxt1, Dxt3, Dxt5 };

// All the state that a draw call reads.
struct DeviceState {
  std::array<std::uint32_t, static_cast<int>(RenderState::Count)> render{};
  std::array<std::uint32_t, static_cast<int>(TextureStageState::Count)> stage0{};
  Matrix4 world, view, projection;
  Material material;
  Light light0;
  bool light0Enabled = false;
  Texture* texture0 = nullptr;
};

// The initial state of a new device, as Direct3D 8 gives it.
DeviceState DefaultDeviceState();

using StateBlockId = std::uint32_t;

class GraphicsDevice {
 public:
  GraphicsDevice();
  virtual ~GraphicsDevice() = default;
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  // Size of the back buffer in pixels (800 x 600 for the game).
  virtual int BackBufferWidth() const = 0;
  virtual int BackBufferHeight() const = 0;

  // Clears the back buffer to a packed ARGB colour and the depth buffer to z.
  virtual void Clear(std::uint32_t argb, float z) = 0;
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual void Present() = 0;

  // --- state (kept by this base class)
  void SetRenderState(RenderState state, std::uint32_t value);
  std::uint32_t GetRenderState(RenderState state) const;
  void SetTextureStageState(TextureStageState state, std::uint32_t value);  // stage 0
  std::uint32_t GetTextureStageState(TextureStageState state) const;
  void SetTransform(TransformKind kind, const Matrix4& m);
  const Matrix4& GetTransform(TransformKind kind) const;
  void SetMaterial(const Material& material);
  void SetLight(int index, const Light& light);  // only light 0 exists
  void LightEnable(int index, bool enable);
  void SetTexture(int stage, Texture* texture);  // only stage 0 exists
  const DeviceState& State() const { return state_; }

  // State blocks: between BeginStateBlock and EndStateBlock the render and
  // texture-stage state calls are recorded into the block instead of being
  // applied. Applying a block sets only the states it holds.
  void BeginStateBlock();
  StateBlockId EndStateBlock();  // 0 when no recording was under way
  void ApplyStateBlock(StateBlockId id);
  void DeleteStateBlock(StateBlockId id);

  // --- resources
  // The largest side of a texture the device can hold.
  virtual int MaxTextureSize() const { return 8192; }
  // Pixels are packed ARGB, row by row from the top.
  virtual std::unique_ptr<Texture> CreateTexture(int width, int height,
                                                 const std::uint32_t* argb) = 0;
  // Top mip level of a block-compressed image; nullptr when unsupported.
  virtual std::unique_ptr<Texture> CreateCompressedTexture(CompressedFormat format, int width,
                                                           int height, const void* data,
                                                           std::size_t size) = 0;
  virtual void UpdateTexture(Texture* texture, int x, int y, int width, int height,
                             const std::uint32_t* argb) = 0;
  virtual std::unique_ptr<MeshBuffer> CreateMeshBuffer(const MeshVertex* vertices,
                                                       std::size_t vertexCount,
                                                       const std::uint32_t* indices,
                                                       std::size_t indexCount) = 0;

  // --- drawing, with the current state
  // Quads of four vertices each (top-left, top-right, bottom-right,
  // bottom-left), drawn as the triangles 0,1,2 and 0,2,3.
  virtual void DrawScreenQuads(const ScreenVertex* vertices, int quadCount) = 0;
  virtual void DrawWorldQuads(const WorldVertex* vertices, int quadCount) = 0;
  // A triangle list of world vertices (3 per triangle).
  virtual void DrawWorldTriangles(const WorldVertex* vertices, int triangleCount) = 0;
  // A range of a mesh's index list, as a triangle list.
  virtual void DrawMesh(MeshBuffer* mesh, std::uint32_t firstIndex, std::uint32_t indexCount) = 0;

  // The back buffer as packed ARGB, row by row from the top (tests and
  // screenshots). False when the backend cannot read it.
  virtual bool ReadBackBuffer(std::vector<std::uint32_t>& argb) = 0;

 private:
  struct StateBlock {
    std::map<int, std::uint32_t> render;
    std::map<int, std::uint32_t> stage0;
  };
  DeviceState state_;
  bool recording_ = false;
  StateBlock recordingBlock_;
  std::map<StateBlockId, StateBlock> blocks_;
  StateBlockId nextBlockId_ = 1;
};

}  // namespace gfx
