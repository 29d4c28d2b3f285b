#include "app/GameMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestGameFolder.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"

namespace {

using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

// A start-up that fails ends with code 1 and names its reason twice: on
// standard error and in an error box, for a player who started the game from
// a desktop and has no terminal.
TEST(GameMainTest, AFailedStartUpShowsItsReasonInABoxAndOnStandardError) {
  struct Case {
    const char* what;
    bool withDemoData;
    std::function<void(headless::HeadlessHost&)> arrange;
    const char* named;  // part of the reason
  };
  const Case cases[] = {
      {"an empty folder", false, [](headless::HeadlessHost&) {}, "PartsMaster.Dat"},
      {"no graphics device", true, [](headless::HeadlessHost& h) { h.FailDeviceCreation(true); },
       "graphics device creation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestGameFolder folder(c.withDemoData);
    headless::HeadlessHost host;
    c.arrange(host);
    testing::internal::CaptureStderr();
    const int code = RunGame(host, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.front().caption, "確認");  // the window question comes first
    const headless::ShownBox& box = host.boxes.back();
    EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
    EXPECT_EQ(box.icon, MessageBoxIcon::Error);
    const std::string text = platform::Cp932ToUtf8(box.text);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(err.find("tessarin-grux: " + text + "\n"), std::string::npos) << err;
  }
}

}  // namespace
