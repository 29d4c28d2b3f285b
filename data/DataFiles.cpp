/*
 * Reads data files into tokens and passes on what goes wrong with them. A loader calls
 * ReadDataFile first, parses the tokens, then gives its ReadReport to ReportDataFile. Failures
 * from either step end in ReportDataProblem, which prints the reason and keeps it in
 * `dataProblem`.
 */
#include "app/App.h"
#include "data/DataReaders.h"
#include "data/TokenFile.h"
#include "engine/FileReport.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"

namespace {

// A data file's notes and problems name its tokens, which are CP932 text.
void Print(const std::string& path, const std::string& text) {
  ReportFileProblem(path, platform::Cp932ToMessage(text));
}

}  // namespace

bool App::DataFileExists(const std::string& path) const {
  if (!tokenFile) return false;
  const std::string disk = tokenFile->DiskName(path);
  return !disk.empty() && platform::GameFileExists(disk);
}

bool App::ReadDataFile(const std::string& path, TokenList& tokens, bool missingIsFine) {
  tokens.clear();
  if (tokenFile && Succeeded(tokenFile->ReadTokens(path, &tokens))) {
    if (!tokenFile->Note().empty()) Print(path, tokenFile->Note());
    return true;
  }
  const bool exists = DataFileExists(path);
  // Only absence is excused: a file that exists but cannot be read is reported even with
  // `missingIsFine`.
  if (!exists && missingIsFine) return false;
  const std::string why = tokenFile ? tokenFile->Problem() : std::string();
  ReportDataProblem(path, !exists ? "is missing" : why.empty() ? "cannot be read" : why);
  return false;
}

void App::ReportDataFile(const std::string& path, const ReadReport& report) {
  // Notes are printed only; `dataProblem` changes for an error alone, so a file with mended values
  // still counts as loaded.
  for (const std::string& note : report.notes) Print(path, note);
  if (report.notesLeftOut > 0)
    Print(path, "and " + std::to_string(report.notesLeftOut) + " more such notes, left unsaid");
  if (!report.error.empty()) ReportDataProblem(path, report.error);
}

void App::ReportDataProblem(const std::string& path, const std::string& why) {
  // Holds the latest problem only, in the text's own encoding; the conversion happens in Print.
  dataProblem = path + ": " + why;
  Print(path, why);
}
