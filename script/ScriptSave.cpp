// Script save files: "Save" writes the time, a script's name and every
// variable; "Load" reads the variables back and starts the saved script from
// its beginning. "SaveMenu" and "LoadMenu" list the three slot files in the
// font menu. Names in saves become paths, so they must stay under the script
// folder; a save that cannot be read whole changes nothing.
#include "script/ScriptSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "data/NumberScan.h"
#include "data/TokenFile.h"
#include "platform/Cp932.h"
#include "script/MessageWindow.h"

namespace {

const char kTimeKey[] = "セーブ日時";
const char kScriptKey[] = "現在のスクリプトファイル名";
const char kVariablesKey[] = "変数情報";

// A token file cannot hold an empty word, and leaving the value out would
// make every reader take the next entry's "string" or "INT" as the value. So
// a value made only of apostrophes (the empty one among them) is stored with
// two more, and read back with two fewer: "" <-> '' and ' <-> '''. Every
// other value is stored as it is.
bool OnlyApostrophes(const std::string& value) {
  return value.find_first_not_of('\'') == std::string::npos;
}

std::string StoredValue(const std::string& value) {
  return OnlyApostrophes(value) ? value + "''" : value;
}

std::string ReadValue(const std::string& stored) {
  return stored.size() >= 2 && OnlyApostrophes(stored) ? stored.substr(2) : stored;
}

size_t Find(const TokenList& tokens, const char* word, size_t from = 0) {
  for (size_t i = from; i < tokens.size(); ++i)
    if (tokens[i] == word) return i;
  return tokens.size();
}

}  // namespace

