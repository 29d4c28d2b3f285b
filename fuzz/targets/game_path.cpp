// The path resolver with a path from data (CP932, '\' separators): never a
// path outside the game folder, never ".." or an empty component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/GamePath.h"

namespace fs = std::filesystem;

namespace {
fs::path g_root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The process id gives each fuzzing process its own folder, so parallel runs do not share files.
  g_root = fs::temp_directory_path() / ("tg-fuzz-path-" + std::to_string(getpid()));
  fs::create_directories(g_root / "GameData" / "Texture");
  // One real file gives ResolveExisting something to find; the temporary stream closes at the end
  // of the statement, so the file is complete before the first input.
  std::ofstream(g_root / "GameData" / "Texture" / "Title1.tga") << "x";
  platform::SetGameRoot(g_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  if (const auto parts = platform::SplitGamePath(path)) {
    for (const std::string& p : *parts)
      if (p.empty() || p == ".." || p == ".") std::abort();
  }
  if (const auto found = platform::ResolveExisting(path)) {
    // Both paths are made canonical, so a symlink in the temporary folder's own path does not
    // spoil the prefix test.
    const std::string root = fs::weakly_canonical(g_root).string();
    const std::string real = fs::weakly_canonical(*found).string();
    if (real.compare(0, root.size(), root) != 0) std::abort();
  }
  return 0;
}
