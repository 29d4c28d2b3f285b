// The interpreter on its word stream: result codes, speaker pages, automatic
// line breaks, the typewriter, if/switch/break/goto, variables, and scripts
// that break the rules, each of which must end (ctest's per-test timeout
// catches one that does not).
#include <gtest/gtest.h>

#include <functional>

#include "ScriptTestSupport.h"
#include "platform/Cp932.h"

namespace {

using Part = MessageWindow::Part;

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

class ScriptInterpreterTest : public ScriptWindowTest {
 protected:
  // Runs a list as a scene's dialogue and returns the first Continue's result.
  std::int32_t IntVariable(const std::string& name) {
    std::int32_t value = -12345;
    window.GetIntVariable(value, name);
    return value;
  }
};

TEST_F(ScriptInterpreterTest, ResultCodes) {
  struct Case {
    TokenList words;
    Result first;  // Continue after the list was handed over
    Result again;  // the next Continue
  };
  const Case cases[] = {
      {{"Battle"}, 10000, 10000},
      {{"Map"}, 20000, 20000},
      {{"TITLE"}, 30000, 30000},
      {{"GameEnd"}, -1, -1},
      {{"ページ"}, kFail, kFail},
      {{}, kFail, kFail},
      {{"ページ", "Battle"}, 10000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(empty)" : c.words.back());
    window.RunTokens(c.words, 1);
    EXPECT_EQ(window.Continue(), c.first);
    EXPECT_EQ(window.Continue(), c.again);
  }
  window.RunTokens({"GameEnd"}, 1);
  EXPECT_EQ(window.IsRunning(), 0);
  EXPECT_EQ(window.Position(), 0u);  // stays on its word
}

TEST_F(ScriptInterpreterTest, StartScriptSwallowsPositiveCodesButNotFailures) {
  WriteScript("B.Dat", {"Battle"});
  EXPECT_EQ(window.StartScript("B.Dat"), kOk);
  EXPECT_EQ(window.Continue(), 10000);
  WriteScript("E.Dat", {"GameEnd"});
  EXPECT_EQ(window.StartScript("E.Dat"), -1);
  WriteScript("C.Dat", {"BG", "絵"});
  // A command that is the last word does its work, then the script ends.
  window.RegisterPicture("絵", "P.tga");
  EXPECT_EQ(window.StartScript("C.Dat"), kFail);
  EXPECT_EQ(Layer(Part::kBG).textureName, "P.tga");
  EXPECT_EQ(window.PageText(), "");
  EXPECT_EQ(window.IsRunning(), 0);
}

TEST_F(ScriptInterpreterTest, SpeakerWords) {
  struct Case {
    std::string speaker;
    bool narrationEntry;
    std::string label;
    std::string portrait;
  };
  const Case cases[] = {
      {"カイト：", false, "カイト：", "FaceKaito1.tga"},
      {"＊カイト：", false, "？？？：", "FaceKaito1.tga"},
      {"＊だれか：", false, "？？？：", "Nothing"},  // no entry: the portrait is not changed
      {"店員・普：", false, "店員：", "Clerk.tga"},
      {"店員・怒：", false, "店員・怒：", "NoFace.tga"},
      {"ナレーション：", false, "", "NoFace.tga"},
      {"ナレーション：", true, "ナレーション：", "Narr.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speaker);
    MessageWindow w;
    w.Init(&tokenFile, nullptr, nullptr, nullptr, nullptr, "ＭＳ Ｐゴシック", 12, 1);
    w.SetLayout(App::MessageLayout());
    w.RegisterPicture("カイト", "FaceKaito1.tga");
    w.RegisterPicture("店員・普", "Clerk.tga");
    w.RegisterPicture("Nothing", "NoFace.tga");
    if (c.narrationEntry) w.RegisterPicture("ナレーション", "Narr.tga");
    w.RunTokens({c.speaker, "こんにちは", "続き"}, 0);
    EXPECT_EQ(w.SpeakerLabel(), c.label);
    EXPECT_EQ(w.PageText(), c.label + "こんにちは");
    EXPECT_EQ(w.SpriteOf(Part::kPortrait)->textureName, c.portrait);
    // A page without a speaker word keeps the label.
    EXPECT_EQ(w.Continue(), kOk);
    EXPECT_EQ(w.PageText(), c.label + "続き");
  }
}

TEST_F(ScriptInterpreterTest, AHiddenSpeakerWithoutAnEntryKeepsThePortrait) {
  window.RegisterPicture("カイト", "FaceKaito1.tga");
  window.RunTokens({"カイト：", "一", "＊だれか：", "二"}, 0);
  EXPECT_EQ(Layer(Part::kPortrait).textureName, "FaceKaito1.tga");
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.SpeakerLabel(), "？？？：");
  EXPECT_EQ(Layer(Part::kPortrait).textureName, "FaceKaito1.tga");
}

TEST_F(ScriptInterpreterTest, AutomaticLineBreaksCountBytesOfTheGrowingText) {
  window.RunTokens({Bytes(120)}, 1);
  EXPECT_EQ(Split(window.PageText(), "\n\n"),
            (std::vector<std::string>{Bytes(52), Bytes(50), Bytes(18), ""}));
  // The label counts: 8 bytes of "カイト：" before the page.
  window.RegisterPicture("カイト", "FaceKaito1.tga");
  window.RunTokens({"カイト：", Bytes(60)}, 1);
  EXPECT_EQ(Split(window.PageText(), "\n\n"),
            (std::vector<std::string>{"カイト：" + Bytes(44), Bytes(16), ""}));
  // The label stays for later pages; without automatic breaks none are added.
  window.RunTokens({Bytes(120)}, 0);
  EXPECT_EQ(window.PageText(), "カイト：" + Bytes(120));
}

TEST_F(ScriptInterpreterTest, LineLengthsThatCannotBreakMeanNoBreaks) {
  // Below 3 the breaks would never get ahead of the text (or write before it).
  for (const char* length : {"0", "1", "2", "-7", "abc"}) {
    SCOPED_TRACE(length);
    window.RunTokens({"newlinecharnum", length, Bytes(40)}, 1);
    EXPECT_EQ(window.PageText(), Bytes(40) + "\n\n");
  }
  // Positions count the growing text: after the first break, one byte a line.
  window.RunTokens({"newlinecharnum", "3", Bytes(7)}, 1);
  EXPECT_EQ(window.PageText(), "aaa\n\na\n\na\n\na\n\na\n\n");
}

TEST_F(ScriptInterpreterTest, NewLengthAndAutonewlineApplyToTheFollowingPages) {
  window.RunTokens({Bytes(30), "newlinecharnum", "10", Bytes(12), "autonewline", "off", Bytes(12)},
                   1);
  EXPECT_EQ(window.PageText(), Bytes(30) + "\n\n");
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.PageText(), Bytes(10) + "\n\n" + Bytes(2) + "\n\n");
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.PageText(), Bytes(12));
  EXPECT_EQ(window.LineLength(), 10);
}

