#pragma once
#include <compare>
#include <cstdint>

// What an operation that can fail gives back: kOk, or a failure code
// (negative). It is [[nodiscard]], so a failure cannot be dropped unseen;
// where dropping one is right, IgnoreFailure says why.
struct [[nodiscard]] Result {
  std::int32_t code = 0;
  constexpr Result() = default;
  constexpr Result(std::int32_t c) : code(c) {}  // NOLINT: `return kFail;` reads as it did
  friend constexpr auto operator<=>(Result, Result) = default;  // `r < 0` is a failure
};

inline constexpr Result kOk{0};
inline constexpr Result kFail{static_cast<std::int32_t>(0x80004005u)};
inline constexpr Result kInvalidArg{static_cast<std::int32_t>(0x80070057u)};

inline constexpr bool Failed(Result r) { return r.code < 0; }
inline constexpr bool Succeeded(Result r) { return r.code >= 0; }

// Drops a result on purpose; `why` is for the reader.
inline constexpr void IgnoreFailure(Result, const char* /*why*/) {}
