#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFramework.h"
#include "engine/Stopwatch.h"

class MessageWindow;
class InputDeviceManager;

// Scene ids (SceneIndex values).
namespace SceneId {
enum : int {
  Title = 0, CityMap = 1, Battle = 2, SaveMenu = 3, Garage = 4,
  CustomizeShop = 5, PartsShop = 6, Prologue = 7, Ending = 8, Event = 9,
  Count = 10
};
}

// The most money a game can hold; a change that would pass it is refused.
inline constexpr int kMoneyLimit = 1000000;

// The game's one application object. It owns every manager, table, record
// and scene field; the ten scenes are five operations each (load, start,
// step, render, release), chosen by SceneIndex. Each scene's operations are
// defined in that scene's own source file.
class App : public AppFramework {
 public:
  App(platform::Host& host, platform::AudioBackend* audio);
  ~App() override;

  // The hooks.
  Result InitApp() override;
  Result LoadSceneResources() override;
  Result StartScene() override;
  Result StepFrame() override;
  Result DrawScene() override;
  Result ReleaseSceneResources() override;
  Result ShutdownApp() override;
  std::int64_t HandleMessage(const platform::Message& message) override;

  // A scene's own change of scene: hook 5, SceneIndex := next, hooks 1 and 2.
  // (Stopping the music first is the calling scene's business.)
  void ChangeScene(int next);

  // Applies a change of money unless the result would pass kMoneyLimit;
  // returns whether it was applied.
  bool ChangeMoney(int delta);

  // --- scene operations (each defined in its scene's file)
  Result LoadTitleScene();
  Result StartTitleScene();
  Result StepTitleScene();
  Result RenderTitleScene();
  Result ReleaseTitleScene();

  Result LoadStageSelectScene();
  Result StartStageSelectScene();
  Result StepStageSelectScene();
  Result RenderStageSelectScene();
  Result ReleaseStageSelectScene();

  Result LoadBattleScene();
  Result StartBattleScene();
  Result StepBattleScene();
  Result RenderBattleScene();
  Result ReleaseBattleScene();

  Result LoadSaveMenuScene();
  Result StartSaveMenuScene();
  Result StepSaveMenuScene();
  Result RenderSaveMenuScene();
  Result ReleaseSaveMenuScene();

  Result LoadGarageScene();
  Result StartGarageScene();
  Result StepGarageScene();
  Result RenderGarageScene();
  Result ReleaseGarageScene();

  Result LoadCustomizeShopScene();
  Result StartCustomizeShopScene();
  Result StepCustomizeShopScene();
  Result RenderCustomizeShopScene();
  Result LoadPartsShopScene();
  Result StartPartsShopScene();
  Result StepPartsShopScene();
  Result RenderPartsShopScene();
  Result ReleaseShopScene();

  Result LoadPrologueScene();
  Result StartPrologueScene();
  Result StepPrologueScene();
  Result LoadEndingScene();
  Result StartEndingScene();
  Result StepEndingScene();
  Result RenderEndingScene();
  Result LoadEventScene();
  Result StartEventScene();
  Result StepEventScene();
  Result RenderStoryScene();
  Result ReleaseStoryScene();

  // --- scene state shared by every scene
  int SceneIndex = SceneId::Title;
  int ScenePhase = 0;
  int sceneWork = 0;  // one more work word of the current scene, cleared with the phase
  std::array<int, 255> InputState{};
  std::array<Stopwatch, 10> sceneTimers;

  // --- money
  int money = 0;
  int sceneMoneyGain = 0;  // money that coins added in the current scene

  // --- files
  std::string initialDataPath = "GameData\\Save\\InitData.Dat";
  std::array<std::string, 4> saveFilePaths = {
      "GameData\\Save\\InitData.Dat", "GameData\\Save\\SaveData1.Dat",
      "GameData\\Save\\SaveData2.Dat", "GameData\\Save\\SaveData3.Dat"};
  std::string partsMasterPath = "GameData\\Data\\PartsMaster.Dat";
  std::string combinationMasterPath = "GameData\\Data\\CombinationPartsMaster.Dat";
  std::string portraitMasterPath = "GameData\\Data\\MsgBoxCharaTexMaster.Dat";
  std::string mapItemMasterPath = "GameData\\Data\\MapItemDataMaster.Dat";

  // The identifier the key bindings are kept under; never changes.
  static constexpr const char* kActionMapId = "6f1c2a4e-9d3b-4e57-a1c8-5b0e7d2f9a31";

  // --- managers (created by InitApp, deleted by ShutdownApp)
  MessageWindow* messageWindow = nullptr;  // also reachable as g_messageWindow
  std::unique_ptr<InputDeviceManager> inputManager;

 private:
  struct SceneOps {
    Result (App::*load)();
    Result (App::*start)();
    Result (App::*step)();
    Result (App::*render)();
    Result (App::*release)();
  };
  static const SceneOps kSceneOps[SceneId::Count];
  const SceneOps* CurrentScene() const;
};
