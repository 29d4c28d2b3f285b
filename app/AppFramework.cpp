#include "app/AppFramework.h"

#include <algorithm>
#include <cmath>

#include "engine/TextLabel.h"
#include "platform/Clock.h"

using gfx::RenderState;
using gfx::TextureStageState;

AppFramework::AppFramework(platform::Host& host, platform::AudioBackend* audio)
    : host_(host), audio_(audio) {
  frameTimer_.Reset();
}

AppFramework::~AppFramework() {
  // The labels must not keep drawing on a device that is going away.
  if (device_) TextLabel::SetDevice(nullptr);
}

Result AppFramework::Create() {
  auto step = [this](const char* name, Result r) {
    if (Failed(r) && failedStep_.empty()) failedStep_ = name;
    return r;
  };
  Result r;
  if (Failed(r = step("window creation", CreateMainWindow()))) return r;
  host_.ShowMainWindow(windowed_ != 0);
  InitAudio();
  if (Failed(r = InitGraphics())) return r;  // names its own step
  CreateStateBlocks();
  ApplyDefaultStates();
  if (Failed(r = step("scene start", StartScene()))) return r;
  return kOk;
}

Result AppFramework::CreateMainWindow() {
  platform::WindowDesc desc;
  desc.captionCp932 = caption_;
  desc.clientWidth = clientWidth_;
  desc.clientHeight = clientHeight_;
  const bool ok = host_.CreateMainWindow(desc, [this] {
    platform::Message m;
    m.id = platform::MessageId::Create;
    HandleMessage(m);
  });
  return ok ? kOk : kFail;
}

void AppFramework::InitAudio() {
  // Sound is optional: a machine without an audio device plays silently, so
  // nothing here can fail the start-up.
}

Result AppFramework::InitGraphics() {
  viewport_ = Viewport{0, 0, clientWidth_, clientHeight_, 0.0f, 1.0f};
  device_ = host_.CreateDevice(windowed_ != 0);
  if (!device_) {
    failedStep_ = "graphics device creation";
    return kFail;
  }
  device_->SetRenderState(RenderState::ZEnable, 1);

  light0_ = GameLight0();
  TextLabel::SetDevice(device_.get());

  if (Failed(InitApp())) {
    if (failedStep_.empty()) failedStep_ = "game initialisation";
    return kFail;
  }
  if (Failed(LoadSceneResources())) {
    failedStep_ = "first scene load";
    return kFail;
  }
  device_->SetLight(0, light0_);
  device_->LightEnable(0, true);
  return kOk;
}

gfx::Light GameLight0() {
  gfx::Light light;
  light.type = gfx::LightType::Directional;
  light.diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
  light.specular = {0, 0, 0, 0};
  light.ambient = {0.2f, 0.2f, 0.2f, 0.0f};
  const float len = std::sqrt(0.0f + 1.8f * 1.8f + 1.0f);
  light.direction = {0.0f, -1.8f / len, 1.0f / len};
  return light;
}

void SetDefaultRenderStates(gfx::GraphicsDevice& d) {
  namespace G = gfx;
  d.SetRenderState(RenderState::CullMode, G::Cull::CCW);
  d.SetRenderState(RenderState::Lighting, 1);
  d.SetRenderState(RenderState::ShadeMode, G::Shade::Gouraud);
  d.SetRenderState(RenderState::ZEnable, 1);
  d.SetRenderState(RenderState::ZWriteEnable, 1);
  d.SetRenderState(RenderState::StencilEnable, 0);
  d.SetRenderState(RenderState::EdgeAntialias, 0);
  d.SetRenderState(RenderState::Clipping, 1);
  d.SetRenderState(RenderState::EdgeAntialias, 0);
  d.SetRenderState(RenderState::ClipPlaneEnable, 0);
  d.SetRenderState(RenderState::VertexBlend, 0);
  d.SetRenderState(RenderState::IndexedVertexBlendEnable, 0);
  d.SetRenderState(RenderState::FogEnable, 0);
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, G::Blend::SrcAlpha);
  d.SetRenderState(RenderState::DestBlend, G::Blend::InvSrcAlpha);
  d.SetTextureStageState(TextureStageState::ColorOp, G::TextureOp::Modulate);
  d.SetTextureStageState(TextureStageState::ColorArg1, G::TextureArg::Texture);
  d.SetTextureStageState(TextureStageState::ColorArg2, G::TextureArg::Diffuse);
  d.SetTextureStageState(TextureStageState::AlphaOp, G::TextureOp::Modulate);
  d.SetTextureStageState(TextureStageState::AlphaArg1, G::TextureArg::Texture);
  d.SetTextureStageState(TextureStageState::AlphaArg2, G::TextureArg::Diffuse);
  d.SetTextureStageState(TextureStageState::MinFilter, G::Filter::None);
  d.SetTextureStageState(TextureStageState::MagFilter, G::Filter::None);
  d.SetTextureStageState(TextureStageState::MipFilter, G::Filter::None);
  d.SetRenderState(RenderState::FillMode, G::Fill::Solid);
  d.SetRenderState(RenderState::AlphaTestEnable, 0);
}

