// The demo campaign's scripts as a reader sees them: every page played in the
// game's own message window, which breaks a page into lines by its byte count,
// then each line looked at as it stands in the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "data/TextCipher.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "ShopGarageTestSupport.h"
#include "TestGameFolder.h"

namespace {

namespace fs = std::filesystem;

// Characters that may not open a line: closing punctuation and brackets,
// the long-vowel mark and the small kana.
const std::set<std::string>& NoLineStart() {
  static const std::set<std::string> chars = [] {
    std::set<std::string> s;
    for (const char* c : {"。", "、", "，", "．", "・", "：", "；", "？", "！", "）", "」", "』", "】", "〕",
                          "ー", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ゎ", "ァ", "ィ", "ゥ",
                          "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ"})
      s.insert(c);
    return s;
  }();
  return chars;
}

// The characters of a CP932 line; false when it ends inside a character.
bool SplitCharacters(const std::string& line, std::vector<std::string>& out) {
  out.clear();
  for (size_t i = 0; i < line.size();) {
    const size_t n = platform::IsCp932LeadByte(static_cast<unsigned char>(line[i])) ? 2 : 1;
    if (i + n > line.size()) return false;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return true;
}

// What is wrong with one page as the box shows it ("" when nothing).
std::string PageFault(const std::string& page) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    const size_t end = page.find("\n\n", at);
    lines.push_back(page.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  std::string previousLast;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> chars;
    if (!SplitCharacters(lines[i], chars)) return "line " + std::to_string(i + 1) + " ends inside a character";
    if (chars.empty()) continue;
    const std::string where = "line " + std::to_string(i + 1) + " \"" + platform::Cp932ToUtf8(lines[i]) + "\"";
    if (i > 0 && NoLineStart().count(chars.front())) return where + " starts with " + platform::Cp932ToUtf8(chars.front());
    // "……" and "――" are one mark: never cut between their halves.
    if (i > 0 && chars.front() == previousLast &&
        (previousLast == "…" || previousLast == "―"))
      return where + " cuts a double " + platform::Cp932ToUtf8(chars.front());
    previousLast = chars.back();
  }
  return "";
}

// Every script of the built demo: the files under GameData/Text/ stored under
// the enciphered name rule ("E" before the first "."), as the game names them.
std::vector<std::string> DemoScripts(const fs::path& text) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(text)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), text).generic_string();
    if (rel.rfind("savedata/", 0) == 0) continue;
    const size_t slash = rel.rfind('/');
    const size_t dot = rel.find('.', slash == std::string::npos ? 0 : slash);
    if (dot == std::string::npos || dot == 0 || rel[dot - 1] != 'E') continue;
    std::string name = rel.substr(0, dot - 1) + rel.substr(dot);
    for (char& c : name)
      if (c == '/') c = '\\';
    names.push_back(platform::Utf8ToCp932(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DemoTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
    ASSERT_EQ(app.Create(), kOk);
    started = true;
  }
  void TearDown() override {
    if (started) IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
    SetCipherTraceStream(stdout);
  }
  // Plays a script to its end as a reader would: each page typed out, then
  // turned; fades run on the window's own steps.
  std::vector<std::string> Pages(const std::string& script) {
    MessageWindow& w = *app.messageWindow;
    std::vector<std::string> pages;
    if (w.StartScript(script) < 0) {
      ADD_FAILURE() << "does not start";
      return pages;
    }
    for (int turn = 0; turn < 400; ++turn) {
      for (int i = 0; i < 2000 && (i < 8 || w.IsTyping()); ++i) {
        clock.Advance(33);
        w.StepFrame();
      }
      if (!w.PageText().empty() && (pages.empty() || pages.back() != w.PageText())) pages.push_back(w.PageText());
      if (w.Continue() < 0) return pages;
    }
    ADD_FAILURE() << "does not end";
    return pages;
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  App app{host, nullptr};
  bool started = false;
};

TEST_F(DemoTextsTest, NoLineOfAPageStartsWhereALineMayNot) {
  const std::vector<std::string> scripts = DemoScripts(folder.Root() / "GameData/Text");
  ASSERT_GE(scripts.size(), 15u);
  for (const std::string& script : scripts) {
    SCOPED_TRACE(platform::Cp932ToUtf8(script));
    const std::vector<std::string> pages = Pages(script);
    EXPECT_FALSE(pages.empty());
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::string fault = PageFault(pages[p]);
      EXPECT_EQ(fault, "") << "page " << p + 1;
    }
  }
}

// The check itself, on small pages broken by hand.
TEST(DemoTextsCheckTest, RefusesWhatALineMayNotStartWith) {
  using line = std::string;
  struct Case {
    std::string page;
    bool refused;
  };
  const Case cases[] = {
      {line("はじめの行") + "\n\n" + line("つぎの行"), false},
      {line("はじめの行") + "\n\n" + line("。つぎ"), true},
      {line("はじめの行") + "\n\n" + line("ォ"), true},
      {line("はじめの…") + "\n\n" + line("…つぎ"), true},
      {line("はじめの行") + "\n\n" + line("……つぎ"), false},
      {line("はじめ") + "\x82" + "\n\n" + "\xA0" + line("つぎ"), true},  // a character cut in two
      {line("。ひとつだけの行") + "\n\n", false},                      // a page may open with anything
  };
  for (const Case& c : cases) EXPECT_EQ(PageFault(c.page) != "", c.refused) << platform::Cp932ToUtf8(c.page);
}

