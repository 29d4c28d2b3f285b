/*
 * Translates the game's CP932, backslash-separated paths into real paths under one root, and does
 * the file reading and atomic replacing built on them. A game path is split and checked first,
 * then followed folder by folder with ASCII case ignored; the resulting path goes to readers and
 * writers that also accept plain file system paths. The root and the fault injector are
 * process-wide state, consulted anew by each call. Failures come back as return values, with a
 * reason text from the size-limited readers.
 */
#include "platform/GamePath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Cp932.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Empty until SetGameRoot is called; GameRoot then falls back to the current directory.
std::optional<fs::path> g_root;
std::function<bool(const char*)> g_faultInjector;

// An injected fault fails as a full disk would.
bool InjectFault(const char* step) {
  // Without an injector no step fails here, and errno stays untouched.
  if (!g_faultInjector || !g_faultInjector(step)) return false;
  errno = ENOSPC;
  return true;
}

// Only A to Z change. Bytes of a multi-byte UTF-8 character are all 0x80 or above, so folding byte
// by byte cannot damage one.
std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The entry of `dir` whose name is `name`, exactly or ignoring ASCII case.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& utf8Name) {
  std::error_code ec;
  fs::path exact = dir / utf8Name;
  // An exact name wins over one that differs in case, and spares the directory scan.
  if (fs::exists(exact, ec)) return exact;
  const std::string folded = FoldCase(utf8Name);
  // If several entries differ only in case, the first in directory order is taken, and that order
  // is unspecified. A folder that cannot be listed sets ec, which ends the loop as not found.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (FoldCase(it->path().filename().string()) == folded) return it->path();
  }
  return std::nullopt;
}

}  // namespace

void SetGameRoot(const fs::path& root) { g_root = root; }

