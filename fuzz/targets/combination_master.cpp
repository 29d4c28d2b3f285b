// The combination master, then the model names it gives a tank.
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CombinationTable table;
  ReadReport report;
  ParseCombinationMaster(fuzz::Tokens(data, size), table, report);
  return 0;
}
