/*
 * Checks how bindings become text and come back, how a control moves between actions, which folder
 * holds the file, and what a manager does when that file is damaged, oversized or not a file. The
 * BindingsTest cases work on plain Bindings values, while the InputTest ones put something at
 * BindingsPath(), call CreateManager() and compare GetBindings() with the expected set. The rule
 * behind them is that a file is applied whole or not at all. Release() stands between two
 * CreateManager() calls, so the second starts by loading again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "AllocationCounter.h"
#include "InputTestSupport.h"
#include "platform/ConfigFile.h"
#include "platform/GamePath.h"

namespace {

TEST(BindingsTest, DefaultsRoundTripThroughTheFile) {
  const Bindings defaults = DefaultBindings();
  // The result may be empty, so it is asserted before it is dereferenced below.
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
  // Swaps one whole line of the good text. Searching with a newline in front keeps "7 " from
  // matching the tail of "17 ", and it means the prefix must start some line after the header.
  auto replaceLine = [&](const std::string& prefix, const std::string& line) {
    std::string s = good;
    const size_t at = s.find("\n" + prefix);
    const size_t end = s.find('\n', at + 1);
    return s.substr(0, at + 1) + line + s.substr(end);
  };
  // After the first two, each text is the good one with one edit, so a text that parses points at
  // one rule. Putting 17 in place of 7 loses an action and also names one past the last, 16.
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
  // TurnAxis holds the whole of LeftX by default. Giving its minus half to a button action leaves
  // no complete axis, so TurnAxis loses the control altogether.
  EXPECT_TRUE(BindPad(b, ActionId::Decide, {PadControl::Kind::AxisMinus, PadAxis::LeftX}));
  EXPECT_EQ(b.pad[ActionId::TurnAxis].kind, PadControl::Kind::None) << "half of its axis is gone";
  // A bind of the wrong kind must fail before it takes anything: the last check sees Up still on
  // MoveForward although MoveAxis asked for it.
  EXPECT_FALSE(BindKey(b, ActionId::MoveAxis, Key::Up));
  EXPECT_FALSE(BindPad(b, ActionId::MoveAxis, {PadControl::Kind::Button, PadButton::A}));
  EXPECT_EQ(b.key[ActionId::MoveForward], Key::Up);
}

TEST(ConfigFileTest, FolderFromXdgOrHomeAndPlainNamesOnly) {
  // getenv points into the environment, which later setenv calls may change, so the values are
  // copied. Afterwards xdg serves only as a flag that the variable was set.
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
  // Restored only if it was set at the start; otherwise it stays unset, which differs from being
  // set to an empty string.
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
  // Action 3 gets a well-formed but different key, and the broken line comes last. A parser that
  // applied lines as it read them would have moved the key before it met the damage.
  text.replace(text.find("\n3 key:80"), 9, "\n3 key:4");
  text += "7 key:oops\n";
  {
    std::ofstream(BindingsPath(), std::ios::binary) << text;
  }
  CreateManager();
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
  // Checks the effect as well as the table: Left must still drive action 3 in a real step.
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);
  std::string still, why;
  // Reads the file back to show that falling back to the defaults did not overwrite what the
  // player had.
  platform::ReadConfigFile(manager.BindingsFileName(), 1 << 16, still, why);
  EXPECT_EQ(still, text);
}

// The file is held to a size before it is read, and only a regular file is
// opened: a 200 MB file once cost 716 MB before it was refused, and a FIFO
// would block the game. Each is said once, naming the file; the defaults play.
TEST_F(InputTest, AFileTooLargeOrNotAFileIsRefusedBeforeItIsRead) {
  const std::string good = SerializeBindings(DefaultBindings());
  Bindings moved = DefaultBindings();
  // Differs from the defaults in one key, so a file that was applied can be told from one that was
  // refused.
  ASSERT_TRUE(BindKey(moved, ActionId::Decide, Key::Z));
  const std::string movedText = SerializeBindings(moved);
  // The moved bindings padded with comment lines to `size` bytes.
  auto padded = [&](std::size_t size) {
    std::string text = movedText;
    while (text.size() < size) text += "#" + std::string(std::min<std::size_t>(size - text.size(), 100) - 1, '-') + "\n";
    // Each round adds one byte more than min(missing, 100): with 50 missing it adds 1 + 49 + 1 =
    // 51. The cut drops the extra byte and the last one is turned back into a newline. The size
    // must not be below that of movedText, or bindings would be cut off.
    text.resize(size);
    text.back() = '\n';
    return text;
  };
  const std::size_t limit = InputDeviceManager::kMaxBindingsBytes;
  // One thing that can stand at the bindings path: make creates it, applied tells whether the
  // moved bindings are expected, and said is text that the single message must contain.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool applied;
    const char* said;  // empty: nothing said
  };
  const Case cases[] = {
      {"at the limit", [&](const auto& p) { std::ofstream(p, std::ios::binary) << padded(limit); }, true, ""},
      {"one byte past it", [&](const auto& p) { std::ofstream(p, std::ios::binary) << padded(limit + 1); }, false,
       ".bindings: is larger than 65536 bytes (65537); no file of the game is that large; using the "
       "default key bindings"},
      {"200 MB (sparse)", [](const auto& p) { std::ofstream(p, std::ios::binary); std::filesystem::resize_file(p, 200u << 20); },
       false, ".bindings: is larger than 65536 bytes (209715200)"},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false,
       ".bindings: is a pipe (FIFO), not a file; using the default key bindings"},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, false, ".bindings: is a folder, not a file"},
      {"not ours", [&](const auto& p) { std::ofstream(p, std::ios::binary) << good.substr(0, good.size() / 2); }, false,
       ".bindings: the saved key bindings are not valid; using the default key bindings"},
  };
  std::filesystem::create_directories(BindingsPath().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left a file, a pipe or a folder here. mkfifo fails on an existing
    // path, and an ofstream cannot open a folder.
    std::filesystem::remove_all(BindingsPath());
    c.make(BindingsPath());
    testing::internal::CaptureStderr();
    std::size_t asked = 0;
    {
      // Counts only while the manager is created, so the padded text built by make is not
      // included. The figure is read before the counter goes out of scope.
      AllocationCounter counter;
      CreateManager();
      asked = counter.Largest();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.GetBindings(), c.applied ? moved : DefaultBindings());
    // Twice the limit, 131072 bytes, leaves room for a buffer that grows, yet a read of the 200 MB
    // file would go far beyond it.
    EXPECT_LE(asked, 2 * limit) << "the largest allocation";
    if (*c.said) {
      EXPECT_NE(said.find(BindingsPath().string() + ": "), std::string::npos) << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;  // once
    } else {
      EXPECT_EQ(said, "");
    }
    manager.Release();
  }
}

}  // namespace
