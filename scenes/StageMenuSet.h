#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
}
class PopupMenu;
class Sprite;
class TextLabel;

// One captioned menu of the city map's board.
struct StageMenuEntry {
  StageMenuEntry();
  ~StageMenuEntry();
  std::string name;
  float cursorX = 0, cursorY = 0, cursorZ = 0;   // where the set's cursor stands
  float captionX = 0, captionY = 0, captionZ = 0;
  std::unique_ptr<PopupMenu> menu;  // its frame sits 20 pixels below the caption
  int id = 0;
};

// The city map's menu board: captioned popup menus keyed by id, one of them
// current, marked by a blinking arrow. Up and down move inside the current
// menu while it is open, and from menu to menu (by id, wrapping) while it is
// closed. A choice reads back as menu name + "：" + item text.
class StageMenuSet {
 public:
  StageMenuSet();
  ~StageMenuSet();
  StageMenuSet(const StageMenuSet&) = delete;
  StageMenuSet& operator=(const StageMenuSet&) = delete;

  void Init(gfx::GraphicsDevice* device);
  // An id already present keeps its first menu.
  void CreateMenu(const std::string& name, float x, float y, float z, int id);
  // On the first menu, in id order, of that name; nothing when there is none.
  void AddTable(const std::string& menuName, const std::string& tableName,
                const std::string& parentItemText, const std::string& parentTableName,
                float insetX, float insetY, float width, float rowHeight);
  void AddItem(const std::string& menuName, const std::string& tableName, int index,
               const std::string& text);

  // An id without a menu leaves the current menu as it was.
  void SelectMenu(int id);
  void ResetCursor(int unused);
  void BlinkCursor();
  void Draw();
  void SetAlpha(int alpha);
  void AddAlpha(int delta);
  int GetAlpha() const;

  std::string GetSelection() const;
  void Open();
  void Cancel();
  void SelectNext();
  void SelectPrevious();
  void Release();

  // For whoever needs to look at the board without a screen.
  const std::map<int, std::unique_ptr<StageMenuEntry>>& Menus() const { return menus_; }
  const StageMenuEntry* Current() const { return current_; }
  Sprite* Cursor() const { return cursor_.get(); }
  TextLabel* CaptionLabel() const { return caption_.get(); }

 private:
  StageMenuEntry* FindByName(const std::string& name);

  gfx::GraphicsDevice* device_ = nullptr;
  std::unique_ptr<TextLabel> caption_;
  std::unique_ptr<Sprite> cursor_;
  std::map<int, std::unique_ptr<StageMenuEntry>> menus_;
  StageMenuEntry* current_ = nullptr;
};