TEST_F(ScriptInterpreterTest, TheTypewriterRevealsWholeCharacters) {
  // "ソ" is 0x83 0x5C: its trail byte is a backslash.
  window.RunTokens({"aあbソc"}, 0);
  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    Step();
    shown.push_back(window.ShownText());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "aあ", "aあb", "aあbソ", "aあbソc",
                                             "aあbソc"}));
  EXPECT_EQ(window.IsTyping(), 0);
}

TEST_F(ScriptInterpreterTest, ContinueWhileTypingDoesNothing) {
  window.RunTokens({"あいうえお", ".", "次"}, 0);
  Step(2);
  EXPECT_EQ(window.IsTyping(), 1);
  EXPECT_EQ(window.Continue(), kOk);
  EXPECT_EQ(window.PageText(), "あいうえお");
  EXPECT_EQ(window.ShownText(), "あい");
  TypeOut();
  EXPECT_EQ(window.Continue(), kOk);
  EXPECT_EQ(window.PageText(), "次");
}

TEST_F(ScriptInterpreterTest, ThePageCountIsNotResetWithoutADot) {
  window.RunTokens({"abc", "uvwxyz"}, 0);
  TypeOut();
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  Step();
  EXPECT_EQ(window.ShownText(), "uvwx");  // shown at once to the count typed, then on
  window.RunTokens({"abc", ".", "uvwxyz"}, 0);
  TypeOut();
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  Step();
  EXPECT_EQ(window.ShownText(), "u");
}

