#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ActionMap.h"
#include "platform/Host.h"
#include "platform/Result.h"

namespace gfx {
class GraphicsDevice;
}
class KeyConfigScreen;

// What the manager maps with: the actions, where their bindings are kept,
// and the bindings themselves.
struct ActionFormat {
  std::vector<Action> actions;
  std::string mapId;            // the bindings are saved under this name
  std::uint32_t genre = 0x07000000u;
  int bufferSize = 100;         // events kept per device between two polls
  int axisMin = 0, axisMax = 2000;
  std::string mapName;          // CP932; the configuration screen's title
  Bindings bindings;
};

// Reads the keyboard and every attached game controller and turns their
// events into InputState flags by the player's bindings.
//
// The host delivers raw events while it gathers messages; they are kept per
// device (at most bufferSize each) until the next Poll, which applies them
// device by device in table order, each device's events in the order they
// came, so the last event on a flag wins.
//
// Sticks and triggers are zoned before anything else sees them: a value of
// at most 100 is the minimum, at least 1900 the maximum (about 90 % of full
// travel, which round stick gates and worn pads still reach), anything else
// the centre. To leave an end zone the stick has to come back past 200 or
// 1800, so a stick resting near the border cannot chatter. Only a change of
// zone makes an event; a jittery stick therefore never clears the flag of a
// key held at the same time.
class InputDeviceManager final : public platform::RawInputSink {
 public:
  static constexpr int kMaxDevices = 16;
  // The bindings file we write is some 400 bytes; a larger one than this is
  // refused by its size before it is read.
  static constexpr std::size_t kMaxBindingsBytes = 65536;
  static constexpr int kAcquireRetries = 3;
  static constexpr int kZoneEnter = 100;  // from either end
  static constexpr int kZoneLeave = 200;

  InputDeviceManager();
  ~InputDeviceManager() override;
  InputDeviceManager(const InputDeviceManager&) = delete;
  InputDeviceManager& operator=(const InputDeviceManager&) = delete;

  // Loads the saved bindings (the defaults when the file is missing or not
  // valid), takes the host's raw input and builds the device table with the
  // keyboard; controllers join as the host reports them. `device` is what
  // the configuration screen draws on (may be null: the screen then runs
  // without drawing).
  void Create(const std::string& mapId, platform::Host* host, gfx::GraphicsDevice* device,
              const std::string& mapName, const std::vector<Action>& actions);

  // Applies the events buffered since the last call to `state`. With
  // `enabled` 0 (the window is minimised) nothing is read and the flags
  // keep their values.
  void Poll(std::array<int, 255>& state, int enabled);

  // The key-configuration screen, modal: it returns once the player chose
  // OK or Cancel. After OK the new bindings act at once and are saved
  // (kFail when saving failed; they still act). A close request while it is
  // open ends it as Cancel and is passed on to the game afterwards.
  Result ConfigureDevices();

  // Takes a new format. With `rebuild` the device table is built anew from
  // the attached devices; without, the devices are only unacquired.
  void SetActionFormat(const ActionFormat& format, int rebuild);
  void UnacquireDevices();
  void Release();

  // Messages that arrive while the screen is open and belong to the game
  // (activation, music events, mouse-button releases) are handed here.
  void SetMessageForwarder(std::function<void(const platform::Message&)> forward) {
    forward_ = std::move(forward);
  }

  void OnRawInput(const platform::RawInput& input) override;

  // The two mouse buttons set decide and cancel through the window's
  // messages; a held one keeps its flag when the devices' flags are let go.
  void SetMouseButtonHeld(int flag, bool held) {
    if (flag == ActionId::Decide || flag == ActionId::Cancel) mouseHeld_[flag == ActionId::Cancel] = held;
  }

  const Bindings& GetBindings() const { return format_.bindings; }
  const ActionFormat& Format() const { return format_; }
  const std::string& MapName() const { return format_.mapName; }
  // The bindings file in the player's configuration folder.
  std::string BindingsFileName() const { return format_.mapId + ".bindings"; }
  int DeviceCount() const { return static_cast<int>(devices_.size()); }
  // Acquire attempts made by Poll so far (a lost device costs at most
  // kAcquireRetries per step).
  int AcquireAttempts() const { return acquireAttempts_; }

 private:
  // What a physical device is doing now; kept for every attached device,
  // also while the table does not hold it or the screen is open.
  struct Physical {
    std::set<int> held;  // keys or buttons down
    std::array<int, PadAxis::Count> zone{};  // -1 minimum, 0 centre, 1 maximum
  };
  // One slot of the device table.
  struct Device {
    int hostId = 0;       // 0 the keyboard, else the host's controller id
    bool attached = true; // false once unplugged: it reports lost input until dropped
    bool acquired = false;
    std::deque<ControlEvent> buffer;
  };

  void BuildDeviceTable();
  void AddDevice(int hostId);
  Device* FindDevice(int hostId);
  void Deliver(int hostId, const ControlEvent& event);
  void ApplyEvent(std::array<int, 255>& state, bool keyboard, const ControlEvent& event) const;
  // Clears the flags that no control is holding any more (after the screen,
  // after a controller was unplugged, after the window came back).
  void ReleaseIdleFlags(std::array<int, 255>& state) const;
  bool ActionHeld(int actionId, int hostId, const Physical& physical, int& flag) const;
  void RunScreen();
  bool SaveBindings(const Bindings& bindings) const;

  platform::Host* host_ = nullptr;
  gfx::GraphicsDevice* device_ = nullptr;
  std::array<bool, 2> mouseHeld_{};  // decide, cancel
  ActionFormat format_;
  std::vector<Action> actions_;
  std::vector<Device> devices_;
  std::map<int, Physical> physical_;
  std::vector<int> attachedPads_;  // in the order they came
  std::unique_ptr<KeyConfigScreen> screen_;
  std::function<void(const platform::Message&)> forward_;
  bool created_ = false;
  bool suspended_ = false;
  bool releasePending_ = false;
  int acquireAttempts_ = 0;
  int axisMin_ = 0, axisMax_ = 2000;
};

// The effect of one action event on the flags: the axes set their direction
// flag only at the minimum or maximum and clear both anywhere else; ids 3-13
// write their own flag, 14-16 the flags 7-9; any other id does nothing.
void ApplyActionEvent(std::array<int, 255>& state, int actionId, int value, int axisMin = 0,
                      int axisMax = 2000);
