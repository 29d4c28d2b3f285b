#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Stopwatch.h"
#include "engine/Viewport.h"
#include "platform/GraphicsDevice.h"
#include "platform/Host.h"
#include "platform/Result.h"

namespace platform {
class AudioBackend;
}

// Light 0 as the game sets it: directional, from above and in front.
gfx::Light GameLight0();

// The states the game's two recorded state blocks hold: the default block
// (applied at start and at every scene start) and the alpha-blend block.
void SetDefaultRenderStates(gfx::GraphicsDevice& device);
void SetAlphaBlendStates(gfx::GraphicsDevice& device);

// The base of the one App: it owns the window, the graphics device, the audio
// backend's lifetime, the two recorded state blocks and light 0, and runs the
// message loop with its fixed logic period. It knows nothing of the game: it
// calls seven hooks that the App overrides and shows every window message to
// HandleMessage first.
class AppFramework {
 public:
  AppFramework(platform::Host& host, platform::AudioBackend* audio);
  virtual ~AppFramework();
  AppFramework(const AppFramework&) = delete;
  AppFramework& operator=(const AppFramework&) = delete;

  // Start-up, in order: window (the window-mode question is asked while it is
  // created), show it, audio, device (which runs hooks 0 and 1), light 0,
  // state blocks, default states, hook 2. The first failure ends it; its step
  // is named by FailedStep().
  Result Create();
  // The message loop; returns the exit code of the quit message.
  int Run();
  // One pass of the loop: a message, a wait while minimised, or a frame.
  // Returns true when the quit message was taken (its code in `exitCode`).
  bool RunOnePass(int& exitCode);

  // One step (when the logic period has passed) and one draw.
  Result RenderFrame();

  void ApplyDefaultStates();
  void ApplyAlphaBlendState();

  const std::string& FailedStep() const { return failedStep_; }

  // The hooks.
  virtual Result InitApp() { return kOk; }                // 0
  virtual Result LoadSceneResources() { return kOk; }     // 1
  virtual Result StartScene() { return kOk; }             // 2
  virtual Result StepFrame() { return kOk; }              // 3
  virtual Result DrawScene() { return kOk; }              // 4
  virtual Result ReleaseSceneResources() { return kOk; }  // 5
  virtual void ShutdownApp() {}                          // 6

  // Every window message comes here first.
  virtual std::int64_t HandleMessage(const platform::Message& message);

  bool IsWindowed() const { return windowed_ != 0; }
  bool IsActive() const { return active_ != 0; }
  gfx::GraphicsDevice* Device() const { return device_.get(); }
  platform::Host& GetHost() const { return host_; }
  platform::AudioBackend* Audio() const { return audio_; }
  const Viewport& GetViewport() const { return viewport_; }

 protected:
  Result CreateMainWindow();
  void InitAudio();
  Result InitGraphics();
  void CreateStateBlocks();
  void DeleteStateBlocks();
  void ShutdownGraphics();
  void ShutdownAudio();
  // The exit confirmation asked on a close request.
  void ConfirmExit();
  // Names the start-up step that failed, with detail (e.g. which file).
  void SetFailedStep(const std::string& step) { failedStep_ = step; }

  platform::Host& host_;
  platform::AudioBackend* audio_;

  std::string caption_ = "D3D8 Application";
  int clientWidth_ = 800;
  int clientHeight_ = 600;
  int windowed_ = 1;
  int active_ = 1;
  bool exiting_ = false;  // "Yes" was answered: later close requests are dropped
  std::uint32_t clearColor_ = 0xFF000000u;
  float logicPeriod_ = 0.016f;
  Stopwatch frameTimer_;

  std::unique_ptr<gfx::GraphicsDevice> device_;
  Viewport viewport_;
  gfx::Light light0_;
  gfx::StateBlockId defaultStateBlock_ = 0;
  gfx::StateBlockId alphaBlendStateBlock_ = 0;

 private:
  std::string failedStep_;
};
