// Script menus: the two block grammars, their grid placements in id order,
// how an open menu is drawn and how it holds the script.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

// Screen rectangle of one menu item, top left corner and size, reduced to plain floats so that
// button and font menus can be compared with the same helpers.
struct Placed {
  float x, y, w, h;
};

class ScriptMenusTest : public ScriptWindowTest {
 protected:
  // A block of `columns` x `rows` with the given ids, written in that order.
  static TokenList ButtonBlock(const char* placement, int columns, int rows,
                               const std::vector<int>& ids) {
    TokenList words{"ButtonMenu"};
    // A null placement leaves the word out, which the grid test expects to give the same result as
    // writing "InsideSerifuFrame".
    if (placement) words.push_back(placement);
    for (std::string w : {"{", "フォーマット"}) words.push_back(w);
    words.push_back(std::to_string(columns));
    words.push_back("x");
    words.push_back(std::to_string(rows));
    words.push_back("メニューアイテム");
    words.push_back("{");
    for (int id : ids) {
      words.push_back("項目" + std::to_string(id));
      words.push_back(std::to_string(id));
      words.push_back("$t" + std::to_string(id));
    }
    words.push_back("}");
    words.push_back("}");
    // A page after the block shows whether the script went past the menu; a test that needs the
    // menu as last statement pops this word off.
    words.push_back("後");
    return words;
  }
  // Works for both menu types, since each keeps its items in an id-keyed container. The expected
  // lists rely on the walk going up by id, not in the order the script wrote the items.
  template <class Menu>
  static std::vector<Placed> Placements(const Menu& menu) {
    std::vector<Placed> out;
    for (auto& [id, item] : menu.items)
      out.push_back({item->position.x, item->position.y, item->size.x, item->size.y});
    return out;
  }
  static void ExpectPlaced(const std::vector<Placed>& got, const std::vector<Placed>& want) {
    // A failed ASSERT only leaves this helper, not the calling test; it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(got[i].x, want[i].x);
      EXPECT_FLOAT_EQ(got[i].y, want[i].y);
      EXPECT_FLOAT_EQ(got[i].w, want[i].w);
      EXPECT_FLOAT_EQ(got[i].h, want[i].h);
    }
  }
};

