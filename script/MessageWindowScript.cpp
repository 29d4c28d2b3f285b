// The script interpreter: loading a script or a scene's own word list, the
// dispatch of one statement after another, the control words (switch, case,
// break, if, goto, NextScriptFile), the variables and the text pages.
//
// A script is one flat list of words; the interpreter walks it in place and
// never builds a tree. Every walk goes through the window's one ScriptCursor,
// so it stops at the list's end, and "goto" or "Load" may replace the list
// under an outer call without leaving it anything stale to read.
#include <cstdio>

#include "data/NumberScan.h"
#include "data/TokenFile.h"
#include "engine/FileReport.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"
#include "script/MessageWindow.h"

namespace {

std::string g_resumeScriptName;

// A nested call of the interpreter, counted for the depth cap.
struct DepthGuard {
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  int& depth_;
};

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void EraseFirst(std::string& s, const char* part) {
  const size_t at = s.find(part);
  if (at != std::string::npos) s.erase(at, std::char_traits<char>::length(part));
}

// A decimal number word; a word that is no number reads as 0.
std::int32_t ReadNumber(const std::string& word) {
  std::int32_t value = 0;
  ScanInt(word, value);
  return value;
}

}  // namespace

void SetResumeScriptName(const std::string& name) { g_resumeScriptName = name; }
std::string GetResumeScriptName() { return g_resumeScriptName; }

bool IsScriptPathWord(const std::string& word) {
  return platform::SplitGamePath(word).has_value();
}

// --- loading

Result MessageWindow::StartScript(const std::string& fileName) {
  const Result loaded = LoadScriptFile(fileName);
  if (Failed(loaded)) return loaded;
  const Result result = ExecuteScript(0);
  return Failed(result) ? result : kOk;
}

Result MessageWindow::LoadScriptFile(const std::string& fileName) {
  return LoadScript(fileName, true);
}

Result MessageWindow::LoadScript(const std::string& fileName, bool reloadOnFailure) {
  ReplaceTokens({});
  ClearShownText();
  // The page of a dialogue left half typed is gone, read or not: a stale flag
  // would hold every later Continue at 0.
  typing_ = 0;
  // Script words become paths: only names under the script folder are read.
  const bool read = tokenFile_ && IsScriptPathWord(fileName) &&
                    Succeeded(tokenFile_->ReadTokens(scriptFolder_ + fileName, &tokens_));
  if (!read) {
    if (fileName != "Nothing" && !fileName.ends_with("\\Nothing")) {
      const std::string why = !IsScriptPathWord(fileName) ? "is not a script name the game reads"
                              : !tokenFile_ || tokenFile_->Problem().empty() ? "is missing"
                                                                            : tokenFile_->Problem();
      ReportFileProblem(scriptFolder_ + fileName, platform::Cp932ToMessage(why));
    }
    running_ = 0;
    ++listGeneration_;
    // The last script read is loaded again, once: with none, or when it is
    // gone too, the load fails instead of trying for ever.
    if (!reloadOnFailure || currentScript_.empty() || currentScript_ == "Nothing")
      return kFail;
    return LoadScript(currentScript_, false);
  }
  ++listGeneration_;
  currentScript_ = fileName;
  cursor_.Rewind();
  typedCount_ = 0;
  running_ = 1;
  autoLineBreak_ = 1;
  for (Sprite* s : {portrait_.get(), left_.get(), right_.get(), center_.get(), wideCenter_.get()})
    if (s) s->SetTexture("Nothing");
  return kOk;
}

void MessageWindow::RunTokens(TokenList tokens, int autoLineBreak) {
  // A menu or fade left from the last dialogue would hold the new one at the
  // entry test for ever.
  ResetMenusAndFades();
  ClearShownText();
  currentScript_ = "Nothing";
  ReplaceTokens(std::move(tokens));
  typedCount_ = 0;
  typing_ = 0;  // as in a load: a page left half typed holds nothing up
  running_ = 1;
  autoLineBreak_ = autoLineBreak;
  for (Sprite* s : {portrait_.get(), left_.get(), right_.get(), center_.get(), wideCenter_.get()})
    if (s) s->SetTexture("Nothing");
  IgnoreFailure(ExecuteScript(0), "the script stops itself at its end");
}

void MessageWindow::ReplaceTokens(TokenList tokens) {
  tokens_ = std::move(tokens);
  cursor_.Rewind();
  ++listGeneration_;
}

Result MessageWindow::NextToken() {
  cursor_.Step();
  if (!cursor_.AtEnd()) return kOk;
  return StopAtEnd();
}