void SetAlphaBlendStates(gfx::GraphicsDevice& d) {
  namespace G = gfx;
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, G::Blend::SrcAlpha);
  d.SetRenderState(RenderState::DestBlend, G::Blend::InvSrcAlpha);
}

void AppFramework::CreateStateBlocks() {
  gfx::GraphicsDevice& d = *device_;
  d.BeginStateBlock();
  SetDefaultRenderStates(d);
  defaultStateBlock_ = d.EndStateBlock();
  d.BeginStateBlock();
  SetAlphaBlendStates(d);
  alphaBlendStateBlock_ = d.EndStateBlock();
}

void AppFramework::DeleteStateBlocks() {
  if (!device_) return;
  if (defaultStateBlock_) device_->DeleteStateBlock(defaultStateBlock_);
  if (alphaBlendStateBlock_) device_->DeleteStateBlock(alphaBlendStateBlock_);
  defaultStateBlock_ = alphaBlendStateBlock_ = 0;
}

void AppFramework::ApplyDefaultStates() {
  if (device_ && defaultStateBlock_) device_->ApplyStateBlock(defaultStateBlock_);
}

void AppFramework::ApplyAlphaBlendState() {
  if (device_ && alphaBlendStateBlock_) device_->ApplyStateBlock(alphaBlendStateBlock_);
}

Result AppFramework::RenderFrame() {
  if (frameTimer_.Elapsed() >= logicPeriod_) {
    if (Failed(StepFrame())) return kFail;  // nothing is drawn in this pass
    frameTimer_.Restart();  // the next step is due one period after this one ended
  }
  if (!device_) return kFail;
  device_->Clear(clearColor_, 1.0f);
  device_->BeginScene();
  const Result r = DrawScene();
  device_->EndScene();
  device_->Present();
  return r;
}

std::int64_t AppFramework::HandleMessage(const platform::Message& message) {
  using platform::MessageId;
  switch (message.id) {
    case MessageId::Activate:
      active_ = message.wParam == 0 ? 1 : 0;
      return 0;
    case MessageId::Paint:
      if (device_ && Failed(RenderFrame())) ConfirmExit();
      return 0;
    case MessageId::Close:
      ConfirmExit();
      return 0;
    default:
      return 0;
  }
}

void AppFramework::ConfirmExit() {
  // Requests queued while the question was open arrive after the shut-down.
  if (exiting_) return;
  const auto answer = host_.ShowMessageBox("終了してもよいですか？", "終了確認",
                                           platform::MessageBoxButtons::YesNo,
                                           platform::MessageBoxIcon::Question);
  if (answer != platform::MessageBoxAnswer::Yes) return;  // No, or dismissed: play on
  exiting_ = true;
  host_.DestroyMainWindow();
  ShutdownGraphics();
  ShutdownAudio();
  host_.PostQuit(0);
}

void AppFramework::ShutdownGraphics() {
  active_ = 0;
  if (device_) {
    IgnoreFailure(ReleaseSceneResources(), "shutting down goes on whatever a scene gives back");
    DeleteStateBlocks();
    // Labels that outlive the device (the message window's) drop their glyph
    // atlases now, while the device can still free them.
    TextLabel::SetDevice(nullptr);
    device_.reset();
  }
  ShutdownApp();
}

void AppFramework::ShutdownAudio() {
  // The audio backend belongs to whoever created it (main); the game's sound
  // objects were released by ShutdownApp.
}

bool AppFramework::RunOnePass(int& exitCode) {
  if (host_.PeekMessage()) {
    platform::Message m;
    if (!host_.GetMessage(m)) {
      exitCode = static_cast<int>(m.wParam);
      return true;
    }
    HandleMessage(m);
    return false;
  }
  if (!active_ || !host_.HasWindow()) {
    host_.WaitMessage(-1);
    return false;
  }
  if (Failed(RenderFrame())) {
    platform::Message close;
    close.id = platform::MessageId::Close;
    HandleMessage(close);
    return false;
  }
  // Pace the idle loop: sleep until the next logic step is due instead of
  // spinning a core. The picture changes only when the logic steps, so each
  // step is followed by one draw (30 frames a second); messages still wake
  // the loop at once.
  const float sinceStep = frameTimer_.Elapsed();
  const int wait =
      std::max(0, static_cast<int>(std::ceil((logicPeriod_ - sinceStep) * 1000.0f)));
  if (wait > 0) host_.WaitMessage(wait);
  return false;
}

int AppFramework::Run() {
  int exitCode = 0;
  while (!RunOnePass(exitCode)) {
  }
  return exitCode;
}
