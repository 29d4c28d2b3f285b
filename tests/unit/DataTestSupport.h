#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/TextCipher.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"

// A fresh folder the game paths resolve under, holding GameData/Data, Save
// and Stage; the cipher's trace is kept off the test log.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("tg-data-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    for (const char* d : {"GameData/Data", "GameData/Save", "GameData/Stage"})
      std::filesystem::create_directories(root / d);
    platform::SetGameRoot(root);
    SetCipherTraceStream(nullptr);
  }
  void TearDown() override {
    platform::SetWriteFaultInjector(nullptr);
    SetCipherTraceStream(stdout);
    platform::SetGameRoot(std::filesystem::current_path());
    std::filesystem::remove_all(root);
  }
  // `rel` is a CP932 path with '/' separators, as the tests' literals are.
  std::string FileBytes(const std::string& rel) const {
    std::ifstream in(root / platform::Cp932ToUtf8(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void PutFile(const std::string& rel, const std::string& bytes) const {
    std::ofstream(root / platform::Cp932ToUtf8(rel), std::ios::binary) << bytes;
  }
  std::filesystem::path root;
};