TEST_F(ScriptInterpreterTest, IfConditions) {
  struct Case {
    TokenList condition;
    int taken;
  };
  const Case cases[] = {
      {{"%a", "==", "3"}, 1},
      {{"%a", ">", "3"}, 0},
      {{"%a", ">=", "3"}, 1},
      {{"%a", "<", "4"}, 1},
      {{"%a", "<=", "2"}, 0},
      {{"3", "==", "%a"}, 1},
      {{"-2", "<", "%a"}, 1},
      {{"%a", "!=", "4"}, 0},  // no such operator: the condition stays false
      {{"1", "==", "2", "&&", "%a", "==", "3"}, 1},  // the last comparison decides
      {{"%a", "==", "3", "||", "1", "==", "2"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    TokenList words{"INT", "%a", "=", "3", "INT", "%r", "=", "0", "if", "("};
    words.insert(words.end(), c.condition.begin(), c.condition.end());
    for (const char* w : {")", "{", "%r", "=", "1", "}", "終わり"}) words.push_back(w);
    window.RunTokens(words, 0);
    EXPECT_EQ(IntVariable("%r"), c.taken) << testing::PrintToString(c.condition);
    EXPECT_EQ(window.PageText(), "終わり");
  }
}

TEST_F(ScriptInterpreterTest, AnUnknownOperatorLeavesTheConditionAsItWas) {
  struct Case {
    TokenList condition;
    int taken;
  };
  const Case cases[] = {
      {{"1", "==", "1", "&&", "1", "!=", "2"}, 1},
      {{"1", "==", "2", "&&", "1", "!=", "2"}, 0},
      {{"%a", ">", "2", "||", "%a", "=", "0", "&&", "%a", "=>", "9"}, 1},
  };
  for (const Case& c : cases) {
    TokenList words{"INT", "%a", "=", "3", "INT", "%r", "=", "0", "if", "("};
    words.insert(words.end(), c.condition.begin(), c.condition.end());
    for (const char* w : {")", "{", "%r", "=", "1", "}", "終わり"}) words.push_back(w);
    window.RunTokens(words, 0);
    EXPECT_EQ(IntVariable("%r"), c.taken) << testing::PrintToString(c.condition);
    EXPECT_EQ(window.PageText(), "終わり");
  }
}

TEST_F(ScriptInterpreterTest, ATrueBlockRunsAllItsStatementsInOneCall) {
  window.RunTokens({"INT", "%r", "INT", "%s", "if", "(", "1", "==", "1", ")", "{", "一", "%r",
                    "=", "1", "二", "%s", "=", "2", "}", "三"},
                   0);
  EXPECT_EQ(IntVariable("%r"), 1);
  EXPECT_EQ(IntVariable("%s"), 2);
  EXPECT_EQ(window.PageText(), "三");  // the block's pages were replaced at once
}

TEST_F(ScriptInterpreterTest, IfWithAMissingVariableFails) {
  window.RunTokens({"はじめ", "if", "(", "%nope", "==", "1", ")", "{", "}"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

// The failure stays on the missing variable's own word, so the next decide
// fails on it again instead of showing an operand as a page.
TEST_F(ScriptInterpreterTest, AMissingVariableFailsOnItsOwnWord) {
  const std::vector<TokenList> cases = {
      {"頁", "if", "(", "%nope", "==", "1", ")", "{", "}", "後"},
      {"頁", "if", "(", "1", "==", "%nope", ")", "{", "}", "後"},
      {"頁", "INT", "%a", "if", "(", "%a", "==", "0", "&&", "2", "<", "%nope", ")", "{", "}", "後"},
      {"頁", "switch", "(", "%nope", ")", "{", "}", "後"},
  };
  for (const TokenList& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    window.RunTokens(words, 0);
    EXPECT_EQ(Page(), kFail);
    ASSERT_LT(window.Position(), words.size());
    EXPECT_EQ(words[window.Position()], "%nope");
    EXPECT_EQ(Page(), kFail);
    EXPECT_EQ(window.PageText(), "頁");
  }
}

TEST_F(ScriptInterpreterTest, SwitchCases) {
  const TokenList body{"INT", "%r", "=", "0", "switch", "(", "%v", ")", "{",
                       "case", "1", ":", "case", "2", ":", "%r", "=", "12", "break",
                       "case", "3", ":", "%r", "=", "3", "break", "}", "終わり"};
  for (auto [value, expected] : std::vector<std::pair<const char*, int>>{
           {"1", 12}, {"2", 12}, {"3", 3}, {"4", 0}, {"-1", 0}}) {
    TokenList words{"INT", "%v", "=", value};
    words.insert(words.end(), body.begin(), body.end());
    window.RunTokens(words, 0);
    EXPECT_EQ(IntVariable("%r"), expected) << value;
    EXPECT_EQ(window.PageText(), "終わり");
  }
  window.RunTokens({"INT", "%v", "switch", "(", "%v", ")", "{", "}", "後"}, 0);
  EXPECT_EQ(window.PageText(), "後");
  window.RunTokens({"switch", "(", "%none", ")", "{", "}"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

TEST_F(ScriptInterpreterTest, ACaseWithoutBreakShowsTheNextLabelAsAPage) {
  window.RunTokens({"INT", "%v", "=", "1", "switch", "(", "%v", ")", "{", "case", "1", ":",
                    "一", "case", "2", ":", "二", "break", "}"},
                   0);
  EXPECT_EQ(window.PageText(), "一");
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.PageText(), "case");
}

TEST_F(ScriptInterpreterTest, ABreakInsideAnIfEndsTheIfNotTheSwitch) {
  window.RunTokens({"INT", "%v", "=", "1", "INT", "%r", "switch", "(", "%v", ")", "{",
                    "case", "1", ":", "if", "(", "1", "==", "1", ")", "{", "break", "}",
                    "%r", "=", "5", "}", "後"},
                   0);
  EXPECT_EQ(IntVariable("%r"), 5);
  EXPECT_EQ(window.PageText(), "後");
}

TEST_F(ScriptInterpreterTest, SkippedBodiesCountBracesButStopAtAnyCase) {
  // The nested block of case 1 is passed over; case 2's label is found inside
  // nothing, and "case" words at depth still stop the skip.
  window.RunTokens({"INT", "%v", "=", "2", "INT", "%r", "switch", "(", "%v", ")", "{",
                    "case", "1", ":", "if", "(", "1", "==", "1", ")", "{", "%r", "=", "1",
                    "}", "break", "case", "2", ":", "%r", "=", "2", "break", "}", "後"},
                   0);
  EXPECT_EQ(IntVariable("%r"), 2);
  EXPECT_EQ(window.PageText(), "後");
}

// A case body's first statement is tested against the words after "switch"
// only: a switch there is a page, one further into the body is a switch.
TEST_F(ScriptInterpreterTest, ASwitchFirstInACaseBodyIsAPage) {
  const TokenList inner{"switch", "(", "%v", ")", "{", "case", "1", ":", "%r", "=", "9",
                        "break", "}"};
  struct Case {
    TokenList before;  // the case body's words before the inner switch
    int r;
    const char* page;
  };
  const Case cases[] = {
      {{"case", "1", ":"}, 0, "switch"},
      {{"case", "2", ":", "case", "1", ":"}, 0, "switch"},
      {{"case", "1", ":", "%r", "=", "1"}, 9, "後"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    TokenList words{"INT", "%v", "=", "1", "INT", "%r", "switch", "(", "%v", ")", "{"};
    words.insert(words.end(), c.before.begin(), c.before.end());
    words.insert(words.end(), inner.begin(), inner.end());
    for (const char* w : {"break", "}", "後"}) words.push_back(w);
    window.RunTokens(words, 0);
    EXPECT_EQ(IntVariable("%r"), c.r);
    EXPECT_EQ(window.PageText(), c.page);
  }
}

// A body that is passed over stops at the first "case", however deep in its
// blocks; the label found there is examined like any other.
TEST_F(ScriptInterpreterTest, APassedOverBodyStopsAtACaseAtAnyDepth) {
  struct Case {
    const char* value;
    TokenList body;  // the switch's block after "{"
    int r;
    const char* page;
  };
  const Case cases[] = {
      // The nested label matches: its body runs and its break ends the if.
      {"2",
       {"case", "1", ":", "if", "(", "1", "==", "1", ")", "{", "%r", "=", "1", "case", "2", ":",
        "%r", "=", "2", "break", "}", "break", "}", "後"},
       2, "後"},
      // Two blocks deep: the break ends the inner if, and the outer if's "}"
      // after it is taken as a page.
      {"2",
       {"case", "1", ":", "if", "(", "1", "==", "1", ")", "{", "if", "(", "1", "==", "1", ")",
        "{", "case", "2", ":", "%r", "=", "2", "break", "}", "}", "break", "}", "後"},
       2, "}"},
      // The nested label does not match: passing over its body stops at the
      // if's "}", which then closes the switch, and the later label is a page.
      {"3",
       {"case", "1", ":", "if", "(", "1", "==", "1", ")", "{", "case", "2", ":", "%r", "=", "2",
        "break", "}", "case", "3", ":", "%r", "=", "3", "break", "}", "後"},
       0, "case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    TokenList words{"INT", "%v", "=", c.value, "INT", "%r", "switch", "(", "%v", ")", "{"};
    words.insert(words.end(), c.body.begin(), c.body.end());
    window.RunTokens(words, 0);
    EXPECT_EQ(IntVariable("%r"), c.r);
    EXPECT_EQ(window.PageText(), c.page);
  }
}

TEST_F(ScriptInterpreterTest, GotoStartsTheNamedScript) {
  WriteScript("Sub\\B.Dat", {"ここはB"});
  WriteScript("A.Dat", {"string", "$next", "=", "Sub\\B", "goto", "$next", "未到達"});
  EXPECT_EQ(window.StartScript("A.Dat"), kOk);
  EXPECT_EQ(window.PageText(), "ここはB\n\n");  // a loaded script breaks its lines
  EXPECT_EQ(window.CurrentScript(), "Sub\\B.Dat");
  EXPECT_EQ(GetResumeScriptName(), "Sub\\B.Dat");
  window.RunTokens({"goto", "$none"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

// A jump to a missing file ends the script and says which file it wanted;
// it never goes back to the script with the jump in it.
TEST_F(ScriptInterpreterTest, AJumpToAMissingFileEndsTheScript) {
  struct Case {
    TokenList words;
    Result started;  // StartScript's result
  };
  const Case cases[] = {
      {{"goto", "Sub\\Missing"}, kFail},
      {{"頁", "goto", "Sub\\Missing"}, kOk},
      {{"string", "$to", "=", "Sub\\Missing", "頁", ".", "goto", "$to"}, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    WriteScript("Jump.Dat", c.words);
    testing::internal::CaptureStderr();
    EXPECT_EQ(window.StartScript("Jump.Dat"), c.started);
    Result r = kOk;
    for (int i = 0; i < 5 && r == kOk; ++i) r = Page();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, kFail);
    EXPECT_NE(err.find("GameData\\Text\\Sub\\Missing.Dat"), std::string::npos) << err;
    EXPECT_EQ(window.IsRunning(), 0);
    EXPECT_EQ(window.PageText(), "");
    EXPECT_EQ(window.Continue(), kFail);
  }
}

// A script that jumps on without ever waiting is cut at the depth limit;
// the cut is said once, naming the script and the depth, and the box is
// left empty.
TEST_F(ScriptInterpreterTest, TheDepthCutIsSaidOnceNamingTheScript) {
  struct Case {
    const char* what;
    std::function<Result()> run;
    const char* named;
  };
  const Case cases[] = {
      {"a script that jumps to itself",
       [&] {
         WriteScript("Loop.Dat", {"goto", "Loop"});
         return window.StartScript("Loop.Dat");
       },
       "GameData\\Text\\Loop.Dat: the script nests deeper than 64"},
      {"two that jump to each other",
       [&] {
         WriteScript("Ping.Dat", {"goto", "Pong"});
         WriteScript("Pong.Dat", {"goto", "Ping"});
         return window.StartScript("Ping.Dat");
       },
       ".Dat: the script nests deeper than 64"},
      {"true if-blocks nested past the limit, handed over as words",
       [&] {
         TokenList words;
         for (int i = 0; i < 70; ++i) words.insert(words.end(), {"if", "(", "1", "==", "1", ")", "{"});
         words.push_back("頁");
         window.RunTokens(words, 0);
         return window.Continue();
       },
       "tessarin-grux: a script nests deeper than 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(), kFail);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_EQ(said.find("nests deeper"), said.rfind("nests deeper")) << said;
    EXPECT_EQ(window.IsRunning(), 0);
    EXPECT_EQ(window.PageText(), "");
  }
}

TEST_F(ScriptInterpreterTest, ScriptWordsThatLeaveTheScriptFolderAreRefused) {
  folder.Put("GameData/Secret.Dat", "x");
  for (const char* name : {"..\\Secret", "../Secret", "\\tmp\\x", "/tmp/x", "C:\\x", "Sub\\..\\..\\x"}) {
    SCOPED_TRACE(name);
    window.RunTokens({"goto", name}, 0);
    EXPECT_EQ(window.Continue(), kFail);
    EXPECT_EQ(window.CurrentScript(), "Nothing");
  }
  EXPECT_EQ(window.StartScript("..\\Secret.Dat"), kFail);
}

TEST_F(ScriptInterpreterTest, NextScriptFileOnlyNamesTheResumeScript) {
  window.RunTokens({"NextScriptFile", "Ending\\Ending1", "頁"}, 0);
  EXPECT_EQ(GetResumeScriptName(), "Ending\\Ending1");
  EXPECT_EQ(window.PageText(), "頁");
}

TEST_F(ScriptInterpreterTest, Variables) {
  window.RunTokens({"string", "$a", "=", "x", "string", "$b", "=", "y", "string", "$c", "$a", "=",
                    "$b", "$c", "=", "$zz", "INT", "%n", "=", "7", "%n", "=", "-3", "INT", "%m",
                    "頁"},
                   0);
  const ScriptVariables& v = window.Variables();
  EXPECT_EQ(v.strings.at("$a"), "y");  // a value naming a variable copies it
  EXPECT_EQ(v.strings.at("$c"), "$zz");
  EXPECT_EQ(v.ints.at("%n"), -3);
  EXPECT_EQ(v.ints.at("%m"), 0);
  for (const TokenList& bad : std::vector<TokenList>{{"$absent", "=", "1", "頁"},
                                                     {"%absent", "=", "1", "頁"},
                                                     {"$a", "1", "頁"},
                                                     {"%n", "+", "1", "頁"}}) {
    window.RunTokens(bad, 0);
    EXPECT_EQ(window.Continue(), kFail) << bad[0];
  }
}

TEST_F(ScriptInterpreterTest, AFailedLoadReloadsTheCurrentScript) {
  WriteScript("Here.Dat", {"ここ"});
  ASSERT_EQ(window.StartScript("Here.Dat"), kOk);
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  testing::internal::CaptureStderr();
  EXPECT_EQ(window.StartScript("Gone.Dat"), kOk);
  const std::string said = testing::internal::GetCapturedStderr();
  // The script that is not there is named, once.
  EXPECT_EQ(said, "tessarin-grux: " + platform::Cp932ToUtf8(window.ScriptFolder()) + "Gone.Dat: is missing\n");
  EXPECT_EQ(window.CurrentScript(), "Here.Dat");
  EXPECT_EQ(window.PageText(), "ここ\n\n");
  // With no script read before, there is nothing to go back to.
  window.RunTokens({}, 1);
  EXPECT_EQ(window.StartScript("Gone.Dat"), kFail);
  EXPECT_EQ(window.IsRunning(), 0);
}

// Scripts that break the rules end with a failure; none loops for ever or
// reads past the end of its words.
TEST_F(ScriptInterpreterTest, MalformedScriptsEnd) {
  const std::vector<TokenList> cases = {
      {"INT", "%a", "if", "(", "%a"},
      {"INT", "%a", "if", "(", "%a", "==", "0", ")"},
      {"INT", "%a", "if", "(", "%a", "==", "0", ")", "{", "頁"},
      {"INT", "%a", "if", "(", "%a", "==", "1", ")", "{", "頁"},
      {"INT", "%a", "switch", "(", "%a", ")", "{", "case"},
      {"INT", "%a", "switch", "(", "%a", ")", "{", "case", "1", ":", "頁"},
      {"INT", "%a", "switch", "(", "%a"},
      {"break", "頁"},
      {"{", "break"},
      {"カイト："},
      {"INT"},
      {"string", "$s", "="},
      {"2dpoly1", "1", "2"},
      {"setposition", "serifu"},
      {"Texture", "a"},
      {"ButtonMenu", "{", "フォーマット", "2"},
      {"ButtonMenu", "{", "メニューアイテム", "{", "a", "1"},
      {"FontMenu", "Left", "{", "format", "1", "1", "}"},
      {"FontMenu"},
      {"goto"},
      {"Load"},
      {"if", "(", "1", "==", "1", ")", "{", "GameEnd", "}"},
  };
  for (const TokenList& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    window.RunTokens(words, 1);
    Result r = kOk;
    for (int i = 0; i < 20 && r == kOk; ++i) {
      TypeOut();
      r = window.Continue();
    }
    EXPECT_LT(r, 0);
  }
}

TEST_F(ScriptInterpreterTest, AScriptThatJumpsToItselfEnds) {
  WriteScript("Self.Dat", {"goto", "Self"});
  EXPECT_EQ(window.StartScript("Self.Dat"), kFail);
  EXPECT_EQ(window.IsRunning(), 0);
  EXPECT_EQ(window.Continue(), kFail);
  // Two scripts that jump to each other.
  WriteScript("Ping.Dat", {"INT", "%p", "goto", "Pong"});
  WriteScript("Pong.Dat", {"if", "(", "1", "==", "1", ")", "{", "goto", "Ping", "}"});
  EXPECT_EQ(window.StartScript("Ping.Dat"), kFail);
  // A jump to a missing file ends there, without loading this script again.
  WriteScript("Lost.Dat", {"goto", "Missing"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(window.StartScript("Lost.Dat"), kFail);
  testing::internal::GetCapturedStderr();
  // The window works again afterwards.
  window.RunTokens({"頁"}, 0);
  EXPECT_EQ(window.PageText(), "頁");
}

TEST_F(ScriptInterpreterTest, DeeplyNestedBlocksEnd) {
  TokenList words;
  for (int i = 0; i < 5000; ++i)
    for (const char* w : {"if", "(", "1", "==", "1", ")", "{"}) words.push_back(w);
  words.push_back("頁");
  window.RunTokens(words, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

}  // namespace
