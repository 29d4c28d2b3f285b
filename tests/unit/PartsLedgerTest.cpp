/*
 * Checks the money and ownership rules behind buying, customizing and exchanging tank parts, and
 * behind choosing the tank for a sortie. Purchases go through the same payment results: either the
 * price is taken and the goods change, or money and goods both stay as they were. Exchanges run on
 * a small garage of three fully equipped tanks and one spare weapon. After a change to the parts,
 * OwnershipProblems compares the tanks, the part tables and the owner names, and an empty string
 * means that they agree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/App.h"
#include "data/Records.h"
#include "scenes/PartsLedger.h"
#include "OwnershipCheck.h"

namespace {

// Builds a part to buy from or customize. The level is left at its default of 1, and the customize
// price is read at the current level: 800 to leave level 1, 1500 to leave level 2.
PartRecord MasterWeapon(int id, const std::string& name, int price) {
  PartRecord p;
  p.id = id;
  p.category = kCategoryWeapon;
  p.name = name;
  p.maxLevel = 3;
  p.attack = {0, 4, 6, 9};
  p.customizePrices = {0, 800, 1500};
  p.price = price;
  p.dataFile = name;
  p.shopCommentFile = "Shop\\" + name + ".txt";
  return p;
}

// Three pilots A, B, C, each with a weapon, a body and a caterpillar of their
// own, and one weapon F that nobody carries.
struct Garage {
  Garage() {
    for (const char* pilot : {"A", "B", "C"}) {
      auto tank = std::make_unique<TankRecord>();
      tank->pilotName = pilot;
      tank->id = pilot[0] - 'A' + 1;
      // The game takes ownership of the record; the returned pointer is used because the
      // unique_ptr is empty after the move.
      TankRecord* t = game.AddTank(std::move(tank));
      t->weapon = Part(kCategoryWeapon, std::string("w") + pilot, pilot);
      t->body = Part(kCategoryBody, std::string("b") + pilot, pilot);
      t->caterpillar = Part(kCategoryCaterpillar, std::string("c") + pilot, pilot);
    }
    // Filed in the game like the others but put on no tank, so its owner has to be kNobody for the
    // starting garage to pass the ownership check.
    free = Part(kCategoryWeapon, "wF", kNobody);
  }
  PartRecord* Part(const char* category, const std::string& name, const std::string& owner) {
    auto p = std::make_unique<PartRecord>();
    p->category = category;
    p->name = name;
    p->owner = owner;
    // The second letter's character code serves as the price, so parts of one category get
    // different prices: wA 65, wB 66, wF 70.
    p->price = static_cast<int>(name[1]);
    return game.AddPart(std::move(p));
  }
  // Throws for a pilot who is not in the garage, since it looks the name up with at().
  TankRecord& Tank(const char* pilot) { return *game.tanksByPilot.at(pilot); }
  GameRecord game;
  PartRecord* free = nullptr;
};

TEST(PartsLedgerTest, PayingKeepsTheMoneyBetweenZeroAndTheLimit) {
  struct Case {
    // The limit applies to what is left after paying, not to the money before it: limit + 1000 -
    // 1000 is just allowed, while limit + 1001 - 1000 is one too many. A refused payment leaves
    // the money untouched.
    int money, price;
    Payment result;
    int after;
  } cases[] = {
      {3000, 1000, Payment::Paid, 2000},
      {1000, 1000, Payment::Paid, 0},
      {999, 1000, Payment::ShortOfMoney, 999},
      {0, 0, Payment::Paid, 0},
      {kMoneyLimit, 1000, Payment::Paid, kMoneyLimit - 1000},
      {kMoneyLimit + 1000, 1000, Payment::Paid, kMoneyLimit},
      // Money already above the limit: the sale does not happen, rather than
      // hand the goods over free.
      {kMoneyLimit + 1001, 1000, Payment::OverLimit, kMoneyLimit + 1001},
  };
  for (const Case& c : cases) {
    int money = c.money;
    EXPECT_EQ(Pay(money, c.price), c.result) << c.money << " - " << c.price;
    EXPECT_EQ(money, c.after) << c.money << " - " << c.price;
  }
}

TEST(PartsLedgerTest, ABoughtPartIsAFreshCopyFiledByNameAndPrice) {
  PartRecord master = MasterWeapon(4, "Gatling", 1000);
  master.level = 1;
  GameRecord game;
  int money = 2500;
  PartRecord* first = nullptr;
  PartRecord* second = nullptr;
  // Two purchases of the same master, 2500 - 2 * 1000 = 500, must give two separate records under
  // the same name and price, so that each can have its own owner and level.
  ASSERT_EQ(BuyPart(money, master, game, &first), Payment::Paid);
  ASSERT_EQ(BuyPart(money, master, game, &second), Payment::Paid);
  EXPECT_EQ(money, 500);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, second);
  EXPECT_NE(first, &master);
  EXPECT_EQ(game.weaponsByName.count("Gatling"), 2u);
  EXPECT_EQ(game.weaponsByPrice.count(1000), 2u);
  EXPECT_EQ(first->id, 4);
  EXPECT_EQ(first->level, 1);
  EXPECT_EQ(first->owner, "Nothing");
  EXPECT_EQ(first->attack, master.attack);
  EXPECT_EQ(first->shopCommentFile, master.shopCommentFile);
  EXPECT_EQ(OwnershipProblems(game), "");

  // Preset to a real part to prove that a refused purchase resets the caller's pointer to null
  // instead of leaving the old one in place.
  PartRecord* none = first;
  EXPECT_EQ(BuyPart(money, master, game, &none), Payment::ShortOfMoney);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(money, 500);
  EXPECT_EQ(game.weaponsByName.size(), 2u);
  int rich = kMoneyLimit + 5000;
  // 4000 over the limit would remain after paying, so nothing is added. The output pointer may be
  // left out.
  EXPECT_EQ(BuyPart(rich, master, game), Payment::OverLimit);
  EXPECT_EQ(game.weaponsByName.size(), 2u);
}

TEST(PartsLedgerTest, CustomizingRaisesOneLevelAtTheLevelsPrice) {
  PartRecord part = MasterWeapon(1, "Gatling", 1000);
  int money = 2300;
  // The first step costs 800 and leaves 1500, exactly the price of the second; that one brings the
  // part to maxLevel 3, where no further step is offered.
  EXPECT_EQ(CustomizePrice(part), 800);
  ASSERT_EQ(CustomizePart(money, part), Payment::Paid);
  EXPECT_EQ(part.level, 2);
  EXPECT_EQ(money, 1500);
  EXPECT_EQ(CustomizePrice(part), 1500);
  ASSERT_EQ(CustomizePart(money, part), Payment::Paid);  // money equal to the price
  EXPECT_EQ(part.level, 3);
  EXPECT_EQ(money, 0);
  EXPECT_FALSE(CanCustomize(part));

  PartRecord poor = MasterWeapon(1, "Gatling", 1000);
  int little = 799;
  EXPECT_EQ(CustomizePart(little, poor), Payment::ShortOfMoney);
  EXPECT_EQ(poor.level, 1);
  EXPECT_EQ(little, 799);
}

TEST(PartsLedgerTest, ExchangeTableKeepsEveryPartCarriedOnce) {
  Garage g;
  ASSERT_EQ(OwnershipProblems(g.game), "");
  PartRecord* wA = g.Tank("A").weapon;
  PartRecord* wB = g.Tank("B").weapon;
  PartRecord* wC = g.Tank("C").weapon;
  PartRecord* wF = g.free;
  // The steps build on each other in one garage, so their order matters. Equipping wF frees wA;
  // taking wB hands wF to tank B; taking wF back returns wB; and wA, free since the second step,
  // can then be equipped again.
  struct Step {
    const char* why;
    const char* tank;
    PartRecord* part;
    Exchange result;
    const char* message;
    PartRecord* weaponA;
    PartRecord* weaponB;
  } steps[] = {
      {"its own part", "A", wA, Exchange::Unchanged, "", wA, wB},
      {"an unowned part", "A", wF, Exchange::Equipped, "Aの武器をwF 1に変更しました。", wF, wB},
      {"another tank's part", "A", wB, Exchange::Swapped, "AのwF 1を、BのwB 1と、交換しました。", wB, wF},
      {"the same part back", "A", wF, Exchange::Swapped, "AのwB 1を、BのwF 1と、交換しました。", wF, wB},
      {"the freed part again", "A", wA, Exchange::Equipped, "Aの武器をwA 1に変更しました。", wA, wB},
  };
  for (const Step& s : steps) {
    const ExchangeOutcome out = ExchangePart(g.game, g.Tank(s.tank), kCategoryWeapon, *s.part);
    EXPECT_EQ(out.result, s.result) << s.why;
    EXPECT_EQ(out.message, s.message) << s.why;
    EXPECT_EQ(g.Tank("A").weapon, s.weaponA) << s.why;
    EXPECT_EQ(g.Tank("B").weapon, s.weaponB) << s.why;
    // Tank C takes no part in any step, so its weapon must stay the same throughout.
    EXPECT_EQ(g.Tank("C").weapon, wC) << s.why;
    EXPECT_EQ(OwnershipProblems(g.game), "") << s.why;
  }
  // Equipping wA in the last step dropped wF, which must go back to having no owner.
  EXPECT_EQ(wF->owner, "Nothing");
}

TEST(PartsLedgerTest, WhatTheTanksCarryDecidesNotTheOwnerNames) {
  Garage g;
  PartRecord* wB = g.Tank("B").weapon;
  PartRecord* wC = g.Tank("C").weapon;
  // A free part whose owner names no tank, and a carried part whose owner
  // names the wrong pilot.
  g.free->owner = "Nobody";
  wB->owner = "C";

  // The full ownership check waits until after the next exchange, because wB still names the wrong
  // pilot here.
  ExchangeOutcome out = ExchangePart(g.game, g.Tank("A"), kCategoryWeapon, *g.free);
  EXPECT_EQ(out.result, Exchange::Equipped);
  EXPECT_EQ(g.free->owner, "A");

  out = ExchangePart(g.game, g.Tank("C"), kCategoryWeapon, *wB);
  EXPECT_EQ(out.result, Exchange::Swapped);
  // The message names B, the tank that carried wB, although the part's owner said C.
  EXPECT_EQ(out.message, "CのwC 1を、BのwB 1と、交換しました。");
  EXPECT_EQ(g.Tank("C").weapon, wB);
  EXPECT_EQ(g.Tank("B").weapon, wC);
  EXPECT_EQ(OwnershipProblems(g.game), "");

  // A part that names the chosen tank but sits on another is taken from it.
  wC->owner = "C";
  // Going by the owner name, this would look like C's own part and come back Unchanged; the part
  // sits on B, so it is a swap.
  out = ExchangePart(g.game, g.Tank("C"), kCategoryWeapon, *wC);
  EXPECT_EQ(out.result, Exchange::Swapped);
  EXPECT_EQ(OwnershipProblems(g.game), "");

  // A category that is none of the three known ones is refused.
  EXPECT_EQ(ExchangePart(g.game, g.Tank("A"), "その他", *wC).result, Exchange::Refused);
}

TEST(PartsLedgerTest, TheSortieChangeLeavesExactlyOneFlag) {
  Garage g;
  g.Tank("A").sortie = 1;
  g.Tank("C").sortie = 1;  // flags that disagree before the change
  // The first pass starts with two flags set and the later ones with one on another tank, so each
  // change has to clear every other flag as well as set its own.
  for (const char* pilot : {"A", "B", "C"}) {
    ChangeSortie(g.game, g.Tank(pilot));
    int set = 0;
    for (auto& [name, tank] : g.game.tanksByPilot) set += tank->sortie ? 1 : 0;
    EXPECT_EQ(set, 1) << pilot;
    EXPECT_EQ(g.Tank(pilot).sortie, 1) << pilot;
  }
}

}  // namespace
