#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/GraphicsDevice.h"

// The window system the game runs in: one main window, its message queue,
// message boxes, and the raw keyboard and controller events that the input
// manager turns into actions. Backends: SDL2 (platform/sdl) and a headless
// host that tests script (platform/headless).

namespace platform {

// Window messages, the ones the game's message handler acts on.
enum class MessageId {
  Create,        // sent while the window is created (before it is shown)
  Activate,      // wParam: 1 when the window is minimised, else 0
  Paint,         // the window needs drawing
  Close,         // close request: window close button, Alt+F4, or a failed frame
  LButtonDown, LButtonUp, RButtonDown, RButtonUp,
  MusicEvent,    // the music player has events waiting (end of piece)
  Quit,          // posted by PostQuit; GetMessage returns false on it
};

struct Message {
  MessageId id = MessageId::Paint;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
};

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxIcon { None, Question, Error };
// Dismissed: the box was closed without a button (the caller picks the safe
// answer).
enum class MessageBoxAnswer { Ok, Yes, No, Dismissed };

struct WindowDesc {
  std::string captionCp932;
  int clientWidth = 800;
  int clientHeight = 600;
};

// Raw device input. Keys are SDL scancodes (layout-independent); controller
// buttons and axes use SDL's game-controller numbering, axis values scaled to
// 0..2000 with 1000 at rest. Key repeat never reaches here.
struct RawInput {
  enum class Type { KeyDown, KeyUp, PadButtonDown, PadButtonUp, PadAxis, PadAdded, PadRemoved };
  Type type = Type::KeyDown;
  int device = 0;  // 0 = keyboard; controllers 1, 2, ... (stable while attached)
  int code = 0;    // scancode, button or axis
  int value = 0;   // axis position 0..2000
};

class RawInputSink {
 public:
  virtual ~RawInputSink() = default;
  virtual void OnRawInput(const RawInput& input) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Creates the main window, hidden. While it is created, Message::Create is
  // delivered by calling `onCreate` (the game asks the window-mode question there,
  // with the window as the boxes' owner). False when it cannot be created.
  virtual bool CreateMainWindow(const WindowDesc& desc, const std::function<void()>& onCreate) = 0;
  // Shows the window windowed (client area exactly the desc's size) or full
  // screen (desktop full screen, the picture scaled and letterboxed).
  virtual void ShowMainWindow(bool windowed) = 0;
  virtual void DestroyMainWindow() = 0;
  virtual bool HasWindow() const = 0;

  // The device drawing into the window's back buffer of the client size.
  virtual std::unique_ptr<gfx::GraphicsDevice> CreateDevice(bool windowed) = 0;

  // Blocks until answered. Texts are CP932.
  virtual MessageBoxAnswer ShowMessageBox(const std::string& textCp932,
                                          const std::string& captionCp932,
                                          MessageBoxButtons buttons, MessageBoxIcon icon) = 0;

  // --- message queue
  // True when a message is waiting (gathers pending window-system events).
  virtual bool PeekMessage() = 0;
  // Takes the next message, waiting for one; false when it is Quit.
  virtual bool GetMessage(Message& out) = 0;
  // Waits until a message arrives or timeoutMs passes (-1: no limit).
  virtual void WaitMessage(int timeoutMs) = 0;
  // Safe from any thread (the audio thread posts MusicEvent).
  virtual void PostMessage(const Message& message) = 0;
  virtual void PostQuit(int exitCode) = 0;

  // Receives keyboard and controller events while messages are gathered.
  virtual void SetRawInputSink(RawInputSink* sink) = 0;
  // True while the window is shown and not minimised.
  virtual bool IsActive() const = 0;
};

}  // namespace platform
