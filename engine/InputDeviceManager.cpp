/*
 * Turns raw host events into action flags in two stages. OnRawInput records what each physical
 * device holds and passes changes to Deliver, which feeds the open configuration screen or else
 * the device's buffer; Poll later empties the buffers into the caller's flags through ApplyEvent
 * and ApplyActionEvent. The held state is kept apart from the buffers, so ReleaseIdleFlags can
 * clear flags whose release events were dropped during a pause, an unplugging or the screen. Until
 * Create has run, OnRawInput and Poll do nothing and ConfigureDevices fails.
 */
#include "engine/InputDeviceManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/KeyConfigScreen.h"
#include "platform/ConfigFile.h"
#include "platform/GraphicsDevice.h"

void ApplyActionEvent(std::array<int, 255>& state, int actionId, int value, int axisMin,
                      int axisMax) {
  switch (actionId) {
    case ActionId::TurnAxis:
    case ActionId::MoveAxis: {
      const int low = actionId == ActionId::TurnAxis ? ActionId::TurnLeft : ActionId::MoveForward;
      // Reaching one end does not clear the opposite flag. That relies on a centre event between
      // the two ends, which OnRawInput inserts when a stick jumps across.
      if (value == axisMin) state[low] = 1;
      else if (value == axisMax) state[low + 1] = 1;
      else state[low] = state[low + 1] = 0;
      break;
    }
    case ActionId::Decide2:
    case ActionId::Cancel2:
    case ActionId::Homing2:
      state[actionId - 7] = value != 0 ? 1 : 0;
      break;
    default:
      if (actionId >= ActionId::TurnLeft && actionId <= ActionId::Unused)
        state[actionId] = value != 0 ? 1 : 0;
      break;  // any other id is not ours
  }
}

namespace {

int ZoneValue(int zone) { return zone < 0 ? 0 : (zone > 0 ? 2000 : 1000); }

// The zone a raw axis value falls in, given the zone it was in.
int NextZone(int previous, int value) {
  using M = InputDeviceManager;
  // The zone the stick is in has the wider limit. At 150 a stick coming from the centre stays in
  // the centre, while one already at the minimum stays there until it passes 200; at the other end
  // the limits are 1900 to enter and 1800 to stay.
  const int low = previous < 0 ? M::kZoneLeave : M::kZoneEnter;
  const int high = previous > 0 ? 2000 - M::kZoneLeave : 2000 - M::kZoneEnter;
  if (value <= low) return -1;
  if (value >= high) return 1;
  return 0;
}

}  // namespace

InputDeviceManager::InputDeviceManager() = default;

InputDeviceManager::~InputDeviceManager() { Release(); }

void InputDeviceManager::Create(const std::string& mapId, platform::Host* host,
                                gfx::GraphicsDevice* device, const std::string& mapName,
                                const std::vector<Action>& actions) {
  // Has to come before the assignments, because Release also clears host_, device_ and actions_.
  Release();
  host_ = host;
  device_ = device;
  actions_ = actions;

  ActionFormat format;
  format.actions = actions_;
  format.mapId = mapId;
  format.mapName = mapName;
  format.axisMin = axisMin_;
  format.axisMax = axisMax_;
  format.bindings = DefaultBindings();
  std::string text, why;
  const std::string file = mapId + ".bindings";
  const platform::ReadResult read = platform::ReadConfigFile(file, kMaxBindingsBytes, text, why);
  // The defaults are already in place and are replaced only after a full parse. A file that reads
  // but does not parse sets why as well, so it is reported by the same message below.
  if (read == platform::ReadResult::Ok) {
    if (auto saved = ParseBindings(text)) format.bindings = *saved;
    else why = "the saved key bindings are not valid";
  }
  if (!why.empty()) {
    const auto path = platform::ConfigFilePath(file);
    std::fprintf(stderr, "tessarin-grux: %s: %s; using the default key bindings\n",
                 path ? path->string().c_str() : file.c_str(), why.c_str());
  }
  format_ = format;
  physical_[0] = Physical{};  // the keyboard is always there
  BuildDeviceTable();
  if (host_) host_->SetRawInputSink(this);
  created_ = true;
}

void InputDeviceManager::Release() {
  // The host must let go of its pointer to this object before the object dies; the destructor
  // comes through here too. created_ keeps a second Release from touching the sink again.
  if (created_ && host_) host_->SetRawInputSink(nullptr);
  created_ = false;
  screen_.reset();
  devices_.clear();
  physical_.clear();
  attachedPads_.clear();
  actions_.clear();
  host_ = nullptr;
  device_ = nullptr;
}

