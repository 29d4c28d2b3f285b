#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/GfxTypes.h"

// The two menus a script can open in the message box: pictures on a grid
// (ButtonMenu) or text lines (FontMenu, also the script saves' slot menu).
// Nothing in the game moves their selection or acts on a choice: a menu, once
// open, stays open until the window is emptied at the next scene load.

struct ScriptMenuItem {
  gfx::Vec3 position;
  gfx::Vec3 savedPosition;
  gfx::Vec3 farCorner;  // position + size
  int currentAlpha = 0;
  int selectedAlpha = 0;
  int normalAlpha = 0;
  int enabled = 1;
  gfx::Vec3 size;  // the grid cell
  std::string label;   // the word shown, or the picture key stem of a button
  std::string target;  // what the item stands for ("$back")
};

struct ButtonMenuItem : ScriptMenuItem {
  int id = 0;
  std::string extra;
};

struct FontMenuItem : ScriptMenuItem {
  std::string extra;  // the "SaveMenu" argument in slot items
  int id = 0;
};

template <class Item>
struct ScriptMenu {
  std::string placement;
  int columns = 0;
  int rows = 0;
  Item* selected = nullptr;
  std::map<int, std::unique_ptr<Item>> items;  // by id; a second item of an id is dropped

  void Clear() {
    items.clear();
    columns = rows = 0;
    selected = nullptr;
  }
};

using ButtonMenu = ScriptMenu<ButtonMenuItem>;
using FontMenu = ScriptMenu<FontMenuItem>;
