#include <gtest/gtest.h>

#include <fstream>

#include "InputTestSupport.h"
#include "platform/ConfigFile.h"
#include "platform/GamePath.h"

namespace {

TEST(BindingsTest, DefaultsRoundTripThroughTheFile) {
  const Bindings defaults = DefaultBindings();
  auto parsed = ParseBindings(SerializeBindings(defaults));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, defaults);
  // The fixed keys stay where they are.
  EXPECT_EQ(defaults.key[3], Key::Left);
  EXPECT_EQ(defaults.key[14], Key::Space);
  EXPECT_EQ(defaults.key[15], Key::B);
  EXPECT_EQ(defaults.key[16], Key::Z);
}

TEST(BindingsTest, AnythingNotWrittenByUsIsRefusedWhole) {
  const std::string good = SerializeBindings(DefaultBindings());
  auto replaceLine = [&](const std::string& prefix, const std::string& line) {
    std::string s = good;
    const size_t at = s.find("\n" + prefix);
    const size_t end = s.find('\n', at + 1);
    return s.substr(0, at + 1) + line + s.substr(end);
  };
  const std::string cases[] = {
      "",
      "garbage",
      "tessarin-grux key bindings 2\n" + good.substr(good.find('\n') + 1),
      good.substr(0, good.rfind("16 ")),               // an action missing
      good + "3 key:80 button:13\n",                    // an action twice
      replaceLine("1 ", "1 key:80 axis:0"),             // a key on an axis action
      replaceLine("1 ", "1 - button:3"),                // a button on an axis action
      replaceLine("7 ", "7 key:80 button:0"),           // Left already turns left
      replaceLine("9 ", "9 - button:0"),                // A already decides
      replaceLine("7 ", "7 key:40 axis:0"),             // a whole axis on a button action
      replaceLine("7 ", "7 key:99999 button:0"),
      replaceLine("7 ", "7 key:-4 button:0"),
      replaceLine("7 ", "7 key:40 button:30"),
      replaceLine("7 ", "7 key:40 axis+:9"),
      replaceLine("7 ", "7 key:40 button:0 extra"),
      replaceLine("7 ", "7 key:40"),
      replaceLine("7 ", "17 key:40 button:0"),
      std::string("\xEF\xBB\xBF") + good,
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseBindings(text)) << text;
}

TEST(BindingsTest, BindingTakesTheControlFromItsFormerAction) {
  Bindings b = DefaultBindings();
  EXPECT_TRUE(BindKey(b, ActionId::Homing, Key::Space));
  EXPECT_EQ(b.key[ActionId::Homing], Key::Space);
  EXPECT_EQ(b.key[ActionId::Decide2], Key::None);
  EXPECT_TRUE(BindPad(b, ActionId::Decide, {PadControl::Kind::AxisMinus, PadAxis::LeftX}));
  EXPECT_EQ(b.pad[ActionId::TurnAxis].kind, PadControl::Kind::None) << "half of its axis is gone";
  EXPECT_FALSE(BindKey(b, ActionId::MoveAxis, Key::Up));
  EXPECT_FALSE(BindPad(b, ActionId::MoveAxis, {PadControl::Kind::Button, PadButton::A}));
  EXPECT_EQ(b.key[ActionId::MoveForward], Key::Up);
}

TEST(ConfigFileTest, FolderFromXdgOrHomeAndPlainNamesOnly) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(*platform::ConfigDir(), "/x/conf/tessarin-grux");
  setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // ignored, as relative values are
  EXPECT_EQ(*platform::ConfigDir(), "/home/p/.config/tessarin-grux");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(*platform::ConfigDir(), "/home/p/.config/tessarin-grux");
  for (const char* bad : {"", ".hidden", "../x", "a/b", "a\\b", "a b"})
    EXPECT_FALSE(platform::ConfigFilePath(bad)) << bad;
  EXPECT_TRUE(platform::ConfigFilePath("map-1.bindings"));
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(InputTest, CorruptOrMissingFileGivesTheDefaultsAndIsLeftAlone) {
  CreateManager();
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
  manager.Release();

  std::filesystem::create_directories(BindingsPath().parent_path());
  // A valid start, then damage: nothing of it may be applied.
  std::string text = SerializeBindings(DefaultBindings());
  text.replace(text.find("\n3 key:80"), 9, "\n3 key:4");
  text += "7 key:oops\n";
  {
    std::ofstream(BindingsPath(), std::ios::binary) << text;
  }
  CreateManager();
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);
  std::string still, why;
  platform::ReadConfigFile(manager.BindingsFileName(), 1 << 16, still, why);
  EXPECT_EQ(still, text);
}

}  // namespace
