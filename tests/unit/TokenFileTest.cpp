#include <sys/stat.h>

#include <cstdio>

#include "DataTestSupport.h"
#include "data/NumberScan.h"
#include "data/TokenFile.h"

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

class TokenFileTest : public DataFolderTest {};

TEST_F(TokenFileTest, WriterLayoutAndCipherMatchTheGoldenBytes) {
  TokenFile file(1);
  TokenList tokens = {"AB", "C"};
  ASSERT_EQ(file.WriteTokens("GameData\\Data\\Golden.Dat", &tokens), kOk);
  EXPECT_EQ(Hex(FileBytes("GameData/Data/GoldenE.Dat")), "40 3F 20 0D 0A 43 20 0D 0A ");
  // The caller's list now holds the stored tokens, each with its blank.
  EXPECT_EQ(tokens, (TokenList{"\x40\x3F ", "C "}));
}

TEST_F(TokenFileTest, FilesOfAnyCorrectWriterReadBack) {
  platform::SetGameRoot(TG_FIXTURES_DIR);
  TokenFile file(1);
  TokenList tokens;
  ASSERT_EQ(file.ReadTokens("data\\Golden.Dat", &tokens), kOk);
  EXPECT_EQ(tokens, (TokenList{"AB", "C"}));
  // Tabs, bare line feeds, several tokens to a line; the comment goes.
  ASSERT_EQ(file.ReadTokens("data\\Layout.Dat", &tokens), kOk);
  EXPECT_EQ(tokens, (TokenList{"／／パーツ情報", "大分類", "武器", "パーツ名", "ガトリング砲", "攻撃力",
                               "-12", "+7", "x", "Stage\\Opening1.txt", "終わり"}));
}

TEST_F(TokenFileTest, OneKeyPositionRunsAcrossTokensAndWraps) {
  // Key "qolmtz4716" & 3 = 1 3 0 1 0 2 0 3 1 2.
  const TokenList plain = {"aaa", "aa", "aaaaaa", "a"};
  const TokenList stored = TextCipher::Enciphered(plain, kDataCipherKey);
  EXPECT_EQ(stored[0], std::string({'a' - 1, 'a' - 3, 'a' - 0}));  // positions 0-2
  EXPECT_EQ(stored[1], std::string({'a' - 1, 'a' - 0}));           // 3 and 4, not reset
  EXPECT_EQ(stored[2], std::string({'a' - 2, 'a' - 0, 'a' - 3, 'a' - 1, 'a' - 2, 'a' - 1}));  // 5-9, wrap to 0
  EXPECT_EQ(stored[3], std::string({'a' - 3}));                     // position 1

  TokenFile file(1);
  TokenList tokens = plain;
  ASSERT_EQ(file.WriteTokens("GameData\\Save\\Keys.Dat", &tokens), kOk);
  TokenList back;
  ASSERT_EQ(file.ReadTokens("GameData\\Save\\Keys.Dat", &back), kOk);
  EXPECT_EQ(back, plain);
}

TEST_F(TokenFileTest, RoundTripOfDoubleByteAndOneByteTokens) {
  TokenFile file(1);
  const TokenList plain = {"ソ", "能力", "表", "x", "1", "Ｔ", "ステージ情報", "\\", "$", "~~~~~~~~~~~~"};
  TokenList tokens = plain;
  ASSERT_EQ(file.WriteTokens("GameData\\Save\\Mixed.Dat", &tokens), kOk);
  TokenList back;
  ASSERT_EQ(file.ReadTokens("GameData\\Save\\Mixed.Dat", &back), kOk);
  EXPECT_EQ(back, plain);
}