TokenList BuildScriptSaveTokens(const std::tm& t, const std::string& scriptName,
                                const ScriptVariables& variables) {
  TokenList tokens{kTimeKey};
  for (int value : {t.tm_year, t.tm_wday, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
    tokens.push_back(std::to_string(value));
  tokens.push_back(kScriptKey);
  tokens.push_back(scriptName);
  tokens.push_back(kVariablesKey);
  for (const auto& [name, value] : variables.strings) {
    tokens.push_back("string");
    tokens.push_back(name);
    tokens.push_back(StoredValue(value));
  }
  for (const auto& [name, value] : variables.ints) {
    tokens.push_back("INT");
    tokens.push_back(name);
    tokens.push_back(std::to_string(value));
  }
  return tokens;
}

std::optional<std::tm> ReadScriptSaveTime(const TokenList& tokens) {
  const size_t at = Find(tokens, kTimeKey);
  if (at + 7 >= tokens.size()) return std::nullopt;
  std::int32_t v[7];
  for (int i = 0; i < 7; ++i)
    if (!ScanInt(tokens[at + 1 + i], v[i])) return std::nullopt;
  std::tm t{};
  t.tm_year = v[0];
  t.tm_wday = v[1];
  t.tm_mon = v[2];
  t.tm_mday = v[3];
  t.tm_hour = v[4];
  t.tm_min = v[5];
  t.tm_sec = v[6];
  if (t.tm_wday < 0 || t.tm_wday > 6) return std::nullopt;  // it picks a character below
  return t;
}

std::string ScriptSlotLabel(int slot, const std::optional<std::tm>& t) {
  std::string label = "データ" + std::to_string(slot) + "：";
  if (!t) return label + "空き";
  static const std::string kWeekdays = "日月火水木金土";
  const auto year = static_cast<long long>(t->tm_year) + 1900;
  const auto month = static_cast<long long>(t->tm_mon) + 1;
  return label + std::to_string(year) + "年 " + std::to_string(month) + "月 " +
         std::to_string(t->tm_mday) + "日" + "（" +
         kWeekdays.substr(static_cast<size_t>(2 * t->tm_wday), 2) + "）" +
         std::to_string(t->tm_hour) + "時 " + std::to_string(t->tm_min) + "分";
}

Result MessageWindow::SaveScriptState(std::string scriptName, std::string saveName) {
  GetStringVariable(scriptName, scriptName);
  GetStringVariable(saveName, saveName);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TokenList tokens = BuildScriptSaveTokens(local, scriptName, variables_);
  const std::string path = scriptFolder_ + saveName + ".Dat";
  // The writer replaces the file atomically: a failed save leaves the old one.
  errno = 0;
  if (!tokenFile_ || !IsScriptPathWord(saveName) ||
      Failed(tokenFile_->WriteTokens(path, &tokens))) {
    const int error = errno;
    std::fprintf(stderr, "tessarin-grux: %s: the script save could not be written%s%s\n",
                 platform::Cp932ToMessage(path).c_str(), error ? ": " : "", error ? std::strerror(error) : "");
    return kFail;
  }
  return kOk;
}

int MessageWindow::LoadScriptState(std::string saveName) {
  GetStringVariable(saveName, saveName);
  TokenList tokens;
  if (!tokenFile_ || !IsScriptPathWord(saveName) ||
      Failed(tokenFile_->ReadTokens(scriptFolder_ + saveName + ".Dat", &tokens)))
    return 0;
  if (!ReadScriptSaveTime(tokens)) return 0;
  const size_t scriptAt = Find(tokens, kScriptKey);
  if (scriptAt + 1 >= tokens.size()) return 0;
  const size_t variablesAt = Find(tokens, kVariablesKey, scriptAt + 2);
  if (variablesAt >= tokens.size()) return 0;
  // Read every entry first: a save cut short restores nothing.
  std::map<std::string, std::string> strings;
  std::map<std::string, std::int32_t> ints;
  for (size_t i = variablesAt + 1; i < tokens.size(); ++i) {
    const bool isString = tokens[i] == "string";
    if (!isString && tokens[i] != "INT") continue;
    if (i + 2 >= tokens.size()) return 0;
    if (isString) {
      strings[tokens[i + 1]] = ReadValue(tokens[i + 2]);
    } else {
      std::int32_t value = 0;
      if (!ScanInt(tokens[i + 2], value)) return 0;
      ints[tokens[i + 1]] = value;
    }
    i += 2;
  }
  for (auto& [name, value] : strings) variables_.strings[name] = value;
  for (auto& [name, value] : ints) variables_.ints[name] = value;
  SetResumeScriptName(tokens[scriptAt + 1] + ".Dat");
  return 1;
}

void MessageWindow::BuildSaveSlotMenu(const std::string& argument) {
  fontMenu_.Clear();
  std::optional<std::tm> times[3];
  for (int n = 1; n <= 3; ++n) {
    SaveSlotInfo& slot = slots_[n - 1];
    TokenList tokens;
    slot.exists = 0;
    if (tokenFile_ && Succeeded(tokenFile_->ReadTokens(slot.fileName, &tokens))) {
      times[n - 1] = ReadScriptSaveTime(tokens);
      // A slot whose time cannot be read is listed as empty.
      if (times[n - 1]) {
        slot.exists = 1;
        slot.saveTime = *times[n - 1];
      }
    }
  }
  const LayoutRect& frame = layout_.messageFrame;
  for (int id = 0; id <= 3; ++id) {
    auto item = std::make_unique<FontMenuItem>();
    item->id = id;
    item->selectedAlpha = 255;
    item->normalAlpha = 180;
    if (id == 0) {
      item->label = "←戻る";
      item->target = "$back";
    } else {
      item->label = ScriptSlotLabel(id, times[id - 1]);
      if (loadMode_ && !slots_[id - 1].exists) item->enabled = 0;
      item->target = "$セーブデータ" + std::to_string(id);
      item->extra = argument;
    }
    item->position = {frame.x, frame.y + 30.0f * static_cast<float>(id), 1.0f};
    item->currentAlpha = item->normalAlpha;
    fontMenu_.items.emplace(id, std::move(item));
  }
  fontMenu_.selected = fontMenu_.items.at(0).get();
  fontMenu_.selected->currentAlpha = 255;
}

MessageWindow::Outcome MessageWindow::DoSaveCommand(const std::string& w) {
  if (w == "SaveMenu") {
    saveMode_ = 1;
    fontMenuOpen_ = 1;
    BuildSaveSlotMenu(cursor_.Word(1));
    return Advance(2);
  }
  if (w == "LoadMenu") {
    loadMode_ = 1;
    fontMenuOpen_ = 1;
    BuildSaveSlotMenu("");
    return Return(kFail);
  }
  if (w == "Save" || w == "save") {
    IgnoreFailure(SaveScriptState(cursor_.Word(1), cursor_.Word(2)),
        "a failed save is named on standard error; the script goes on");
    return Advance(3);
  }
  // "Load": a save that cannot be read whole starts nothing, and one whose
  // script is missing ends the script.
  if (!LoadScriptState(cursor_.Word(1))) return Return(kFail);
  const std::optional<Result> result = JumpTo(GetResumeScriptName(), "Load");
  if (!result) return Return(kFail);
  return Return(Failed(*result) ? *result : kOk);  // as StartScript returns it
}