fs::path GameRoot() {
  if (g_root) return *g_root;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

// Gives the parts still in CP932; for example "Data\.\a/b" becomes Data, a, b. Absolute paths and
// any ".." part are refused, so the parts can only lead downwards from the root by name.
std::optional<std::vector<std::string>> SplitGamePath(const std::string& gamePath) {
  if (gamePath.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(gamePath[0]);
  if (first == '\\' || first == '/') return std::nullopt;
  if (gamePath.size() >= 2 && gamePath[1] == ':') return std::nullopt;  // drive letter

  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < gamePath.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(gamePath[i]);
    // The pair 0x83 0x5C is one character; testing its second byte as a separator would cut the
    // name in two.
    if (IsCp932LeadByte(c) && i + 1 < gamePath.size()) {
      current += gamePath[i];
      current += gamePath[++i];  // the trail byte, which may be 0x5C
      continue;
    }
    if (c == '\\' || c == '/') {
      parts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  parts.push_back(current);

  std::vector<std::string> kept;
  for (const std::string& p : parts) {
    // Doubled and trailing separators leave empty parts, which are dropped here.
    if (p.empty() || p == ".") continue;
    if (p == "..") return std::nullopt;
    // A zero byte would end the name early once it is passed as a C string.
    if (p.find('\0') != std::string::npos) return std::nullopt;
    kept.push_back(p);
  }
  // A path such as "." names nothing below the root.
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::optional<fs::path> ResolveExisting(const std::string& gamePath) {
  auto parts = SplitGamePath(gamePath);
  if (!parts) return std::nullopt;
  fs::path at = GameRoot();
  for (const std::string& part : *parts) {
    // Conversion comes after splitting, one part at a time, and the spelling found on disk is
    // carried into the next step.
    auto next = FindEntry(at, Cp932ToUtf8(part));
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

std::optional<fs::path> ResolveForWrite(const std::string& gamePath) {
  auto parts = SplitGamePath(gamePath);
  if (!parts) return std::nullopt;
  fs::path at = GameRoot();
  // Stops before the last part: the folders must already exist, while the file itself may be new.
  for (size_t i = 0; i + 1 < parts->size(); ++i) {
    auto next = FindEntry(at, Cp932ToUtf8((*parts)[i]));
    if (!next) return std::nullopt;
    at = *next;
  }
  const std::string last = Cp932ToUtf8(parts->back());
  // Reusing the spelling on disk makes a write to "save.dat" replace an existing "Save.dat"
  // instead of adding a second file beside it.
  if (auto existing = FindEntry(at, last)) return existing;
  return at / last;
}

bool GameFileExists(const std::string& gamePath) {
  auto p = ResolveExisting(gamePath);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
  bytes.clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // libstdc++ reports a failed read(2) by throwing from the stream buffer.
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    bytes.clear();
    return false;
  }
  return !in.bad();
}

bool ReadGameFile(const std::string& gamePath, std::string& bytes) {
  bytes.clear();
  auto p = ResolveExisting(gamePath);
  return p && ReadWholeFile(*p, bytes);
}

namespace {

// What a path that is no regular file is, for the message.
std::string NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

}  // namespace

// An empty result means the path is a regular file; otherwise the text completes a message that
// begins with the name. stat follows symbolic links, so the link's target is what counts.
std::string NotARegularFile(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "is missing" : std::strerror(errno);
  return S_ISREG(st.st_mode) ? std::string() : NotAFile(st.st_mode);
}

ReadResult ReadFileUpTo(const fs::path& path, std::size_t maxBytes, std::string& bytes, std::string& why) {
  bytes.clear();
  why.clear();
  const auto unreadable = [&](int error) {
    bytes.clear();
    why = std::string("cannot be read: ") + std::strerror(error);
    return ReadResult::Unreadable;
  };
  const auto notAFile = [&](mode_t mode) {
    why = NotAFile(mode);
    return ReadResult::Unreadable;
  };
  // A pipe, a device or a folder is never opened for reading (a FIFO would
  // block, /dev/zero never ends); O_NONBLOCK and the second look after the
  // open hold even when the name is replaced in between.
  struct stat st {};
  // ENOTDIR means that a parent in the path is not a folder, so the file is as absent as with
  // ENOENT.
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : unreadable(errno);
  if (!S_ISREG(st.st_mode)) return notAFile(st.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : unreadable(errno);
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return unreadable(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return notAFile(st.st_mode);
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > maxBytes) {
    ::close(fd);
    why = "is larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(size) +
          "); no file of the game is that large";
    return ReadResult::TooLarge;
  }
  // Room for the one byte past the size that tells a file that grew, so the
  // common read costs one allocation of its own size.
  bytes.reserve(static_cast<std::size_t>(size) + 1);
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  for (;;) {
    // One byte past the size seen: a file that grows meanwhile is still held to the limit.
    if (done == bytes.size()) {
      // With a limit of 10 and a file of 10 bytes, the buffer grows to 11 and one more read
      // follows. End of file there gives Ok; an eleventh byte fills the buffer, ends the loop here
      // and yields TooLarge below.
      if (bytes.size() > maxBytes) break;
      bytes.resize(bytes.size() + 1);
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return unreadable(error);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done > maxBytes) {
    bytes.clear();
    why = "is larger than " + std::to_string(maxBytes) + " bytes; no file of the game is that large";
    return ReadResult::TooLarge;
  }
  // Cuts off the unused extra byte, and the rest too if the file shrank while being read.
  bytes.resize(done);
  return ReadResult::Ok;
}

ReadResult ReadGameFileUpTo(const std::string& gamePath, std::size_t maxBytes, std::string& bytes,
                            std::string& why) {
  bytes.clear();
  why.clear();
  auto p = ResolveExisting(gamePath);
  if (!p) return ReadResult::Missing;
  return ReadFileUpTo(*p, maxBytes, bytes, why);
}

// Deletes the temporaries that WriteFileAtomic leaves when its process dies midway, recognised by
// the target's name, ".tmp" and a process id.
void RemoveStaleTemporaries(const std::string& gamePath) {
  auto target = ResolveForWrite(gamePath);
  if (!target) return;
  const std::string prefix = target->filename().string() + ".tmp";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(target->parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Nine digits at most keep the number within pid_t and stol from throwing.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 sends nothing and only tests whether the process exists; EPERM means it does, under
    // another user. Zero is excluded because kill would take it as the caller's own process group.
    if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) continue;  // still writing
    std::error_code removeEc;
    if (e.is_regular_file(removeEc)) fs::remove(e.path(), removeEc);
  }
}

bool WriteGameFileAtomic(const std::string& gamePath, const std::string& bytes) {
  auto target = ResolveForWrite(gamePath);
  if (!target) return false;
  return WriteFileAtomic(*target, bytes);
}

bool WriteFileAtomic(const fs::path& targetPath, const std::string& bytes) {
  const fs::path* target = &targetPath;
  // The temporary sits in the target's own folder because rename cannot cross file systems. The
  // process id keeps two processes from sharing one temporary.
  const fs::path temp = target->parent_path() /
                        (target->filename().string() + ".tmp" + std::to_string(getpid()));

  if (InjectFault("open")) return false;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The caller may say why: errno is the failed step's.
  auto fail = [&] {
    // close and unlink may both change errno, so the failed step's value is put back afterwards.
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = error;
    return false;
  };
  size_t done = 0;
  while (done < bytes.size()) {
    if (InjectFault("write")) return fail();
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  // Empty content never enters the loop, so its write step is offered to the injector here.
  if (bytes.empty() && InjectFault("write")) return fail();
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  if (InjectFault("sync") || ::fsync(fd) != 0) return fail();
  if (InjectFault("close") || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  if (InjectFault("rename") || ::rename(temp.c_str(), target->c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dirFd = ::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place by now, so a folder that cannot be opened or synced does not
  // turn the result into a failure.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// The injector receives "open", "write", "sync", "close" or "rename" just before that step and
// returns true to make it fail; "write" is asked again for each pass of the loop. An empty
// function turns injection off.
void SetWriteFaultInjector(std::function<bool(const char*)> injector) {
  g_faultInjector = std::move(injector);
}

}  // namespace platform
