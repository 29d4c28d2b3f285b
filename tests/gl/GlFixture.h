#pragma once
// A real SDL host with a hidden 800 x 600 window and its OpenGL device,
// without the game. Message boxes are answered by `answers` (Yes when it runs
// out) and recorded, never shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/Host.h"
#include "platform/ImageWriter.h"
#include "platform/sdl/SdlPlatform.h"

struct AnsweredBox {
  std::string text, caption;
};

class GlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sdl::HostOptions options;
    options.answerBox = [this](const std::string& text, const std::string& caption,
                               platform::MessageBoxButtons) {
      boxes.push_back({text, caption});
      if (answers.empty()) return platform::MessageBoxAnswer::Yes;
      const auto a = answers.front();
      answers.pop_front();
      return a;
    };
    host = sdl::CreateHost(options);
    ASSERT_TRUE(host) << "the SDL host does not start (SDL_VIDEODRIVER=offscreen?)";
  }

  // The window and the device, for the drawing tests.
  void OpenDevice() {
    platform::WindowDesc desc;
    desc.captionCp932 = "Test";
    ASSERT_TRUE(host->CreateMainWindow(desc, nullptr));
    device = host->CreateDevice(true);
    ASSERT_TRUE(device) << "no OpenGL device";
    ASSERT_EQ(device->BackBufferWidth(), 800);
    ASSERT_EQ(device->BackBufferHeight(), 600);
  }

  void TearDown() override {
    device.reset();
    host.reset();
  }

  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(device->ReadBackBuffer(px));
    EXPECT_EQ(px.size(), 800u * 600u);
    return px;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y) * 800 + x];
  }

  std::deque<platform::MessageBoxAnswer> answers;
  std::vector<AnsweredBox> boxes;
  std::unique_ptr<platform::Host> host;
  std::unique_ptr<gfx::GraphicsDevice> device;
};

// Channels of a packed ARGB colour.
inline int ChA(std::uint32_t c) { return static_cast<int>(c >> 24 & 0xFF); }
inline int ChR(std::uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
inline int ChG(std::uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
inline int ChB(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

// Keeps an 800 x 600 picture in the build folder as `name`, and with
// TG_UPDATE_DOCS=1 in docs/ as `docsName` (none: not there).
inline void KeepPicture(const std::vector<std::uint32_t>& px, const std::string& name,
                        const std::string& docsName) {
  const std::filesystem::path out = std::filesystem::path(TG_GAMEDATA_PARENT) / name;
  EXPECT_TRUE(platform::WritePng(out.string(), 800, 600, px));
  if (const char* update = std::getenv("TG_UPDATE_DOCS"); !docsName.empty() && update && *update == '1')
    std::filesystem::copy_file(out, std::filesystem::path(TG_SOURCE_DIR) / "docs" / docsName,
                               std::filesystem::copy_options::overwrite_existing);
}
