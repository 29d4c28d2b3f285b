#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/GamePath.h"

// A game folder of a test's own in the temporary folder, made the root that
// game paths resolve under for the object's lifetime. With `withDemoData` it
// starts as a copy of the built demo campaign's GameData/, so an App can
// start up in it.
class TestGameFolder {
 public:
  explicit TestGameFolder(bool withDemoData = true) : oldRoot_(platform::GameRoot()) {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("tg-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    if (withDemoData) {
      std::filesystem::copy(std::filesystem::path(TG_GAMEDATA_PARENT) / "GameData",
                            root_ / "GameData", std::filesystem::copy_options::recursive);
    }
    platform::SetGameRoot(root_);
  }
  ~TestGameFolder() {
    platform::SetGameRoot(oldRoot_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TestGameFolder(const TestGameFolder&) = delete;
  TestGameFolder& operator=(const TestGameFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Writes a file (UTF-8 path relative to the root), making its folders.
  void Put(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path oldRoot_;
  std::filesystem::path root_;
};