void InputDeviceManager::BuildDeviceTable() {
  devices_.clear();
  // The keyboard takes the first slot, so Poll applies its events before those of the controllers.
  AddDevice(0);
  for (int id : attachedPads_) AddDevice(id);
}

// Further devices than the table holds are not used until a slot frees.
void InputDeviceManager::AddDevice(int hostId) {
  if (FindDevice(hostId)) return;
  Device d;
  d.hostId = hostId;
  // While there is room a new controller is appended, even if an unplugged one still occupies a
  // slot.
  if (static_cast<int>(devices_.size()) < kMaxDevices) {
    devices_.push_back(std::move(d));
    return;
  }
  // A full table gives the slot of an unplugged controller to the new one.
  for (Device& slot : devices_) {
    if (!slot.attached) {
      slot = std::move(d);
      return;
    }
  }
}

// Skips unplugged slots, so a host id that is used again cannot find the dead slot of its former
// device. The pointer goes stale once devices_ grows or is rebuilt.
InputDeviceManager::Device* InputDeviceManager::FindDevice(int hostId) {
  for (Device& d : devices_)
    if (d.hostId == hostId && d.attached) return &d;
  return nullptr;
}

void InputDeviceManager::OnRawInput(const platform::RawInput& in) {
  using T = platform::RawInput::Type;
  if (!created_) return;
  if (in.type == T::PadAdded) {
    // Id 0 belongs to the keyboard, and a controller announced twice must not lose its held state
    // or be listed twice.
    if (in.device <= 0 || physical_.count(in.device)) return;
    physical_[in.device] = Physical{};
    attachedPads_.push_back(in.device);
    AddDevice(in.device);
    return;
  }
  if (in.type == T::PadRemoved) {
    if (in.device <= 0 || !physical_.count(in.device)) return;
    physical_.erase(in.device);
    attachedPads_.erase(std::remove(attachedPads_.begin(), attachedPads_.end(), in.device),
                        attachedPads_.end());
    // Null when the controller never got a slot because the table was full.
    if (Device* d = FindDevice(in.device)) {
      d->attached = false;  // it stays in its slot, reporting lost input
      d->acquired = false;
      d->buffer.clear();
    }
    releasePending_ = true;  // whatever it held is let go
    return;
  }

  const bool keyboardEvent = in.type == T::KeyDown || in.type == T::KeyUp;
  // Key events must come from device 0 and controller events from any other, so that a scancode
  // never lands among a controller's held buttons.
  if (keyboardEvent != (in.device == 0)) return;
  auto it = physical_.find(in.device);
  if (it == physical_.end()) return;  // a controller never announced
  Physical& p = it->second;

  ControlEvent e;
  switch (in.type) {
    case T::KeyDown:
    case T::PadButtonDown:
    case T::KeyUp:
    case T::PadButtonUp: {
      const bool down = in.type == T::KeyDown || in.type == T::PadButtonDown;
      e.type = keyboardEvent ? ControlEvent::Type::Key : ControlEvent::Type::Button;
      e.code = in.code;
      e.value = down ? 1 : 0;
      // Recorded before Deliver, which may drop the event, so the held state stays right while the
      // window is minimised or a buffer is full.
      if (down) p.held.insert(in.code);
      else p.held.erase(in.code);
      break;
    }
    case T::PadAxis: {
      if (in.code < 0 || in.code >= PadAxis::Count) return;
      const int zone = NextZone(p.zone[in.code], in.value);
      if (zone == p.zone[in.code]) return;
      // Equal zones have returned above, so this holds only for a jump between -1 and 1. From 50
      // to 1950, for example, the device gets the value 1000 first and then 2000.
      if (zone == -p.zone[in.code]) {
        // From one end straight to the other: the stick went through the
        // centre on its way, which lets go of the first direction.
        p.zone[in.code] = 0;
        Deliver(in.device, ControlEvent{ControlEvent::Type::Axis, in.code, ZoneValue(0)});
      }
      p.zone[in.code] = zone;
      e.type = ControlEvent::Type::Axis;
      e.code = in.code;
      e.value = ZoneValue(zone);
      break;
    }
    default:
      return;
  }
  Deliver(in.device, e);
}

void InputDeviceManager::Deliver(int hostId, const ControlEvent& e) {
  // The open screen gets every control, also from a controller that has no slot in the table.
  if (screen_) {
    screen_->OnControl(e);
    return;
  }
  if (suspended_) return;  // not ours while the window is minimised
  Device* d = FindDevice(hostId);
  if (!d) return;
  // The earlier events are kept: with a bufferSize of 100, the 101st between two polls is lost.
  if (static_cast<int>(d->buffer.size()) >= format_.bufferSize) return;  // overflow: dropped
  d->buffer.push_back(e);
}