TEST_F(ScriptMenusTest, ButtonGridsInTheFrameAndOnTheLeft) {
  struct Case {
    const char* placement;
    int columns, rows;
    std::vector<Placed> want;
  };
  // Cells are the area divided by the grid and filled row by row. In the frame, 512 x 136 at (230,
  // 400) split 2 x 2 gives 256 x 68. On the left, 150 x 400 split 3 x 4 gives 50 x 100, so the
  // fourth item wraps to (0, 100). The division drops the fraction: 150 / 7 gives columns 21 wide.
  const Case cases[] = {
      {nullptr, 2, 2, {{230, 400, 256, 68}, {486, 400, 256, 68}, {230, 468, 256, 68},
                       {486, 468, 256, 68}}},
      {"InsideSerifuFrame", 2, 2, {{230, 400, 256, 68}, {486, 400, 256, 68}, {230, 468, 256, 68},
                                   {486, 468, 256, 68}}},
      {"Left", 3, 4, {{0, 0, 50, 100}, {50, 0, 50, 100}, {100, 0, 50, 100}, {0, 100, 50, 100}}},
      {"Left", 7, 1, {{0, 0, 21, 400}, {21, 0, 21, 400}, {42, 0, 21, 400}, {63, 0, 21, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement ? c.placement : "(none)");
    // Written out of order: placed by id.
    window.RunTokens(ButtonBlock(c.placement, c.columns, c.rows, {4, 2, 1, 3}), 0);
    EXPECT_EQ(window.ButtonMenuOpen(), 1);
    EXPECT_EQ(window.Buttons().placement, c.placement ? c.placement : "InsideSerifuFrame");
    ExpectPlaced(Placements(window.Buttons()), c.want);
    const ButtonMenuItem& first = *window.Buttons().items.at(1);
    // The selection points at the stored item itself, and starts on the lowest id although id 4
    // was written first.
    EXPECT_EQ(window.Buttons().selected, &first);
    EXPECT_EQ(first.label, "項目1");
    EXPECT_EQ(first.target, "$t1");
    EXPECT_FLOAT_EQ(first.farCorner.x, first.position.x + first.size.x);
    EXPECT_FLOAT_EQ(first.savedPosition.y, first.position.y);
    EXPECT_EQ(first.enabled, 1);
    window.RunTokens({}, 1);
  }
}

// Rows go by rank among the ids, not by their value: ids 1, 2, 3 and 9 fill four rows of 136 / 4 =
// 34, so id 9 sits at 410 + 3 * 34 = 512. The lowest id starts selected and has alpha 255, the
// others 180.
TEST_F(ScriptMenusTest, FontMenuLines) {
  window.RunTokens({"FontMenu", "{", "format", "1", "4", "menuitem", "{", "はい", "2", "$yes",
                    "いいえ", "1", "$no", "戻る", "9", "$back", "保留", "3", "$later", "はい", "2",
                    "$again", "}", "}"},
                   0);
  EXPECT_EQ(window.FontMenuOpen(), 1);
  ExpectPlaced(Placements(window.Fonts()), {{250, 410, 512, 34}, {250, 444, 512, 34},
                                            {250, 478, 512, 34}, {250, 512, 512, 34}});
  const auto& items = window.Fonts().items;
  EXPECT_EQ(items.at(2)->target, "$yes");  // a second item of an id is dropped
  EXPECT_EQ(items.at(1)->currentAlpha, 255);
  EXPECT_EQ(items.at(2)->currentAlpha, 180);
  EXPECT_EQ(items.at(9)->selectedAlpha, 255);
  EXPECT_EQ(items.at(9)->normalAlpha, 180);
}

TEST_F(ScriptMenusTest, AnOpenMenuHoldsTheScriptAndHidesTheBox) {
  window.RunTokens({"頁", "FontMenu", "{", "format", "1", "2", "menuitem", "{", "はい", "1", "$y",
                    "いいえ", "2", "$n", "}", "}", "後"},
                   0);
  // The page must be typed out first, because Continue does nothing while the typewriter runs and
  // the menu would not open.
  TypeOut();
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.FontMenuOpen(), 1);
  const size_t at = window.Position();
  EXPECT_EQ(window.Continue(), kOk);
  EXPECT_EQ(window.Position(), at);
  device.ResetLog();
  EXPECT_EQ(window.Render(), kOk);
  // Draws are recognised by their first vertex: (230, 400) is the frame's corner and (722, 506)
  // the cursor's. The log was cleared just before, so only this Render counts.
  for (const headless::DrawCall& d : device.draws) {
    ASSERT_FALSE(d.screenVertices.empty());
    const int x = static_cast<int>(d.screenVertices[0].x);
    const int y = static_cast<int>(d.screenVertices[0].y);
    EXPECT_FALSE(x == 230 && y == 400) << "the message frame";
    EXPECT_FALSE(x == 722 && y == 506) << "the page cursor";
  }
  // One text object serves the items in turn, so after Render it still holds id 2, unselected,
  // with its alpha of 180 in the colour's top byte.
  EXPECT_EQ(window.MenuText()->Text(), "いいえ");  // the last item drawn
  EXPECT_EQ(window.MenuText()->Color() >> 24, 180u);
}

// A menu that is the script's last statement opens and holds the script
// like any other: the call returns 0 and the script is still running.
TEST_F(ScriptMenusTest, AMenuThatEndsTheScriptStaysOpen) {
  TokenList buttons = ButtonBlock(nullptr, 1, 1, {1});
  buttons.pop_back();  // no page after the block
  const std::vector<TokenList> cases = {
      buttons,
      {"FontMenu", "{", "format", "1", "1", "menuitem", "{", "はい", "1", "$y", "}", "}"},
  };
  for (const TokenList& words : cases) {
    SCOPED_TRACE(words[0]);
    WriteScript("Menu.Dat", words);
    EXPECT_EQ(window.StartScript("Menu.Dat"), kOk);
    EXPECT_EQ(window.ButtonMenuOpen() + window.FontMenuOpen(), 1);
    EXPECT_EQ(window.IsRunning(), 1);
    // All words are used up, yet the script counts as running: the open menu, not a remaining
    // word, keeps Continue from failing.
    EXPECT_EQ(window.Position(), words.size());
    EXPECT_EQ(window.Continue(), kOk);
    window.RunTokens({}, 1);
  }
}

TEST_F(ScriptMenusTest, AButtonWithoutAPictureFailsTheDraw) {
  PutPicture("Yes.tga");
  // A button's picture is looked up under its label followed by "ボタン". Item 2 of the second block
  // has no such entry, and that alone makes the whole Render fail.
  window.RegisterPicture("項目1ボタン", "Yes.tga");
  window.RunTokens(ButtonBlock(nullptr, 2, 1, {1}), 0);
  device.ResetLog();
  EXPECT_EQ(window.Render(), kOk);
  EXPECT_FALSE(device.draws.empty());
  EXPECT_EQ(window.SpriteOf(MessageWindow::Part::kButtonPicture)->textureName, "Yes.tga");
  window.RunTokens(ButtonBlock(nullptr, 2, 1, {1, 2}), 0);
  EXPECT_EQ(window.Render(), kFail);
}

// A missing format, a zero column count, a negative row count and a placement word the menu
// doesn't know each stop the script at the menu: Continue fails instead of going on to the page
// after it.
TEST_F(ScriptMenusTest, MenusThatCannotBePlacedDoNotOpen) {
  const std::vector<TokenList> cases = {
      {"ButtonMenu", "{", "メニューアイテム", "{", "a", "1", "$a", "}", "}", "後"},  // no format
      {"ButtonMenu", "{", "フォーマット", "0", "x", "2", "}", "後"},
      {"FontMenu", "{", "format", "2", "-1", "menuitem", "{", "a", "1", "$a", "}", "}", "後"},
      {"ButtonMenu", "Right", "{", "フォーマット", "1", "x", "1", "}", "後"},
  };
  for (const TokenList& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    window.RunTokens(words, 0);
    EXPECT_EQ(window.ButtonMenuOpen() + window.FontMenuOpen(), 0);
    EXPECT_EQ(window.Continue(), kFail);
  }
}

TEST_F(ScriptMenusTest, AMenuWordWithoutABlockIsTakenAsTheWordAfterIt) {
  window.RunTokens({"FontMenu", "InsideSerifuFrame", "ただの頁"}, 0);
  EXPECT_EQ(window.FontMenuOpen(), 0);
  EXPECT_EQ(window.PageText(), "ただの頁");
  window.RegisterPicture("絵", "L.tga");
  // Without a "{" the menu word and its placement word are both passed over, so "Clear" "Left"
  // runs as an ordinary command and empties the left picture set just before.
  window.RunTokens({"Left", "絵", "ButtonMenu", "Left", "Clear", "Left", "後"}, 0);
  EXPECT_EQ(window.SpriteOf(MessageWindow::Part::kLeft)->textureName, "Nothing");
  EXPECT_EQ(window.PageText(), "後");
}

}  // namespace