// A speaker who has spoken under a name is not hidden again later in the same
// script: the box would show "？？？" beside a face already named.
TEST_F(DemoTextsTest, NoSpeakerIsHiddenAfterBeingNamed) {
  const std::string star = "＊";
  const std::string colon = "：";
  for (const std::string& script : DemoScripts(folder.Root() / "GameData/Text")) {
    MessageWindow& w = *app.messageWindow;
    ASSERT_EQ(w.LoadScriptFile(script), kOk) << platform::Cp932ToUtf8(script);
    std::set<std::string> named;
    for (const std::string& word : w.Tokens()) {
      const size_t c = word.find(colon);
      if (c == std::string::npos || c + colon.size() != word.size()) continue;
      if (word.rfind(star, 0) == 0) {
        const std::string who = word.substr(star.size(), c - star.size());
        EXPECT_EQ(named.count(who), 0u) << platform::Cp932ToUtf8(script) << ": " << platform::Cp932ToUtf8(who);
      } else {
        named.insert(word.substr(0, c));
      }
    }
  }
}

}  // namespace

// The customize shop's price question at every price of the demo's parts
// master, laid out by the game's own message window: its automatic breaks
// fall only after the speaker's label, after a punctuation mark or right
// after the price, never inside a word or a number.
class DemoPriceLineTest : public ::testing::Test, public ShopGarageVisit {};

// Where a break may fall: the byte before is the label's end, a punctuation
// mark, or the price's last digit (or its blank) with no digit after it.
bool BreakBetweenWords(const std::string& before, const std::string& after, bool labelEnd) {
  static const std::set<std::string> marks = {"、", "。", "？", "！", "："};
  if (labelEnd || marks.count(before)) return true;
  const bool digitBefore = before.size() == 1 && (std::isdigit(static_cast<unsigned char>(before[0])) || before == " ");
  const bool digitAfter = after.size() == 1 && std::isdigit(static_cast<unsigned char>(after[0]));
  return digitBefore && !digitAfter;
}

TEST_F(DemoPriceLineTest, BreaksOnlyBetweenWordsAtEveryPrice) {
  SetCipherTraceStream(nullptr);
  Enter(SceneId::CustomizeShop, 0);
  ASSERT_TRUE(InPhase(1));
  for (int i = 0; i < 5 && app.ScenePhase == 1; ++i) Page();
  ASSERT_EQ(app.ScenePhase, 2);
  // The shop offers every owned part: own a copy of each part for sale at
  // every level it can still be raised from.
  std::set<int> prices;
  for (PartsByName* table : {&app.masterWeaponsByName, &app.masterBodiesByName, &app.masterCaterpillarsByName})
    for (auto& [name, master] : *table) {
      if (master->notForSale) continue;
      for (int level = 1; level < master->maxLevel; ++level) {
        auto part = std::make_unique<PartRecord>(*master);
        part->level = level;
        part->owner = kNobody;
        prices.insert(LevelValue(master->customizePrices, level));
        app.liveGame.AddPart(std::move(part));
      }
    }
  std::set<int> asked;
  for (int category = 0; category < 3; ++category) {
    if (category > 0) Press(ActionId::MoveBack);  // the buttons keep the last one chosen
    Press(ActionId::Decide);
    ASSERT_EQ(app.ScenePhase, 3);
    for (size_t n = app.shop.partsGrid.size(); n > 0; --n, Press(ActionId::TurnLeft)) {
      const PartRecord& part = *app.shop.currentGridEntry->part;
      if (part.level >= part.maxLevel) continue;
      Press(ActionId::Decide);
      ASSERT_EQ(app.ScenePhase, 4);
      asked.insert(LevelValue(part.customizePrices, part.level));
      const std::string page = Window().PageText();
      const std::string label = Window().SpeakerLabel();
      SCOPED_TRACE(platform::Cp932ToUtf8(page));
      EXPECT_EQ(PageFault(page), "");
      // Each break against the characters on either side of it.
      std::vector<std::string> chars;
      ASSERT_TRUE(SplitCharacters(page, chars));
      size_t at = 0;  // the byte where character c starts
      for (size_t c = 0; c + 2 < chars.size(); at += chars[c].size(), ++c) {
        if (chars[c] != "\n" || chars[c + 1] != "\n" || c == 0) continue;
        EXPECT_TRUE(BreakBetweenWords(chars[c - 1], chars[c + 2], at == label.size()))
            << platform::Cp932ToUtf8(chars[c - 1]) << "/" << platform::Cp932ToUtf8(chars[c + 2]);
        at += chars[c].size(), ++c;  // past the pair's second half
      }
      Press(ActionId::Cancel);
      ASSERT_EQ(app.ScenePhase, 3);
    }
    Press(ActionId::Cancel);
    ASSERT_EQ(app.ScenePhase, 2);
  }
  EXPECT_EQ(asked, prices);
  SetCipherTraceStream(stdout);
}
