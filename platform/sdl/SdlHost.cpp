#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <vector>

#include "platform/Cp932.h"
#include "platform/sdl/GlDevice.h"
#include "platform/sdl/SdlPlatform.h"

namespace sdl {
namespace {

using platform::Message;
using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageId;
using platform::RawInput;

// The window icon, drawn here: a small tank on a transparent ground.
std::vector<std::uint32_t> MakeIcon(int& size) {
  size = 32;
  std::vector<std::uint32_t> px(32 * 32, 0);
  auto fill = [&](int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) px[y * 32 + x] = c;
  };
  fill(3, 20, 28, 27, 0xFF303030u);   // tracks
  for (int x = 5; x <= 26; x += 4) fill(x, 22, x + 1, 25, 0xFF707070u);  // wheels
  fill(6, 14, 25, 19, 0xFF4F6B2Au);   // hull
  fill(11, 9, 20, 13, 0xFF6B8C3Au);   // turret
  fill(20, 10, 30, 11, 0xFF2A2A2Au);  // barrel
  return px;
}

#ifdef __SANITIZE_ADDRESS__
// The leak checker runs after SDL has unloaded the GL driver, whose one-time
// allocations then show up as leaks with no module name to suppress them by.
// Sanitizer builds keep the driver loaded for the life of the process
// (this one reference is suppressed below by its name).
// Two frames of our own, so the leak report names this one even though SDL
// keeps no frame pointers.
__attribute__((noinline)) int LoadGlDriver() {
  const int r = SDL_GL_LoadLibrary(nullptr);
  asm volatile("" ::: "memory");  // no tail call: keep this frame
  return r;
}
__attribute__((noinline)) void KeepGlDriverLoaded() {
  static const bool loaded = LoadGlDriver() == 0;
  (void)loaded;
}
#else
void KeepGlDriverLoaded() {}
#endif

int AxisToRange(int v) {
  // -32768..32767 onto 0..2000 with the rest position at 1000.
  return v >= 0 ? 1000 + (v * 1000 + 16383) / 32767 : 1000 - (-v * 1000 + 16384) / 32768;
}

class SdlHost final : public platform::Host {
 public:
  explicit SdlHost(const HostOptions& options) : options_(options) {}
  ~SdlHost() override {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    window_.reset();
    session_.reset();
  }

