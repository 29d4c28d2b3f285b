/*
 * Builds integers from single bytes by shifting, so neither the host's byte order nor the
 * alignment of the offset matters.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Numbers inside file bytes held in memory; the caller has checked that
// they are there.
namespace platform {

inline std::uint32_t Le32(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
  // fit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t Le16(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t Be32(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
  // The bytes 00 00 01 02 give 258 here.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace platform