TEST_F(TokenFileTest, TokensThatWouldNotReadBackAreRefusedBeforeWriting) {
  TokenFile file(1);
  PutFile("GameData/Save/SlotE.Dat", "old");
  struct Case {
    TokenList tokens;
    bool writable;
  };
  // Key bits by position: 1 3 0 1 0 2 0 3 1 2.
  const Case cases[] = {
      {{"!"}, false},            // position 0: 0x21 - 1 = 0x20, a blank
      {{"a", "!"}, true},        // position 1: 0x21 - 3 = 0x1E, no white space
      {{"ab", "\""}, true},      // position 2: key bits 0, stays '"'
      {{"a b"}, true},           // the blank at position 1 is stored as 0x1D
      {{"ab c"}, false},         // ...but at position 2 it stays a blank
      {{""}, false},             // an empty token vanishes
      {{"aaaaa", "#"}, true},    // position 5: 0x23 - 2 = 0x21
      {{"aaaaaaa", "#"}, false}, // position 7: 0x23 - 3 = 0x20
      {{"aaa", "!"}, false},     // position 3: 0x21 - 1 = 0x20
      {{"aaaaa", "\""}, false},  // position 5: 0x22 - 2 = 0x20
      {{"\x0E"}, false},         // 0x0E - 1 = 0x0D, a carriage return
  };
  for (const Case& c : cases) {
    TokenList tokens = c.tokens;
    EXPECT_EQ(file.CanWrite(tokens), c.writable) << Hex(c.tokens.back());
    const Result r = file.WriteTokens("GameData\\Save\\Slot.Dat", &tokens);
    if (c.writable) {
      EXPECT_EQ(r, kOk);
      TokenList back;
      ASSERT_EQ(file.ReadTokens("GameData\\Save\\Slot.Dat", &back), kOk);
      EXPECT_EQ(back, c.tokens);
    } else {
      EXPECT_EQ(r, kFail);
      EXPECT_EQ(tokens, c.tokens);  // untouched, and nothing written
      EXPECT_EQ(FileBytes("GameData/Save/SlotE.Dat"), "old");
    }
    PutFile("GameData/Save/SlotE.Dat", "old");
  }
}

TEST_F(TokenFileTest, RefusedWriteLeavesTheOldFile) {
  TokenFile file(1);
  PutFile("GameData/Save/SlotE.Dat", "old bytes");
  TokenList tokens = {"aaa", "!"};
  EXPECT_EQ(file.WriteTokens("GameData\\Save\\Slot.Dat", &tokens), kFail);
  EXPECT_EQ(FileBytes("GameData/Save/SlotE.Dat"), "old bytes");
}

TEST_F(TokenFileTest, CommentsAreWholeTokensAndDoNotNest) {
  struct Case {
    TokenList in, out;
  };
  const Case cases[] = {
      {{"a", "/*", "b", "c", "*/", "d"}, {"a", "d"}},
      {{"/*", "*/"}, {}},
      {{"a", "*/", "b"}, {"a", "*/", "b"}},
      {{"/*x", "b"}, {"/*x", "b"}},
      {{"a", "/*", "/*", "b", "*/", "c", "*/"}, {"a", "c", "*/"}},
      {{"a", "/*", "b"}, {"a"}},  // unclosed: runs to the end
  };
  TokenFile file(1);
  for (const Case& c : cases) {
    TokenList t = c.in;
    RemoveComments(t);
    EXPECT_EQ(t, c.out);
    // Also through a file: comments are recognised after deciphering.
    TokenList w = c.in;
    ASSERT_EQ(file.WriteTokens("GameData\\Data\\Comments.Dat", &w), kOk);
    TokenList back;
    ASSERT_EQ(file.ReadTokens("GameData\\Data\\Comments.Dat", &back), kOk);
    EXPECT_EQ(back, c.out);
  }
}

TEST_F(TokenFileTest, NameRuleInsertsEBeforeTheFirstDot) {
  struct Case {
    const char* path;
    const char* disk;
  };
  const Case cases[] = {
      {"GameData\\Save\\SaveData1.Dat", "GameData\\Save\\SaveData1E.Dat"},
      {"GameData\\Data\\PartsMaster.Dat", "GameData\\Data\\PartsMasterE.Dat"},
      {"GameData\\Stage\\北港1.stg", "GameData\\Stage\\北港1E.stg"},
      {"GameData\\Text\\a.b.txt", "GameData\\Text\\aE.b.txt"},
      {"GameData\\Text\\ソ.txt", "GameData\\Text\\ソE.txt"},  // trail byte 0x5C
      {"GameData\\NoDot", ""},
  };
  TokenFile on(1), off(0);
  for (const Case& c : cases) {
    EXPECT_EQ(on.DiskName(c.path), c.disk) << c.path;
    EXPECT_EQ(off.DiskName(c.path), c.path);
  }
  // The rule works on the game path, not on a folder above it.
  const auto dotted = root / "my.games";
  std::filesystem::create_directories(dotted / "GameData/Save");
  platform::SetGameRoot(dotted);
  TokenList tokens = {"x"};
  ASSERT_EQ(on.WriteTokens("GameData\\Save\\InitData.Dat", &tokens), kOk);
  EXPECT_TRUE(std::filesystem::exists(dotted / "GameData/Save/InitDataE.Dat"));
}

