#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/GamePath.h"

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

// Reads a settings file of at most `maxBytes` as ReadFileUpTo reads a game
// file: a larger one is refused by its size before anything is read, and
// anything but a regular file is never opened. Unless Ok, `bytes` is empty
// and `why` says what is wrong (empty for Missing, an unusable name too).
ReadResult ReadConfigFile(const std::string& name, std::size_t maxBytes, std::string& bytes, std::string& why);

// Creates the folder when needed and replaces the file atomically (see
// WriteFileAtomic); false on any failure, the old file then left as it was.
bool WriteConfigFile(const std::string& name, const std::string& bytes);

}  // namespace platform
