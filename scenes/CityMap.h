#pragma once
#include <memory>

class Camera;
class MeshObject;
class StageMenuSet;

// What only the city map (scene 1) holds: its camera, the map model and the
// menu board. The App's mapItems (the places) and stageFileName (the choice
// the battle reads) are its too. Scene timers: 0 blinks, 1 paces the menu
// keys, 7 the fade.
struct CityMapState {
  CityMapState();
  ~CityMapState();
  std::unique_ptr<Camera> camera;
  std::unique_ptr<MeshObject> mapModel;
  std::unique_ptr<StageMenuSet> stageMenus;
};
