#pragma once
#include <memory>

#include "scenes/MenuButtons.h"

class Camera;
class MeshObject;
class Sprite;

// What the two shops (scenes 5 and 6) hold: the four category buttons on the
// left, the two answer buttons, the grid of part models and their selections.
// Scene timers: 1 paces the keys, 7 the fade.
struct ShopSceneState {
  ShopSceneState();
  ~ShopSceneState();

  MenuButtonMap mainButtons;      // "武器", "ボディ", "キャタピラ", "外に出る"
  MenuButtonMap categoryButtons;  // "はい", "いいえ"
  Selection<MenuButtonMap> currentMainButton;
  Selection<MenuButtonMap> currentCategory;
  PartsGrid partsGrid;
  Selection<PartsGrid> currentGridEntry;
  std::unique_ptr<Sprite> buttonSprite;
  std::unique_ptr<MeshObject> partModel;
  std::unique_ptr<Camera> sceneCamera;
  // A model the shop shows is missing: it leaves for the city map at once.
  bool failed = false;
};
