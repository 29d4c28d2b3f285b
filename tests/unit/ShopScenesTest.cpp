/*
 * Plays the customize shop and the parts shop by key presses and checks phases, spoken lines,
 * money and owned parts. A visit passes from the fade to the welcome dialogue (phase 1), the
 * category buttons, the grid of parts and the price question; an answer leads back to the grid.
 * Enter has to come first, because it creates the game and copies slot 0 into the live game that
 * the shops change. Names, prices and counts expected here rest on the demo data. Where a test
 * needs a second, untouched game, it builds another ShopGarageVisit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/Records.h"
#include "engine/MeshObject.h"
#include "engine/MusicPlayer.h"
#include "engine/ScreenObject.h"
#include "scenes/ShopScene.h"
#include "OwnershipCheck.h"
#include "ShopGarageTestSupport.h"

namespace {

// Values of app.ScenePhase. The welcome dialogue before them is phase 1, written as a plain number
// in the tests.
enum { kCategories = 2, kGrid = 3, kPriceQuestion = 4 };

// First word of a line's tokens, as Speaker() returns it. The label shown in the window is
// shorter: "ショップ妹：" without "・普".
const char kClerk[] = "カスタマイズショップ店員・普：";
const char kSister[] = "ショップ妹・普：";

class ShopTest : public ::testing::Test, public ShopGarageVisit {
 protected:
  ShopSceneState& Shop() { return app.shop; }
  // Through the fade and the welcome dialogue to the category buttons.
  void ToCategories(int scene, int money = 3000) {
    Enter(scene, money);
    ASSERT_TRUE(InPhase(1));
    // Stops as soon as the phase changes, because Page presses decide and one press too many would
    // choose a category. A failed assertion here leaves only this helper, not the calling test.
    for (int i = 0; i < 5 && app.ScenePhase == 1; ++i) Page();
    ASSERT_EQ(app.ScenePhase, kCategories);
  }
  // The category `downs` buttons below "武器", chosen.
  void Choose(int downs) {
    // Counts from the first button, so it is only right while that one is selected, as on arrival
    // from the dialogue.
    for (int i = 0; i < downs; ++i) Press(ActionId::MoveBack);
    Press(ActionId::Decide);
  }
  // Null when no grid entry is selected, as with an empty grid.
  PartRecord* Selected() { return Shop().currentGridEntry ? Shop().currentGridEntry->part : nullptr; }
};

TEST_F(ShopTest, TheCustomizeShopWelcomesAndShowsTheOwnedParts) {
  Enter(SceneId::CustomizeShop);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "CustomizeShop.mid");
  // Read before any step has run; the buttons are checked only once the fade has led to phase 1.
  EXPECT_EQ(Shop().partModel->alpha, 0);
  ASSERT_TRUE(InPhase(1));
  EXPECT_EQ(Shop().buttonSprite->GetAlpha(), 255);
  EXPECT_EQ(app.musicPlayer->GetVolume(), 0);
  EXPECT_EQ(Window().CurrentScript(), "CustomizeShop\\CustomizeShopStart1.Dat");
  for (int i = 0; i < 5 && app.ScenePhase == 1; ++i) Page();
  ASSERT_EQ(app.ScenePhase, kCategories);
  EXPECT_EQ(Window().CurrentScript(), "CustomizeShop\\NaniwoCustomize1.Dat");

  // The first button is displaced; the pointer on its centre.
  ASSERT_TRUE(Shop().currentMainButton);
  EXPECT_EQ(Shop().currentMainButton->label, "武器");
  EXPECT_FLOAT_EQ(Shop().currentMainButton->position.x, 52);
  Steps(1);
  EXPECT_FLOAT_EQ(app.pointerSprite->x, 52 + 80);
  EXPECT_FLOAT_EQ(app.pointerSprite->y, 52 + 32);

  Choose(0);
  ASSERT_EQ(app.ScenePhase, kGrid);
  // Every owned weapon, equipped or not, by master id: three Gatlings, a laser.
  ASSERT_EQ(Shop().partsGrid.size(), 4u);
  EXPECT_EQ(Selected()->name, "ガトリング砲");
  EXPECT_EQ(Speaker(), kClerk);
  EXPECT_EQ(Line(), "それは、ガトリング砲だな。現在のカスタマイズポイントは、1 だ。カイトのタンクが装備中だぜ。");
  Press(ActionId::TurnLeft);  // wraps to the laser
  EXPECT_EQ(Selected()->name, "レーザー砲");
  // The second step left passes from the laser to the third Gatling. Nobody carries that one, so
  // its line lacks the closing sentence about a tank.
  Press(ActionId::TurnLeft);
  EXPECT_EQ(Selected()->owner, "Nothing");
  EXPECT_EQ(Line(), "それは、ガトリング砲だな。現在のカスタマイズポイントは、1 だ。");

  Press(ActionId::Cancel);
  EXPECT_EQ(app.ScenePhase, kCategories);
  EXPECT_EQ(Window().CurrentScript(), "CustomizeShop\\NaniwoCustomize1.Dat");
}

// The two steps cost 800 and 1500, taking the money from 10000 to 9200 and then 7700.
TEST_F(ShopTest, CustomizingFromLevelOneToTheMaximumAndOnceMore) {
  ToCategories(SceneId::CustomizeShop, 10000);
  Choose(0);
  PartRecord* gatling = Selected();
  ASSERT_NE(gatling, nullptr);
  ASSERT_EQ(gatling->maxLevel, 3);

  Press(ActionId::Decide);  // one press asks the price; the answer needs another
  ASSERT_EQ(app.ScenePhase, kPriceQuestion);
  EXPECT_EQ(Line(), "カスタマイズには、800 テッサかかるが、いいかい？");
  EXPECT_EQ(Shop().currentCategory->label, "はい");
  EXPECT_EQ(gatling->level, 1);
  Press(ActionId::Decide);
  EXPECT_EQ(app.ScenePhase, kGrid);
  EXPECT_EQ(gatling->level, 2);
  EXPECT_EQ(app.money, 9200);
  EXPECT_EQ(Line(), "毎度！じゃあ、カスタマイズしておくぜ！");
  // The tank that carries it carries the higher level; the grid shows it.
  EXPECT_EQ(app.liveGame.tanksByPilot.at("カイト")->weapon->level, 2);

  Press(ActionId::Decide);
  EXPECT_EQ(Line(), "カスタマイズには、1500テッサかかるが、いいかい？");
  Press(ActionId::Decide);
  EXPECT_EQ(gatling->level, 3);
  EXPECT_EQ(app.money, 7700);

  // At the maximum the information says so and decide does nothing.
  Press(ActionId::TurnRight);
  Press(ActionId::TurnLeft);
  EXPECT_EQ(Line(), "それは、ガトリング砲だな。現在のカスタマイズポイントは、3 だから、もうカスタマイズはできないな。"
                    "カイトのタンクが装備中だぜ。");
  Press(ActionId::Decide);
  // Some further steps, so that a wrongly accepted press would have time to open the price
  // question.
  Steps(8);
  EXPECT_EQ(app.ScenePhase, kGrid);
  EXPECT_EQ(gatling->level, 3);
  EXPECT_EQ(app.money, 7700);
  EXPECT_EQ(OwnershipProblems(app.liveGame), "");
}

// The models of the grid keep turning, 2 degrees a step, while the price
// question stands over them, in both shops.
TEST_F(ShopTest, TheGridKeepsTurningDuringThePriceQuestion) {
  for (int scene : {SceneId::CustomizeShop, SceneId::PartsShop}) {
    SCOPED_TRACE(scene);
    // In the second round the game already runs and Enter would create it again, so the scene is
    // changed directly and the money is set back.
    if (started) {
      app.money = 10000;
      app.ChangeScene(scene);
      ASSERT_TRUE(InPhase(1));
      for (int i = 0; i < 5 && app.ScenePhase == 1; ++i) Page();
      ASSERT_EQ(app.ScenePhase, kCategories);
    } else {
      ToCategories(scene, 10000);
    }
    Choose(0);
    Press(ActionId::Decide);
    ASSERT_EQ(app.ScenePhase, kPriceQuestion);
    ASSERT_FALSE(Shop().partsGrid.empty());
    std::vector<float> before;
    for (const auto& [id, entry] : Shop().partsGrid) before.push_back(entry.rotation.y);
    // Three steps at 2 degrees make the 6 added below. The phase is checked again to show that the
    // question stayed open meanwhile.
    Steps(3);
    ASSERT_EQ(app.ScenePhase, kPriceQuestion);
    size_t i = 0;
    for (const auto& [id, entry] : Shop().partsGrid) EXPECT_FLOAT_EQ(entry.rotation.y, before[i++] + 6);
  }
}

TEST_F(ShopTest, TheAnswerNoAndCancelChangeNothing) {
  ToCategories(SceneId::CustomizeShop, 10000);
  Choose(0);
  Press(ActionId::Decide);
  // The question opens on "はい", so one move down reaches "いいえ". The pointer then stands at (310,
  // 162).
  Press(ActionId::MoveBack);
  EXPECT_EQ(Shop().currentCategory->label, "いいえ");
  Steps(1);
  EXPECT_FLOAT_EQ(app.pointerSprite->x, 230 + 80);
  EXPECT_FLOAT_EQ(app.pointerSprite->y, 130 + 32);
  Press(ActionId::Decide);
  EXPECT_EQ(Line(), "やめとくか。他のパーツはどうだい？");
  // Asks the price again, so that cancel is tried on the question itself; it must count as a no
  // and return to the grid, not to the categories.
  Press(ActionId::Decide);
  Press(ActionId::Cancel);
  EXPECT_EQ(app.ScenePhase, kGrid);
  EXPECT_EQ(Line(), "やめとくか。他のパーツはどうだい？");
  EXPECT_EQ(Selected()->level, 1);
  EXPECT_EQ(app.money, 10000);
}

TEST_F(ShopTest, ThePartsShopListsOnlyWhatIsForSaleWithItsDescription) {
  ToCategories(SceneId::PartsShop);
  EXPECT_EQ(app.musicPlayer->CurrentFile(), "PartsShop.mid");
  EXPECT_EQ(Window().CurrentScript(), "PartsShop\\NaniwoOsagashi1.Dat");
  Choose(0);
  ASSERT_EQ(app.ScenePhase, kGrid);
  ASSERT_EQ(Shop().partsGrid.size(), 3u);  // not the combo missile, which is not for sale
  for (auto& [id, entry] : Shop().partsGrid) EXPECT_EQ(entry.part->notForSale, 0);
  EXPECT_EQ(Selected()->name, "ガトリング砲");
  // Here each description is a script of its own, chosen by the selected part, while the customize
  // shop builds its line from the record.
  EXPECT_EQ(Window().CurrentScript(), "PartsShop\\Gatling.Dat");
  EXPECT_EQ(Window().SpeakerLabel(), "ショップ妹：");
  // Four to a row from (0.55, 1.0).
  EXPECT_FLOAT_EQ(std::next(Shop().partsGrid.begin())->second.position.x, 1.15f);
  Press(ActionId::TurnRight);
  EXPECT_EQ(Window().CurrentScript(), "PartsShop\\Laser.Dat");
  Press(ActionId::Decide);
  EXPECT_EQ(Line(), "2500テッサになるけど、ええかぁ？");
  EXPECT_EQ(Speaker(), kSister);
}

TEST_F(ShopTest, PurchasesAboveAtAndBelowThePriceAndNearTheLimit) {
  // The part costs 1000. Paying exactly is allowed, 999 is one short. The upper limit applies to
  // what remains: limit + 1000 leaves exactly the limit and is sold, limit + 1001 would leave one
  // too many and is refused with the money untouched.
  struct Case {
    int money;
    int after;
    const char* line;
    bool bought;
  } cases[] = {
      {3000, 2000, "おおきに！ほな、いつもの通りガレージに納品しとくでぇ！", true},
      {1000, 0, "おおきに！ほな、いつもの通りガレージに納品しとくでぇ！", true},
      {999, 999, "お金が、足らんでぇ。", false},
      {kMoneyLimit, kMoneyLimit - 1000, "おおきに！ほな、いつもの通りガレージに納品しとくでぇ！", true},
      {kMoneyLimit + 1000, kMoneyLimit, "おおきに！ほな、いつもの通りガレージに納品しとくでぇ！", true},
      // Above the limit even after paying: no sale, rather than a free part.
      {kMoneyLimit + 1001, kMoneyLimit + 1001, "なんや、やめるんか・・・。", false},
  };
  for (const Case& c : cases) {
    // A fresh game for each case, so money and parts bought in one cannot reach the next.
    ShopGarageVisit visit;
    visit.Enter(SceneId::PartsShop, c.money);
    ASSERT_TRUE(visit.InPhase(1));
    for (int i = 0; i < 5 && visit.app.ScenePhase == 1; ++i) visit.Page();
    visit.Press(ActionId::Decide);  // "武器": the Gatling gun, 1000
    // Taken before the purchase. The weapons are indexed by name and by price, and both indexes
    // must grow together, or neither when the sale is refused.
    const size_t owned = visit.app.liveGame.weaponsByName.size();
    visit.Press(ActionId::Decide);
    ASSERT_EQ(visit.Line(), "1000テッサになるけど、ええかぁ？") << c.money;
    visit.Press(ActionId::Decide);
    EXPECT_EQ(visit.app.money, c.after) << c.money;
    EXPECT_EQ(visit.Line(), c.line) << c.money;
    EXPECT_EQ(visit.app.liveGame.weaponsByName.size(), owned + (c.bought ? 1 : 0)) << c.money;
    EXPECT_EQ(visit.app.liveGame.weaponsByPrice.size(), owned + (c.bought ? 1 : 0)) << c.money;
    EXPECT_EQ(OwnershipProblems(visit.app.liveGame), "") << c.money;
  }
}

TEST_F(ShopTest, ABoughtPartIsACopyTheCustomizeShopThenOffers) {
  ToCategories(SceneId::PartsShop, 10000);
  Choose(2);  // "キャタピラ"
  const PartRecord* master = Selected();
  ASSERT_EQ(master->name, "ハヤテ履帯");
  // Each round is one press for the price and one for yes. The grid keeps its selection after a
  // sale, so the second round buys the same part.
  for (int i = 0; i < 2; ++i) {
    Press(ActionId::Decide);
    Press(ActionId::Decide);
  }
  EXPECT_EQ(app.money, 10000 - 2 * 900);
  const auto [first, last] = app.liveGame.caterpillarsByName.equal_range("ハヤテ履帯");
  ASSERT_EQ(std::distance(first, last), 4);  // the two carried and the two bought
  // Equal keys keep their order of insertion, so the last of the range is the latest purchase. The
  // size check above makes sure that the range is not empty.
  const PartRecord* bought = std::prev(last)->second;
  // Customizing raises the level in the record itself, so a part shared with the shop's list would
  // change the goods on sale.
  EXPECT_NE(bought, master);
  EXPECT_EQ(bought->id, master->id);
  EXPECT_EQ(bought->level, 1);
  EXPECT_EQ(bought->owner, "Nothing");
  EXPECT_EQ(bought->mobility, master->mobility);

  // Both copies show in the customize shop's grid.
  Press(ActionId::Cancel);
  Press(ActionId::MoveBack);
  Press(ActionId::Decide);  // "外に出る"
  ASSERT_TRUE(Until([&] { return app.SceneIndex == SceneId::CityMap; }));
  EXPECT_NE(app.musicPlayer->CurrentFile(), "PartsShop.mid");
  app.ChangeScene(SceneId::CustomizeShop);
  ASSERT_TRUE(InPhase(1));
  for (int i = 0; i < 5 && app.ScenePhase == 1; ++i) Page();
  Choose(2);
  // Four of these are the "ハヤテ履帯" counted above; the fifth is an owned caterpillar of another
  // name.
  EXPECT_EQ(Shop().partsGrid.size(), 5u);  // three owned before, two bought
}

TEST_F(ShopTest, AnEmptyGridHasNothingToActOnAndCancelReturns) {
  ToCategories(SceneId::PartsShop);
  // Changed while the shop is already open, so the grid must be filled from the records when the
  // category is chosen.
  for (auto& [name, part] : app.masterBodiesByName) part->notForSale = 1;
  Choose(1);  // "ボディ": nothing for sale
  ASSERT_EQ(app.ScenePhase, kGrid);
  EXPECT_TRUE(Shop().partsGrid.empty());
  EXPECT_FALSE(Shop().currentGridEntry);
  // Press also expects the key to be cleared, so the scene has to take these keys even with
  // nothing selected.
  for (int flag : {ActionId::TurnRight, ActionId::TurnLeft, ActionId::Decide}) Press(flag);
  Steps(8);
  EXPECT_EQ(app.ScenePhase, kGrid);
  EXPECT_EQ(app.money, 3000);
  Press(ActionId::Cancel);
  EXPECT_EQ(app.ScenePhase, kCategories);

  // The customize shop with no caterpillar owned.
  ShopGarageVisit visit;
  // The steps of Enter are written out because the live game must be edited after slot 0 is copied
  // and before the scene starts.
  ASSERT_EQ(visit.app.Create(), kOk);
  visit.started = true;
  visit.app.liveGame = visit.app.gameSlots[0];
  // The tanks let go of their caterpillars first, so none refers to a part that the two indexes no
  // longer list.
  for (auto& [pilot, tank] : visit.app.liveGame.tanksByPilot) tank->caterpillar = nullptr;
  visit.app.liveGame.caterpillarsByPrice.clear();
  visit.app.liveGame.caterpillarsByName.clear();
  visit.app.ChangeScene(SceneId::CustomizeShop);
  ASSERT_TRUE(visit.InPhase(1));
  for (int i = 0; i < 5 && visit.app.ScenePhase == 1; ++i) visit.Page();
  for (int i = 0; i < 2; ++i) visit.Press(ActionId::MoveBack);
  visit.Press(ActionId::Decide);
  EXPECT_TRUE(visit.app.shop.partsGrid.empty());
  visit.Press(ActionId::Decide);
  visit.Steps(8);
  EXPECT_EQ(visit.app.ScenePhase, kGrid);
  visit.Press(ActionId::Cancel);
  EXPECT_EQ(visit.app.ScenePhase, kCategories);
}

TEST_F(ShopTest, AMissingPartModelSendsThePlayerBackToTheCityMap) {
  // Removed before the game is created, so the model cannot have been loaded earlier. The laser is
  // on sale, so the parts shop needs it.
  std::filesystem::remove(folder.Root() / "GameData" / "XFile" / "Parts" / "Laser1.x");
  Enter(SceneId::PartsShop);
  Steps(1);
  EXPECT_EQ(app.SceneIndex, SceneId::CityMap);
  // The failed entry must also leave no camera behind in the shop's state.
  EXPECT_FALSE(app.shop.sceneCamera);
}

}  // namespace
