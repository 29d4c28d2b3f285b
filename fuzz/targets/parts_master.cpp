// The parts master; every part it files can be found again by its name, and
// its starred stats fit the garage's row.
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PartsMaster master;
  ReadReport report;
  if (!ParsePartsMaster(fuzz::Tokens(data, size), master, report)) return 0;
  const std::pair<const char*, const PartsByName*> tables[] = {{kCategoryWeapon, &master.weaponsByName},
                                                               {kCategoryBody, &master.bodiesByName},
                                                               {kCategoryCaterpillar, &master.caterpillarsByName}};
  for (const auto& [category, table] : tables)
    for (const auto& [name, part] : *table) {
      fuzz::Check(master.Find(category, name) != nullptr);
      fuzz::Check(CipherKeepsToken(name) && part->price >= 0);
      // The garage draws a star per point of these.
      for (const auto* stat : {&part->attack, &part->fireRate, &part->homing, &part->durability, &part->mobility})
        for (std::int32_t value : *stat) fuzz::Check(value <= kMaxPartStat);
    }
  return 0;
}
