/*
 * Prints one line on standard error, converting only the path from CP932.
 */
#include "engine/FileReport.h"

#include <cstdio>

#include "platform/Cp932.h"

void ReportFileProblem(const std::string& gamePath, const std::string& why) {
  std::fprintf(stderr, "tessarin-grux: %s: %s\n", platform::Cp932ToMessage(gamePath).c_str(), why.c_str());
}
