#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFramework.h"
#include "battle/BattleScene.h"
#include "data/Records.h"
#include "data/TokenList.h"
#include "engine/NumberDisplay.h"
#include "engine/ScreenObject.h"
#include "engine/Stopwatch.h"
#include "engine/TextLabel.h"
#include "scenes/CityMap.h"
#include "scenes/SaveMenu.h"
#include "scenes/GarageScene.h"
#include "scenes/ShopScene.h"
#include "scenes/StoryScenes.h"
#include "scenes/TitleScene.h"

class MessageWindow;
struct MessageWindowLayout;
class MusicPlayer;
class SoundEffectManager;
class TokenFile;
struct ReadReport;
class PopupMenu;
class Sprite;
class TextLabel;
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
  void ShutdownApp() override;
  std::int64_t HandleMessage(const platform::Message& message) override;

  // A scene's own change of scene: hook 5, SceneIndex := next, hooks 1 and 2.
  // (Stopping the music first is the calling scene's business.)
  void ChangeScene(int next);

  // Applies a change of money unless the result would pass kMoneyLimit;
  // returns whether it was applied. Money never goes below 0.
  bool ChangeMoney(int delta);

  // The rectangles every scene start hands the message window.
  static MessageWindowLayout MessageLayout();

  // One step of a music fade toward `target` by `step` hundredths of a
  // decibel: 1 while moving, 0 (with the volume set to the target) once there.
  int FadeMusicVolume(int target, int fadeIn, int step);

  // --- scene operations (each defined in its scene's file)
  Result LoadTitleScene();
  Result StartTitleScene();
  Result StepTitleScene();
  void RenderTitleScene();
  void ReleaseTitleScene();

  Result LoadStageSelectScene();
  Result StartStageSelectScene();
  Result StepStageSelectScene();
  void RenderStageSelectScene();
  void ReleaseStageSelectScene();

  Result LoadBattleScene();
  Result StartBattleScene();
  Result StepBattleScene();
  void RenderBattleScene();
  void ReleaseBattleScene();

  Result LoadSaveMenuScene();
  Result StartSaveMenuScene();
  Result StepSaveMenuScene();
  void RenderSaveMenuScene();
  void ReleaseSaveMenuScene();

  Result LoadGarageScene();
  Result StartGarageScene();
  Result StepGarageScene();
  void RenderGarageScene();
  void ReleaseGarageScene();

  Result LoadCustomizeShopScene();
  Result StartCustomizeShopScene();
  Result StepCustomizeShopScene();
  void RenderCustomizeShopScene();
  Result LoadPartsShopScene();
  Result StartPartsShopScene();
  Result StepPartsShopScene();
  void RenderPartsShopScene();
  void ReleaseShopScene();

  Result LoadPrologueScene();
  Result StartPrologueScene();
  Result StepPrologueScene();
  Result LoadEndingScene();
  Result StartEndingScene();
  Result StepEndingScene();
  void RenderEndingScene();
  Result LoadEventScene();
  Result StartEventScene();
  Result StepEventScene();
  void RenderStoryScene();
  void ReleaseStoryScene();

  // --- scene state shared by every scene
  int SceneIndex = SceneId::Title;
  int ScenePhase = 0;
  int sceneWork = 0;  // one more work word of the current scene, cleared with the phase
  std::array<int, 255> InputState{};
  std::array<Stopwatch, 10> sceneTimers;
  std::vector<std::unique_ptr<TextLabel>> sceneLabels;  // ten per scene, one per scene timer
  // The scene's popup menus; emptied at every scene load, each menu belongs
  // to the scene that made it.
  std::vector<PopupMenu*> scenePopupMenus;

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

  // --- managers (created by InitApp, deleted by ShutdownApp; owned, so an App
  // that never reached its shut-down still frees them)
  std::unique_ptr<MessageWindow> messageWindow;  // also reachable as g_messageWindow
  std::unique_ptr<SoundEffectManager> soundEffects;
  std::unique_ptr<MusicPlayer> musicPlayer;
  std::unique_ptr<InputDeviceManager> inputManager;
  // The shops and the garage move it to the selected button.
  std::unique_ptr<Sprite> pointerSprite;

  // --- per-scene shared objects (hook 1 creates them, hook 5 deletes them)
  std::unique_ptr<Sprite> sceneSprite;
  std::unique_ptr<NumberDisplay> moneyDisplay;

  // --- game data: the token file, the masters, the games and the stage
  //     (data/). Each table owns the records it holds (see data/Records.h).
  std::unique_ptr<TokenFile> tokenFile;
  PartsMaster partsMaster;
  PartsByName& masterWeaponsByName = partsMaster.weaponsByName;
  PartsByName& masterBodiesByName = partsMaster.bodiesByName;
  PartsByName& masterCaterpillarsByName = partsMaster.caterpillarsByName;
  PartsByPrice& masterWeaponsByPrice = partsMaster.weaponsByPrice;
  PartsByPrice& masterBodiesByPrice = partsMaster.bodiesByPrice;
  PartsByPrice& masterCaterpillarsByPrice = partsMaster.caterpillarsByPrice;
  CombinationTable combinationTable;
  MapItemTable mapItems;
  std::array<GameRecord, 4> gameSlots;  // 0 the initial data, 1-3 the save slots
  GameRecord liveGame;
  StageRecord stage;
  std::string stageFileName;
  std::string eventScript;
  std::int32_t openingSeen = 0;
  std::int32_t endingSeen = 0;
  // Portraits read while there is no message window (a PictureTable).
  std::map<std::string, std::string> portraits;
  // The last problem found with a data file ("path: why"), for start-up.
  std::string dataProblem;

  // The readers and the writer; each says on standard error what failed.
  Result LoadPartsMaster();
  Result LoadCombinationMaster();
  Result LoadSaveSlots();
  Result LoadPortraitMaster();
  Result LoadMapItems();
  Result WriteSaveData(std::string path);
  // Unusable: the file, or a tank in it without a model.
  enum class [[nodiscard]] StageLoad { Loaded, Missing, Unusable };
  StageLoad LoadStage(std::string path);
  // Chooses liveGame.sortieTank; kFail when no tank has the sortie flag.
  Result FindSortieTank();
  // Refreshes the tanks' model names after an equipment change.
  void UpdateCombinationNames(TanksByPilot& tanks);

  // Reads a data file through tokenFile; on failure says why on standard
  // error (a missing file quietly when `missingIsFine`).
  bool ReadDataFile(const std::string& path, TokenList& tokens, bool missingIsFine = false);
  bool DataFileExists(const std::string& path) const;
  void ReportDataFile(const std::string& path, const ReadReport& report);
  void ReportDataProblem(const std::string& path, const std::string& why);

  // --- title scene (scene 0), scenes/TitleScene.h
  TitleSceneState title;
  // One step of the title's fade of every object toward `target`; 1 while
  // fading, 0 once there.
  int StepTitleFade(int target, int fadeIn, int step);

  // --- city map (scene 1), scenes/CityMap.h
  CityMapState cityMap;
  // One step of the city map's fade (the board leads); 1 while fading, 0 once there.
  int StepStageSelectFade(int target, int fadeIn, int step);

  // --- battle (scene 2), battle/BattleScene.h
  BattleSceneState battle;
  // One step of the fade of every battle object toward `target`, led by the
  // stage model's alpha; 1 while fading, 0 once there.
  int StepBattleFade(int target, int fadeIn, int step);
  // The enemies neither destroyed nor gone; returns 1.
  int CountLiveEnemies(int& count);
  // Slides the scene sprite from a start toward a target by `factor` of the
  // way per call; 1 while moving, 0 on the call after it arrived.
  int GlideSprite(float startX, float startY, float startZ, float targetX, float targetY,
                  float targetZ, float factor);
  // One fight frame (phase 3) with the player's tank.
  void StepBattleFight(Tank& player);

  // --- save menu (scene 3), scenes/SaveMenu.h
  SaveMenuState saveMenu;

  // --- garage (scene 4), scenes/GarageScene.h
  GarageSceneState garage;
  int StepGarageFade(int target, int fadeIn, int step);
  void StepGarageSortieChange();
  void RenderGaragePilotList();
  void StepGarageEquipChange();
  void RenderGarageEquipMenus();
  // The garage's narration and prompts, through the message window.
  void ShowGarageNarration();
  void ShowSortieConfirm();
  void ShowWhoseTankPrompt();
  void ShowPartStats();
  void ShowPilotPortrait(const TankRecord& tank);

  // --- the customize shop and the parts shop (scenes 5 and 6), scenes/ShopScene.h
  ShopSceneState shop;
  int StepShopFade(int target, int fadeIn, int step);

  // --- story scenes (prologue 7, ending 8, event 9), scenes/StoryScenes.h
  StorySceneState story;
  // One fade step of the crystal and the message window toward `target`;
  // 1 while fading, 0 once there.
  int StepStoryFade(int target, int fadeIn, int step);
  void LoadStoryScene();
  void StartStoryScene(const std::string& music, const std::string& script, bool fadeTheWindow);
  void StepStoryScene(int next);

  // The music and key-configuration services the title calls, in one file
  // (scenes/TitleServices.cpp).
  void PlayMusic(const std::string& file);
  void StopMusic();
  void OpenKeyConfiguration();


 private:
  struct SceneOps {
    Result (App::*load)();
    Result (App::*start)();
    Result (App::*step)();
    void (App::*render)();
    void (App::*release)();
  };
  static const SceneOps kSceneOps[SceneId::Count];
  const SceneOps* CurrentScene() const;
};
