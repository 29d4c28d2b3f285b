#pragma once
#include <memory>

class PopupMenu;

// What only the save menu (scene 3) holds: its menu (also the App's
// scenePopupMenus[0]). Scene timers: 0 fades and blinks, 1 paces the keys.
struct SaveMenuState {
  SaveMenuState();
  ~SaveMenuState();
  std::unique_ptr<PopupMenu> menu;
};
