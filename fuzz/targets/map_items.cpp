// The map-item master (the places of the city map).
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MapItemTable items;
  ReadReport report;
  if (!ParseMapItems(fuzz::Tokens(data, size), items, report)) return 0;
  // Both ends of the stage range are allowed, so a place with 0 stages passes; a name must also
  // satisfy CipherKeepsToken or the run aborts.
  for (const auto& [tab, item] : items)
    fuzz::Check(item.maxStages >= 0 && item.maxStages <= kMaxStagesPerPlace && CipherKeepsToken(item.name));
  return 0;
}
