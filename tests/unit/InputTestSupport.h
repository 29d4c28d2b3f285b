/*
 * Gives the input tests a fixture that turns short calls into raw host events and runs them
 * through the manager. Key, Pad, Axis and the pad calls only queue; nothing reaches state until
 * Step. A test calls CreateManager itself, so one can also poll a manager that has no host.
 */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/ActionMap.h"
#include "engine/InputDeviceManager.h"
#include "platform/headless/HeadlessHost.h"

// A manager on a headless host with a window, and its own configuration
// folder, so no test sees the player's real bindings.
class InputTest : public ::testing::Test {
 protected:
  using T = platform::RawInput::Type;

  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's folder.
    configRoot = std::filesystem::temp_directory_path() /
                 ("tg-input-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(configRoot);
    std::filesystem::create_directories(configRoot);
    const char* old = getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    if (old) savedXdg = old, hadXdg = true;
    setenv("XDG_CONFIG_HOME", configRoot.c_str(), 1);
    host.CreateMainWindow(platform::WindowDesc{}, nullptr);
    host.ShowMainWindow(true);
  }
  void TearDown() override {
    // Also runs when a test never called CreateManager, so Release must cope with that.
    manager.Release();
    if (hadXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(configRoot);
  }

  void CreateManager() {
    manager.Create(kMapId, &host, &device, "Tessarin Grux Ver1.00", BuildActionMap());
  }
  std::filesystem::path BindingsPath() const {
    return configRoot / "tessarin-grux" / (std::string(kMapId) + ".bindings");
  }

  void Key(int scancode, bool down) {
    host.QueueRawInput({down ? T::KeyDown : T::KeyUp, 0, scancode, 0});
  }
  void Tap(int scancode) { Key(scancode, true), Key(scancode, false); }
  void Pad(int pad, int button, bool down) {
    host.QueueRawInput({down ? T::PadButtonDown : T::PadButtonUp, pad, button, 0});
  }
  void Axis(int pad, int axis, int value) { host.QueueRawInput({T::PadAxis, pad, axis, value}); }
  void AddPad(int pad) { host.QueueRawInput({T::PadAdded, pad, 0, 0}); }
  void RemovePad(int pad) { host.QueueRawInput({T::PadRemoved, pad, 0, 0}); }

  // One logic step: the host gathers its events, then the poll.
  void Step(int enabled = 1) {
    // Gathers even when enabled is 0, so events keep arriving while the poll is switched off.
    host.PeekMessage();
    manager.Poll(state, enabled);
  }

  static constexpr const char* kMapId = "test-map";
  std::filesystem::path configRoot;
  std::string savedXdg;
  bool hadXdg = false;
  headless::HeadlessHost host;
  headless::RecordingDevice device;
  // Declared after host and device, whose addresses Create receives, so it is destroyed before
  // them.
  InputDeviceManager manager;
  std::array<int, 255> state{};
};
