#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/Records.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/ScreenObject.h"
#include "scenes/GarageScene.h"
#include "OwnershipCheck.h"
#include "ShopGarageTestSupport.h"

namespace {

enum {
  kMainMenu = 2, kTankChoice = 101, kCategoryChoice = 103, kPartChoice = 105, kExchangePause = 106,
  kSortieChoice = 201, kSortiePause = 202
};

class GarageTest : public ::testing::Test, public ShopGarageVisit {
 protected:
  GarageSceneState& Garage() { return app.garage; }
  TankRecord& Tank(const char* pilot) { return *app.liveGame.tanksByPilot.at(pilot); }
  int SortieFlags() {
    int set = 0;
    for (auto& [pilot, tank] : app.liveGame.tanksByPilot) set += tank->sortie ? 1 : 0;
    return set;
  }
  void ToMainMenu() { ASSERT_TRUE(InPhase(kMainMenu)); }
  // From the main menu: the button `downs` below "装備変更", chosen.
  void Choose(int downs) {
    for (int i = 0; i < downs; ++i) Press(ActionId::MoveBack);
    Press(ActionId::Decide);
  }
  // Sortie change: the pilot `downs` below the first, decided.
  void MakeSortie(int downs) {
    ToMainMenu();
    Choose(1);
    ASSERT_EQ(app.ScenePhase, kSortieChoice);
    for (int i = 0; i < downs; ++i) Press(ActionId::MoveBack);
    Press(ActionId::Decide);
    ASSERT_EQ(app.ScenePhase, kSortiePause);
  }
  // Equipment change: the tank and the category that many below the first.
  void ToParts(int tankDowns, int categoryDowns) {
    // After an exchange the pause leads back to the category question.
    if (app.ScenePhase == kExchangePause) {
      ASSERT_TRUE(InPhase(kCategoryChoice));
    }
    if (app.ScenePhase != kCategoryChoice) {
      ToMainMenu();
      Choose(0);
      ASSERT_EQ(app.ScenePhase, kTankChoice);
      for (int i = 0; i < tankDowns; ++i) Press(ActionId::MoveBack);
      Press(ActionId::Decide);
    }
    ASSERT_TRUE(InPhase(kCategoryChoice));
    for (int i = 0; i < categoryDowns; ++i) Press(ActionId::MoveBack);
    Press(ActionId::Decide);
    ASSERT_TRUE(InPhase(kPartChoice));
  }
  const std::string& NarrationPage() { return Window().Tokens().at(1); }
};

TEST_F(GarageTest, TheMainMenuNamesTheSortiePilot) {
  Enter(SceneId::Garage);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "Garage.mid");
  EXPECT_EQ(Garage().pilotModel->alpha, 0);
  ASSERT_EQ(Garage().pilotList.size(), 3u);
  EXPECT_FLOAT_EQ(Garage().pilotList.at(3).position.y, 1.0f - 1.5f);
  ToMainMenu();
  EXPECT_EQ(Garage().pilotModel->alpha, 255);
  EXPECT_EQ(Window().Tokens(), (TokenList{"ナレーション：", "何をしますか？\n\n現在の出撃者は、カイトです。", "."}));
  Steps(1);
  EXPECT_FLOAT_EQ(app.pointerSprite->x, 50 + 80);
  EXPECT_FLOAT_EQ(app.pointerSprite->y, 50 + 32);
  // A held key acts once: the garage clears what it takes.
  app.InputState[ActionId::MoveBack] = 1;
  Steps(12);
  EXPECT_EQ(Garage().currentMainButton->label, "出撃者変更");
  Press(ActionId::MoveForward);
  Press(ActionId::MoveForward);  // wraps to "外に出る"
  EXPECT_EQ(Garage().currentMainButton->label, "外に出る");
  Press(ActionId::Decide);
  ASSERT_TRUE(Until([&] { return app.SceneIndex == SceneId::CityMap; }));
  EXPECT_NE(app.musicPlayer->CurrentFile(), "Garage.mid");
}

