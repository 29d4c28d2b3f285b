#pragma once
#include <memory>

class Camera;
class MeshObject;

// What only the story scenes (prologue 7, ending 8, event 9) hold: the
// turning crystal and the camera that looks at it. Scene timers: 1 paces the
// decide key, 7 the fades.
struct StorySceneState {
  StorySceneState();
  ~StorySceneState();
  std::unique_ptr<MeshObject> crystalModel;
  std::unique_ptr<Camera> sceneCamera;
};
