#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The game's input actions and what the player has bound them to.

// Action ids: the value each input event carries and the index of the
// InputState flag it writes.
namespace ActionId {
enum : int {
  TurnAxis = 1,      // writes 3 or 4 at its ends
  MoveAxis = 2,      // writes 5 or 6 at its ends
  TurnLeft = 3,
  TurnRight = 4,
  MoveForward = 5,   // menus: up
  MoveBack = 6,      // menus: down
  Decide = 7,        // and normal fire
  Cancel = 8,
  Homing = 9,
  KeyConfig = 10,
  Restart = 11,
  Leave = 12,
  Unused = 13,       // nothing reads it
  Decide2 = 14,      // second control for 7
  Cancel2 = 15,      // second control for 8
  Homing2 = 16,      // second control for 9
  Count = 17         // ids run 1..16
};
}

// One declared action: the id, its semantic (genre code with the control
// type in bits 9-10: 0x200 axis, 0x400 button), flags, and the label the
// key-configuration screen shows (CP932).
struct Action {
  int actionId = 0;
  std::uint32_t semantic = 0;
  std::uint32_t flags = 0;
  std::string label;
};

// The sixteen actions in the order the game declares them.
std::vector<Action> BuildActionMap();

inline bool IsAxisSemantic(std::uint32_t semantic) { return (semantic & 0x600u) == 0x200u; }

// Keyboard scancodes (USB HID usage numbers, as SDL numbers its scancodes).
namespace Key {
enum : int {
  None = 0, A = 4, B = 5, X = 27, Z = 29, Return = 40, Escape = 41, Backspace = 42, Tab = 43,
  Space = 44, F1 = 58, F5 = 62, F12 = 69, Right = 79, Left = 80, Down = 81, Up = 82,
  KeypadEnter = 88, MaxScancode = 511
};
}

// Game-controller buttons and axes (SDL's game-controller numbering).
namespace PadButton {
enum : int {
  A = 0, B = 1, X = 2, Y = 3, Back = 4, Guide = 5, Start = 6, LeftStick = 7, RightStick = 8,
  LeftShoulder = 9, RightShoulder = 10, DpadUp = 11, DpadDown = 12, DpadLeft = 13,
  DpadRight = 14, Count = 21
};
}
namespace PadAxis {
enum : int { LeftX = 0, LeftY = 1, RightX = 2, RightY = 3, TriggerLeft = 4, TriggerRight = 5, Count = 6 };
}

// A controller control: a button, a whole axis (for the two axis actions),
// or one half of an axis used as a button (a trigger, a stick pushed one way).
struct PadControl {
  enum class Kind : std::uint8_t { None, Button, Axis, AxisMinus, AxisPlus };
  Kind kind = Kind::None;
  int code = 0;
  bool operator==(const PadControl&) const = default;
};

// One change of a control, as the input manager sees it after zoning the
// axes: keys and buttons 1 pressed / 0 released; an axis 0 (pushed to its
// minimum), 1000 (anywhere between) or 2000 (pushed to its maximum).
struct ControlEvent {
  enum class Type : std::uint8_t { Key, Button, Axis };
  Type type = Type::Key;
  int code = 0;
  int value = 0;
};

// For every action id, the keyboard key (Key::None for none) and the
// controller control bound to it. All controllers share one binding, since
// the game-controller numbering is the same on every pad.
struct Bindings {
  std::array<int, ActionId::Count> key{};
  std::array<PadControl, ActionId::Count> pad{};
  bool operator==(const Bindings&) const = default;
};

Bindings DefaultBindings();

// Whether the control may be bound to the action: axis actions take whole
// axes only, every other action keys, buttons and half axes.
bool CanBindKey(int actionId, int scancode);
bool CanBindPad(int actionId, const PadControl& control);

// Binds, taking the control away from any other action that had it (one
// control drives one action). False, and nothing changed, when refused.
bool BindKey(Bindings& b, int actionId, int scancode);
bool BindPad(Bindings& b, int actionId, const PadControl& control);

// The bindings file: our own line format, see ActionMap.cpp.
std::string SerializeBindings(const Bindings& b);
// Nothing unless the whole text is valid: a file is applied whole or not at all.
std::optional<Bindings> ParseBindings(const std::string& text);

// Names shown on the key-configuration screen (CP932).
std::string KeyDisplayName(int scancode);
std::string PadDisplayName(const PadControl& control);