TEST_F(TokenFileTest, MissingEmptyAndUnreadableFiles) {
  TokenFile file(1);
  TokenList tokens = {"left", "over"};
  EXPECT_EQ(file.ReadTokens("GameData\\Data\\Nothing.Dat", &tokens), kFail);
  EXPECT_TRUE(tokens.empty());

  PutFile("GameData/Data/EmptyE.Dat", "");
  tokens = {"left"};
  EXPECT_EQ(file.ReadTokens("GameData\\Data\\Empty.Dat", &tokens), kOk);
  EXPECT_TRUE(tokens.empty());

  // A folder where the file should be cannot be read: a failure, not an empty success.
  std::filesystem::create_directories(root / "GameData/Data/FolderE.Dat");
  tokens = {"left"};
  EXPECT_EQ(file.ReadTokens("GameData\\Data\\Folder.Dat", &tokens), kFail);
  EXPECT_TRUE(tokens.empty());

  // Paths that climb out of the game folder or are absolute are refused.
  for (const char* bad : {"GameData\\..\\..\\etc\\passwd.Dat", "\\etc\\passwd.Dat", "C:\\x.Dat"})
    EXPECT_EQ(file.ReadTokens(bad, &tokens), kFail) << bad;
}

// What a file may cost is checked before it costs it: the size before the
// file is read, the token count before the list is built.
TEST_F(TokenFileTest, SizeAndTokenLimitsAtTheEdgeAndOnePast) {
  TokenFile file(0);
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    const char* problem;
  };
  // "a" and a line feed per token, padded with blanks to the size wanted.
  auto tokens = [](std::size_t n) {
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) s += "a\n";
    return s;
  };
  const std::size_t maxBytes = TokenFile::kMaxFileBytes, maxTokens = TokenFile::kMaxTokens;
  const Case cases[] = {
      {"the largest file", "a" + std::string(maxBytes - 1, ' '), true, ""},
      {"one byte more", "a" + std::string(maxBytes, ' '), false, "is larger than 8388608 bytes (8388609)"},
      {"the most tokens", tokens(maxTokens), true, ""},
      {"one token more", tokens(maxTokens + 1), false, "holds 1048577 tokens, more than the 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile("GameData/Data/Big.Dat", c.bytes);
    TokenList back = {"left"};
    EXPECT_EQ(file.ReadTokens("GameData\\Data\\Big.Dat", &back), c.read ? kOk : kFail);
    EXPECT_EQ(back.empty(), !c.read);
    EXPECT_NE(file.Problem().find(c.problem), std::string::npos) << file.Problem();
    EXPECT_EQ(file.Problem().empty(), c.read) << file.Problem();
  }
}