void InputDeviceManager::ApplyEvent(std::array<int, 255>& state, bool keyboard,
                                    const ControlEvent& e) const {
  const Bindings& b = format_.bindings;
  using Kind = PadControl::Kind;
  for (int id = 1; id < ActionId::Count; ++id) {
    if (keyboard) {
      if (b.key[id] == e.code && b.key[id] != Key::None) ApplyActionEvent(state, id, e.value);
      continue;
    }
    const PadControl& c = b.pad[id];
    // Buttons and axes are numbered separately, so code 1 can mean either; the event type is
    // therefore compared with the kind below as well.
    if (c.kind == Kind::None || c.code != e.code) continue;
    if (e.type == ControlEvent::Type::Button && c.kind == Kind::Button) {
      ApplyActionEvent(state, id, e.value, axisMin_, axisMax_);
    } else if (e.type == ControlEvent::Type::Axis) {
      // Event values are fixed at 0, 1000 and 2000, so a whole axis has its ends translated to the
      // format's own limits. A half axis acts as a button: its own end gives 1, and any other zone
      // gives 0, which releases it.
      if (c.kind == Kind::Axis)
        ApplyActionEvent(state, id, e.value == 0 ? axisMin_ : (e.value == 2000 ? axisMax_ : 1000),
                         axisMin_, axisMax_);
      else if (c.kind == Kind::AxisMinus) ApplyActionEvent(state, id, e.value == 0);
      else if (c.kind == Kind::AxisPlus) ApplyActionEvent(state, id, e.value == 2000);
    }
  }
}

void InputDeviceManager::Poll(std::array<int, 255>& state, int enabled) {
  if (!created_ || devices_.empty()) return;
  if (!enabled) {
    // Minimised: the devices are let go, and what happens meanwhile is not ours.
    if (!suspended_) UnacquireDevices();
    // From here on Deliver drops what arrives. The flags stay as they are until the first enabled
    // Poll sorts out which are still held.
    suspended_ = true;
    releasePending_ = true;
    return;
  }
  suspended_ = false;
  // Done before the buffers are emptied, so that newer events have the last word on each flag.
  if (releasePending_) {
    ReleaseIdleFlags(state);
    releasePending_ = false;
  }
  for (Device& d : devices_) {
    if (!d.acquired) {
      // A device that keeps reporting lost input (unplugged, failing) is
      // tried a few times and then skipped until the next step.
      for (int attempt = 0; attempt < kAcquireRetries && !d.acquired; ++attempt) {
        // An attached device succeeds at the first attempt; an unplugged one uses up all three in
        // every enabled Poll.
        ++acquireAttempts_;
        d.acquired = d.attached;
      }
      if (!d.acquired) continue;
    }
    while (!d.buffer.empty()) {
      // Copied, because pop_front destroys the element.
      const ControlEvent e = d.buffer.front();
      d.buffer.pop_front();
      ApplyEvent(state, d.hostId == 0, e);
    }
  }
}

// Tells from the physical state whether this device holds the action, and which flag that keeps
// up. Callers may use flag only when the result is true. A second control counts for the first
// one's flag: Decide2 gives 14 - 7 = 7.
bool InputDeviceManager::ActionHeld(int id, int hostId, const Physical& p, int& flag) const {
  const Bindings& b = format_.bindings;
  using Kind = PadControl::Kind;
  const int target = id >= ActionId::Decide2 ? id - 7 : id;
  if (hostId == 0) {
    flag = target;
    return b.key[id] != Key::None && p.held.count(b.key[id]) > 0;
  }
  const PadControl& c = b.pad[id];
  switch (c.kind) {
    case Kind::None: return false;
    case Kind::Button: flag = target; return p.held.count(c.code) > 0;
    case Kind::AxisMinus: flag = target; return p.zone[c.code] < 0;
    case Kind::AxisPlus: flag = target; return p.zone[c.code] > 0;
    case Kind::Axis: {
      const int low = id == ActionId::TurnAxis ? ActionId::TurnLeft : ActionId::MoveForward;
      if (p.zone[c.code] == 0) return false;
      // The minimum holds flag 3 or 5 and the maximum 4 or 6. This must match the mapping in
      // ApplyActionEvent, or held directions would be cleared.
      flag = p.zone[c.code] < 0 ? low : low + 1;
      return true;
    }
  }
  return false;
}

