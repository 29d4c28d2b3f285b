#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "data/NumberScan.h"
#include "data/TokenList.h"

// A read position in a token list that never steps past its end: every
// reader of the data files walks its tokens with one, so a truncated or
// malformed file ends in a clean failure, never in a read out of bounds.
class TokenCursor {
 public:
  explicit TokenCursor(const TokenList& tokens) : tokens_(tokens) {}

  bool AtEnd() const { return index_ >= tokens_.size(); }
  size_t Position() const { return index_; }
  size_t Remaining() const { return AtEnd() ? 0 : tokens_.size() - index_; }

  // The current token; an empty string at the end (no token is empty).
  const std::string& Peek() const { return AtEnd() ? Empty() : tokens_[index_]; }
  bool PeekIs(std::string_view text) const { return !AtEnd() && tokens_[index_] == text; }

  // Takes the current token; false at the end.
  bool Take(std::string& out) {
    if (AtEnd()) return false;
    out = tokens_[index_++];
    return true;
  }
  bool Skip() {
    if (AtEnd()) return false;
    ++index_;
    return true;
  }
  // Takes the current token when it is `text`.
  bool TakeIf(std::string_view text) {
    if (!PeekIs(text)) return false;
    ++index_;
    return true;
  }
  // Takes a number token; false only at the end. A token that is no number
  // leaves `value` as it was.
  bool TakeInt(std::int64_t& value) {
    if (AtEnd()) return false;
    ScanInt64(tokens_[index_++], value);
    return true;
  }
  bool TakeInt(std::int32_t& value) {
    if (AtEnd()) return false;
    ScanInt(tokens_[index_++], value);
    return true;
  }
  bool TakeFloat(float& value) {
    if (AtEnd()) return false;
    ScanFloat(tokens_[index_++], value);
    return true;
  }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  const TokenList& tokens_;
  size_t index_ = 0;
};
