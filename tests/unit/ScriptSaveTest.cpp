// Script save files: their exact words, the slot menu, restoring variables
// and the saved script, and saves that are damaged or cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "script/ScriptSave.h"
#include "ScriptTestSupport.h"

namespace {

// Fields follow the C library's struct tm: years count from 1900, months from 0, weekdays from
// Sunday as 0. So 103, 0, 13 and 1 mean Monday, 13 January 2003. Fields not set here stay zero.
std::tm Jan13Of2003() {
  std::tm t{};
  t.tm_year = 103;
  t.tm_wday = 1;
  t.tm_mon = 0;
  t.tm_mday = 13;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  return t;
}

class ScriptSaveTest : public ScriptWindowTest {
 protected:
  // The fault injector is set through a free function and would outlive the fixture. Clearing it
  // here covers a test that stops at a fatal assertion before its own reset; otherwise writes in
  // the next test would fail too.
  void TearDown() override {
    platform::SetWriteFaultInjector(nullptr);
    ScriptWindowTest::TearDown();
  }
  // Takes the name as the "Save" command does, without the text folder or ".Dat". A failed read is
  // recorded but does not stop the test, so callers check the size before they index into the
  // words.
  TokenList ReadSave(const std::string& name) {
    TokenList words;
    EXPECT_EQ(tokenFile.ReadTokens("GameData\\Text\\" + name + ".Dat", &words), kOk);
    return words;
  }
  // Writes the words as they are, without checking that they form a save, which lets tests plant
  // damaged slots.
  void PutSlot(int n, TokenList words) { WriteScript("savedata\\save" + std::to_string(n) + ".Dat", words); }
  // Labels come in the order the menu's items are iterated, so the expected lists also fix the
  // order: the back entry, then slots 1 to 3.
  std::vector<std::string> SlotLabels() {
    std::vector<std::string> labels;
    for (auto& [id, item] : window.Fonts().items) labels.push_back(item->label);
    return labels;
  }
};

// Fixes the layout that later tests index into: date key at 0, seven date numbers at 1 to 7 in the
// order year, weekday, month, day, hour, minute, second, script key at 8, script name at 9,
// variables key at 10. From there each variable takes three words: type, name, value. Strings come
// before integers, each group sorted by name and not by order of insertion.
TEST_F(ScriptSaveTest, TheWordsOfASave) {
  ScriptVariables v;
  // The value equals the type word for integers, so a reader must count in threes and cannot look
  // for the next "INT".
  v.strings["$b"] = "INT";
  v.strings["$a"] = "x";
  v.strings["$名前"] = "カイト";
  v.ints["%z"] = -4;
  v.ints["%b"] = 12;
  EXPECT_EQ(BuildScriptSaveTokens(Jan13Of2003(), "Prologue\\Prologue1", v),
            (TokenList{"セーブ日時", "103", "1", "0", "13", "14", "5", "9",
                       "現在のスクリプトファイル名", "Prologue\\Prologue1", "変数情報", "string",
                       "$a", "x", "string", "$b", "INT", "string", "$名前", "カイト", "INT",
                       "%b", "12", "INT", "%z", "-4"}));
  // The label adds one to the month, turns weekday 1 into 月, leaves out the seconds and does not
  // pad the minutes.
  EXPECT_EQ(ScriptSlotLabel(1, Jan13Of2003()), "データ1：2003年 1月 13日（月）14時 5分");
  EXPECT_EQ(ScriptSlotLabel(3, std::nullopt), "データ3：空き");
}

TEST_F(ScriptSaveTest, SaveNamesGivenByVariablesAndLoadRestores) {
  WriteScript("Chapter2.Dat", {"第二章"});
  // Both arguments of "Save" are variables here, so the file name and the stored script name must
  // be their values, "savedata\save2" and "Chapter2". The page word after "Save" shows that the
  // script runs on.
  window.RunTokens({"string", "$script", "=", "Chapter2", "string", "$slot", "=", "savedata\\save2",
                    "string", "$word", "=", "INT", "INT", "%gold", "=", "300", "Save", "$script",
                    "$slot", "頁"},
                   0);
  EXPECT_EQ(window.PageText(), "頁");
  const TokenList saved = ReadSave("savedata\\save2");
  // Without this stop, a shorter save would make the index and iterator arithmetic below run past
  // the end.
  ASSERT_GE(saved.size(), 11u);
  EXPECT_EQ(saved[8], "現在のスクリプトファイル名");
  EXPECT_EQ(saved[9], "Chapter2");
  EXPECT_EQ(TokenList(saved.begin() + 10, saved.end()),
            (TokenList{"変数情報", "string", "$script", "Chapter2", "string", "$slot",
                       "savedata\\save2", "string", "$word", "INT", "INT", "%gold", "300"}));

  // Change what was saved, add a variable the save does not know, then load.
  window.Variables().strings["$word"] = "other";
  window.Variables().ints["%gold"] = 1;
  // Loading writes the saved variables over the present ones and does not clear the rest, so this
  // one must still be 7 afterwards.
  window.Variables().ints["%new"] = 7;
  window.RunTokens({"Load", "$slot"}, 0);
  EXPECT_EQ(window.Variables().strings.at("$word"), "INT");  // restored as a string
  EXPECT_EQ(window.Variables().ints.at("%gold"), 300);
  EXPECT_EQ(window.Variables().ints.at("%new"), 7);
  EXPECT_EQ(window.CurrentScript(), "Chapter2.Dat");
  EXPECT_EQ(window.PageText(), "第二章\n\n");
}

// "string $x" without "=" holds "", a word no token file can store: the save
// keeps three words an entry, and values of apostrophes alone come back whole.
TEST_F(ScriptSaveTest, EmptyStringsAreSavedAndComeBackEmpty) {
  // The script named in the save has to exist, because "Load" starts it once the variables are
  // back.
  WriteScript("Next.Dat", {"次"});
  testing::internal::CaptureStderr();
  window.RunTokens({"string", "$empty", "string", "$one", "=", "'", "string", "$two", "=", "''",
                    "string", "$z", "=", "z", "Save", "Next", "savedata\\save1", "頁"},
                   0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const TokenList saved = ReadSave("savedata\\save1");
  ASSERT_GE(saved.size(), 10u);
  // A value made only of apostrophes, the empty one included, is stored with two more: none
  // becomes two, one becomes three, two become four. Two stored apostrophes can therefore only
  // mean the empty string. Other values, such as "z", are stored unchanged.
  EXPECT_EQ(TokenList(saved.begin() + 10, saved.end()),
            (TokenList{"変数情報", "string", "$empty", "''", "string", "$one", "'''", "string",
                       "$two", "''''", "string", "$z", "z"}));
  // Overwrites all strings first, so one that the load skipped would show up as "changed".
  for (auto& [name, value] : window.Variables().strings) value = "changed";
  window.RunTokens({"Load", "savedata\\save1"}, 0);
  EXPECT_EQ(window.CurrentScript(), "Next.Dat");
  const auto& strings = window.Variables().strings;
  EXPECT_EQ(strings.at("$empty"), "");
  EXPECT_EQ(strings.at("$one"), "'");
  EXPECT_EQ(strings.at("$two"), "''");
  EXPECT_EQ(strings.at("$z"), "z");
}

TEST_F(ScriptSaveTest, TheSlotMenu) {
  PutSlot(2, BuildScriptSaveTokens(Jan13Of2003(), "A", {}));
  window.RunTokens({"SaveMenu", "引数", "頁"}, 0);
  EXPECT_EQ(window.SaveMode(), 1);
  EXPECT_EQ(window.FontMenuOpen(), 1);
  EXPECT_EQ(window.PageText(), "頁");  // the same call goes on
  EXPECT_EQ(SlotLabels(), (std::vector<std::string>{"←戻る", "データ1：空き",
                                                    "データ2：2003年 1月 13日（月）14時 5分",
                                                    "データ3：空き"}));
  EXPECT_EQ(window.SlotInfo(2).exists, 1);
  EXPECT_EQ(window.SlotInfo(2).saveTime.tm_mday, 13);
  EXPECT_EQ(window.SlotInfo(1).exists, 0);
  const auto& items = window.Fonts().items;
  // Rows are 30 apart from y 400, so slot 3 lies at 490. Only the selected back entry is fully
  // opaque. Empty slots stay enabled because a save may go into them, unlike in the load menu
  // below.
  for (int id = 0; id <= 3; ++id) {
    EXPECT_FLOAT_EQ(items.at(id)->position.x, 230);
    EXPECT_FLOAT_EQ(items.at(id)->position.y, 400.0f + 30.0f * id);
    EXPECT_EQ(items.at(id)->currentAlpha, id == 0 ? 255 : 180);
    EXPECT_EQ(items.at(id)->enabled, 1);
  }
  EXPECT_EQ(items.at(0)->target, "$back");
  EXPECT_EQ(items.at(3)->target, "$セーブデータ3");
  EXPECT_EQ(items.at(3)->extra, "引数");
  EXPECT_EQ(window.Fonts().selected, items.at(0).get());

  // "LoadMenu" ends the call with a failure and disables the empty slots.
  window.RunTokens({"LoadMenu"}, 0);
  EXPECT_EQ(window.LoadMode(), 1);
  EXPECT_EQ(window.Continue(), kOk);  // held at the entry test by the open menu
  // The page word makes the run wait before "LoadMenu", so the command is reached by Continue and
  // its failure can be read from that result.
  window.RunTokens({"頁", "LoadMenu"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
  EXPECT_EQ(window.Fonts().items.at(1)->enabled, 0);
  EXPECT_EQ(window.Fonts().items.at(2)->enabled, 1);
}

TEST_F(ScriptSaveTest, DamagedSavesListAsEmptyAndLoadNothing) {
  TokenList good = BuildScriptSaveTokens(Jan13Of2003(), "A", {});
  TokenList badDay = good;
  // Word 2 is the weekday, which runs from 0 to 6, so 7 is just out of range.
  badDay[2] = "7";
  PutSlot(1, badDay);
  // Five words end after the day of the month, so hour, minute and second are lacking.
  PutSlot(2, TokenList(good.begin(), good.begin() + 5));
  PutSlot(3, {"何か", "別の", "ファイル"});
  window.RunTokens({"SaveMenu", "x", "頁"}, 0);
  EXPECT_EQ(SlotLabels(), (std::vector<std::string>{"←戻る", "データ1：空き", "データ2：空き",
                                                    "データ3：空き"}));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(window.SlotInfo(n).exists, 0);

  // The script exists, so a failing load below is due to the damaged save and not to a missing
  // script.
  WriteScript("A.Dat", {"A"});
  const std::vector<TokenList> damaged = {
      badDay,
      TokenList(good.begin(), good.begin() + 10),                    // no variables key
      {"セーブ日時", "103", "1", "0", "13", "14", "5", "9", "現在のスクリプトファイル名", "A",
       "変数情報", "string", "$v", "changed", "INT", "%n"},           // cut inside an entry
      {"セーブ日時", "103", "1", "0", "13", "14", "5", "9", "現在のスクリプトファイル名", "A",
       "変数情報", "string", "$v", "changed", "INT", "%n", "abc"},   // no number
  };
  for (const TokenList& words : damaged) {
    SCOPED_TRACE(testing::PrintToString(words));
    PutSlot(1, words);
    // Set anew in each round, so one case cannot hide or cause a failure in the next.
    window.Variables().strings["$v"] = "kept";
    window.Variables().ints["%n"] = 5;
    window.RunTokens({"Load", "savedata\\save1"}, 0);
    EXPECT_EQ(window.Continue(), kFail);
    EXPECT_EQ(window.Variables().strings.at("$v"), "kept");
    EXPECT_EQ(window.Variables().ints.at("%n"), 5);
  }
  window.RunTokens({"Load", "savedata\\none"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

TEST_F(ScriptSaveTest, AFailedSaveChangesNothingOnDisk) {
  // Must come before the injector is set, since this helper writes a file as well.
  PutSlot(1, BuildScriptSaveTokens(Jan13Of2003(), "Old", {}));
  const TokenList before = ReadSave("savedata\\save1");
  // Returning true makes the named step fail. Only "write" is hit; the other steps of saving
  // proceed as usual.
  platform::SetWriteFaultInjector([](const char* step) { return std::string(step) == "write"; });
  testing::internal::CaptureStderr();
  window.RunTokens({"Save", "New", "savedata\\save1", "頁"}, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  platform::SetWriteFaultInjector(nullptr);
  EXPECT_NE(err.find("save1"), std::string::npos);
  // Said as every other file is, with the system's reason.
  EXPECT_EQ(err.rfind("tessarin-grux: ", 0), 0u) << err;
  EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
  EXPECT_EQ(ReadSave("savedata\\save1"), before);
  EXPECT_EQ(window.PageText(), "頁");  // the script goes on
  // A save name that would leave the script folder is refused the same way.
  testing::internal::CaptureStderr();
  // Joined to the text folder, this name would lead to GameData\Data. The injector is off by now,
  // so the refusal must come from the name itself.
  window.RunTokens({"Save", "New", "..\\Data\\PartsMaster", "頁"}, 0);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_FALSE(platform::GameFileExists("GameData\\Data\\PartsMasterE.Dat"));
}

// A save whose script is gone ends the script that loads it, with or without
// a page before the "Load", and says which file it wanted.
TEST_F(ScriptSaveTest, ALoadOfAMissingScriptEndsTheScript) {
  PutSlot(1, BuildScriptSaveTokens(Jan13Of2003(), "Gone", {}));
  for (const TokenList& words : {TokenList{"Load", "savedata\\save1"},
                                 TokenList{"頁", "Load", "savedata\\save1"}}) {
    SCOPED_TRACE(words[0]);
    WriteScript("Loader.Dat", words);
    // Capture starts before StartScript because, without a page in front, the "Load" already runs
    // inside that call and its message appears there.
    testing::internal::CaptureStderr();
    IgnoreFailure(window.StartScript("Loader.Dat"),
        "a script that cannot be read is named on standard error");
    Result r = kOk;
    // Five turns are more than either script needs; the bound keeps a script that fails to end
    // from hanging the test.
    for (int i = 0; i < 5 && r == kOk; ++i) {
      TypeOut();
      r = window.Continue();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, kFail);
    EXPECT_NE(err.find("GameData\\Text\\Gone.Dat"), std::string::npos) << err;
    EXPECT_EQ(window.IsRunning(), 0);
  }
}

// The save names the script that loads it, so each load would start the same load again.
// StartScript has to come back with a failure instead of recursing without end.
TEST_F(ScriptSaveTest, ALoadThatLeadsBackToItselfEnds) {
  PutSlot(1, BuildScriptSaveTokens(Jan13Of2003(), "Loop", {}));
  WriteScript("Loop.Dat", {"Load", "savedata\\save1"});
  EXPECT_EQ(window.StartScript("Loop.Dat"), kFail);
  EXPECT_EQ(window.IsRunning(), 0);
}

}  // namespace
