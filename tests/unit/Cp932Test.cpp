#include <gtest/gtest.h>

#include <string>

#include "platform/Cp932.h"

namespace {

// Names from data files reach the terminal through Cp932ToMessage: control
// characters are shown, never sent, and double-byte characters whose trail
// byte is 0x5C ('\') or a letter stay whole.
TEST(Cp932Test, MessagesShowControlCharactersEscapedAndKeepDoubleByteCharacters) {
  struct Case {
    std::string cp932;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\x1B[31mred\x1B[0m", "\\x1B[31mred\\x1B[0m"},
      {"a\tb\rc\nd\x7F" + std::string(1, '\0') + "e", "a\\x09b\\x0Dc\\x0Ad\\x7F\\x00e"},
      {"\x83\x5C\x95\x5C", "\xE3\x82\xBD\xE8\xA1\xA8"},        // ソ表: trail bytes 0x5C
      {"\x83\x41\x1B", "\xE3\x82\xA2\\x1B"},                   // ア (trail 'A'), then ESC
      {"GameData\\Stage\\x.stg", "GameData\\Stage\\x.stg"},    // a real backslash stays one
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Cp932ToMessage(c.cp932), c.utf8) << c.utf8;
}

}  // namespace
