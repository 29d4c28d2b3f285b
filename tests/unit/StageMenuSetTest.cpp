/*
 * Tests how StageMenuSet, a board of pop-up menus keyed by id, passes moves on. While the current
 * menu is closed, SelectNext and SelectPrevious walk the board by id and wrap; once Open has been
 * called they move inside that menu until Cancel closes it. Other tests cover the positions
 * derived from a menu's caption and the alpha that cursor, captions, menus and shared frame take
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "scenes/StageMenuSet.h"

namespace {

// A board with one two-item menu per id, named "M" + id.
class StageMenuSetTest : public ::testing::Test {
 protected:
  void Build(const std::vector<int>& ids) {
    board.Init(nullptr);
    for (int id : ids) {
      const std::string name = "M" + std::to_string(id);
      board.CreateMenu(name, 100.0f + id, 200, 0.9f, id);
      board.AddTable(name, "Table1", "Nothing", "Nothing", 13, 8, 110, 33);
      board.AddItem(name, "Table1", 1, "Stage1");
      board.AddItem(name, "Table1", 2, "Stage2");
    }
    board.ResetCursor(0);
  }
  // -999 stands for no current menu; no menu in these tests has that id.
  int CurrentId() const { return board.Current() ? board.Current()->id : -999; }

  StageMenuSet board;
};

TEST_F(StageMenuSetTest, ClosedMenusStepByIdAndWrap) {
  Build({1, 3, 7});
  board.SelectMenu(3);
  struct Move {
    bool next;
    int id;
  };
  // From 3 the moves go up to 7, wrap to 1, wrap back to 7, go down through 3 to 1, and up to 3
  // again.
  const Move moves[] = {{true, 7}, {true, 1}, {false, 7}, {false, 3}, {false, 1}, {true, 3}};
  for (const Move& m : moves) {
    m.next ? board.SelectNext() : board.SelectPrevious();
    EXPECT_EQ(CurrentId(), m.id);
  }
  board.SelectMenu(5);  // no such menu: the current one stays
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(StageMenuSetTest, WithoutAnIdFromOneUpTheMovesStillEnd) {
  // From -3, next goes to 0 and then wraps to -3; previous wraps back to 0. On a board with a
  // single menu, both moves come back to that menu.
  Build({-3, 0});
  board.SelectMenu(-3);
  board.SelectNext();
  EXPECT_EQ(CurrentId(), 0);
  board.SelectNext();
  EXPECT_EQ(CurrentId(), -3);
  board.SelectPrevious();
  EXPECT_EQ(CurrentId(), 0);

  StageMenuSet single;
  single.Init(nullptr);
  single.CreateMenu("Only", 0, 0, 0.9f, 4);
  single.SelectMenu(4);
  single.SelectNext();
  single.SelectPrevious();
  ASSERT_NE(single.Current(), nullptr);
  EXPECT_EQ(single.Current()->id, 4);
}

TEST_F(StageMenuSetTest, AnOpenMenuTakesTheMovesUntilCancelled) {
  Build({1, 3});
  board.SelectMenu(1);
  EXPECT_EQ(board.GetSelection(), "M1：");  // closed: name and colon only
  board.Open();
  EXPECT_EQ(board.GetSelection(), "M1：Stage1");
  board.SelectNext();
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(board.GetSelection(), "M1：Stage2");
  board.Cancel();  // closes it at its root
  EXPECT_EQ(board.GetSelection(), "M1：");
  board.SelectNext();
  EXPECT_EQ(CurrentId(), 3);

  // A menu left open stays open with its selection when the board moves on.
  board.Open();
  board.SelectNext();
  board.Cancel();
  board.SelectPrevious();
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(StageMenuSetTest, PositionsAndAnIdKeepsItsFirstMenu) {
  board.Init(nullptr);
  board.CreateMenu("City", 370, 400, 0.9f, 1);
  // Id 1 is taken, so this call adds nothing and the name Late stays unknown to AddItem below.
  board.CreateMenu("Late", 10, 10, 0.9f, 1);
  ASSERT_EQ(board.Menus().size(), 1u);
  const StageMenuEntry& e = *board.Menus().at(1);
  EXPECT_EQ(e.name, "City");
  EXPECT_FLOAT_EQ(e.captionX, 370);
  EXPECT_FLOAT_EQ(e.captionY, 400);
  // The cursor stands 30 left of and 6 above the caption; the menu frame checked below starts 20
  // under it.
  EXPECT_FLOAT_EQ(e.cursorX, 340);
  EXPECT_FLOAT_EQ(e.cursorY, 394);

  board.AddTable("City", "Table1", "Nothing", "Nothing", 13, 10, 150, 30);
  board.AddItem("City", "Table1", 1, "A");
  board.AddItem("Late", "Table1", 2, "B");  // no menu of that name: nothing
  board.SelectMenu(1);
  board.Open();
  PopupMenu::DrawReport report;
  e.menu->AttachDrawReport(&report);
  board.Draw();
  // The report is a local, so the menu must let go of its address before the test returns.
  e.menu->AttachDrawReport(nullptr);
  ASSERT_FALSE(report.frames.empty());
  EXPECT_FLOAT_EQ(report.frames[0].x, 370);
  EXPECT_FLOAT_EQ(report.frames[0].y, 420);
  ASSERT_EQ(report.texts.size(), 1u);
  EXPECT_EQ(report.texts[0].text, "A");
  EXPECT_FLOAT_EQ(board.Cursor()->x, 340);  // drawn at the current menu's cursor place
  EXPECT_FLOAT_EQ(board.Cursor()->y, 394);
}

TEST_F(StageMenuSetTest, OneAlphaForCursorCaptionsMenusAndFrame) {
  Build({1, 2});
  EXPECT_EQ(board.GetAlpha(), 0);
  EXPECT_EQ(board.CaptionLabel()->GetAlpha(), 0);
  // Going to 255 first makes sure the zeros below come from SetAlpha and not from the starting
  // state.
  board.SetAlpha(255);
  board.SetAlpha(0);
  EXPECT_EQ(board.Cursor()->GetAlpha(), 0);
  EXPECT_EQ(board.CaptionLabel()->GetAlpha(), 0);
  for (const auto& [id, entry] : board.Menus()) EXPECT_EQ(entry->menu->GetCursorAlpha(), 0);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 0);
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 0);
  board.AddAlpha(5);
  EXPECT_EQ(board.GetAlpha(), 5);
  EXPECT_EQ(board.Menus().at(2)->menu->GetCursorAlpha(), 5);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 5);

  // The arrow blinks 255 -> 5 -> 255 by tens.
  board.SetAlpha(255);
  std::vector<int> seen;
  // On the way down seen[i] is 255 - 10 x (i + 1): 245 first, 5 at i = 24. The 26th call turns
  // round and gives 15.
  for (int i = 0; i < 26; ++i) {
    board.BlinkCursor();
    seen.push_back(board.GetAlpha());
  }
  EXPECT_EQ(seen[0], 245);
  EXPECT_EQ(seen[24], 5);
  EXPECT_EQ(seen[25], 15);
}

}  // namespace
