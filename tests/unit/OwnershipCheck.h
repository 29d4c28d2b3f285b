#pragma once
#include <map>
#include <string>

#include "data/Records.h"

// The garage's invariant: every tank carries one part of each category from
// its own game's tables, no part is carried twice, every part is filed once
// by name and once by price, and each owner name is the pilot of the tank
// that carries the part ("Nothing" when none does). "" when it holds.
inline std::string OwnershipProblems(const GameRecord& game) {
  std::string problems;
  auto say = [&](const std::string& s) { problems += s + "; "; };
  std::map<const PartRecord*, int> byName, byPrice;
  std::map<const PartRecord*, std::string> category;
  for (const char* c : {kCategoryWeapon, kCategoryBody, kCategoryCaterpillar}) {
    GameRecord& g = const_cast<GameRecord&>(game);
    for (auto& [n, p] : *g.NameTable(c)) ++byName[p], category[p] = c;
    for (auto& [n, p] : *g.PriceTable(c)) ++byPrice[p], category[p] = c;
  }
  for (auto& [part, count] : byName)
    if (count != 1 || byPrice[part] != 1) say(part->name + " is not filed exactly once");
  std::map<const PartRecord*, std::string> carrier;
  for (auto& [pilot, tank] : game.tanksByPilot) {
    const std::pair<const char*, PartRecord*> slots[] = {
        {kCategoryWeapon, tank->weapon}, {kCategoryBody, tank->body}, {kCategoryCaterpillar, tank->caterpillar}};
    for (auto& [c, part] : slots) {
      if (!part) {
        say(pilot + " carries no " + c);
        continue;
      }
      if (!byName.count(part) || category[part] != c) say(pilot + "'s " + c + " is not one of the game's");
      if (carrier.count(part)) say(part->name + " is carried by " + carrier[part] + " and " + pilot);
      carrier[part] = pilot;
    }
  }
  for (auto& [part, count] : byName) {
    const std::string expected = carrier.count(part) ? carrier[part] : kNobody;
    if (part->owner != expected) say(part->name + " names " + part->owner + " but " + expected + " carries it");
  }
  return problems;
}