// Only clears, never sets: a key pressed while events were dropped gets no flag until another
// press event comes. What is held is gathered over all devices first, so letting go on one does
// not clear a flag that another still holds.
void InputDeviceManager::ReleaseIdleFlags(std::array<int, 255>& state) const {
  std::array<bool, 255> held{};
  for (const Device& d : devices_) {
    if (!d.attached) continue;
    auto it = physical_.find(d.hostId);
    if (it == physical_.end()) continue;
    for (int id = 1; id < ActionId::Count; ++id) {
      int flag = 0;
      if (ActionHeld(id, d.hostId, it->second, flag)) held[flag] = true;
    }
  }
  held[ActionId::Decide] = held[ActionId::Decide] || mouseHeld_[0];
  held[ActionId::Cancel] = held[ActionId::Cancel] || mouseHeld_[1];
  // Ids 1, 2 and 14 to 16 have no flag of their own, so those entries are left alone.
  for (int f = ActionId::TurnLeft; f <= ActionId::Unused; ++f)
    if (!held[f]) state[f] = 0;
}

// Unread events are lost, releases among them, which is why Poll and ConfigureDevices also set
// releasePending_.
void InputDeviceManager::UnacquireDevices() {
  for (Device& d : devices_) {
    d.acquired = false;
    d.buffer.clear();
  }
}

void InputDeviceManager::SetActionFormat(const ActionFormat& format, int rebuild) {
  format_ = format;
  // ApplyEvent reads these copies, and Create builds its format from them, so limits set here
  // outlast a new Create.
  axisMin_ = format.axisMin;
  axisMax_ = format.axisMax;
  UnacquireDevices();
  if (rebuild) BuildDeviceTable();  // unplugged controllers leave the table here
}

bool InputDeviceManager::SaveBindings(const Bindings& bindings) const {
  return platform::WriteConfigFile(BindingsFileName(), SerializeBindings(bindings));
}

Result InputDeviceManager::ConfigureDevices() {
  if (!created_ || !host_) return kFail;
  // A copy, so after Cancel the same bindings go back in through SetActionFormat, which still
  // rebuilds the table.
  ActionFormat format = format_;
  format.actions = actions_;
  UnacquireDevices();
  // From here until the reset below, Deliver sends every control to the screen instead of the
  // buffers.
  screen_ = std::make_unique<KeyConfigScreen>(actions_, format.bindings, format.mapName);
  RunScreen();
  const bool accepted = screen_->GetMode() == KeyConfigScreen::Mode::Accepted;
  // Taken by value, since the screen is destroyed on the next line.
  const Bindings chosen = screen_->Working();
  screen_.reset();

  Result saved = kOk;
  if (accepted) {
    format.bindings = chosen;
    if (!SaveBindings(chosen)) {
      std::fprintf(stderr, "tessarin-grux: the key bindings could not be saved\n");
      saved = kFail;
    }
  }
  // Controls let go while the screen was open must not stay held.
  releasePending_ = true;
  SetActionFormat(format, 1);
  return saved;
}

// A message loop of its own, which needs host_ and screen_ set, as ConfigureDevices ensures. It
// handles one message per pass and draws between them only when none is waiting, apart from paint
// requests.
void InputDeviceManager::RunScreen() {
  KeyConfigView view;
  bool passClose = false, quit = false;
  int quitCode = 0;
  auto draw = [&] {
    if (device_ && host_->IsActive()) view.DrawFrame(*device_, *screen_);
  };
  draw();
  while (!screen_->Done()) {
    if (!host_->HasWindow()) {
      screen_->Cancel();
      break;
    }
    const bool waiting = host_->PeekMessage();  // raw input reaches the screen here
    // The input just gathered may have ended the screen; leaving now keeps the waiting message for
    // the game.
    if (screen_->Done()) break;
    if (waiting) {
      platform::Message m;
      // False means the program is to quit. That request is used up here, so its code is kept and
      // posted again below.
      if (!host_->GetMessage(m)) {
        quit = true;
        quitCode = static_cast<int>(m.wParam);
        screen_->Cancel();
        break;
      }
      using platform::MessageId;
      switch (m.id) {
        case MessageId::Close:
          // Cancel, then let the game ask its exit question as usual.
          screen_->Cancel();
          passClose = true;
          break;
        case MessageId::Paint:
          draw();
          break;
        case MessageId::Activate:
        case MessageId::MusicEvent:
        case MessageId::LButtonUp:
        case MessageId::RButtonUp:
          if (forward_) forward_(m);
          break;
        default:
          break;  // clicks do nothing here
      }
      continue;
    }
    if (!host_->IsActive()) {
      host_->WaitMessage(-1);
      continue;
    }
    draw();
    host_->WaitMessage(16);
  }
  // Posted only after the loop has ended, since inside it the loop could fetch its own message
  // again.
  if (passClose) host_->PostMessage(platform::Message{platform::MessageId::Close, 0, 0});
  if (quit) host_->PostQuit(quitCode);
}