TEST_F(GarageTest, SortieChangeAToBToCLeavesExactlyOneFlag) {
  Enter(SceneId::Garage);
  Tank("ゴウ").sortie = 1;  // flags that disagree: the change clears them all
  MakeSortie(1);
  EXPECT_EQ(Window().Tokens(), (TokenList{"ナレーション：", "出撃者を、ミオに決定しました。", "."}));
  EXPECT_EQ(SortieFlags(), 1);
  EXPECT_EQ(Tank("ミオ").sortie, 1);
  ASSERT_TRUE(InPhase(kMainMenu));
  EXPECT_EQ(NarrationPage(), "何をしますか？\n\n現在の出撃者は、ミオです。");

  MakeSortie(2);
  EXPECT_EQ(SortieFlags(), 1);
  EXPECT_EQ(Tank("ゴウ").sortie, 1);
  ASSERT_TRUE(InPhase(kMainMenu));
  EXPECT_EQ(NarrationPage(), "何をしますか？\n\n現在の出撃者は、ゴウです。");

  // Leaving and coming back shows the new sortie pilot.
  app.ChangeScene(SceneId::Garage);
  ToMainMenu();
  EXPECT_EQ(NarrationPage(), "何をしますか？\n\n現在の出撃者は、ゴウです。");
  EXPECT_EQ(Garage().currentSortie->tank, &Tank("ゴウ"));
}

TEST_F(GarageTest, CancelInTheSortieChangeReturnsToTheMainMenu) {
  Enter(SceneId::Garage);
  ToMainMenu();
  Choose(1);
  EXPECT_EQ(Window().Tokens().at(1), "カイトを、出撃させますか？");
  Press(ActionId::MoveForward);  // wraps to the last pilot
  EXPECT_EQ(Window().Tokens().at(1), "ゴウを、出撃させますか？");
  Press(ActionId::Cancel);
  ToMainMenu();
  EXPECT_EQ(Garage().currentMainButton->label, "装備変更");
  EXPECT_EQ(Tank("カイト").sortie, 1);
  EXPECT_EQ(SortieFlags(), 1);
}

// A decide in the main menu does not restart the key timer: the pilot list
// it opens takes a key in the very next step.
TEST_F(GarageTest, TheMenuADecideOpensTakesAKeyAtOnce) {
  struct Case {
    int downs;
    int phase;
  };
  for (const Case& c : {Case{0, kTankChoice}, Case{1, kSortieChoice}}) {
    SCOPED_TRACE(c.downs);
    if (started) app.ChangeScene(SceneId::Garage);
    else Enter(SceneId::Garage);
    ToMainMenu();
    Choose(c.downs);
    ASSERT_EQ(app.ScenePhase, c.phase);
    const TankRecord* first = Garage().currentPilot->tank;
    app.InputState[ActionId::MoveBack] = 1;
    Steps(1);
    EXPECT_EQ(app.InputState[ActionId::MoveBack], 0);
    EXPECT_NE(Garage().currentPilot->tank, first);
    app.InputState[ActionId::MoveBack] = 0;
  }
}

TEST_F(GarageTest, ThePauseLeftByTheLeaveKeyDoesNotCarryIntoTheNextVisit) {
  Enter(SceneId::Garage);
  MakeSortie(1);
  Steps(10);
  app.InputState[ActionId::Leave] = 1;
  Steps(1);
  ASSERT_EQ(app.SceneIndex, SceneId::CityMap);
  clock.Advance(5000);
  app.ChangeScene(SceneId::Garage);
  MakeSortie(2);
  // A full two seconds again (61 steps of 33 ms), not the rest of the old one.
  Steps(58);
  EXPECT_EQ(app.ScenePhase, kSortiePause);
  Steps(5);
  EXPECT_NE(app.ScenePhase, kSortiePause);
}