  bool Start() {
    // Let SIGINT and SIGTERM end the process as usual; closing the window is
    // how the player asks to quit, and only that asks for confirmation.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window close request must not also become SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Mesa's software renderer starts one thread per core and wakes them all
    // for every 800 x 600 frame; two rasterise it as fast at a fraction of the
    // wake-ups (measured: the idle title drops from about 24 % of a core to
    // 17 %). Hardware drivers ignore it; a value the player set is kept.
    setenv("LP_NUM_THREADS", "2", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "tessarin-grux: the video system cannot start: %s\n", SDL_GetError());
      return false;
    }
    session_ = std::make_shared<SdlSession>();
    session_->subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    // Controllers are optional.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      controllersOn_ = true;
      session_->subsystems |= SDL_INIT_GAMECONTROLLER;
    }
    KeepGlDriverLoaded();
    userEvent_ = SDL_RegisterEvents(1);
    return userEvent_ != static_cast<Uint32>(-1);
  }

  bool CreateMainWindow(const platform::WindowDesc& desc,
                        const std::function<void()>& onCreate) override {
    if (window_) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the device draws into its own picture
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const std::string caption = platform::Cp932ToUtf8(desc.captionCp932);
    SDL_Window* w = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                     SDL_WINDOWPOS_UNDEFINED, desc.clientWidth,
                                     desc.clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
      std::fprintf(stderr, "tessarin-grux: the window cannot be created: %s\n", SDL_GetError());
      return false;
    }
    window_ = std::make_shared<GlWindow>();
    window_->session = session_;
    window_->window = w;
    desc_ = desc;
    int iconSize = 0;
    std::vector<std::uint32_t> icon = MakeIcon(iconSize);
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            icon.data(), iconSize, iconSize, 32, iconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(w, s);
      SDL_FreeSurface(s);
    }
    shown_ = false;
    minimised_ = false;
    if (onCreate) onCreate();
    return true;
  }

  void ShowMainWindow(bool windowed) override {
    if (!window_) return;
    if (!windowed) {
      // Cover the desktop ourselves too: without a window manager nothing
      // acts on the full-screen request.
      SDL_Window* w = window_->window;
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &bounds) == 0) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        SDL_SetWindowSize(w, bounds.w, bounds.h);
      }
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowWindow(window_->window);
    SDL_RaiseWindow(window_->window);
    shown_ = true;
  }

  void DestroyMainWindow() override {
    if (!window_) return;
    // The window itself goes when the device and the last texture are gone.
    SDL_HideWindow(window_->window);
    window_.reset();
    shown_ = false;
  }

  bool HasWindow() const override { return window_ != nullptr; }

  std::unique_ptr<gfx::GraphicsDevice> CreateDevice(bool) override {
    if (!window_) return nullptr;
    if (!window_->context) {
      SDL_GLContext ctx = SDL_GL_CreateContext(window_->window);
      if (!ctx) {
        std::fprintf(stderr, "tessarin-grux: no OpenGL 3.3 context: %s\n", SDL_GetError());
        return nullptr;
      }
      window_->context = ctx;
      if (!window_->gl.Load()) return nullptr;
      GLint major = 0, minor = 0;
      window_->gl.GetIntegerv(GL_MAJOR_VERSION, &major);
      window_->gl.GetIntegerv(GL_MINOR_VERSION, &minor);
      if (major * 10 + minor < 33) {
        std::fprintf(stderr, "tessarin-grux: OpenGL %d.%d is too old (3.3 needed)\n", major, minor);
        return nullptr;
      }
      GLint n = 0;
      window_->gl.GetIntegerv(GL_NUM_EXTENSIONS, &n);
      for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(window_->gl.GetStringi(GL_EXTENSIONS, i));
        if (e && std::string(e) == "GL_EXT_texture_compression_s3tc") window_->hasS3tc = true;
      }
      // The loop paces itself; a swap must never wait for the display.
      SDL_GL_SetSwapInterval(0);
    }
    SDL_GL_MakeCurrent(window_->window, window_->context);
    return GlDevice::Create(window_, desc_.clientWidth, desc_.clientHeight);
  }

  MessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                  MessageBoxButtons buttons,
                                  platform::MessageBoxIcon icon) override {
    if (options_.answerBox) {
      const MessageBoxAnswer a = options_.answerBox(text, caption, buttons);
      return buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Ok : a;
    }
    const std::string textUtf8 = platform::Cp932ToUtf8(text);
    const std::string captionUtf8 = platform::Cp932ToUtf8(caption);
    SDL_MessageBoxButtonData yesNo[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "はい"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "いいえ"},
    };
    SDL_MessageBoxButtonData ok[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 3, "OK"},
    };
    SDL_MessageBoxData data{};
    data.flags = (icon == platform::MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR
                                                          : SDL_MESSAGEBOX_INFORMATION) |
                 SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window_ ? window_->window : nullptr;
    data.title = captionUtf8.c_str();
    data.message = textUtf8.c_str();
    data.numbuttons = buttons == MessageBoxButtons::Ok ? 1 : 2;
    data.buttons = buttons == MessageBoxButtons::Ok ? ok : yesNo;
    int id = -1;
    if (SDL_ShowMessageBox(&data, &id) != 0) {
      std::fprintf(stderr, "tessarin-grux: message box \"%s\" cannot be shown: %s\n",
                   captionUtf8.c_str(), SDL_GetError());
      return MessageBoxAnswer::Dismissed;
    }
    switch (id) {
      case 1: return MessageBoxAnswer::Yes;
      case 2: return MessageBoxAnswer::No;
      case 3: return MessageBoxAnswer::Ok;
      default: return MessageBoxAnswer::Dismissed;
    }
  }

  bool PeekMessage() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    return !queue_.empty();
  }

  bool GetMessage(Message& out) override {
    while (queue_.empty()) {
      SDL_Event e;
      if (!SDL_WaitEvent(&e)) {
        SDL_Delay(1);
        continue;
      }
      Translate(e);
    }
    out = queue_.front();
    queue_.pop_front();
    return out.id != MessageId::Quit;
  }

  void WaitMessage(int timeoutMs) override {
    if (!queue_.empty()) return;
    // Events that make no message (mouse motion, keys) do not end the wait,
    // so moving the mouse never draws extra frames.
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs < 0 ? 0 : timeoutMs);
    while (queue_.empty()) {
      SDL_Event e;
      int got;
      if (timeoutMs < 0) {
        got = SDL_WaitEvent(&e);
      } else {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline) return;
        got = SDL_WaitEventTimeout(&e, static_cast<int>(deadline - now));
      }
      if (got) {
        Translate(e);
        while (SDL_PollEvent(&e)) Translate(e);
      }
    }
  }

  void PostMessage(const Message& m) override {
    SDL_Event e{};
    e.type = userEvent_;
    e.user.code = static_cast<Sint32>(m.id);
    e.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(m.wParam));
    e.user.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(m.lParam));
    if (SDL_PushEvent(&e) < 0)
      std::fprintf(stderr, "tessarin-grux: a message was lost: %s\n", SDL_GetError());
  }

  void PostQuit(int exitCode) override { PostMessage(Message{MessageId::Quit, exitCode, 0}); }

  void SetRawInputSink(platform::RawInputSink* sink) override { sink_ = sink; }

  bool IsActive() const override { return window_ && shown_ && !minimised_; }

 private:
  void Queue(MessageId id, std::int64_t wParam = 0) { queue_.push_back(Message{id, wParam, 0}); }

  void Raw(RawInput::Type type, int device, int code, int value = 0) {
    if (!sink_) return;
    RawInput r;
    r.type = type;
    r.device = device;
    r.code = code;
    r.value = value;
    sink_->OnRawInput(r);
  }

  int PadNumber(SDL_JoystickID id) const {
    auto it = pads_.find(id);
    return it == pads_.end() ? 0 : it->second.number;
  }

  void Translate(const SDL_Event& e) {
    if (e.type == userEvent_) {
      queue_.push_back(Message{static_cast<MessageId>(e.user.code),
                               static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(e.user.data1)),
                               static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(e.user.data2))});
      return;
    }
    switch (e.type) {
      case SDL_QUIT: Queue(MessageId::Close); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Queue(MessageId::Close); break;
          case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            Queue(MessageId::Activate, 1);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimised_) {
              minimised_ = false;
              Queue(MessageId::Activate, 0);
            }
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            if (queue_.empty() || queue_.back().id != MessageId::Paint) Queue(MessageId::Paint);
            break;
          default: break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT)
          Queue(down ? MessageId::LButtonDown : MessageId::LButtonUp);
        else if (e.button.button == SDL_BUTTON_RIGHT)
          Queue(down ? MessageId::RButtonDown : MessageId::RButtonUp);
        break;
      }
      case SDL_KEYDOWN:
        if (e.key.repeat) break;
        // Without a window manager (full screen on a bare X server) nothing
        // else turns Alt+F4 into a close request.
        if (e.key.keysym.scancode == SDL_SCANCODE_F4 && (e.key.keysym.mod & KMOD_ALT))
          Queue(MessageId::Close);
        Raw(RawInput::Type::KeyDown, 0, e.key.keysym.scancode);
        break;
      case SDL_KEYUP:
        Raw(RawInput::Type::KeyUp, 0, e.key.keysym.scancode);
        break;
      case SDL_CONTROLLERDEVICEADDED: {
        if (!controllersOn_) break;
        SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
        if (!gc) break;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        if (pads_.count(id)) {  // already open: drop the extra reference
          SDL_GameControllerClose(gc);
          break;
        }
        // The smallest free number, so a controller keeps its number while
        // attached and a re-plugged one takes the freed place.
        int number = 1;
        for (bool taken = true; taken; ) {
          taken = false;
          for (const auto& [pid, pad] : pads_)
            if (pad.number == number) { taken = true; ++number; break; }
        }
        pads_[id] = Pad{gc, number};
        Raw(RawInput::Type::PadAdded, number, 0);
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) break;
        const int number = it->second.number;
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
        Raw(RawInput::Type::PadRemoved, number, 0);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const int n = PadNumber(e.cbutton.which))
          Raw(e.type == SDL_CONTROLLERBUTTONDOWN ? RawInput::Type::PadButtonDown
                                                 : RawInput::Type::PadButtonUp,
              n, e.cbutton.button);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (const int n = PadNumber(e.caxis.which))
          Raw(RawInput::Type::PadAxis, n, e.caxis.axis, AxisToRange(e.caxis.value));
        break;
      default: break;
    }
  }

  struct Pad {
    SDL_GameController* controller = nullptr;
    int number = 0;
  };

  HostOptions options_;
  std::shared_ptr<SdlSession> session_;
  std::shared_ptr<GlWindow> window_;
  platform::WindowDesc desc_;
  bool controllersOn_ = false;
  bool shown_ = false;
  bool minimised_ = false;
  Uint32 userEvent_ = 0;
  std::deque<Message> queue_;
  platform::RawInputSink* sink_ = nullptr;
  std::map<SDL_JoystickID, Pad> pads_;
};

