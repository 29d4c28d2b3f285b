#pragma once
#include <cstdint>

// Result codes in the style the whole game uses: 0 for success (or "still
// waiting"), negative for failure. Operations that move a value toward a
// target return 1 while moving and 0 once there.
using Result = std::int32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kFail = static_cast<Result>(0x80004005u);
inline constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);

inline constexpr bool Failed(Result r) { return r < 0; }
inline constexpr bool Succeeded(Result r) { return r >= 0; }
