#pragma once
// The demo campaign's shipped stages, and how a test enters one: as the city
// map does, with every place open at its first stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/MoneyItems.h"
#include "platform/Cp932.h"

struct DemoStage {
  const char* file;
  const char* place;
  const char* picture;  // the opening view's file name in docs/
  int sceneAfterWin;
};

inline const DemoStage kDemoStages[] = {
    {"北港1.stg", "北港", "opening-harbour-1.png", SceneId::SaveMenu},
    {"北港2.stg", "北港", "opening-harbour-2.png", SceneId::Event},
    {"北港3.stg", "北港", "opening-harbour-3.png", SceneId::SaveMenu},
    {"鉄工街1.stg", "鉄工街", "opening-ironworks-1.png", SceneId::SaveMenu},
    {"鉄工街2.stg", "鉄工街", "opening-ironworks-2.png", SceneId::Battle},
    {"砂丘基地1.stg", "砂丘基地", "opening-dune-base-1.png", SceneId::Ending},
};

inline void PrintTo(const DemoStage& stage, std::ostream* out) { *out << platform::Cp932ToUtf8(stage.file); }

// A test name from the picture's: opening-harbour-1.png is Harbour1.
inline std::string DemoStageName(const ::testing::TestParamInfo<DemoStage>& info) {
  std::string name = info.param.picture;
  name = name.substr(8, name.size() - 12);
  std::string out;
  bool upper = true;
  for (char c : name) {
    if (c == '-') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

// The first slot's game with every demo place open at its first stage, as
// the road there would leave it.
inline void OpenEveryPlace(App& app) {
  app.liveGame = app.gameSlots[0];
  app.money = app.liveGame.money;
  for (const DemoStage& s : kDemoStages) app.liveGame.stages.emplace(s.place, StageProgress{1, 1, 0});
}

// Enters a stage file as the city map does. Coins scatter by the calendar
// time; a fixed seed makes every run of a test the same one.
inline void EnterDemoStage(App& app, const std::string& file, unsigned coinSeed = 7) {
  app.stageFileName = file;
  app.ChangeScene(SceneId::Battle);
  ASSERT_FALSE(app.battle.loadFailed) << platform::Cp932ToUtf8(file);
  app.battle.moneyItems->seedSource = [coinSeed] { return coinSeed; };
}

// What a newcomer may fight a stage with: a weapon the shops sell, raised as
// far as the money allows, on a tank that takes it.
struct Loadout {
  std::string pilot, weapon;
  int level;
};

inline void PrintTo(const Loadout& l, std::ostream* out) {
  *out << platform::Cp932ToUtf8(l.weapon) << " " << l.level;
}

// The pilot whose tank takes the weapon (the missile launcher only goes on
// the heavy tank).
inline const char* PilotFor(const std::string& weapon) { return weapon == "ミサイル砲" ? "ゴウ" : "カイト"; }

// The cheapest way to a weapon at a level from the new game's parts: a copy
// the game starts with, raised from its level, or a bought one; -1 when the
// part cannot reach the level.
inline int LoadoutCost(App& app, const std::string& weapon, int level) {
  auto found = app.masterWeaponsByName.find(weapon);
  if (found == app.masterWeaponsByName.end() || level > found->second->maxLevel) return -1;
  auto raise = [&](const PartRecord& p, int from) {
    int cost = 0;
    for (int l = from; l < level; ++l) cost += LevelValue(p.customizePrices, l);
    return cost;
  };
  int best = found->second->price + raise(*found->second, 1);
  auto [first, last] = app.gameSlots[0].weaponsByName.equal_range(weapon);
  for (auto it = first; it != last; ++it)
    if (it->second->level <= level) best = std::min(best, raise(*it->second, it->second->level));
  return best;
}

// The money a newcomer has on reaching the stage at `index` of kDemoStages:
// the new game's money and every coin of the stages before, in the order
// the campaign plays them.
inline int MoneyBefore(App& app, size_t index) {
  int money = app.gameSlots[0].money;
  EXPECT_EQ(app.FindSortieTank(), kOk);  // the stage reader looks up the sortie tank's model
  for (size_t i = 0; i < index; ++i) {
    EXPECT_EQ(app.LoadStage(std::string("GameData\\Stage\\") + kDemoStages[i].file), App::StageLoad::Loaded);
    for (const auto& [pilot, enemy] : app.stage.enemies) money += enemy->money;
  }
  return money;
}

// Every weapon the parts shop sells at every level affordable on reaching
// the stage, or only the highest of each.
inline std::vector<Loadout> AffordableLoadouts(App& app, size_t index, bool highestOnly) {
  const int money = MoneyBefore(app, index);
  std::vector<Loadout> out;
  for (const auto& [name, master] : app.masterWeaponsByName) {
    if (master->notForSale) continue;
    int top = 0;
    for (int level = 1; level <= master->maxLevel; ++level) {
      const int cost = LoadoutCost(app, name, level);
      if (cost >= 0 && cost <= money) top = level;
    }
    for (int level = highestOnly ? top : 1; level >= 1 && level <= top; ++level)
      out.push_back({PilotFor(name), name, level});
  }
  return out;
}

// The loadout's pilot sorties with a copy of the weapon at its level.
inline void EquipLoadout(App& app, const Loadout& l) {
  GameRecord& game = app.liveGame;
  for (auto& [name, tank] : game.tanksByPilot) tank->sortie = name == l.pilot;
  TankRecord* tank = game.tanksByPilot.at(l.pilot);
  auto part = std::make_unique<PartRecord>(*app.masterWeaponsByName.find(l.weapon)->second);
  part->level = l.level;
  part->owner = l.pilot;
  if (tank->weapon) tank->weapon->owner = kNobody;
  tank->weapon = game.AddPart(std::move(part));
  ASSERT_EQ(app.FindSortieTank(), kOk);
}
