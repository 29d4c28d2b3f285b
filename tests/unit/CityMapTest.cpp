#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ActionMap.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/PopupMenu.h"
#include "scenes/StageMenuSet.h"
#include "SceneTestSupport.h"

namespace {

namespace A = ActionId;

TokenList Place(int tabStop, const std::string& name, int x, int y, int maxStages) {
  return {"／／", "タブストップ番号", std::to_string(tabStop), "マップアイテム名", name,
          "マップアイテム位置", std::to_string(x), std::to_string(y), "最大ステージ数",
          std::to_string(maxStages), "／／"};
}

// Five places of five stages (one of none): A, B and C open with 3, 7 and 0
// unlocked, D closed, E without progress, Z open with no stages.
class CityMapTest : public PlayedSceneTest {
 protected:
  void EnterCityMap(bool withPlaces = true) {
    if (!started) Start();
    if (withPlaces) {
      TokenList master;
      int tab = 2;
      for (const char* name : {"A", "B", "C", "D", "E"}) {
        const TokenList p = Place(tab, name, 100 * tab, 50 * tab, 5);
        master.insert(master.end(), p.begin(), p.end());
        ++tab;
      }
      const TokenList z = Place(9, "Z", 700, 500, 0);
      master.insert(master.end(), z.begin(), z.end());
      WriteData(app.mapItemMasterPath, master);
    }
    app.liveGame.stages.clear();
    app.liveGame.stages["A"] = {1, 3, 0};
    app.liveGame.stages["B"] = {1, 7, 0};
    app.liveGame.stages["C"] = {1, 0, 0};
    app.liveGame.stages["D"] = {0, 2, 0};
    app.liveGame.stages["Z"] = {1, 1, 0};
    app.ChangeScene(SceneId::CityMap);
    ASSERT_EQ(app.SceneIndex, SceneId::CityMap);
  }
  StageMenuSet& Board() { return *app.cityMap.stageMenus; }
  // Fade in: 51 steps of 5, one more to see it there.
  void FadeIn() {
    Steps(52);
    ASSERT_EQ(app.ScenePhase, 1);
  }
  // The last item of the current menu, reached by wrapping up from item 1.
  std::string LastItem() {
    Board().Open();
    Board().SelectPrevious();
    const std::string last = Board().GetSelection();
    Board().Cancel();
    return last;
  }
};

TEST_F(CityMapTest, OffersUpToTheUnlockedStageOrEveryStage) {
  EnterCityMap();
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "StageSelect.mid");
  std::vector<int> ids;
  for (const auto& [id, entry] : Board().Menus()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 9}));  // D closed, E unknown: no menu

  struct Offer {
    int id;
    std::string last;
  };
  const Offer offers[] = {{1, "テッサリンシティ：バレルスター"},
                          {2, "A：Stage3"},   // unlocked 3 of 5
                          {3, "B：Stage5"},   // unlocked 7 of 5
                          {4, "C：Stage5"},   // unlocked 0: every stage
                          {9, "Z："}};        // no stages: an empty table
  for (const Offer& o : offers) {
    Board().SelectMenu(o.id);
    EXPECT_EQ(LastItem(), o.last) << o.id;
  }
  const StageMenuEntry& a = *Board().Menus().at(2);
  EXPECT_FLOAT_EQ(a.captionX, 200);
  EXPECT_FLOAT_EQ(a.captionY, 100);
}

TEST_F(CityMapTest, FadesInThenUpAndDownVisitOnlyTheOpenPlaces) {
  EnterCityMap();
  EXPECT_EQ(Board().GetAlpha(), 0);
  EXPECT_EQ(app.cityMap.mapModel->alpha, 0);
  Steps(51);
  EXPECT_EQ(app.ScenePhase, 0);
  EXPECT_EQ(Board().GetAlpha(), 255);
  Steps(1);
  EXPECT_EQ(app.ScenePhase, 1);
  EXPECT_EQ(app.cityMap.mapModel->alpha, 255);
  EXPECT_EQ(Board().Current()->id, 1);
  EXPECT_EQ(Board().GetSelection(), "テッサリンシティ：");

  std::vector<int> visited;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Press(A::MoveBack));
    visited.push_back(Board().Current()->id);
  }
  EXPECT_EQ(visited, (std::vector<int>{2, 3, 4, 9, 1}));
  ASSERT_TRUE(Press(A::MoveForward));
  EXPECT_EQ(Board().Current()->id, 9);

  // A held direction moves once: the scene clears the flag, and the poll
  // sets it again only on the next press.
  app.InputState[A::MoveBack] = 1;
  Steps(20);
  EXPECT_EQ(Board().Current()->id, 1);
}

TEST_F(CityMapTest, HeldCancelStaysSetAndKeepsClosing) {
  EnterCityMap();
  FadeIn();
  ASSERT_TRUE(Press(A::Decide));
  EXPECT_EQ(Board().GetSelection(), "テッサリンシティ：ガレージ");
  app.InputState[A::Cancel] = 1;
  Steps(4);
  EXPECT_EQ(Board().GetSelection(), "テッサリンシティ：");
  EXPECT_EQ(app.InputState[A::Cancel], 1);
  // Held on, it closes again what decide opens.
  ASSERT_TRUE(Press(A::Decide));
  EXPECT_EQ(Board().GetSelection(), "テッサリンシティ：");
  app.InputState[A::Cancel] = 0;
}

