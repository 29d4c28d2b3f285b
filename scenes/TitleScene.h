#pragma once
#include <memory>

class PopupMenu;
class Sprite;
class TextLabel;

// What only the title (scene 0) holds: the title picture, the blinking
// "press a key" label and the menu (also the App's scenePopupMenus[0]).
// The App's sceneWork holds the label's blink direction (1 brighter,
// 0 darker). Scene timers: 0 blinks, 1 paces the menu keys, 7 the fade.
struct TitleSceneState {
  TitleSceneState();
  ~TitleSceneState();
  std::unique_ptr<Sprite> picture;
  std::unique_ptr<TextLabel> label;
  std::unique_ptr<PopupMenu> menu;
};
