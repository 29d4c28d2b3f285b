/*
 * Appends integers to a byte string in a fixed byte order, whatever the host's own, and writes
 * finished strings to disk.
 */
#include "ContentFiles.h"

#include <cstdio>
#include <fstream>

namespace content {

void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put32Be(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, const char* tool) {
  // The folder error isn't examined, because a missing folder makes the stream below fail.
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test lets errors from the final flush count as failures.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace content
