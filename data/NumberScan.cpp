/*
 * Reads a number from the front of a token by hand and ignores what follows it. ScanInt64 holds
 * the digit loop for integers, and ScanInt narrows its result through SaturateToInt32. ScanFloat
 * first copies the characters it accepts into a string and lets a stream convert only those. A
 * number out of range is clamped and still counts as found.
 */
#include "data/NumberScan.h"

#include <limits>
#include <locale>
#include <sstream>

namespace {

// Unlike std::isspace this does not depend on the locale and takes negative char values.
bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t SaturateToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

bool ScanInt64(const std::string& token, std::int64_t& out) {
  size_t i = 0;
  while (i < token.size() && IsScanSpace(token[i])) ++i;
  bool negative = false;
  // One sign at most is taken: "+-5" has no digit after its first sign and is refused.
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i >= token.size() || !IsDigit(token[i])) return false;
  // Accumulate as a negative number so that INT64_MIN itself fits.
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < token.size() && IsDigit(token[i]); ++i) {
    const int digit = token[i] - '0';
    if (saturated) continue;
    // Tests for overflow before the multiplication. After 922337203685477580 a digit 8 gives
    // exactly INT64_MIN and passes; for a 9 the limit is -922337203685477579, which value is
    // already below, so it saturates.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) {
    out = negative ? kMin : std::numeric_limits<std::int64_t>::max();
  } else if (negative) {
    out = value;
  } else {
    // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus becomes
    // INT64_MAX instead of overflowing in the negation.
    out = value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
  }
  return true;
}

bool ScanInt(const std::string& token, std::int32_t& out) {
  std::int64_t v = 0;
  if (!ScanInt64(token, v)) return false;
  out = SaturateToInt32(v);
  return true;
}

bool ScanFloat(const std::string& token, float& out) {
  size_t i = 0;
  while (i < token.size() && IsScanSpace(token[i])) ++i;
  std::string number;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) number += token[i++];
  bool digits = false;
  while (i < token.size() && IsDigit(token[i])) { number += token[i++]; digits = true; }
  if (i < token.size() && token[i] == '.') {
    number += token[i++];
    while (i < token.size() && IsDigit(token[i])) { number += token[i++]; digits = true; }
  }
  // ".5" and "5." pass, but a lone "." or "-" has no digit and leaves out untouched.
  if (!digits) return false;
  // An exponent counts only when digits follow it ("1e" is 1, like %f).
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < token.size() && (token[j] == '+' || token[j] == '-')) exponent += token[j++];
    if (j < token.size() && IsDigit(token[j])) {
      while (j < token.size() && IsDigit(token[j])) exponent += token[j++];
      number += exponent;
    }
  }
  // The classic locale: the decimal point is '.' whatever the process locale.
  std::istringstream in(number);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail()) {
    // Out of range: the stream reports it as a failure. Keep it finite.
    const bool negative = !number.empty() && number[0] == '-';
    // The sign of the exponent tells the two failures apart: 1e999 becomes the largest float, and
    // 1e-999 becomes 0.
    const bool tiny = number.find("e-") != std::string::npos;
    value = tiny ? 0.0 : (negative ? -1.0 : 1.0) * std::numeric_limits<float>::max();
    if (tiny && negative) value = -0.0;
  }
  // 1e39 fits a double but not a float, and converting it unclamped would be undefined.
  if (value > std::numeric_limits<float>::max()) value = std::numeric_limits<float>::max();
  if (value < -std::numeric_limits<float>::max()) value = -std::numeric_limits<float>::max();
  out = static_cast<float>(value);
  return true;
}
