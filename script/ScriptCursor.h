#pragma once
#include <string>

#include "data/TokenList.h"

// The interpreter's place in its token list, kept as an index. "goto" and
// "Load" replace the list while outer calls of the interpreter still walk it,
// so nothing may hold an iterator or a reference into the list: every read
// goes through here and is bounded by the list's current end.
class ScriptCursor {
 public:
  explicit ScriptCursor(const TokenList& tokens) : tokens_(tokens) {}

  bool AtEnd() const { return index_ >= tokens_.size(); }
  size_t Position() const { return index_ < tokens_.size() ? index_ : tokens_.size(); }
  void Rewind() { index_ = 0; }
  void SetPosition(size_t index) { index_ = index < tokens_.size() ? index : tokens_.size(); }
  void ToEnd() { index_ = tokens_.size(); }

  // The word `ahead` places on; an empty string past the end (no word is empty).
  const std::string& Word(size_t ahead = 0) const {
    const size_t at = Position() + ahead;
    return at < tokens_.size() ? tokens_[at] : Empty();
  }
  bool Is(const char* text, size_t ahead = 0) const {
    return Position() + ahead < tokens_.size() && Word(ahead) == text;
  }
  // One word on; false when that reached (or was already at) the end.
  bool Step() {
    if (AtEnd()) return false;
    ++index_;
    return !AtEnd();
  }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  const TokenList& tokens_;
  size_t index_ = 0;
};
