#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace content {

// Little- and big-endian integers appended to a byte string.
void Put16(std::string& s, std::uint32_t v);
void Put32(std::string& s, std::uint32_t v);
void Put32Be(std::string& s, std::uint32_t v);

// Writes `bytes` to `path`, making its folder; says why on standard error
// (prefixed with `tool`) and returns false when it cannot.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes,
               const char* tool = "content");

}  // namespace content