// What the writer writes the reader must take back: a slot of exactly the
// size limit once came back one byte larger and was then shown empty.
TEST_F(TokenFileTest, WritesNothingTheReaderWouldRefuse) {
  TokenFile file(1);
  struct Case {
    const char* what;
    TokenList tokens;  // each is written with a blank and CR LF
    bool written;
  };
  const std::size_t maxBytes = TokenFile::kMaxFileBytes, maxTokens = TokenFile::kMaxTokens;
  const Case cases[] = {
      {"the largest file", {std::string(maxBytes - 3, 'a')}, true},
      {"one byte more", {std::string(maxBytes - 2, 'a')}, false},
      {"the most tokens", TokenList(maxTokens, "a"), true},
      {"one token more", TokenList(maxTokens + 1, "a"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile("GameData/Save/SlotE.Dat", "old bytes");
    TokenList tokens = c.tokens;
    EXPECT_EQ(file.WriteTokens("GameData\\Save\\Slot.Dat", &tokens), c.written ? kOk : kFail);
    if (!c.written) {
      EXPECT_EQ(FileBytes("GameData/Save/SlotE.Dat"), "old bytes");
      EXPECT_NE(file.Problem().find("more than the 8388608 bytes and 1048576 tokens a file of the game may hold"),
                std::string::npos)
          << file.Problem();
      continue;
    }
    EXPECT_TRUE(file.Problem().empty()) << file.Problem();
    TokenList back;
    ASSERT_EQ(file.ReadTokens("GameData\\Save\\Slot.Dat", &back), kOk) << file.Problem();
    EXPECT_EQ(back.size(), c.tokens.size());
  }
}

// A comment that never closes (one flipped bit makes "*/" another token)
// hides the rest of the file: the read says where it began.
TEST_F(TokenFileTest, AnUnclosedCommentIsNoted) {
  TokenFile file(1);
  TokenList t = {"a", "/*", "b", "*/", "c", "/*", "d", "e"};
  ASSERT_EQ(file.WriteTokens("GameData\\Data\\Open.Dat", &t), kOk);
  TokenList back;
  ASSERT_EQ(file.ReadTokens("GameData\\Data\\Open.Dat", &back), kOk);
  EXPECT_EQ(back, (TokenList{"a", "c"}));
  EXPECT_EQ(file.Note(), "the comment \"/*\" at token 6 is never closed: the 3 tokens from there on are read as a comment");
  t = {"a", "/*", "b", "*/"};
  ASSERT_EQ(file.WriteTokens("GameData\\Data\\Closed.Dat", &t), kOk);
  ASSERT_EQ(file.ReadTokens("GameData\\Data\\Closed.Dat", &back), kOk);
  EXPECT_EQ(file.Note(), "");
}

TEST_F(TokenFileTest, PlainFilesHaveNoBlankAndNoCipher) {
  TokenFile file(0);
  TokenList tokens = {"AB", "C"};
  ASSERT_EQ(file.WriteTokens("GameData\\Data\\Plain.Dat", &tokens), kOk);
  EXPECT_EQ(FileBytes("GameData/Data/Plain.Dat"), "AB\r\nC\r\n");
  EXPECT_EQ(tokens, (TokenList{"AB", "C"}));
}

TEST_F(TokenFileTest, EveryTokenIsTracedOnItsOwnLine) {
  std::FILE* trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  SetCipherTraceStream(trace);
  TokenFile file(1);
  TokenList tokens = {"AB", "C"};
  ASSERT_EQ(file.WriteTokens("GameData\\Data\\Trace.Dat", &tokens), kOk);
  TokenList back;
  ASSERT_EQ(file.ReadTokens("GameData\\Data\\Trace.Dat", &back), kOk);
  SetCipherTraceStream(nullptr);
  std::rewind(trace);
  std::string text;
  for (int c; (c = std::fgetc(trace)) != EOF;) text += static_cast<char>(c);
  std::fclose(trace);
  EXPECT_EQ(text,
            "元の文字列：AB\n暗号後：\x40\x3F \n"
            "元の文字列：C\n暗号後：C \n"
            "復号後：AB\n復号後：C\n");
}

TEST(NumberScanTest, IntegersReadLikeTheDecimalScan) {
  struct Case {
    const char* token;
    bool found;
    std::int32_t value;
  };
  const Case cases[] = {
      {"42", true, 42},          {"+7", true, 7},         {"-12", true, -12},
      {"1200abc", true, 1200},   {" \t9", true, 9},       {"abc", false, 99},
      {"", false, 99},           {"-", false, 99},        {"+-3", false, 99},
      {"0x10", true, 0},         {"99999999999", true, 2147483647},
      {"-99999999999999999999999", true, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    std::int32_t v = 99;
    EXPECT_EQ(ScanInt(c.token, v), c.found) << c.token;
    EXPECT_EQ(v, c.value) << c.token;
  }
}

TEST(NumberScanTest, FloatsReadLikeTheFloatScan) {
  struct Case {
    const char* token;
    bool found;
    float value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5f},   {"-0.25", true, -0.25f}, {"+3", true, 3.0f},   {"10x", true, 10.0f},
      {".5", true, 0.5f},    {"2e2", true, 200.0f},   {"2e", true, 2.0f},   {"-.", false, 7.0f},
      {"abc", false, 7.0f},  {"inf", false, 7.0f},    {"nan", false, 7.0f}, {"1e999", true, 3.4028235e38f},
  };
  for (const Case& c : cases) {
    float v = 7.0f;
    EXPECT_EQ(ScanFloat(c.token, v), c.found) << c.token;
    EXPECT_FLOAT_EQ(v, c.value) << c.token;
  }
}

}  // namespace
