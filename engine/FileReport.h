#pragma once
#include <string>

// Says on standard error that a game file cannot be used, and why, in the
// game's one form: "tessarin-grux: GameData\Music\SE\Hit.wav: <why>". The
// path is a game path (CP932), the reason UTF-8.
void ReportFileProblem(const std::string& gamePath, const std::string& why);