// Answers from TG_TEST_MESSAGEBOX_ANSWERS, reported on standard error.
HostOptions OptionsFromEnvironment() {
  HostOptions o;
  const char* env = std::getenv("TG_TEST_MESSAGEBOX_ANSWERS");
  if (!env) return o;
  auto answers = std::make_shared<std::deque<std::string>>();
  std::stringstream ss(env);
  for (std::string w; std::getline(ss, w, ',');) answers->push_back(w);
  o.answerBox = [answers](const std::string& text, const std::string& caption,
                          MessageBoxButtons buttons) {
    MessageBoxAnswer a = MessageBoxAnswer::Ok;
    std::string word = "ok";
    if (buttons == MessageBoxButtons::YesNo) {
      word = answers->empty() ? "dismiss" : answers->front();
      if (!answers->empty()) answers->pop_front();
      a = word == "yes" ? MessageBoxAnswer::Yes
                        : (word == "no" ? MessageBoxAnswer::No : MessageBoxAnswer::Dismissed);
    }
    std::string flat = platform::Cp932ToUtf8(text);
    for (char& c : flat)
      if (c == '\n') c = ' ';
    std::fprintf(stderr, "tessarin-grux: test answer \"%s\" to box \"%s\": %s\n", word.c_str(),
                 platform::Cp932ToUtf8(caption).c_str(), flat.c_str());
    return a;
  };
  return o;
}

}  // namespace

std::unique_ptr<platform::Host> CreateHost(const HostOptions& options) {
  auto host = std::make_unique<SdlHost>(options);
  if (!host->Start()) return nullptr;
  return host;
}

std::unique_ptr<platform::Host> CreateHost() { return CreateHost(OptionsFromEnvironment()); }

}  // namespace sdl

// Leak reports the sanitizer build must not count: memory the system's GL
// and X libraries keep for the life of the process (driver tables loaded
// once, never freed).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:KeepGlDriverLoaded\n"
         "leak:libEGL_mesa.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGLdispatch.so\n"
         "leak:libgallium\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libdbus-1.so\n";
}
