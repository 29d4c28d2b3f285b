// The portrait master (speaker names and their pictures).
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PortraitPairs pairs;
  ReadReport report;
  ParsePortraitMaster(fuzz::Tokens(data, size), pairs, report);
  return 0;
}
