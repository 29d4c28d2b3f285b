#include "platform/ConfigFile.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/GamePath.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

bool IsPlainName(const std::string& name) {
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
  std::error_code ec;
  if (!path || !fs::exists(*path, ec)) return ReadResult::Missing;
  if (!fs::is_regular_file(*path, ec)) {
    why = "is not a regular file";
    return ReadResult::Unreadable;
  }
  const std::uintmax_t size = fs::file_size(*path, ec);
  if (ec) {
    why = "cannot be read: " + ec.message();
    return ReadResult::Unreadable;
  }
  const auto tooLarge = [&](const std::string& seen) {
    bytes.clear();
    why = "is larger than " + std::to_string(maxBytes) + " bytes" + seen + "; no settings file of the game is that large";
    return ReadResult::TooLarge;
  };
  if (size > maxBytes) return tooLarge(" (" + std::to_string(size) + ")");
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return ReadResult::Unreadable;
  }
  // One byte past the limit: a file that grew since its size was seen is still held to it.
  bytes.resize(maxBytes + 1);
  try {
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (const std::exception&) {  // libstdc++ reports a failed read(2) by throwing
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    bytes.clear();
    why = "cannot be read";
    return ReadResult::Unreadable;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > maxBytes) return tooLarge("");
  return ReadResult::Ok;
}

bool WriteConfigFile(const std::string& name, const std::string& bytes) {
  auto path = ConfigFilePath(name);
  if (!path) return false;
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec || !fs::is_directory(path->parent_path(), ec)) return false;
  return WriteFileAtomic(*path, bytes);
}

}  // namespace platform
