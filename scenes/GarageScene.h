#pragma once
#include <memory>

#include "scenes/MenuButtons.h"

class Camera;
class MeshObject;
class Sprite;

// What only the garage (scene 4) holds: the main menu and the category
// buttons, the tank models of every pilot and of the sortie pilot, the grid
// of part models and the selections. Scene timers: 1 paces the keys, 2 times
// the pauses, 7 the fade.
struct GarageSceneState {
  GarageSceneState();
  ~GarageSceneState();

  static constexpr int kMenuTimer = 1;
  static constexpr int kPauseTimer = 2;
  static constexpr float kPause = 2.0f;  // after a change, before going on

  MenuButtonMap mainButtons;      // "装備変更", "出撃者変更", "外に出る"
  MenuButtonMap categoryButtons;  // "武器", "ボディ", "キャタピラ"
  PartsGrid partsGrid;
  PilotList pilotList;   // every tank, by character number
  PilotList sortieList;  // the sortie tank's entry
  Selection<MenuButtonMap> currentMainButton;
  Selection<MenuButtonMap> currentCategory;
  Selection<PartsGrid> currentGridEntry;
  Selection<PilotList> currentPilot;
  Selection<PilotList> currentSortie;
  std::unique_ptr<Camera> sceneCamera;
  std::unique_ptr<Sprite> buttonSprite;
  std::unique_ptr<MeshObject> pilotModel;
  std::unique_ptr<MeshObject> partModel;
  // No sortie tank or a missing model: it leaves for the city map at once.
  bool failed = false;
};
