/*
 * Maps a plain settings name to a path in the user's configuration folder, then reads or writes
 * that file through the size-limited and atomic helpers of GamePath. Both operations get their
 * path from ConfigFilePath, so a refused name or an absent folder ends the call before the disk is
 * touched. Nothing is cached: the environment is consulted again on each call.
 */
#include "platform/ConfigFile.h"

#include <cstdlib>
#include <system_error>

#include "platform/GamePath.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

bool IsPlainName(const std::string& name) {
  // With 200 bytes at most, the name still fits a 255-byte file name limit after WriteFileAtomic
  // appends ".tmp" and the process id.
  if (name.empty() || name[0] == '.' || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<fs::path> AbsoluteFromEnv(const char* variable) {
  const char* value = std::getenv(variable);
  // A variable set to an empty string counts as unset.
  if (!value || !*value) return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;  // relative values are to be ignored
  return p;
}

}  // namespace

std::optional<fs::path> ConfigDir() {
  if (auto xdg = AbsoluteFromEnv("XDG_CONFIG_HOME")) return *xdg / "tessarin-grux";
  if (auto home = AbsoluteFromEnv("HOME")) return *home / ".config" / "tessarin-grux";
  return std::nullopt;
}

std::optional<fs::path> ConfigFilePath(const std::string& name) {
  if (!IsPlainName(name)) return std::nullopt;
  auto dir = ConfigDir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

ReadResult ReadConfigFile(const std::string& name, std::size_t maxBytes, std::string& bytes, std::string& why) {
  bytes.clear();
  why.clear();
  auto path = ConfigFilePath(name);
  if (!path) return ReadResult::Missing;
  return ReadFileUpTo(*path, maxBytes, bytes, why);
}

bool WriteConfigFile(const std::string& name, const std::string& bytes) {
  auto path = ConfigFilePath(name);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  // create_directories returns false without an error when the folder already exists, so success
  // is judged by ec and a second look, not by its result.
  if (ec || !fs::is_directory(path->parent_path(), ec)) return false;
  return WriteFileAtomic(*path, bytes);
}

}  // namespace platform
