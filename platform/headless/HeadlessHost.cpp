/*
 * Simulates a window system with queues and flags, so that a game loop runs without real waiting.
 * PeekMessage first hands the raw input to the sink and then reports whether messages remain,
 * which GetMessage takes in posting order. CreateDevice gives a device only after CreateMainWindow
 * has succeeded, and sizes it from the description stored there.
 */
#include "platform/headless/HeadlessHost.h"

namespace headless {

bool HeadlessHost::CreateMainWindow(const platform::WindowDesc& desc,
                                    const std::function<void()>& onCreate) {
  if (failWindow_) return false;
  windowDesc = desc;
  // Set before onCreate, so that the callback already finds a window and can create the device.
  hasWindow_ = true;
  if (onCreate) onCreate();
  return true;
}

void HeadlessHost::ShowMainWindow(bool windowed) {
  shown_ = true;
  shownWindowed = windowed;
}

void HeadlessHost::DestroyMainWindow() {
  hasWindow_ = false;
  shown_ = false;
}

std::unique_ptr<gfx::GraphicsDevice> HeadlessHost::CreateDevice(bool) {
  if (failDevice_ || !hasWindow_) return nullptr;
  auto d = std::make_unique<RecordingDevice>(windowDesc.clientWidth, windowDesc.clientHeight);
  device = d.get();
  return d;
}

platform::MessageBoxAnswer HeadlessHost::ShowMessageBox(const std::string& text,
                                                        const std::string& caption,
                                                        platform::MessageBoxButtons buttons,
                                                        platform::MessageBoxIcon icon) {
  boxes.push_back({text, caption, buttons, icon});
  // Boxes with only an Ok button use up no scripted answer.
  if (buttons == platform::MessageBoxButtons::Ok) return platform::MessageBoxAnswer::Ok;
  if (answers_.empty()) return defaultAnswer_;
  const auto a = answers_.front();
  answers_.pop_front();
  return a;
}

bool HeadlessHost::PeekMessage() {
  while (!rawInputs_.empty()) {
    const platform::RawInput input = rawInputs_.front();
    // Removed before delivery, so the sink may queue more input, which this same loop then
    // delivers.
    rawInputs_.pop_front();
    if (sink_) sink_->OnRawInput(input);
  }
  return !messages_.empty();
}

bool HeadlessHost::GetMessage(platform::Message& out) {
  if (messages_.empty()) {
    // An empty queue reads as Quit with code 0, so a message loop ends instead of blocking.
    out = platform::Message{platform::MessageId::Quit, 0, 0};
    return false;
  }
  out = messages_.front();
  messages_.pop_front();
  return out.id != platform::MessageId::Quit;
}

void HeadlessHost::WaitMessage(int timeoutMs) {
  ++waitCalls;
  // An endless wait (negative) moves the clock by 1; with a message queued the clock stands still.
  if (clock_ && messages_.empty()) clock_->Advance(timeoutMs < 0 ? 1 : timeoutMs);
}

void HeadlessHost::PostMessage(const platform::Message& message) { messages_.push_back(message); }

void HeadlessHost::PostQuit(int exitCode) {
  messages_.push_back(platform::Message{platform::MessageId::Quit, exitCode, 0});
}

void HeadlessHost::Post(platform::MessageId id, std::int64_t wParam) {
  PostMessage(platform::Message{id, wParam, 0});
}

}  // namespace headless
