#pragma once
// Runs a piece of work in a child process whose address space may grow by a
// given amount only, so that a test can hold a reader to what a file makes it
// allocate: a request past the budget fails there as it would on a machine
// with a memory limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>

namespace budget {

// Under AddressSanitizer the address space is mostly the sanitizer's shadow.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMeasurable = false;
#else
inline constexpr bool kMeasurable = true;
#endif
#else
inline constexpr bool kMeasurable = true;
#endif

// What `work` returned, or nothing when the child did not finish (it ran out
// of its budget and died, or crashed).
inline std::optional<std::string> RunWithin(std::size_t bytes, const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(2);
    std::string result;
    try {
      result = work();
    } catch (const std::bad_alloc&) {
      ::_exit(3);
    }
    for (std::size_t at = 0; at < result.size();) {
      const ssize_t n = ::write(fds[1], result.data() + at, result.size() - at);
      if (n <= 0) ::_exit(4);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace budget
