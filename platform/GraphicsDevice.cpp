/*
 * Holds the device's current state in memory and lets groups of render and texture stage settings
 * be recorded and replayed. Setters write to the live state, except that between BeginStateBlock
 * and EndStateBlock the render and stage setters write to the block being recorded. Transforms,
 * material, light and texture bypass recording and take effect at once. EndStateBlock files the
 * block under an id, and ApplyStateBlock copies its values back over the live state.
 */
#include "platform/GraphicsDevice.h"

namespace gfx {

DeviceState DefaultDeviceState() {
  DeviceState s;
  auto rs = [&s](RenderState r, std::uint32_t v) { s.render[static_cast<int>(r)] = v; };
  rs(RenderState::ZEnable, 1);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::Lighting, 1);
  rs(RenderState::CullMode, Cull::CCW);
  rs(RenderState::ShadeMode, Shade::Gouraud);
  rs(RenderState::FillMode, Fill::Solid);
  rs(RenderState::AlphaBlendEnable, 0);
  // One and Zero give source * 1 + destination * 0, so switching blending on without choosing
  // factors still draws opaque.
  rs(RenderState::SrcBlend, Blend::One);
  rs(RenderState::DestBlend, Blend::Zero);
  rs(RenderState::AlphaTestEnable, 0);
  rs(RenderState::AlphaRef, 0);
  rs(RenderState::AlphaFunc, Compare::Always);
  rs(RenderState::ZFunc, Compare::LessEqual);
  rs(RenderState::Clipping, 1);
  rs(RenderState::Ambient, 0);
  auto ts = [&s](TextureStageState t, std::uint32_t v) { s.stage0[static_cast<int>(t)] = v; };
  ts(TextureStageState::ColorOp, TextureOp::Modulate);
  ts(TextureStageState::ColorArg1, TextureArg::Texture);
  ts(TextureStageState::ColorArg2, TextureArg::Current);
  // Alpha comes from the texture alone until this is changed; the second argument is set but plays
  // no part in SelectArg1.
  ts(TextureStageState::AlphaOp, TextureOp::SelectArg1);
  ts(TextureStageState::AlphaArg1, TextureArg::Texture);
  ts(TextureStageState::AlphaArg2, TextureArg::Current);
  ts(TextureStageState::MinFilter, Filter::Point);
  ts(TextureStageState::MagFilter, Filter::Point);
  ts(TextureStageState::MipFilter, Filter::None);
  ts(TextureStageState::AddressU, Address::Wrap);
  ts(TextureStageState::AddressV, Address::Wrap);
  return s;
}

GraphicsDevice::GraphicsDevice() : state_(DefaultDeviceState()) {}

void GraphicsDevice::SetRenderState(RenderState state, std::uint32_t value) {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(RenderState::Count)) return;
  // While recording, the live value stays as it was, and setting the same state twice keeps only
  // the last value.
  if (recording_) recordingBlock_.render[i] = value;
  else state_.render[i] = value;
}

std::uint32_t GraphicsDevice::GetRenderState(RenderState state) const {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(RenderState::Count)) return 0;
  // Reads the live state even during recording, so a value just recorded is not seen here until
  // its block is applied.
  return state_.render[i];
}

void GraphicsDevice::SetTextureStageState(TextureStageState state, std::uint32_t value) {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(TextureStageState::Count)) return;
  if (recording_) recordingBlock_.stage0[i] = value;
  else state_.stage0[i] = value;
}

std::uint32_t GraphicsDevice::GetTextureStageState(TextureStageState state) const {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(TextureStageState::Count)) return 0;
  return state_.stage0[i];
}

void GraphicsDevice::SetTransform(TransformKind kind, const Matrix4& m) {
  switch (kind) {
    case TransformKind::World: state_.world = m; break;
    case TransformKind::View: state_.view = m; break;
    case TransformKind::Projection: state_.projection = m; break;
  }
}

const Matrix4& GraphicsDevice::GetTransform(TransformKind kind) const {
  switch (kind) {
    case TransformKind::View: return state_.view;
    case TransformKind::Projection: return state_.projection;
    default: return state_.world;
  }
}

void GraphicsDevice::SetMaterial(const Material& material) { state_.material = material; }

void GraphicsDevice::SetLight(int index, const Light& light) {
  // Only light 0 is kept; calls for other indices are ignored.
  if (index == 0) state_.light0 = light;
}

void GraphicsDevice::LightEnable(int index, bool enable) {
  if (index == 0) state_.light0Enabled = enable;
}

void GraphicsDevice::SetTexture(int stage, Texture* texture) {
  if (stage == 0) state_.texture0 = texture;
}

void GraphicsDevice::BeginStateBlock() {
  recording_ = true;
  // Beginning again before an end throws away what was recorded so far.
  recordingBlock_ = StateBlock{};
}

StateBlockId GraphicsDevice::EndStateBlock() {
  // An end without a begin stores nothing and returns 0.
  if (!recording_) return 0;
  recording_ = false;
  const StateBlockId id = nextBlockId_++;
  blocks_[id] = std::move(recordingBlock_);
  recordingBlock_ = StateBlock{};
  return id;
}

void GraphicsDevice::ApplyStateBlock(StateBlockId id) {
  auto it = blocks_.find(id);
  if (it == blocks_.end()) return;
  // Only states set during recording are touched; the others keep their live values. The block
  // stays stored and can be applied again. Applying writes to the live state even while another
  // block is being recorded.
  for (const auto& [i, v] : it->second.render) state_.render[i] = v;
  for (const auto& [i, v] : it->second.stage0) state_.stage0[i] = v;
}

// Values the block has already applied remain in force; an unknown id does nothing.
void GraphicsDevice::DeleteStateBlock(StateBlockId id) { blocks_.erase(id); }

}  // namespace gfx
