#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "data/TextCipher.h"
#include "data/TokenFile.h"
#include "engine/MusicPlayer.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "engine/TextureManager.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/headless/RecordingDevice.h"
#include "script/MessageWindow.h"
#include "ImageFiles.h"
#include "TestGameFolder.h"

// A message window on the recording device and the fake clock, in a game
// folder of its own. Scripts are written through the game's own enciphering
// TokenFile writer, as the build writes the demo's.
class ScriptWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    std::filesystem::create_directories(folder.Root() / "GameData/Text/savedata");
    std::filesystem::create_directories(folder.Root() / "GameData/Texture");
    std::filesystem::create_directories(folder.Root() / "GameData/Music/MIDI");
    // The box's own pictures, before Init asks for them.
    for (const char* f : {"MsgBox/CharaPicFrame.dds", "MsgBox/MsgBox.dds", "MsgBox/Cursor.tga"})
      PutPicture(f);
    TextureManager::Init("GameData\\Texture\\", &device);
    TextLabel::SetDevice(&device);
    music.SetFolder("GameData\\Music\\MIDI\\");
    window.Init(&tokenFile, nullptr, inputState.data(), &music, nullptr, "ＭＳ Ｐゴシック", 12, 1);
    window.SetLayout(App::MessageLayout());
    window.SetAlphaAll(255);
    window.SetVisible(1);
  }
  void TearDown() override {
    window.ReleaseGraphics();
    TextLabel::SetDevice(nullptr);
    TextureManager::ReleaseAll();
    SetCipherTraceStream(stdout);
  }

  // Writes a script under "GameData\Text\" (a CP932 name such as "A.Dat").
  void WriteScript(const std::string& name, TokenList words) {
    std::string rel = platform::Cp932ToUtf8(name);
    for (char& c : rel)
      if (c == '\\') c = '/';
    std::filesystem::create_directories((folder.Root() / "GameData/Text" / rel).parent_path());
    ASSERT_EQ(tokenFile.WriteTokens("GameData\\Text\\" + name, &words), kOk);
  }
  // A small picture under "GameData\Texture\" (a UTF-8 name).
  void PutPicture(const std::string& file) {
    const std::vector<std::uint32_t> pixels(4, 0xFF102030u);
    const bool dds = file.size() > 4 && file.compare(file.size() - 4, 4, ".dds") == 0;
    folder.Put("GameData/Texture/" + file,
               dds ? imagefiles::Dds32(2, 2, pixels) : imagefiles::Tga(2, 2, pixels));
  }
  // One logic step of the window.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(33);
      window.StepFrame();
    }
  }
  // Steps until the page is typed out (at most `limit` steps).
  void TypeOut(int limit = 1000) {
    Step();
    for (int i = 0; i < limit && window.IsTyping(); ++i) Step();
  }
  // Types the page out, then turns it.
  Result Page() {
    TypeOut();
    return window.Continue();
  }
  Sprite& Layer(MessageWindow::Part part) { return *window.SpriteOf(part); }

  platform::ManualClock clock{100000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder{false};
  headless::RecordingDevice device;
  TokenFile tokenFile{1};
  MusicPlayer music;
  std::array<int, 255> inputState{};
  MessageWindow window;
};

// The page text shown for `page` with the given label and no breaks.
inline std::string Bytes(size_t n, char c = 'a') { return std::string(n, c); }