TEST_F(GarageTest, ExchangeTableInTheGarage) {
  Enter(SceneId::Garage);
  ToMainMenu();
  Choose(0);
  EXPECT_EQ(NarrationPage(),
            "誰のタンクの装備を変更しますか？\n\n"
            "武器　　　：ガトリング砲 1\nボディ　　：イワオ装甲 1\nキャタピラ：ハヤテ履帯 1");
  Press(ActionId::Decide);
  ASSERT_TRUE(InPhase(kCategoryChoice));
  EXPECT_EQ(Window().CurrentScript(), "Garage\\DonoPartswoChange1.Dat");
  Press(ActionId::Decide);
  ASSERT_TRUE(InPhase(kPartChoice));

  // Every owned weapon in price order: Kaito's, Mio's and the free Gatling,
  // then Gou's laser.
  ASSERT_EQ(Garage().partsGrid.size(), 4u);
  PartRecord* own = Tank("カイト").weapon;
  PartRecord* mios = Tank("ミオ").weapon;
  PartRecord* laser = Tank("ゴウ").weapon;
  EXPECT_EQ(Garage().currentGridEntry->part, own);
  EXPECT_EQ(NarrationPage(),
            "現在のカスタマイズポイント： 1\n攻撃力：☆☆\n連射性：☆☆☆☆☆☆\nホーミング性：☆☆☆\nカイトが装備中\n");

  // The tank's own part: nothing happens.
  const TokenList before = Window().Tokens();
  Press(ActionId::Decide);
  Steps(4);
  EXPECT_EQ(app.ScenePhase, kPartChoice);
  EXPECT_EQ(Window().Tokens(), before);

  // Another tank's part: exchanged.
  Press(ActionId::TurnRight);
  EXPECT_EQ(Garage().currentGridEntry->part, mios);
  Press(ActionId::Decide);
  EXPECT_EQ(app.ScenePhase, kExchangePause);
  EXPECT_EQ(Window().Tokens(), (TokenList{"カイトのガトリング砲 1を、ミオのガトリング砲 1と、交換しました。", "."}));
  EXPECT_EQ(Tank("カイト").weapon, mios);
  EXPECT_EQ(Tank("ミオ").weapon, own);
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");

  // An unowned part, after the pause back at the category question.
  ToParts(0, 0);
  Press(ActionId::TurnRight);
  Press(ActionId::TurnRight);
  PartRecord* free = Garage().currentGridEntry->part;
  ASSERT_EQ(free->owner, "Nothing");
  Press(ActionId::Decide);
  EXPECT_EQ(Window().Tokens(), (TokenList{"カイトの武器をガトリング砲 1に変更しました。", "."}));
  EXPECT_EQ(Tank("カイト").weapon, free);
  EXPECT_EQ(mios->owner, "Nothing");
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");

  // The same part back.
  ToParts(0, 0);
  Press(ActionId::TurnRight);
  ASSERT_EQ(Garage().currentGridEntry->part, mios);
  Press(ActionId::Decide);
  EXPECT_EQ(Tank("カイト").weapon, mios);
  EXPECT_EQ(free->owner, "Nothing");
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");

  // Gou's laser: exchanged, both owner names follow.
  ToParts(0, 0);
  Press(ActionId::TurnLeft);
  ASSERT_EQ(Garage().currentGridEntry->part, laser);
  Press(ActionId::Decide);
  EXPECT_EQ(Tank("カイト").weapon, laser);
  EXPECT_EQ(Tank("ゴウ").weapon, mios);
  EXPECT_EQ(mios->owner, "ゴウ");
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");

  // Cancel goes back to the tank choice, whose prompt lists the new parts.
  ASSERT_TRUE(InPhase(kCategoryChoice));
  Press(ActionId::Cancel);
  ASSERT_TRUE(InPhase(kTankChoice));
  EXPECT_EQ(NarrationPage(),
            "誰のタンクの装備を変更しますか？\n\n"
            "武器　　　：レーザー砲 1\nボディ　　：イワオ装甲 1\nキャタピラ：ハヤテ履帯 1");
}

TEST_F(GarageTest, ABodyExchangeRenamesBothTanksModels) {
  Enter(SceneId::Garage);
  ASSERT_EQ(Tank("カイト").modelName, "Tank2.x");
  ASSERT_EQ(Tank("ゴウ").modelName, "Tank3.x");
  ToParts(0, 1);
  EXPECT_EQ(NarrationPage(), "現在のカスタマイズポイント： 1\n耐久値：☆☆☆☆☆☆\nミオが装備中\n");
  Press(ActionId::TurnLeft);  // the dearest body, Gou's
  ASSERT_EQ(Garage().currentGridEntry->part, Tank("ゴウ").body);
  Press(ActionId::Decide);
  EXPECT_EQ(Tank("カイト").modelName, "Tank3.x");
  EXPECT_EQ(Tank("ゴウ").modelName, "Tank2.x");
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");
}

TEST_F(GarageTest, WithoutASortieTankOrAModelTheGarageSendsThePlayerBack) {
  Enter(SceneId::CityMap);
  for (auto& [pilot, tank] : app.liveGame.tanksByPilot) tank->sortie = 0;
  app.ChangeScene(SceneId::Garage);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
  EXPECT_FALSE(Garage().sceneCamera);

  Tank("ミオ").sortie = 1;
  std::filesystem::remove(folder.Root() / "GameData" / "XFile" / "Parts" / "TrackGrip1.x");
  app.ChangeScene(SceneId::Garage);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
}

}  // namespace
