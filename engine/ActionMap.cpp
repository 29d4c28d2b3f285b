/*
 * Declares the input actions and keeps the rules for binding keys and controller controls to them.
 * One control drives one action: BindKey and BindPad take a control from its former owner, and
 * ParseBindings refuses a text in which two actions share one. Both ways go through the same
 * CanBindKey and CanBindPad checks. SerializeBindings writes a line for each id because
 * ParseBindings accepts nothing less.
 */
#include "engine/ActionMap.h"

#include <sstream>

#include "platform/KeyNames.h"

// IsAxisSemantic tells the two kinds apart by the semantic: 0x07008201 & 0x600 is 0x200, an axis,
// while 0x07000401 & 0x600 is 0x400, a button.
std::vector<Action> BuildActionMap() {
  return {
      {1, 0x07008201u, 0, "旋回"},
      {2, 0x07010202u, 0, "前後移動"},
      {7, 0x07000401u, 0, "決定／ノーマルミサイルボタン"},
      {8, 0x07000403u, 0, "キャンセルボタン"},
      {9, 0x07000402u, 0, "ホーミングミサイルボタン"},
      {10, 0x070004FDu, 0, "キーコンフィグ呼び出しボタン"},
      {11, 0x07004405u, 0, "バトル強制勝利ボタン"},
      {12, 0x07004404u, 0, "ステージセレクトに強制移動ボタン"},
      {13, 0x07004406u, 0, "お金発生ボタン"},
      {3, 0x810004CBu, 0, "左旋回"},
      {4, 0x810004CDu, 0, "右旋回"},
      {5, 0x810004C8u, 0, "前に移動"},
      {6, 0x810004D0u, 0, "後ろに移動"},
      {14, 0x81000439u, 0, "決定／ノーマルミサイルボタン"},
      {15, 0x81000430u, 0, "キャンセルボタン"},
      {16, 0x8100042Cu, 0, "ホーミングミサイルボタン"},
  };
}

namespace {

using Kind = PadControl::Kind;

bool IsAxisAction(int actionId) {
  return actionId == ActionId::TurnAxis || actionId == ActionId::MoveAxis;
}
bool ValidAction(int actionId) { return actionId >= 1 && actionId < ActionId::Count; }
bool ValidKey(int scancode) { return scancode > 0 && scancode <= Key::MaxScancode; }

// An unbound control must have code 0, so that it has one form only and compares equal to a
// default PadControl. The upper limits keep the code inside the name tables that PadDisplayName
// indexes with it.
bool ValidPad(const PadControl& c) {
  switch (c.kind) {
    case Kind::None: return c.code == 0;
    case Kind::Button: return c.code >= 0 && c.code < PadButton::Count;
    case Kind::Axis:
    case Kind::AxisMinus:
    case Kind::AxisPlus: return c.code >= 0 && c.code < PadAxis::Count;
  }
  return false;
}

// Two controls that one physical movement would both drive.
bool PadOverlaps(const PadControl& a, const PadControl& b) {
  // Any number of actions may be unbound, so two empty controls do not collide.
  if (a.kind == Kind::None || b.kind == Kind::None) return false;
  // The comparison includes the kind: button 0 and axis 0 share a code but are different controls.
  if (a.kind == Kind::Button || b.kind == Kind::Button) return a == b;
  if (a.code != b.code) return false;
  // A whole axis collides with either of its halves. The two halves of one axis do not collide
  // with each other, so left and right of a stick can serve two actions.
  return a.kind == Kind::Axis || b.kind == Kind::Axis || a.kind == b.kind;
}

}  // namespace