Result MessageWindow::StopAtEnd() {
  pageText_.clear();
  ClearShownText();
  running_ = 0;
  cursor_.ToEnd();
  return kFail;
}

MessageWindow::Outcome MessageWindow::Advance(size_t words) {
  for (size_t i = 0; i < words; ++i)
    if (Failed(NextToken())) return Return(kFail);
  return Next();
}

// --- the interpreter's frame

Result MessageWindow::ExecuteScript(int singleStatement) {
  DepthGuard depth(callDepth_);
  if (callDepth_ == 1) depthExceeded_ = false;
  if (callDepth_ > kMaxScriptDepth) {
    // Said once per cut: the frames below unwind without running on.
    if (!depthExceeded_) {
      const bool named = !currentScript_.empty() && currentScript_ != "Nothing";
      std::fprintf(stderr,
                   "tessarin-grux: %s%s script nests deeper than %d (goto, Load or if, one inside another "
                   "without a page between); it ends here\n",
                   named ? platform::Cp932ToMessage(scriptFolder_ + currentScript_).c_str() : "",
                   named ? ": the" : "a", kMaxScriptDepth);
    }
    depthExceeded_ = true;
    return StopAtEnd();
  }
  if (buttonMenuOpen_ || fontMenuOpen_ || pictureFadeOn_ || musicFadeOn_) return kOk;
  if (cursor_.AtEnd()) return StopAtEnd();
  return RunStatements(singleStatement);
}

Result MessageWindow::RunStatements(int singleStatement) {
  for (;;) {
    const Outcome outcome = Dispatch();
    if (depthExceeded_) return kFail;
    switch (outcome.kind) {
      case Outcome::kReturn: return outcome.result;
      case Outcome::kPage: return DoPage();
      default: break;
    }
    const Outcome clears = ClearWordsAfterCommand();
    if (clears.kind == Outcome::kReturn) return clears.result;
    if (singleStatement) return kOk;
    if (cursor_.AtEnd()) return StopAtEnd();
  }
}

// One statement at the cursor. The words are tried in a fixed order, the
// first match deciding; a word that matches none is a page of text.
MessageWindow::Outcome MessageWindow::Dispatch() {
  bool afterSwitch = false;  // a case body's first word may not be "switch"
  for (;;) {
    if (cursor_.AtEnd()) return Return(StopAtEnd());
    const std::string word = cursor_.Word();
    if (!afterSwitch && word == "switch") {
      const Outcome outcome = DoSwitch();
      if (outcome.kind != Outcome::kCaseBody) return outcome;
      afterSwitch = true;
      continue;
    }
    if (word == "Battle") return Return(ScriptResult::kBattle);
    if (word == "Map") return Return(ScriptResult::kMap);
    if (word == "TITLE") return Return(ScriptResult::kTitle);
    if (word == "break") return DoBreak();
    if (word == "if") return DoIf();
    if (word == "NextScriptFile") {
      SetResumeScriptName(cursor_.Word(1));
      return Advance(2);
    }
    if (word == "GameEnd") {
      running_ = 0;
      return Return(ScriptResult::kGameEnd);
    }
    if (IsCommandWord(word)) return DoCommand(word);
    if (word == "SaveMenu" || word == "LoadMenu" || word == "Save" || word == "save" ||
        word == "Load" || word == "load")
      return DoSaveCommand(word);
    if (word == "FontMenu" || word == "fontmenu") return DoMenu(false);
    if (word == "ButtonMenu" || word == "buttonmenu") return DoMenu(true);
    if (word == "Texture" || word == "texture") return DoTexture();
    if (word[0] == '$' || word[0] == '%') return DoVariables(word);
    if (word == "goto") return DoGoto();
    if (word == "INT" || word == "string") return DoVariables(word);
    if (word == "2dpoly1" || word == "BG" || word == "bg" || word == "Right" ||
        word == "right" || word == "Center" || word == "center" || word == "WideCenter" ||
        word == "widecenter" || word == "Left" || word == "left")
      return DoPictureCommand(word);
    if (word == ".") {
      pageText_.clear();
      typedCount_ = 0;
      return Advance(1);
    }
    if (word == "Clear" || word == "clear") return DoClear();
    return {Outcome::kPage, kOk};
  }
}

// Up to three "Clear" commands directly after a command run with it.
MessageWindow::Outcome MessageWindow::ClearWordsAfterCommand() {
  for (int i = 0; i < 3 && (cursor_.Is("Clear") || cursor_.Is("clear")); ++i) {
    const Outcome outcome = DoClear();
    if (outcome.kind == Outcome::kReturn) return outcome;
  }
  return Next();
}

