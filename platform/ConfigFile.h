#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The player's own settings live outside the game folder, in
// $XDG_CONFIG_HOME/tessarin-grux/ (or ~/.config/tessarin-grux/ when that is
// unset or not an absolute path). Names are plain file names of letters,
// digits, '.', '-' and '_' that do not start with '.', so no name can leave
// that folder.

// The folder, or nothing when neither variable gives an absolute path.
std::optional<std::filesystem::path> ConfigDir();

// The full path of a settings file, or nothing for an unusable name.
std::optional<std::filesystem::path> ConfigFilePath(const std::string& name);

// False when the file is missing or cannot be read.
bool ReadConfigFile(const std::string& name, std::string& bytes);

// Creates the folder when needed and replaces the file atomically (see
// WriteFileAtomic); false on any failure, the old file then left as it was.
bool WriteConfigFile(const std::string& name, const std::string& bytes);

}  // namespace platform