TEST_F(CityMapTest, EveryExitFadesOutIntoItsScene) {
  struct Exit {
    int downsToMenu;   // closed menus passed with down
    int downsInMenu;   // items passed once open
    int phase;
    int scene;
    std::string stageFile;
  };
  const Exit exits[] = {
      {0, 0, 3, SceneId::Garage, ""},
      {0, 1, 4, SceneId::CustomizeShop, ""},
      {0, 2, 5, SceneId::PartsShop, ""},
      {1, 1, 2, SceneId::Battle, "A2.stg"},
      {3, 4, 2, SceneId::Battle, "C5.stg"},
  };
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.phase * 10 + e.downsInMenu);
    app.stageFileName.clear();
    EnterCityMap();
    FadeIn();
    for (int i = 0; i < e.downsToMenu; ++i) ASSERT_TRUE(Press(A::MoveBack));
    ASSERT_TRUE(Press(A::Decide));  // opens the menu on its first item
    for (int i = 0; i < e.downsInMenu; ++i) ASSERT_TRUE(Press(A::MoveBack));
    ASSERT_TRUE(Press(A::Decide));
    EXPECT_EQ(app.ScenePhase, e.phase);
    EXPECT_EQ(app.stageFileName, e.stageFile);
    EXPECT_EQ(Board().GetAlpha(), 255);  // every fade out starts from full
    Steps(51);
    EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
    Steps(1);
    EXPECT_EQ(app.SceneIndex, e.scene);
    EXPECT_EQ(app.cityMap.stageMenus, nullptr);
    EXPECT_TRUE(app.mapItems.empty());  // read again by the next city map
    // The map stops its tune; the next scene may start its own.
    EXPECT_NE(app.musicPlayer->CurrentFile(), "StageSelect.mid");
  }
}

TEST_F(CityMapTest, KeyConfigurationOpensFromTheMenuOnly) {
  EnterCityMap();
  app.InputState[A::KeyConfig] = 1;
  Steps(5);  // fading in: left alone
  EXPECT_EQ(app.InputState[A::KeyConfig], 1);
  Steps(47);
  // The screen is modal and reads the raw input: an Escape closes it.
  host.QueueRawInput({platform::RawInput::Type::KeyDown, 0, 41, 0});
  host.QueueRawInput({platform::RawInput::Type::KeyUp, 0, 41, 0});
  Steps(4);
  EXPECT_EQ(app.InputState[A::KeyConfig], 0);
  EXPECT_EQ(host.PendingRawInputs(), 0u);
}

TEST_F(CityMapTest, WithoutAMapItemMasterOnlyTheCityMenuIsOffered) {
  Start();
  std::filesystem::remove(folder.Root() / "GameData/Data/MapItemDataMasterE.Dat");
  app.liveGame.stages["北港"] = {1, 1, 0};
  app.ChangeScene(SceneId::CityMap);
  ASSERT_NE(app.cityMap.stageMenus, nullptr);
  EXPECT_EQ(Board().Menus().size(), 1u);
  FadeIn();
  ASSERT_TRUE(Press(A::MoveBack));
  EXPECT_EQ(Board().Current()->id, 1);
  ASSERT_TRUE(Press(A::Decide));
  ASSERT_TRUE(Press(A::Decide));
  Steps(52);
  EXPECT_EQ(app.SceneIndex, SceneId::Garage);
}

TEST_F(CityMapTest, TheDemoCityHasItsPlacesFromTwoUp) {
  Start();
  app.liveGame = app.gameSlots[0];
  for (auto& [name, progress] : app.liveGame.stages) progress.open = 1;
  app.ChangeScene(SceneId::CityMap);
  ASSERT_FALSE(app.mapItems.empty());
  EXPECT_GE(app.mapItems.begin()->first, 2);
  // Every open place of the new game has a menu of its own.
  for (const auto& [name, progress] : app.liveGame.stages) {
    bool found = false;
    for (const auto& [id, entry] : Board().Menus()) found = found || entry->name == name;
    EXPECT_TRUE(found) << name;
  }
}

// The demo map model fills the whole screen through the map's camera: a ray
// through every pixel of the top row (and of the corners) meets the model
// within the far plane, so no black shows above the land.
TEST_F(CityMapTest, TheDemoMapFillsTheScreenUpToItsTopRow) {
  Start();
  app.liveGame = app.gameSlots[0];
  app.ChangeScene(SceneId::CityMap);
  const Camera& camera = *app.cityMap.camera;
  const Mesh* mesh = app.cityMap.mapModel->GetD3DXMesh();
  ASSERT_NE(mesh, nullptr);
  gfx::Matrix4 unproject;
  ASSERT_TRUE(math::Inverse(math::Multiply(camera.view, camera.projection), unproject));
  int rays = 0;
  for (int y : {0, 599})
    for (int x = 0; x <= 800; x += y == 0 ? 10 : 800) {
      const float nx = x / 400.0f - 1, ny = 1 - y / 300.0f;
      const gfx::Vec3 from = math::TransformCoord({nx, ny, 0}, unproject);
      const gfx::Vec3 to = math::TransformCoord({nx, ny, 1}, unproject);
      const gfx::Vec3 dir = math::Subtract(to, from);
      std::vector<MeshHit> hits;
      bool seen = false;
      if (mesh->Intersect(from, math::Normalize(dir), hits))
        for (const MeshHit& h : hits) seen = seen || h.distance < math::Length(dir);
      EXPECT_TRUE(seen) << x << " " << y;
      ++rays;
    }
  EXPECT_EQ(rays, 83);
}

}  // namespace
