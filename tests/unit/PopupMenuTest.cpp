/*
 * Drives a pop-up menu through a small tree of tables and checks what it reports. A table names
 * its parent and the parent's item that opens it, so Open first shows the root and then follows
 * the selected item, while GoBack and Cancel climb up again. The tests read the state back as a
 * depth, a cursor alpha and a selection written as table name, "：" and item text. What Draw places
 * is read from a DrawReport attached to the menu. Frame and label are static and shared by the
 * menus, so the fixture renews them around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"

namespace {

class PopupMenuTest : public ::testing::Test {
 protected:
  // Releasing comes first because CreateSharedResources keeps a frame and label that already
  // exist. Without it, a colour or alpha left by an earlier user of the shared objects could leak
  // into this test.
  void SetUp() override {
    PopupMenu::ReleaseSharedResources();
    PopupMenu::CreateSharedResources(nullptr);
    menu.CreateCursor();
    menu.SetPosition(20, 440, 0.9f, 255);
    // After the name come the opening item and the parent, both "Nothing" for the root. Then
    // follow the horizontal and vertical text inset, the width and the height of one row, here 15,
    // 6, 175 and 30.
    menu.AddTable("Table1", "Nothing", "Nothing", 15, 6, 175, 30);
    menu.AddItem("Table1", 1, "ロード");
    menu.AddItem("Table1", 2, "最初から始める");
    menu.AddItem("Table1", 3, "キーコンフィグ");
    // Hangs below "ロード" of Table1, so opening that item leads here. The link is made by text,
    // which must match the item exactly.
    menu.AddTable("Table2", "ロード", "Table1", 32, 8, 400, 29);
    menu.AddItem("Table2", 1, "Data1:None");
    menu.AddItem("Table2", 2, "Data2:Sat Mar  4 09:05:07 2023");
    menu.AddItem("Table2", 3, "Data3:None");
  }
  void TearDown() override { PopupMenu::ReleaseSharedResources(); }

  PopupMenu menu;
};

TEST_F(PopupMenuTest, OpenShowsTheRootWithItemOneAndTheSelectionWraps) {
  EXPECT_EQ(menu.GetDepth(), 0);
  EXPECT_EQ(menu.GetSelection(), "：");
  ASSERT_EQ(menu.Open(), 1);
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：ロード");

  struct Move {
    bool next;
    std::string selection;
  };
  // Each row continues from the selection the row before it left, so the order matters. The walk
  // starts on item 1 of three and goes 3, 1, 2, 3, 2, crossing the end once in each direction.
  const Move moves[] = {
      {false, "Table1：キーコンフィグ"},  // from item 1 up to the last
      {true, "Table1：ロード"},           // from the last down to item 1
      {true, "Table1：最初から始める"},
      {true, "Table1：キーコンフィグ"},
      {false, "Table1：最初から始める"},
  };
  for (const Move& m : moves) {
    // A faint value is set before each move. Otherwise a cursor still at 255 from the last round
    // would pass the check below without the move having done anything.
    menu.SetCursorAlpha(40);
    m.next ? menu.SelectNext() : menu.SelectPrevious();
    EXPECT_EQ(menu.GetSelection(), m.selection);
    EXPECT_EQ(menu.GetCursorAlpha(), 255);  // every move shows the cursor fully
  }
}

TEST_F(PopupMenuTest, ADisabledItemOpensNothingAndReadsBackWithoutText) {
  menu.DisableItem("ロード", "Table1");
  menu.Open();
  EXPECT_EQ(menu.IsSelectedItemEnabled(), 0);
  // A disabled item makes Open return 0. An enabled item that merely has no table below it returns
  // 1, so the result tells the two cases apart although neither changes the depth.
  EXPECT_EQ(menu.Open(), 0);
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：");
  EXPECT_EQ(menu.GetSelectedItemText(), "");
  EXPECT_EQ(menu.GetSelectedIndex(), 1);  // still selectable, only not openable
  menu.SelectNext();
  EXPECT_EQ(menu.IsSelectedItemEnabled(), 1);
  EXPECT_EQ(menu.GetSelectedItemText(), "最初から始める");
}

TEST_F(PopupMenuTest, ChildOpensGoesBackAndCancelClosesAtTheRoot) {
  menu.Open();
  // The second Open acts on the selected item instead of the root. The new table starts on its own
  // item 1, and the root remembers its selection for the way back.
  ASSERT_EQ(menu.Open(), 1);  // "ロード" opens Table2
  EXPECT_EQ(menu.GetDepth(), 2);
  EXPECT_EQ(menu.GetSelectedIndex(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table2：Data1:None");
  menu.SelectNext();
  EXPECT_EQ(menu.GetSelection(), "Table2：Data2:Sat Mar  4 09:05:07 2023");

  menu.SetCursorAlpha(0);
  menu.GoBack();
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：ロード");
  EXPECT_EQ(menu.GetCursorAlpha(), 255);

  menu.SetCursorAlpha(0);
  menu.GoBack();  // at the root only the cursor shows again
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：ロード");
  EXPECT_EQ(menu.GetCursorAlpha(), 255);

  menu.Open();
  menu.Cancel();  // below the root Cancel goes back
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：ロード");
  menu.SetCursorAlpha(70);
  menu.Cancel();
  EXPECT_EQ(menu.GetDepth(), 0);
  EXPECT_EQ(menu.GetSelection(), "：");
  EXPECT_EQ(menu.GetCursorAlpha(), 70);  // closing leaves the cursor alone
  EXPECT_EQ(menu.Draw(), kFail);

  // Everything that needs an open menu does nothing now.
  menu.Cancel();
  // None of these may touch the cursor either. On an open menu GoBack and the two moves set its
  // alpha to 255, so the 70 read below shows that they stopped early.
  menu.GoBack();
  menu.SelectNext();
  menu.SelectPrevious();
  EXPECT_EQ(menu.GetDepth(), 0);
  EXPECT_EQ(menu.IsSelectedItemEnabled(), 0);
  EXPECT_EQ(menu.GetCursorAlpha(), 70);

  menu.Open();  // opens the root again with item 1
  EXPECT_EQ(menu.GetSelection(), "Table1：ロード");
}

TEST_F(PopupMenuTest, OpeningAnItemThatOpensNothingChangesNothing) {
  menu.Open();
  menu.SelectNext();
  menu.SetCursorAlpha(35);
  EXPECT_EQ(menu.Open(), 1);
  EXPECT_EQ(menu.GetDepth(), 1);
  EXPECT_EQ(menu.GetSelection(), "Table1：最初から始める");
  EXPECT_EQ(menu.GetCursorAlpha(), 35);
}

TEST_F(PopupMenuTest, FirstTableItemAndMatchWin) {
  // If this second definition replaced the first, the root frame checked below would be 999 wide
  // and 3 x 99 = 297 high instead of 175 by 90.
  menu.AddTable("Table1", "Nothing", "Nothing", 0, 0, 999, 99);  // kept: the first
  menu.AddItem("Table1", 2, "ほか");                                // kept: the first
  menu.AddItem("NoSuchTable", 1, "x");                              // ignored
  menu.AddTable("Table3", "キーコンフィグ", "Table1", 0, 0, 10, 10);
  menu.AddItem("Table3", 1, "同じ");
  menu.AddItem("Table3", 2, "同じ");
  menu.DisableItem("同じ", "Table3");  // only the first of equal texts
  menu.DisableItem("ない", "Table3");  // no such item: nothing

  PopupMenu::DrawReport report;
  menu.AttachDrawReport(&report);
  menu.Open();
  menu.SelectNext();
  EXPECT_EQ(menu.GetSelection(), "Table1：最初から始める");
  menu.SelectNext();
  ASSERT_EQ(menu.Open(), 1);
  EXPECT_EQ(menu.GetDepth(), 2);
  EXPECT_EQ(menu.IsSelectedItemEnabled(), 0);
  IgnoreFailure(menu.Draw(), "a closed menu draws nothing");
  // One frame for the root and one for Table3. The texts follow in the same order, three and then
  // two, so indexes 3 and 4 are the two equal items.
  ASSERT_EQ(report.frames.size(), 2u);
  EXPECT_FLOAT_EQ(report.frames[0].w, 175);
  EXPECT_FLOAT_EQ(report.frames[0].h, 90);
  ASSERT_EQ(report.texts.size(), 5u);
  EXPECT_EQ(report.texts[1].text, "最初から始める");
  // The first "同じ" is disabled and shown at 255 - 90 = 165. Its twin keeps 255, which proves that
  // disabling stopped at the first match.
  EXPECT_EQ(report.texts[3].alpha, 165);
  EXPECT_EQ(report.texts[4].alpha, 255);
}

TEST_F(PopupMenuTest, DepthFollowsTheParentsAndNamesThatPointAtEachOtherEnd) {
  PopupMenu m;
  m.CreateCursor();
  m.AddTable("A", "Nothing", "Nothing", 0, 0, 10, 10);
  m.AddItem("A", 1, "to B");
  m.AddTable("B", "to B", "A", 0, 0, 10, 10);
  m.AddItem("B", 1, "to C");
  m.AddTable("C", "to C", "B", 0, 0, 10, 10);
  m.AddItem("C", 1, "end");
  // Each call goes one level down: the first opens the root A, the second B through "to B", the
  // third C through "to C".
  m.Open();
  m.Open();
  m.Open();
  EXPECT_EQ(m.GetDepth(), 3);
  EXPECT_EQ(m.GetSelection(), "C：end");

  // X names Y as parent before Y exists, then Y names X: adding Z below Y
  // must still end.
  PopupMenu loop;
  loop.AddTable("X", "i", "Y", 0, 0, 10, 10);
  loop.AddTable("Y", "i", "X", 0, 0, 10, 10);
  loop.AddTable("Z", "i", "Y", 0, 0, 10, 10);
  EXPECT_EQ(loop.Open(), 1);  // no root: stays closed
  EXPECT_EQ(loop.GetDepth(), 0);
}

TEST_F(PopupMenuTest, BlinkRunsBetween255And5InStepsOf10) {
  menu.SetCursorAlpha(255);
  std::vector<int> seen;
  // 25 steps of 10 lead from 255 down to 5, which is index 24. The next step turns to 15, and 25
  // steps up end at 255 at index 49.
  for (int i = 0; i < 50; ++i) {
    menu.BlinkCursor();
    seen.push_back(menu.GetCursorAlpha());
  }
  EXPECT_EQ(seen[0], 245);
  EXPECT_EQ(seen[24], 5);
  EXPECT_EQ(seen[25], 15);
  EXPECT_EQ(seen[49], 255);
  menu.BlinkCursor();
  EXPECT_EQ(menu.GetCursorAlpha(), 245);

  // The direction is one for every menu: a second menu caught half way goes
  // on the way the first was going.
  PopupMenu other;
  other.CreateCursor();
  for (int i = 0; i < 23; ++i) menu.BlinkCursor();  // 15, heading down
  other.SetCursorAlpha(100);
  other.BlinkCursor();
  EXPECT_EQ(other.GetCursorAlpha(), 90);
}

TEST_F(PopupMenuTest, DrawPlacesFramesTextsAndCursor) {
  PopupMenu::DrawReport report;
  menu.AttachDrawReport(&report);
  // Items 1 and 3 are dimmed while the cursor will stand on item 2, so dimming is seen to follow
  // the item's own state and not the selection.
  menu.DisableItem("Data1:None", "Table2");
  menu.DisableItem("Data3:None", "Table2");
  PopupMenu::SetSharedAlpha(255);
  menu.Open();
  menu.Open();
  menu.SelectNext();
  ASSERT_EQ(menu.Draw(), kOk);

  ASSERT_EQ(report.frames.size(), 2u);
  // Root at the menu position, 3 x 30 high; the child to its right, 28 higher.
  EXPECT_FLOAT_EQ(report.frames[0].x, 20);
  EXPECT_FLOAT_EQ(report.frames[0].y, 440);
  EXPECT_FLOAT_EQ(report.frames[0].z, 0.9f);
  EXPECT_FLOAT_EQ(report.frames[0].w, 175);
  EXPECT_FLOAT_EQ(report.frames[0].h, 90);
  // The child starts at the root's right edge, 20 + 175 = 195, and at 440 - 28 = 412. Its height
  // is 3 x 29 = 87.
  EXPECT_FLOAT_EQ(report.frames[1].x, 195);
  EXPECT_FLOAT_EQ(report.frames[1].y, 412);
  EXPECT_FLOAT_EQ(report.frames[1].w, 400);
  EXPECT_FLOAT_EQ(report.frames[1].h, 87);
  // The shared frame was last given the child's place.
  Sprite* frame = PopupMenu::SharedFrame();
  EXPECT_FLOAT_EQ(frame->x, 195);
  EXPECT_FLOAT_EQ(frame->y, 412);
  EXPECT_FLOAT_EQ(frame->w, 400);

  // Items 24 pixels apart whatever the row height; disabled ones 90 fainter.
  struct Text {
    std::string text;
    int left, top, right, bottom, alpha;
  };
  // A rectangle is its frame shrunk by the insets and then moved down 24 per item. For the root's
  // first item: left 20 + 15 = 35, top 440 + 6 = 446, right 20 + 175 - 15 = 180, bottom 440 + 90 -
  // 6 = 524. The second has 470 and 548.
  const Text expected[] = {
      {"ロード", 35, 446, 180, 524, 255},
      {"最初から始める", 35, 470, 180, 548, 255},
      {"キーコンフィグ", 35, 494, 180, 572, 255},
      {"Data1:None", 227, 420, 563, 491, 165},
      {"Data2:Sat Mar  4 09:05:07 2023", 227, 444, 563, 515, 255},
      {"Data3:None", 227, 468, 563, 539, 165},
  };
  ASSERT_EQ(report.texts.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(report.texts[i].text, expected[i].text);
    EXPECT_EQ(report.texts[i].rect.left, expected[i].left);
    EXPECT_EQ(report.texts[i].rect.top, expected[i].top);
    EXPECT_EQ(report.texts[i].rect.right, expected[i].right);
    EXPECT_EQ(report.texts[i].rect.bottom, expected[i].bottom);
    EXPECT_EQ(report.texts[i].alpha, expected[i].alpha);
  }
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 255);  // restored after drawing

  // The cursor on item 2 of the deepest table, one item high.
  ASSERT_TRUE(report.cursorDrawn);
  // The cursor covers the text area of its row: x 195 + 32 = 227, y 420 + 24 = 444, width 400 - 2
  // x 32 = 336. Its height is the item spacing of 24 and not the row height of 29.
  EXPECT_FLOAT_EQ(report.cursor.x, 227);
  EXPECT_FLOAT_EQ(report.cursor.y, 444);
  EXPECT_FLOAT_EQ(report.cursor.z, 0.9f);
  EXPECT_FLOAT_EQ(report.cursor.w, 336);
  EXPECT_FLOAT_EQ(report.cursor.h, 24);
  EXPECT_FLOAT_EQ(menu.Cursor()->x, 227);
  EXPECT_FLOAT_EQ(menu.Cursor()->y, 444);

  // At a label alpha of 90 or below a disabled item is not dimmed further.
  struct Dim {
    int labelAlpha, disabledShown;
  };
  // Subtracting 90 from 91 leaves 1, the faintest dimmed value. From 90 down the subtraction would
  // reach 0 or less and hide the text, so the label's alpha is used unchanged. Reading the same
  // indexes again works because each Draw fills the report afresh.
  for (const Dim& d : {Dim{255, 165}, Dim{91, 1}, Dim{90, 90}, Dim{60, 60}}) {
    PopupMenu::SetSharedAlpha(d.labelAlpha);
    IgnoreFailure(menu.Draw(), "a closed menu draws nothing");
    EXPECT_EQ(report.texts[3].alpha, d.disabledShown) << d.labelAlpha;
    EXPECT_EQ(report.texts[4].alpha, d.labelAlpha) << d.labelAlpha;
  }
}

// The root is drawn at the menu's own depth; every deeper table at 0.9.
TEST_F(PopupMenuTest, DeeperTablesAreDrawnAtZ09) {
  PopupMenu::DrawReport report;
  menu.AttachDrawReport(&report);
  // A root depth other than 0.9 is needed here. With the fixture's 0.9 both frames would carry the
  // same z and the test could not tell them apart.
  menu.SetPosition(20, 440, 0.25f, 255);
  menu.Open();
  menu.Open();
  ASSERT_EQ(menu.Draw(), kOk);
  ASSERT_EQ(report.frames.size(), 2u);
  EXPECT_FLOAT_EQ(report.frames[0].z, 0.25f);
  EXPECT_FLOAT_EQ(report.frames[1].z, 0.9f);
}

TEST_F(PopupMenuTest, TextRectanglesTruncateTowardZero) {
  PopupMenu m;
  PopupMenu::DrawReport report;
  m.AttachDrawReport(&report);
  m.SetPosition(10.7f, 20.9f, 0.5f, 255);
  m.AddTable("T", "Nothing", "Nothing", 2.6f, 3.5f, 50.2f, 10.5f);
  m.AddItem("T", 1, "a");
  m.AddItem("T", 2, "b");
  m.Open();
  IgnoreFailure(m.Draw(), "a closed menu draws nothing");
  ASSERT_EQ(report.texts.size(), 2u);
  // The sum is truncated once, not term by term. Cutting each term first would give left 10 + 2 =
  // 12 instead of 13, and top 20 + 3 + 24 = 47 instead of 48.
  const TextRect& r = report.texts[1].rect;
  EXPECT_EQ(r.left, 13);     // 13.3
  EXPECT_EQ(r.top, 48);      // 20.9 + 3.5 + 24 = 48.4
  EXPECT_EQ(r.right, 58);    // 10.7 + 50.2 - 2.6 = 58.3
  EXPECT_EQ(r.bottom, 62);   // 20.9 + 21 - 3.5 + 24 = 62.4
  EXPECT_FALSE(report.cursorDrawn);  // no cursor was created
}

TEST_F(PopupMenuTest, SetPositionClosesAndMakesEverythingOpaqueWhite) {
  menu.Open();
  PopupMenu::SetSharedAlpha(0);
  menu.SetCursorAlpha(0);
  // The last argument is only stored as the menu's alpha. Frame, label and cursor were made
  // invisible above and must come back as opaque white, not with an alpha of 77.
  menu.SetPosition(5, 6, 0.2f, 77);
  EXPECT_EQ(menu.GetDepth(), 0);
  EXPECT_EQ(menu.GetMenuAlpha(), 77);
  EXPECT_EQ(PopupMenu::SharedFrame()->color, 0xFFFFFFFFu);
  EXPECT_EQ(PopupMenu::SharedLabel()->Color(), 0xFFFFFFFFu);
  EXPECT_EQ(menu.Cursor()->color, 0xFFFFFFFFu);
  EXPECT_EQ(menu.Cursor()->textureName, "MenuCursor1.tga");
  EXPECT_EQ(PopupMenu::SharedFrame()->textureName, "MenuFrame1.tga");
}

TEST_F(PopupMenuTest, SharedAlphaMovesFrameAndLabelTogetherAndClamps) {
  // Both ends are overrun: 250 + 10 stops at 255, and 255 - 300 stops at 0. Frame and label are
  // checked separately because each keeps its own alpha.
  PopupMenu::SetSharedAlpha(250);
  PopupMenu::AddSharedAlpha(10);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 255);
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 255);
  PopupMenu::SubtractSharedAlpha(300);
  EXPECT_EQ(PopupMenu::SharedFrame()->GetAlpha(), 0);
  EXPECT_EQ(PopupMenu::SharedLabel()->GetAlpha(), 0);
}

TEST_F(PopupMenuTest, SharedResourcesAreCreatedOnceAndReleasedHarmlessly) {
  Sprite* frame = PopupMenu::SharedFrame();
  TextLabel* label = PopupMenu::SharedLabel();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(label, nullptr);
  // A second call must keep the existing objects, since replacing them would leave earlier
  // pointers to the frame and label dangling.
  PopupMenu::CreateSharedResources(nullptr);
  EXPECT_EQ(PopupMenu::SharedFrame(), frame);
  EXPECT_EQ(PopupMenu::SharedLabel(), label);
  PopupMenu::ReleaseSharedResources();
  PopupMenu::ReleaseSharedResources();
  EXPECT_EQ(PopupMenu::SharedFrame(), nullptr);
  EXPECT_EQ(PopupMenu::SharedLabel(), nullptr);
  // Without them a menu still works and draws only its cursor.
  PopupMenu::SetSharedAlpha(100);
  PopupMenu::DrawReport report;
  menu.AttachDrawReport(&report);
  // Opening needs only the table tree, and the cursor belongs to the menu itself, so both outlive
  // the shared objects. SetSharedAlpha above must likewise cope with there being no frame or
  // label.
  menu.Open();
  EXPECT_EQ(menu.Draw(), kOk);
  EXPECT_TRUE(report.texts.empty());
  EXPECT_TRUE(report.cursorDrawn);
}

TEST_F(PopupMenuTest, ReleaseForgetsTheTreeAndTheCursor) {
  menu.Open();
  menu.Release();
  EXPECT_EQ(menu.GetDepth(), 0);
  EXPECT_EQ(menu.Cursor(), nullptr);
  EXPECT_EQ(menu.Open(), 1);  // no tables: stays closed
  EXPECT_EQ(menu.GetDepth(), 0);
  // With the cursor gone, blinking has nothing to change and the alpha reads as 0.
  menu.BlinkCursor();
  EXPECT_EQ(menu.GetCursorAlpha(), 0);
}

}  // namespace