// Fills the arrays directly, without the clearing that BindKey and BindPad do. An entry added here
// must not repeat a control, or the serialized defaults would be refused by ParseBindings. Actions
// not named stay unbound.
Bindings DefaultBindings() {
  Bindings b;
  b.key[ActionId::TurnLeft] = Key::Left;
  b.key[ActionId::TurnRight] = Key::Right;
  b.key[ActionId::MoveForward] = Key::Up;
  b.key[ActionId::MoveBack] = Key::Down;
  b.key[ActionId::Decide] = Key::Return;
  b.key[ActionId::Cancel] = Key::Escape;
  b.key[ActionId::KeyConfig] = Key::F1;
  b.key[ActionId::Restart] = Key::F5;
  b.key[ActionId::Leave] = Key::F12;
  b.key[ActionId::Decide2] = Key::Space;
  b.key[ActionId::Cancel2] = Key::B;
  b.key[ActionId::Homing2] = Key::Z;

  b.pad[ActionId::TurnAxis] = {Kind::Axis, PadAxis::LeftX};
  b.pad[ActionId::MoveAxis] = {Kind::Axis, PadAxis::LeftY};  // pushed up = forward
  b.pad[ActionId::TurnLeft] = {Kind::Button, PadButton::DpadLeft};
  b.pad[ActionId::TurnRight] = {Kind::Button, PadButton::DpadRight};
  b.pad[ActionId::MoveForward] = {Kind::Button, PadButton::DpadUp};
  b.pad[ActionId::MoveBack] = {Kind::Button, PadButton::DpadDown};
  b.pad[ActionId::Decide] = {Kind::Button, PadButton::A};
  b.pad[ActionId::Cancel] = {Kind::Button, PadButton::B};
  b.pad[ActionId::Homing] = {Kind::Button, PadButton::X};
  b.pad[ActionId::KeyConfig] = {Kind::Button, PadButton::Start};
  b.pad[ActionId::Restart] = {Kind::Button, PadButton::Back};
  b.pad[ActionId::Leave] = {Kind::Button, PadButton::LeftShoulder};
  b.pad[ActionId::Decide2] = {Kind::AxisPlus, PadAxis::TriggerRight};
  b.pad[ActionId::Homing2] = {Kind::Button, PadButton::Y};
  return b;
}

bool CanBindKey(int actionId, int scancode) {
  return ValidAction(actionId) && !IsAxisAction(actionId) && ValidKey(scancode);
}

bool CanBindPad(int actionId, const PadControl& c) {
  // An empty control is refused here, so this check cannot be used to unbind an action;
  // ParseBindings handles "-" before it gets this far.
  if (!ValidAction(actionId) || c.kind == Kind::None || !ValidPad(c)) return false;
  return IsAxisAction(actionId) ? c.kind == Kind::Axis : c.kind != Kind::Axis;
}

bool BindKey(Bindings& b, int actionId, int scancode) {
  if (!CanBindKey(actionId, scancode)) return false;
  // Clears every holder first and stores afterwards; the other way round, the loop would wipe the
  // new entry as well. Binding a key to the action that already has it therefore changes nothing.
  for (int& k : b.key)
    if (k == scancode) k = Key::None;
  b.key[actionId] = scancode;
  return true;
}

bool BindPad(Bindings& b, int actionId, const PadControl& c) {
  if (!CanBindPad(actionId, c)) return false;
  // Overlap reaches further than equality: giving axis 0 as a whole to TurnAxis also takes its
  // minus and plus halves from the actions that had them.
  for (PadControl& p : b.pad)
    if (PadOverlaps(p, c)) p = PadControl{};
  b.pad[actionId] = c;
  return true;
}

