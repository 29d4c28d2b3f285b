#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/headless/RecordingDevice.h"

namespace headless {

// A message box the game showed.
struct ShownBox {
  std::string text, caption;  // CP932
  platform::MessageBoxButtons buttons;
  platform::MessageBoxIcon icon;
};

// The host tests drive: messages and raw input are queued by the test,
// message boxes take scripted answers and are recorded, and the device is a
// RecordingDevice. With a ManualClock attached, WaitMessage moves that clock
// forward by the time it would have waited.
class HeadlessHost final : public platform::Host {
 public:
  bool CreateMainWindow(const platform::WindowDesc& desc,
                        const std::function<void()>& onCreate) override;
  void ShowMainWindow(bool windowed) override;
  void DestroyMainWindow() override;
  bool HasWindow() const override { return hasWindow_; }
  std::unique_ptr<gfx::GraphicsDevice> CreateDevice(bool windowed) override;

  platform::MessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                            platform::MessageBoxButtons buttons,
                                            platform::MessageBoxIcon icon) override;

  bool PeekMessage() override;
  bool GetMessage(platform::Message& out) override;
  void WaitMessage(int timeoutMs) override;
  void PostMessage(const platform::Message& message) override;
  void PostQuit(int exitCode) override;
  void SetRawInputSink(platform::RawInputSink* sink) override { sink_ = sink; }
  bool IsActive() const override { return hasWindow_ && shown_ && !minimised_; }

  // --- test controls
  void QueueAnswer(platform::MessageBoxAnswer answer) { answers_.push_back(answer); }
  // Answer given when no scripted answer is left.
  void SetDefaultAnswer(platform::MessageBoxAnswer answer) { defaultAnswer_ = answer; }
  void Post(platform::MessageId id, std::int64_t wParam = 0);
  // Delivered to the sink at the next PeekMessage, like window-system events.
  void QueueRawInput(const platform::RawInput& input) { rawInputs_.push_back(input); }
  size_t PendingRawInputs() const { return rawInputs_.size(); }
  void SetMinimised(bool minimised) { minimised_ = minimised; }
  void FailWindowCreation(bool fail) { failWindow_ = fail; }
  void FailDeviceCreation(bool fail) { failDevice_ = fail; }
  void AttachClock(platform::ManualClock* clock) { clock_ = clock; }

  std::vector<ShownBox> boxes;
  platform::WindowDesc windowDesc;
  bool shownWindowed = true;
  int waitCalls = 0;
  // The device the game is drawing with (owned by the game), or null.
  RecordingDevice* device = nullptr;

 private:
  bool hasWindow_ = false;
  bool shown_ = false;
  bool minimised_ = false;
  bool failWindow_ = false;
  bool failDevice_ = false;
  std::deque<platform::Message> messages_;
  std::deque<platform::RawInput> rawInputs_;
  std::deque<platform::MessageBoxAnswer> answers_;
  platform::MessageBoxAnswer defaultAnswer_ = platform::MessageBoxAnswer::Yes;
  platform::RawInputSink* sink_ = nullptr;
  platform::ManualClock* clock_ = nullptr;
};

}  // namespace headless
