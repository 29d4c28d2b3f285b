// The script menus: "ButtonMenu" (pictures on a grid, in the message frame
// or down the screen's left side) and "FontMenu" (text lines in the frame).
// A block gives a format (columns and rows) and the items; they are placed on
// the grid in id order. The game has no menu input: an open menu holds the
// script until the window is emptied.
#include "data/NumberScan.h"
#include "script/MessageWindow.h"

namespace {

std::int32_t ReadInt(const std::string& word) {
  std::int32_t value = 0;
  ScanInt(word, value);
  return value;
}

// Cell size and the position of item i for a grid of `columns`.
template <class Item>
void PlaceOnGrid(ScriptMenu<Item>& menu, float originX, float originY, float cellW,
                 float cellH) {
  int i = 0;
  for (auto& [id, item] : menu.items) {
    const int col = i % menu.columns;
    const int row = i / menu.columns;
    item->position = {originX + static_cast<float>(col) * cellW,
                      originY + static_cast<float>(row) * cellH, 1.0f};
    item->size = {cellW, cellH, 0};
    item->savedPosition = item->position;
    item->farCorner = {item->position.x + cellW, item->position.y + cellH, item->position.z};
    ++i;
  }
  menu.selected = menu.items.empty() ? nullptr : menu.items.begin()->second.get();
}

}  // namespace

// "ButtonMenu" / "FontMenu" [placement] "{" ... "}"
MessageWindow::Outcome MessageWindow::DoMenu(bool buttons) {
  const size_t start = cursor_.Position();
  if (buttons) buttonMenu_.Clear();
  else fontMenu_.Clear();
  cursor_.Step();
  std::string placement = "InsideSerifuFrame";
  if (!cursor_.AtEnd() && !cursor_.Is("{")) {
    placement = cursor_.Word();
    cursor_.Step();
  }
  if (cursor_.AtEnd()) return Return(StopAtEnd());
  if (!cursor_.Is("{")) {
    // No block: the word there is taken as it would be on its own.
    if (cursor_.Is("Clear") || cursor_.Is("clear")) return DoClear();
    return {Outcome::kPage, kOk};
  }
  Result parsed = kFail;  // a placement without a parser opens no menu
  if (buttons) {
    buttonMenu_.placement = placement;
    if (placement == "InsideSerifuFrame") parsed = ParseButtonMenu(false);
    else if (placement == "Left") parsed = ParseButtonMenu(true);
  } else {
    fontMenu_.placement = placement;
    if (placement == "InsideSerifuFrame") parsed = ParseFontMenu();
  }
  if (Failed(parsed)) {
    if (buttons) buttonMenu_.Clear();
    else fontMenu_.Clear();
    cursor_.SetPosition(start);  // stays on the failing word, as other failures do
    return Return(kFail);
  }
  // Past "}" without the end test: a menu that ends the script stays open
  // and holds it, as one in the middle does.
  cursor_.Step();
  (buttons ? buttonMenuOpen_ : fontMenuOpen_) = 1;
  return Return(kOk);
}

// The block of a button menu, from its "{" to its closing "}" (where the
// cursor is left): "フォーマット" C x R and "メニューアイテム" "{" items "}",
// each item a label, an id and a target.
Result MessageWindow::ParseButtonMenu(bool left) {
  if (!cursor_.Is("{")) return kFail;
  ButtonMenu& menu = buttonMenu_;
  bool formatted = false;
  for (cursor_.Step(); !cursor_.Is("}"); cursor_.Step()) {
    if (cursor_.AtEnd()) return kFail;
    if (cursor_.Is("フォーマット")) {
      menu.columns = ReadInt(cursor_.Word(1));
      menu.rows = ReadInt(cursor_.Word(3));
      formatted = true;
      for (int i = 0; i < 3; ++i) cursor_.Step();
    } else if (cursor_.Is("メニューアイテム") && cursor_.Is("{", 1)) {
      cursor_.Step();
      cursor_.Step();
      while (!cursor_.Is("}")) {
        if (cursor_.Position() + 3 > Tokens().size()) return kFail;
        auto item = std::make_unique<ButtonMenuItem>();
        item->label = cursor_.Word(0);
        item->id = ReadInt(cursor_.Word(1));
        item->target = cursor_.Word(2);
        const int id = item->id;
        menu.items.emplace(id, std::move(item));
        for (int i = 0; i < 3; ++i) cursor_.Step();
      }
    }
  }
  // Without a format (or with an empty grid) there is no cell to divide into.
  if (!formatted || menu.columns <= 0 || menu.rows <= 0) return kFail;
  const LayoutRect& frame = layout_.messageFrame;
  if (left) {
    PlaceOnGrid(menu, 0, 0, static_cast<float>(150 / menu.columns),
                static_cast<float>(400 / menu.rows));
  } else {
    PlaceOnGrid(menu, frame.x, frame.y, frame.w / static_cast<float>(menu.columns),
                frame.h / static_cast<float>(menu.rows));
  }
  return kOk;
}

// The block of a font menu: "format" C R and "menuitem" "{" items "}".
Result MessageWindow::ParseFontMenu() {
  if (!cursor_.Is("{")) return kFail;
  FontMenu& menu = fontMenu_;
  bool formatted = false;
  for (cursor_.Step(); !cursor_.Is("}"); cursor_.Step()) {
    if (cursor_.AtEnd()) return kFail;
    if (cursor_.Is("format")) {
      menu.columns = ReadInt(cursor_.Word(1));
      menu.rows = ReadInt(cursor_.Word(2));
      formatted = true;
      cursor_.Step();
      cursor_.Step();
    } else if (cursor_.Is("menuitem") && cursor_.Is("{", 1)) {
      cursor_.Step();
      cursor_.Step();
      while (!cursor_.Is("}")) {
        if (cursor_.Position() + 3 > Tokens().size()) return kFail;
        auto item = std::make_unique<FontMenuItem>();
        item->label = cursor_.Word(0);
        item->id = ReadInt(cursor_.Word(1));
        item->target = cursor_.Word(2);
        item->selectedAlpha = 255;
        item->normalAlpha = 180;
        const int id = item->id;
        menu.items.emplace(id, std::move(item));
        for (int i = 0; i < 3; ++i) cursor_.Step();
      }
    }
  }
  if (!formatted || menu.columns <= 0 || menu.rows <= 0) return kFail;
  const LayoutRect& frame = layout_.messageFrame;
  PlaceOnGrid(menu, frame.x + 20, frame.y + 10, frame.w / static_cast<float>(menu.columns),
              frame.h / static_cast<float>(menu.rows));
  for (auto& [id, item] : menu.items) item->currentAlpha = item->normalAlpha;
  if (menu.selected) menu.selected->currentAlpha = menu.selected->selectedAlpha;
  return kOk;
}