// --- control words

bool MessageWindow::SkipToClosingBrace() {
  int depth = 0;
  for (; !cursor_.AtEnd(); cursor_.Step()) {
    const std::string& w = cursor_.Word();
    if (w == "{") {
      ++depth;
    } else if (w == "}") {
      if (depth == 0) return true;
      --depth;
    }
  }
  return false;
}

// Passes over a case body: to the next "case" at any depth, or to the "}"
// that closes the switch.
void MessageWindow::SkipCaseBody() {
  int depth = 0;
  for (; !cursor_.AtEnd(); cursor_.Step()) {
    const std::string& w = cursor_.Word();
    if (w == "case") return;
    if (w == "{") {
      ++depth;
    } else if (w == "}") {
      if (depth == 0) return;
      --depth;
    }
  }
}

// "switch" "(" %name ")" "{" { "case" N ":" body... } "}"
MessageWindow::Outcome MessageWindow::DoSwitch() {
  std::int32_t value = 0;
  cursor_.Step();
  cursor_.Step();
  if (!GetIntVariable(value, cursor_.Word())) return Return(kFail);  // left on the name
  for (int i = 0; i < 3; ++i) cursor_.Step();
  while (!cursor_.AtEnd()) {
    if (cursor_.Is("}")) return Advance(1);
    if (!cursor_.Is("case")) {
      SkipCaseBody();  // words before the first label are passed over as a body
      continue;
    }
    const std::int32_t label = ReadNumber(cursor_.Word(1));
    for (int i = 0; i < 3; ++i) cursor_.Step();
    if (label == value) {
      while (cursor_.Is("case"))
        for (int i = 0; i < 3; ++i) cursor_.Step();
      return {Outcome::kCaseBody, kOk};
    }
    SkipCaseBody();
  }
  return Return(StopAtEnd());
}

// Ends the innermost block around the "break", counted from where it stands.
MessageWindow::Outcome MessageWindow::DoBreak() {
  if (!SkipToClosingBrace()) return Return(StopAtEnd());
  return Advance(1);
}

bool MessageWindow::ReadOperand(const std::string& word, std::int32_t& value) const {
  if (!word.empty() && word[0] == '%') return GetIntVariable(value, word) != 0;
  value = ReadNumber(word);
  return true;
}

// "if" "(" a op b [&& or || a op b]... ")" "{" block "}". The last comparison
// decides; the connectives are read past.
MessageWindow::Outcome MessageWindow::DoIf() {
  cursor_.Step();
  cursor_.Step();
  bool condition = false;
  while (!cursor_.Is(")")) {
    if (cursor_.AtEnd()) return Return(StopAtEnd());
    if (cursor_.Is("&&") || cursor_.Is("||")) {
      cursor_.Step();
      continue;
    }
    // A missing variable fails with the position on its own word.
    std::int32_t left = 0, right = 0;
    if (!ReadOperand(cursor_.Word(0), left)) return Return(kFail);
    if (!ReadOperand(cursor_.Word(2), right)) {
      cursor_.Step();
      cursor_.Step();
      return Return(kFail);
    }
    const std::string op = cursor_.Word(1);
    if (op == "==") condition = left == right;
    else if (op == ">=") condition = left >= right;
    else if (op == "<=") condition = left <= right;
    else if (op == ">") condition = left > right;
    else if (op == "<") condition = left < right;
    for (int i = 0; i < 3; ++i) cursor_.Step();
  }
  cursor_.Step();  // ")"
  cursor_.Step();  // "{"
  if (cursor_.AtEnd()) return Return(StopAtEnd());
  if (!condition) {
    if (!SkipToClosingBrace()) return Return(StopAtEnd());
    return Advance(1);
  }
  // A true block runs statement by statement in this one call.
  for (;;) {
    if (cursor_.AtEnd()) return Return(StopAtEnd());
    if (cursor_.Is("}")) return Advance(1);
    const std::string statement = cursor_.Word();
    const size_t before = cursor_.Position();
    const unsigned generation = listGeneration_;
    const Result result = ExecuteScript(1);
    if (depthExceeded_) return Return(kFail);
    if (statement == "goto" || statement == "FontMenu") return Return(kOk);
    // Went on in another script: the block is gone.
    if (generation != listGeneration_) return Return(result);
    // A statement that neither moved on nor started a wait would run for ever.
    if (cursor_.Position() == before) return Return(result);
  }
}

