#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/TextLabel.h"
#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
}
class Sprite;

// One table of a popup menu. The root's parent item and parent table are
// "Nothing".
struct PopupMenuTable {
  std::string name;
  std::string parentItemText;
  std::string parentTableName;
  int depth = 1;  // 1 for the root, parent's depth + 1 below it
  float insetX = 0, insetY = 0;  // margins between the frame and the texts
  float width = 0;
  float rowHeight = 0;  // the frame is (items x row height) high
};

struct PopupMenuItem {
  std::string text;
  int index = 0;    // from 1: the item's place in its table and its key there
  int enabled = 1;  // 0 after DisableItem
};

// The game's text menu: a tree of named tables of items, drawn as framed
// lists that open to the right of each other, with a blinking cursor on the
// selected item. A choice reads back as table name + "：" + item text.
//
// Every menu shares one frame sprite ("MenuFrame1.tga"), one label and the
// cursor's blink direction; each menu has its own cursor ("MenuCursor1.tga").
class PopupMenu {
 public:
  // --- shared by every menu
  static void CreateSharedResources(gfx::GraphicsDevice* device);
  static void ReleaseSharedResources();
  static void SetSharedAlpha(int alpha);
  static void AddSharedAlpha(int delta);
  static void SubtractSharedAlpha(int delta);
  static Sprite* SharedFrame();
  static TextLabel* SharedLabel();

  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  void CreateCursor();
  // Stores the position of the root frame's top-left corner and closes the
  // menu; the shared frame and label and the cursor become opaque white.
  void SetPosition(float x, float y, float z, int alpha);
  void AddTable(const std::string& name, const std::string& parentItemText,
                const std::string& parentTableName, float insetX, float insetY, float width,
                float rowHeight);
  void AddItem(const std::string& tableName, int index, const std::string& text);
  void DisableItem(const std::string& itemText, const std::string& tableName);

  // Decide: opens the root (closed menu) or the table the selected item opens.
  // 0 when the selected item is disabled, else 1.
  int Open();
  void GoBack();
  void Cancel();
  void SelectNext();
  void SelectPrevious();
  // The keys every menu scene reads alike: cancel goes back, up and down
  // move the cursor.
  void StepKeys(bool cancel, bool up, bool down) {
    if (cancel) GoBack();
    if (up) SelectPrevious();
    if (down) SelectNext();
  }

  int IsSelectedItemEnabled() const;
  std::string GetSelection() const;
  std::string GetSelectedItemText() const;
  // The selected item's index, 0 when none is selected.
  int GetSelectedIndex() const;
  int GetDepth() const;

  // kFail (drawing nothing) while closed.
  Result Draw();
  void BlinkCursor();

  void SetCursorAlpha(int alpha);
  int GetCursorAlpha() const;
  void AddCursorAlpha(int delta);
  void SubtractCursorAlpha(int delta);
  int GetMenuAlpha() const { return menuAlpha_; }
  Sprite* Cursor() const { return cursor_.get(); }

  void Release();

  // What one Draw handed to the frame, the label and the cursor, for whoever
  // needs to check the layout without a screen.
  struct DrawnQuad {
    float x = 0, y = 0, z = 0, w = 0, h = 0;
  };
  struct DrawnText {
    std::string text;
    TextRect rect;
    int alpha = 0;
  };
  struct DrawReport {
    std::vector<DrawnQuad> frames;
    std::vector<DrawnText> texts;
    bool cursorDrawn = false;
    DrawnQuad cursor;
  };
  // Draw fills the report while one is attached (null detaches).
  void AttachDrawReport(DrawReport* report) { report_ = report; }

 private:
  PopupMenuTable* FindTable(const std::string& name);
  std::map<int, PopupMenuItem>* ItemsOf(const std::string& tableName);
  void SelectIndex(int index);

  std::unique_ptr<Sprite> cursor_;
  std::map<std::string, PopupMenuTable> tables_;
  std::map<std::string, std::unique_ptr<std::map<int, PopupMenuItem>>> items_;
  PopupMenuTable* current_ = nullptr;
  PopupMenuItem* selected_ = nullptr;
  float x_ = 0, y_ = 0, z_ = 0;
  int menuAlpha_ = 0;
  DrawReport* report_ = nullptr;
};
