/*
 * Checks menu buttons, the grid of part models and the Selection that walks both. A container
 * ordered by id is filled first, a Selection is set to its first entry, and its steps then run in
 * a ring over that same container. DisplaceSelected shifts the first chosen button, after which
 * MoveDisplaced carries the shift along with the selection. No device is needed, as positions are
 * read from plain sprites.
 */
#include <gtest/gtest.h>

#include "data/Records.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/ScreenObject.h"
#include "scenes/MenuButtons.h"

namespace {

MenuButtonMap FourButtons() {
  // The buttons stand 80 apart in y and are 64 high, which leaves gaps of 16.
  MenuButtonMap buttons;
  BuildButton(buttons, "武器", 1, "Button\\ArmsButton.bmp", 50, 50);
  BuildButton(buttons, "ボディ", 2, "Button\\BodyButton.bmp", 50, 130);
  BuildButton(buttons, "キャタピラ", 3, "Button\\CaterpillarButton.bmp", 50, 210);
  BuildButton(buttons, "外に出る", 4, "Button\\ComeOutButton.bmp", 50, 290);
  return buttons;
}

TEST(MenuButtonsTest, ButtonsAre160By64AndThePointerGoesToTheCentre) {
  MenuButtonMap buttons = FourButtons();
  const MenuButton& b = buttons.at(2);
  EXPECT_EQ(b.label, "ボディ");
  EXPECT_FLOAT_EQ(b.position.x, 50);
  EXPECT_FLOAT_EQ(b.position.y, 130);
  EXPECT_FLOAT_EQ(b.position.z, 1.0f);
  EXPECT_FLOAT_EQ(b.size.x, 160);
  EXPECT_FLOAT_EQ(b.size.y, 64);
  Sprite pointer;
  PointAtButton(pointer, b);
  // The centre is the position plus half the size: 50 + 160 / 2 = 130 and 130 + 64 / 2 = 162.
  EXPECT_FLOAT_EQ(pointer.x, 130);
  EXPECT_FLOAT_EQ(pointer.y, 162);
  EXPECT_FLOAT_EQ(pointer.z, 1.0f);
}

TEST(MenuButtonsTest, SelectionWrapsBothWays) {
  MenuButtonMap buttons = FourButtons();
  Selection<MenuButtonMap> s;
  s.SelectFirst(buttons);
  s.Previous(buttons);
  EXPECT_EQ(s->id, 4);
  s.Next(buttons);
  EXPECT_EQ(s->id, 1);

  // With a single entry both directions must come back to it and not stop past the end.
  MenuButtonMap one;
  BuildButton(one, "はい", 1, "Button\\YesButton.bmp", 230, 50);
  s.SelectFirst(one);
  s.Next(one);
  EXPECT_EQ(s->id, 1);
  s.Previous(one);
  EXPECT_EQ(s->id, 1);
}

TEST(MenuButtonsTest, OnlyTheSelectedButtonIsDisplaced) {
  MenuButtonMap buttons = FourButtons();
  const MenuButtonMap built = buttons;
  Selection<MenuButtonMap> s;
  s.SelectFirst(buttons);
  DisplaceSelected(*s);
  // Six steps forward from id 1 end on 3, and three back pass 2 and 1 to end on 4. A button that
  // was passed over must be back at its built position, so no shift may pile up.
  for (int i = 0; i < 6; ++i) MoveDisplaced(buttons, s, true);
  for (int i = 0; i < 3; ++i) MoveDisplaced(buttons, s, false);
  EXPECT_EQ(s->id, 4);
  for (auto& [id, button] : buttons) {
    const float shift = id == 4 ? 2.0f : 0.0f;
    EXPECT_FLOAT_EQ(button.position.x, built.at(id).position.x + shift) << id;
    EXPECT_FLOAT_EQ(button.position.y, built.at(id).position.y + shift) << id;
  }
}

TEST(MenuButtonsTest, AnEmptyListHasNothingToSelect) {
  PartsGrid grid;
  Selection<PartsGrid> s;
  s.SelectFirst(grid);
  // With no entry to stand on, a step must leave the selection unset.
  s.Next(grid);
  s.Previous(grid);
  EXPECT_FALSE(s);
}

TEST(MenuButtonsTest, GridLayoutAndTurn) {
  PartRecord part;
  PartsGrid grid;
  // Ids 0 and 1 repeat, with four and three entries, so the layout has to go by iteration order
  // and not by id.
  for (int i = 0; i < 7; ++i) grid.emplace(i % 2, PartsGridEntry{{}, {0, 5, 0}, {}, {}, &part});
  LayOutGrid(grid, kCustomizeShopGrid);
  // Columns are 0.6 apart and rows 0.4, three to a row. Index 6 is column 0 of row 2: x = 0.9, y =
  // 1.0 - 2 * 0.4 = 0.2.
  const float expected[7][2] = {{0.9f, 1.0f}, {1.5f, 1.0f}, {2.1f, 1.0f}, {0.9f, 0.6f},
                                {1.5f, 0.6f}, {2.1f, 0.6f}, {0.9f, 0.2f}};
  int i = 0;
  for (auto& [id, entry] : grid) {
    EXPECT_NEAR(entry.position.x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(entry.position.y, expected[i][1], 1e-5) << i;
    EXPECT_FLOAT_EQ(entry.rotation.y, 0) << i;
    ++i;
  }
  TurnGrid(grid);
  TurnGrid(grid);
  // The layout left the rotation at 0, so each turn adds 2.
  EXPECT_FLOAT_EQ(grid.begin()->second.rotation.y, 4);

  LayOutGrid(grid, kPartsShopGrid);
  auto fifth = std::next(grid.begin(), 4);
  EXPECT_NEAR(fifth->second.position.x, 0.55f, 1e-5);
  EXPECT_NEAR(fifth->second.position.y, 0.4f, 1e-5);

  Selection<PartsGrid> one;
  PartsGrid single;
  single.emplace(3, PartsGridEntry{});
  one.SelectFirst(single);
  one.Next(single);
  one.Previous(single);
  EXPECT_EQ(one.Get(), single.begin());
}

TEST(MenuButtonsTest, ModelNamesAndThePointerOnAModel) {
  PartRecord part;
  part.dataFile = "Gatling";
  part.level = 2;
  EXPECT_EQ(PartModelName(part), "Parts\\Gatling2.x");

  Camera camera;
  camera.Init(nullptr, 800.0f / 600.0f);
  // The view is set by hand after Init. Looking straight at the origin puts it in the middle of
  // the 800 x 600 screen, at (400, 300).
  camera.view = math::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  Sprite pointer;
  PointAtModel(pointer, {0, 0, 0}, {0, 0, 0}, camera, 800, 600);
  EXPECT_NEAR(pointer.x, 400, 1e-3);
  EXPECT_NEAR(pointer.y, 300, 1e-3);
  // Right and up of the centre for a corner right and up of the origin.
  PointAtModel(pointer, {-0.5f, -0.5f, 0}, {1.5f, 1.5f, 0}, camera, 800, 600);
  EXPECT_GT(pointer.x, 400);
  // Screen y grows downwards, so higher up means less than 300.
  EXPECT_LT(pointer.y, 300);
}

}  // namespace
