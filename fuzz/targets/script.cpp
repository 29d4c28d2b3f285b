// A script (an enciphered token file) run by the interpreter in the message
// window, headless with no device and no services: a bounded number of logic
// steps and decide presses, each of which must come back with a result the
// scenes know (waiting or ended), never crash, hang or recurse without end.
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "fuzz/targets/FuzzSupport.h"
#include "engine/TextLabel.h"
#include "platform/Clock.h"
#include "script/MessageWindow.h"

namespace {

namespace fs = std::filesystem;

// A game folder of the target's own: what "goto", "Load" and the saves reach.
// It holds the demo's scripts when the main build is there, so a jump to one
// of their names runs it.
fs::path g_root;

void MakeRoot() {
  // In memory where there is such a folder: every save syncs its file.
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  g_root = base / ("tg-fuzz-script-" + std::to_string(::getpid()));
  fs::remove_all(g_root, ec);
  fs::create_directories(g_root / "GameData/Text/savedata");
#ifdef TG_FUZZ_GAMEDATA
  const fs::path text = fs::path(TG_FUZZ_GAMEDATA) / "GameData/Text";
  if (fs::is_directory(text, ec))
    fs::copy(text, g_root / "GameData/Text", fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
#endif
  platform::SetGameRoot(g_root);
  std::atexit([] {
    std::error_code e;
    fs::remove_all(g_root, e);
  });
}

bool Known(Result r) {
  return r == kOk || r == kFail || r == ScriptResult::kGameEnd || r == ScriptResult::kBattle ||
         r == ScriptResult::kMap || r == ScriptResult::kTitle;
}

constexpr const char* kFace = "ＭＳ Ｐゴシック";
constexpr int kPresses = 64;         // decide presses per input
constexpr int kStepsPerPress = 400;  // logic steps at most between two presses

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeRoot();
  // Labels share a face while one of them holds it: these two keep the
  // window's faces open, so no input pays for opening them again.
  static TextLabel keepText, keepMenu;
  keepText.Create(kFace, 12, 1);
  keepMenu.Create("ＭＳ ゴシック", 14, 1);
  return fuzz::Quiet();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every input starts from the same state: no saves left by the last one, no
  // script named for the next jump.
  std::error_code ec;
  fs::remove_all(g_root / "GameData/Text/savedata", ec);
  fs::create_directories(g_root / "GameData/Text/savedata", ec);
  SetResumeScriptName("");

  platform::ManualClock clock(100000);
  platform::ScopedClock scoped(clock);
  static TokenFile tokenFile(1);
  int inputState[255] = {};
  MessageWindow window;
  g_messageWindow = &window;
  window.Init(&tokenFile, nullptr, inputState, nullptr, nullptr, kFace, 12, 1);
  window.SetAlphaAll(255);
  window.SetVisible(1);

  window.RunTokens(fuzz::Tokens(data, size), 1);
  for (int press = 0; press < kPresses; ++press) {
    for (int step = 0; step < kStepsPerPress && window.IsTyping(); ++step) {
      clock.Advance(33);
      window.StepFrame();
      IgnoreFailure(window.Render(), "a window that cannot draw leaves the frame without it");
    }
    const Result r = window.Continue();
    fuzz::Check(Known(r));
    if (r < 0) break;  // the dialogue is over (the positive codes no scene acts on)
  }
  window.ReleaseGraphics();
  g_messageWindow = nullptr;
  return 0;
}