// The bindings file:
//   tessarin-grux key bindings 1
//   <action id> <keyboard> <controller>      one line for each id 1..16
// keyboard: "-" or "key:<scancode>"; controller: "-", "button:<n>",
// "axis:<n>", "axis-:<n>" or "axis+:<n>". Blank lines and lines starting
// with '#' are ignored.
namespace {

const char kHeader[] = "tessarin-grux key bindings 1";

std::string PadToken(const PadControl& c) {
  switch (c.kind) {
    case Kind::None: return "-";
    case Kind::Button: return "button:" + std::to_string(c.code);
    case Kind::Axis: return "axis:" + std::to_string(c.code);
    case Kind::AxisMinus: return "axis-:" + std::to_string(c.code);
    case Kind::AxisPlus: return "axis+:" + std::to_string(c.code);
  }
  return "-";
}

// A decimal of at most four digits, nothing else.
bool ParseSmallNumber(const std::string& s, int& out) {
  // Four digits end at 9999, so the sum below cannot overflow. `out` is written only on success.
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool ParsePrefixed(const std::string& token, const std::string& prefix, int& out) {
  // The token must be longer than the prefix, so "key:" without a number fails.
  return token.size() > prefix.size() && token.compare(0, prefix.size(), prefix) == 0 &&
         ParseSmallNumber(token.substr(prefix.size()), out);
}

}  // namespace

std::string SerializeBindings(const Bindings& b) {
  std::string out = std::string(kHeader) + "\n# action keyboard controller\n";
  // Index 0 is no action and is skipped. With the default bindings, id 7 gives "7 key:40
  // button:0".
  for (int id = 1; id < ActionId::Count; ++id) {
    out += std::to_string(id) + " ";
    out += b.key[id] == Key::None ? "-" : "key:" + std::to_string(b.key[id]);
    out += " " + PadToken(b.pad[id]) + "\n";
  }
  return out;
}

std::optional<Bindings> ParseBindings(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool headerSeen = false;
  std::array<bool, ActionId::Count> seen{};
  Bindings b;
  while (std::getline(in, line)) {
    // getline cuts at the line feed only, so a text with CR LF line ends still carries the CR
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!headerSeen) {
      if (line != kHeader) return std::nullopt;
      headerSeen = true;
      continue;
    }
    std::istringstream fields(line);
    std::string idText, keyText, padText, extra;
    // Exactly three fields: reading a fourth has to fail.
    if (!(fields >> idText >> keyText >> padText) || (fields >> extra)) return std::nullopt;
    int id = 0;
    // ValidAction must come before seen[id], which it keeps inside the array. A second line for
    // the same id is refused rather than replacing the first.
    if (!ParseSmallNumber(idText, id) || !ValidAction(id) || seen[id]) return std::nullopt;
    seen[id] = true;

    int key = Key::None;
    // "key:0" is refused by CanBindKey, so "-" is the one way to write an unbound key.
    if (keyText != "-" && (!ParsePrefixed(keyText, "key:", key) || !CanBindKey(id, key)))
      return std::nullopt;
    PadControl pad;
    if (padText != "-") {
      int code = 0;
      // The colon is part of each prefix, so "axis-:4" cannot be taken for "axis:" and the order
      // of these tests does not matter.
      if (ParsePrefixed(padText, "button:", code)) pad = {Kind::Button, code};
      else if (ParsePrefixed(padText, "axis:", code)) pad = {Kind::Axis, code};
      else if (ParsePrefixed(padText, "axis-:", code)) pad = {Kind::AxisMinus, code};
      else if (ParsePrefixed(padText, "axis+:", code)) pad = {Kind::AxisPlus, code};
      else return std::nullopt;
      if (!CanBindPad(id, pad)) return std::nullopt;
    }
    b.key[id] = key;
    b.pad[id] = pad;
  }
  // A text that is empty or holds only comments ends here.
  if (!headerSeen) return std::nullopt;
  for (int id = 1; id < ActionId::Count; ++id)
    if (!seen[id]) return std::nullopt;
  // One control drives one action; a file that says otherwise was not written by us.
  for (int i = 1; i < ActionId::Count; ++i)
    for (int j = i + 1; j < ActionId::Count; ++j)
      if ((b.key[i] != Key::None && b.key[i] == b.key[j]) || PadOverlaps(b.pad[i], b.pad[j]))
        return std::nullopt;
  return b;
}

std::string KeyDisplayName(int scancode) {
  if (scancode == Key::None) return "---";
  return platform::KeyName(scancode);
}

std::string PadDisplayName(const PadControl& c) {
  static const char* const kButtons[PadButton::Count] = {
      "A", "B", "X", "Y", "Back", "Guide", "Start", "L Stick", "R Stick", "LB", "RB",
      "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "Misc", "Paddle 1", "Paddle 2",
      "Paddle 3", "Paddle 4", "Touchpad"};
  static const char* const kAxes[PadAxis::Count] = {"L Stick X", "L Stick Y", "R Stick X",
                                                    "R Stick Y", "LT", "RT"};
  static const char* const kMinus[PadAxis::Count] = {"L Stick Left", "L Stick Up",
                                                     "R Stick Left", "R Stick Up", "LT -", "RT -"};
  static const char* const kPlus[PadAxis::Count] = {"L Stick Right", "L Stick Down",
                                                    "R Stick Right", "R Stick Down", "LT", "RT"};
  // Must stay ahead of the switch, whose cases index the tables without a check of their own.
  if (!ValidPad(c)) return "?";
  switch (c.kind) {
    case Kind::None: return "---";
    case Kind::Button: return kButtons[c.code];
    case Kind::Axis: return kAxes[c.code];
    case Kind::AxisMinus: return kMinus[c.code];
    case Kind::AxisPlus: return kPlus[c.code];
  }
  return "?";
}
