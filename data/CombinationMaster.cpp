/*
 * Fills a lookup from a tank's three part names and levels to a model name, and applies it to the
 * tanks. The free functions work only on their arguments; the App methods hand them its own table,
 * path and live game. The table has to be loaded before model names are updated, because a table
 * without entries changes no tank.
 */
#include "app/App.h"
#include "data/DataReaders.h"
#include "data/TokenCursor.h"

bool ParseCombinationMaster(const TokenList& tokens, CombinationTable& table, ReadReport& report) {
  // Checked before the first entry is stored, so a refused file adds nothing: 14 tokens give two
  // entries, 15 leave a remainder of 1 and fail. It also guarantees that the loop below never runs
  // out of tokens inside an entry.
  if (tokens.size() % 7 != 0) {
    report.error = std::to_string(tokens.size()) +
                   " tokens: the entries are seven tokens each (the file is cut short)";
    return false;
  }
  TokenCursor c(tokens);
  std::int64_t scratch = 0;  // one for every level of the file
  while (!c.AtEnd()) {
    CombinationKey key;
    std::string model;
    c.Take(key.weaponName);
    c.TakeInt(scratch);
    key.weaponLevel = SaturateToInt32(scratch);
    c.Take(key.bodyName);
    c.TakeInt(scratch);
    key.bodyLevel = SaturateToInt32(scratch);
    c.Take(key.caterpillarName);
    c.TakeInt(scratch);
    key.caterpillarLevel = SaturateToInt32(scratch);
    c.Take(model);
    table.emplace(std::move(key), std::move(model));  // the first model of a key wins
  }
  if (tokens.empty()) report.notes.push_back("holds no entry: no tank can be assembled");
  return true;
}

void UpdateModelNames(TanksByPilot& tanks, const CombinationTable& table) {
  for (auto& [pilot, tank] : tanks) {
    CombinationKey key;
    if (!tank || !MakeCombinationKey(*tank, key)) return;
    auto it = table.find(key);
    // Ends the whole pass, not just this tank: when the second of three tanks has no entry, the
    // first has its new model and the third keeps its old one.
    if (it == table.end()) return;
    tank->modelName = it->second;
  }
}

TankRecord* FirstSortieTank(const TanksByPilot& tanks) {
  for (const auto& [pilot, tank] : tanks)
    if (tank && tank->sortie != 0) return tank;
  return nullptr;
}

Result App::LoadCombinationMaster() {
  TokenList tokens;
  if (!ReadDataFile(combinationMasterPath, tokens)) return kFail;
  ReadReport report;
  // Entries go straight into the App's table, so a further load keeps the model of a key that is
  // already there.
  const bool ok = ParseCombinationMaster(tokens, combinationTable, report);
  ReportDataFile(combinationMasterPath, report);
  return ok ? kOk : kFail;
}

void App::UpdateCombinationNames(TanksByPilot& tanks) { UpdateModelNames(tanks, combinationTable); }

Result App::FindSortieTank() {
  TankRecord* tank = FirstSortieTank(liveGame.tanksByPilot);
  if (!tank) return kFail;
  // Borrowed from `tanksByPilot`, not owned. When no tank is found the earlier value stays.
  liveGame.sortieTank = tank;
  return kOk;
}
