#pragma once
#include <cstdint>
#include <string>

// Number tokens are read the way the C library's %d and %f scans read them:
// optional leading white space, an optional sign, digits, and the rest of the
// token ignored ("1200abc" is 1200). Each returns whether a number was found;
// when none was, `out` is left alone, so readers keep their previous value.
// (std::stoi throws, atoi gives 0 and from_chars refuses a leading "+": none
// of them reads these files the way they were written.)

// Values beyond the 64-bit range saturate.
bool ScanInt64(const std::string& token, std::int64_t& out);
// Values beyond the 32-bit range saturate.
bool ScanInt(const std::string& token, std::int32_t& out);
// Decimal digits with an optional fraction and exponent; "inf", "nan" and
// hexadecimal forms are not numbers here (a position of infinity would only
// break the battle).
bool ScanFloat(const std::string& token, float& out);

// The int32 an int64 scratch value stands for (saturated).
std::int32_t SaturateToInt32(std::int64_t value);