// "goto" name: the named script (a "$" name gives its value) starts at once.
MessageWindow::Outcome MessageWindow::DoGoto() {
  std::string name = cursor_.Word(1);
  if (!name.empty() && name[0] == '$' && !GetStringVariable(name, name)) return Return(kFail);
  if (!IsScriptPathWord(name)) return Return(kFail);
  SetResumeScriptName(name + ".Dat");
  if (!JumpTo(GetResumeScriptName(), "goto")) return Return(kFail);
  return Return(depthExceeded_ ? kFail : kOk);
}

// Loads the script a "goto" or "Load" names and runs it until it waits. A
// missing one ends the script with the jump: loading that again, as a scene's
// failed start does, would replay its pages before the jump for ever.
std::optional<Result> MessageWindow::JumpTo(const std::string& fileName, const char* command) {
  if (Failed(LoadScript(fileName, false))) {
    std::fprintf(stderr, "tessarin-grux: %s: script %s could not be read\n", command,
                 platform::Cp932ToMessage(scriptFolder_ + fileName).c_str());
    IgnoreFailure(StopAtEnd(), "stopping is the point here");
    return std::nullopt;
  }
  return ExecuteScript(0);
}

// "INT" / "string" declarations and "$name =" / "%name =" assignments.
MessageWindow::Outcome MessageWindow::DoVariables(const std::string& word) {
  const std::string name = cursor_.Word(1);
  const bool assigned = cursor_.Is("=", 2);
  if (word == "INT") {
    if (name.empty()) return Return(StopAtEnd());
    variables_.ints[name] = assigned ? ReadNumber(cursor_.Word(3)) : 0;
    return Advance(assigned ? 4 : 2);
  }
  if (word == "string") {
    if (name.empty()) return Return(StopAtEnd());
    variables_.strings[name] = assigned ? cursor_.Word(3) : std::string();
    return Advance(assigned ? 4 : 2);
  }
  if (!cursor_.Is("=", 1)) return Return(kFail);
  const std::string value = cursor_.Word(2);
  const int stored = word[0] == '$' ? SetStringVariable(value, word)
                                    : SetIntVariable(ReadNumber(value), word);
  if (!stored) return Return(kFail);
  return Advance(3);
}

// --- variables

int MessageWindow::GetIntVariable(std::int32_t& out, const std::string& name) const {
  auto found = variables_.ints.find(name);
  if (found == variables_.ints.end()) return 0;
  out = found->second;
  return 1;
}

int MessageWindow::GetStringVariable(std::string& out, const std::string& name) const {
  auto found = variables_.strings.find(name);
  if (found == variables_.strings.end()) return 0;
  out = found->second;
  return 1;
}

int MessageWindow::SetIntVariable(std::int32_t value, const std::string& name) {
  auto found = variables_.ints.find(name);
  if (found == variables_.ints.end()) return 0;
  found->second = value;
  return 1;
}

int MessageWindow::SetStringVariable(std::string value, const std::string& name) {
  GetStringVariable(value, value);  // naming another variable copies its value
  auto found = variables_.strings.find(name);
  if (found == variables_.strings.end()) return 0;
  found->second = value;
  return 1;
}

// --- pages

// A word that is no command: a page, maybe after a speaker word ("名前：").
Result MessageWindow::DoPage() {
  std::string word = cursor_.Word();
  if (Contains(word, "：")) {
    std::string key = word;
    if (Contains(key, "＊")) {
      EraseFirst(key, "＊");
      EraseFirst(key, "：");
      ShowPortraitByName(key);
      speakerLabel_ = "？？？：";
    } else {
      EraseFirst(key, "：");
      if (ShowPortraitByName(key)) {
        speakerLabel_ = key.substr(0, key.find("・")) + "：";
      } else {
        ShowPortraitByName("Nothing");
        speakerLabel_ = key == "ナレーション" ? std::string() : key + "：";
      }
    }
    speakerKey_ = key;
    if (Failed(NextToken())) return kFail;  // a speaker word needs its page
    word = cursor_.Word();
  }
  pageText_ = speakerLabel_ + word;
  // Breaks go at byte positions, kept on purpose: one may split a two-byte
  // character, and the scripts' line lengths are counted that way.
  // A length below 3 would never get past its own breaks (each adds 2 bytes):
  // it means no automatic breaks.
  if (autoLineBreak_) {
    if (lineLength_ >= 3) {
      const size_t n = static_cast<size_t>(lineLength_);
      for (size_t at = n; at < pageText_.size(); at += n) pageText_.insert(at, "\n\n");
    }
    pageText_ += "\n\n";
  }
  // Past the page word without the end test: the last page stays on screen
  // and the next Continue ends the script.
  cursor_.Step();
  return kOk;
}
