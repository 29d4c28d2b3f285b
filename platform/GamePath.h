#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The game names every file with a path relative to the current folder,
// built with '\' separators in CP932 ("GameData\Texture\Title1.tga"). This
// module is the one place where such a path meets the file system:
//  - it splits on '\' (and '/') only where the byte is not the trail byte of
//    a double-byte character (0x5C is the trail byte of ソ, 能, 表, 十);
//  - each component is converted to UTF-8 and, when the exact name is absent,
//    found case-insensitively (content made on Windows mixes case);
//  - absolute paths and ".." components are refused, since names read from
//    data files end up in paths.

// The folder game paths are resolved under; the current folder by default.
void SetGameRoot(const std::filesystem::path& root);
std::filesystem::path GameRoot();

// The components of a game path, or nothing when it is absolute, empty or
// climbs out with "..". "." and empty components are dropped.
std::optional<std::vector<std::string>> SplitGamePath(const std::string& gamePath);

// The existing file or folder a game path names, or nothing.
std::optional<std::filesystem::path> ResolveExisting(const std::string& gamePath);

// Where to write a game path: the folders are found as ResolveExisting finds
// them (they must exist), the last component is an existing entry matched
// case-insensitively or else the name as given.
std::optional<std::filesystem::path> ResolveForWrite(const std::string& gamePath);

bool GameFileExists(const std::string& gamePath);

// Reads a whole file; false when it is missing or cannot be read.
bool ReadGameFile(const std::string& gamePath, std::string& bytes);

// What ReadGameFileUpTo found.
enum class ReadResult { Ok, Missing, TooLarge, Unreadable };

// Reads a whole file of at most `maxBytes`, refusing a larger one before
// anything is read. Unless Ok, `bytes` is empty and `why` says what is wrong
// ("is larger than ...", "cannot be read: <system reason>"; empty for Missing).
// A folder, a pipe or a device in the file's place is Unreadable ("is a
// folder, not a file") and never opened for reading.
ReadResult ReadGameFileUpTo(const std::string& gamePath, std::size_t maxBytes, std::string& bytes,
                            std::string& why);
// Why the path is no regular file to read ("is missing", "is a folder, not
// a file"); empty when it is one.
std::string NotARegularFile(const std::filesystem::path& path);
// ReadGameFileUpTo for a file named by its real path.
ReadResult ReadFileUpTo(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes,
                        std::string& why);

// Replaces a file atomically: writes a temporary file in the same folder,
// checks every write and the close, flushes it to disk, then renames it over
// the target. On any failure the old file is left as it was and false is
// returned.
bool WriteGameFileAtomic(const std::string& gamePath, const std::string& bytes);

// Removes what a replacement of the file killed midway left in its folder:
// "<name>.tmp<pid>" files whose process is gone (a running game's own write
// is left alone).
void RemoveStaleTemporaries(const std::string& gamePath);

// The same for a file outside the game folder, named by its real path (the
// player's configuration files).
bool WriteFileAtomic(const std::filesystem::path& target, const std::string& bytes);

// Reads a whole regular file; false when it is missing or cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Tests: called before each step of WriteGameFileAtomic with the step's name
// ("open", "write", "sync", "close", "rename"); returning true makes it fail.
void SetWriteFaultInjector(std::function<bool(const char* step)> injector);

}  // namespace platform
