/*
 * Checks how input events become action flags, first by calling ApplyActionEvent on a bare array,
 * then through a manager fed by a headless host. The fixture tests queue key, pad and axis events,
 * call Step to have them gathered and polled, and read the result in state. Flags carry over from
 * one step to the next, so the order of steps within a test matters. Axis values here lie between
 * 0 and 2000, with 1000 as the centre.
 */
#include <gtest/gtest.h>

#include "InputTestSupport.h"

namespace {

struct EventCase {
  int actionId, value;
  std::vector<int> setFlags;  // flags that end up 1, starting from all 0
};

TEST(ApplyActionEventTest, MapsEveryIdAndOnlyFullAxisDeflection) {
  // Ids 1 and 2 are axes and set a flag only at exactly 0 or 2000, so 1999 sets none. Ids 3 to 13
  // set the flag of their own number, while 14 to 16 share flags 7 to 9. The last rows must change
  // nothing: -5 and 1000 would index outside the array, and 254 fits the array but is still no
  // known id.
  const EventCase cases[] = {
      {1, 0, {3}},    {1, 1, {}},  {1, 1000, {}}, {1, 1999, {}}, {1, 2000, {4}},
      {2, 0, {5}},    {2, 1, {}},  {2, 1000, {}}, {2, 1999, {}}, {2, 2000, {6}},
      {3, 1, {3}},    {4, 1, {4}}, {5, 1, {5}},   {6, 1, {6}},   {7, 1, {7}},
      {8, 1, {8}},    {9, 1, {9}}, {10, 1, {10}}, {11, 1, {11}}, {12, 1, {12}},
      {13, 1, {13}},  {14, 1, {7}}, {15, 1, {8}}, {16, 1, {9}},  {7, 0x80, {7}},
      {17, 1, {}},    {0, 1, {}},  {-5, 1, {}},   {254, 1, {}},  {1000, 1, {}},
  };
  for (const EventCase& c : cases) {
    std::array<int, 255> state{};
    ApplyActionEvent(state, c.actionId, c.value);
    std::array<int, 255> expected{};
    for (int f : c.setFlags) expected[f] = 1;
    // Comparing the whole array also catches a stray write to some other flag.
    EXPECT_EQ(state, expected) << "id " << c.actionId << " value " << c.value;
  }
}

TEST(ApplyActionEventTest, ReleasesAndAxisCentreClearBoth) {
  std::array<int, 255> state{};
  state[3] = state[4] = state[5] = state[6] = state[9] = 1;
  ApplyActionEvent(state, 1, 1);  // neither end: both turn flags go
  ApplyActionEvent(state, 2, 1999);
  // Id 16 shares flag 9 with id 9, so its release clears that flag whichever of the two set it.
  ApplyActionEvent(state, 16, 0);
  std::array<int, 255> expected{};
  EXPECT_EQ(state, expected);
}

TEST_F(InputTest, KeyHeldUntilReleasedAndPressReleaseInOneStepLeavesZero) {
  CreateManager();
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);
  state[3] = 0;  // a scene acted on it
  Step();
  EXPECT_EQ(state[3], 0) << "held, but no new press";
  // Events apply in the order queued, so release then press within one step ends at 1, while the
  // tap further down ends at 0.
  Key(Key::Left, false);
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);

  Tap(Key::Space);
  Key(Key::Left, false);
  Step();
  EXPECT_EQ(state[7], 0);
  EXPECT_EQ(state[3], 0);
}

TEST_F(InputTest, DefaultKeysDriveTheirFlags) {
  CreateManager();
  const std::pair<int, int> keys[] = {{Key::Left, 3},  {Key::Right, 4},  {Key::Up, 5},
                                      {Key::Down, 6},  {Key::Space, 7},  {Key::Return, 7},
                                      {Key::B, 8},     {Key::Escape, 8}, {Key::Z, 9},
                                      {Key::F1, 10},   {Key::F5, 11},    {Key::F12, 12}};
  for (auto [key, flag] : keys) {
    // Space and Return share flag 7, and B and Escape share 8, so a flag left over from one key
    // could hide a failure of the next.
    state.fill(0);
    Key(key, true);
    Step();
    EXPECT_EQ(state[flag], 1) << "scancode " << key;
    Key(key, false);
    Step();
    EXPECT_EQ(state[flag], 0) << "scancode " << key;
  }
}

TEST_F(InputTest, SpaceAndPadFireBothHeldReleasingOneClearsDecide) {
  CreateManager();
  AddPad(1);
  Key(Key::Space, true);
  Pad(1, PadButton::A, true);
  Step();
  EXPECT_EQ(state[7], 1);
  Key(Key::Space, false);  // the pad's A is still down: the last event wins
  Step();
  EXPECT_EQ(state[7], 0);
}

TEST_F(InputTest, StickSetsDirectionOnlyNearItsEnds) {
  CreateManager();
  AddPad(1);
  struct StickCase { int value; int left, right; };
  // The rows depend on their order, because the stick's zone carries over from one to the next.
  // Entering the left end takes a value somewhere below 150, but leaving it takes more than 150:
  // after 1, the value 150 keeps the flag, 250 drops it, and the second 150 does not bring it
  // back. The right end mirrors this, with 1850 still inside and 1750 out.
  const StickCase moves[] = {
      {1000, 0, 0}, {1500, 0, 0}, {1999, 0, 1}, {1000, 0, 0}, {1, 1, 0},
      {150, 1, 0},  // still past the way back out of the end zone
      {250, 0, 0},  {150, 0, 0},  // not far enough to enter it again
      {100, 1, 0},  {2000, 0, 1}, {1850, 0, 1}, {1750, 0, 0},
  };
  for (const StickCase& m : moves) {
    Axis(1, PadAxis::LeftX, m.value);
    Step();
    EXPECT_EQ(state[3], m.left) << "value " << m.value;
    EXPECT_EQ(state[4], m.right) << "value " << m.value;
  }
  Axis(1, PadAxis::LeftY, 0);  // stick up = forward
  Step();
  EXPECT_EQ(state[5], 1);
}

TEST_F(InputTest, JitteryStickDoesNotClearAHeldKey) {
  CreateManager();
  AddPad(1);
  Key(Key::Left, true);
  Step();
  // ApplyActionEvent clears both turn flags for a middle value such as 1000, so the manager must
  // not pass on movement that stays around the centre, or a drifting stick would cancel the key.
  for (int v : {1040, 980, 1090, 1200, 930, 1000}) {
    Axis(1, PadAxis::LeftX, v);
    Step();
    EXPECT_EQ(state[3], 1) << "value " << v;
  }
}

TEST_F(InputTest, TriggerBoundAsButtonFiresAtFullPull) {
  CreateManager();
  AddPad(1);
  Axis(1, PadAxis::TriggerRight, 1600);
  Step();
  EXPECT_EQ(state[7], 0);
  Axis(1, PadAxis::TriggerRight, 2000);
  Step();
  EXPECT_EQ(state[7], 1);
  Axis(1, PadAxis::TriggerRight, 1000);
  Step();
  EXPECT_EQ(state[7], 0);
}

TEST_F(InputTest, MinimisedReadsNothingAndKeepsFlags) {
  CreateManager();
  Key(Key::Left, true);
  Key(Key::Z, true);
  Step();
  // Right stays down through the restore yet never sets flag 4, since its press fell in the
  // disabled step.
  Key(Key::Right, true);
  Key(Key::Z, false);
  Step(0);
  EXPECT_EQ(state[3], 1);
  EXPECT_EQ(state[4], 0);
  EXPECT_EQ(state[9], 1);
  // Restored: what happened meanwhile is not replayed, but a control let go
  // meanwhile no longer holds its flag.
  Step(1);
  EXPECT_EQ(state[3], 1);
  EXPECT_EQ(state[4], 0);
  EXPECT_EQ(state[9], 0);
}

TEST_F(InputTest, UnpluggedPadIsRetriedBoundedlyAndOthersStillRead) {
  CreateManager();
  AddPad(1);
  AddPad(2);
  Pad(1, PadButton::X, true);
  Step();
  EXPECT_EQ(state[9], 1);
  // Taken as a baseline because attempts made before the unplugging count too; after it, each step
  // may add exactly kAcquireRetries.
  const int before = manager.AcquireAttempts();

  RemovePad(1);  // it keeps its slot and reports lost input
  Pad(2, PadButton::A, true);
  Key(Key::Up, true);
  Step();
  EXPECT_EQ(state[7], 1) << "the pad after the lost one is read in the same step";
  EXPECT_EQ(state[5], 1);
  EXPECT_EQ(state[9], 0) << "what the unplugged pad held is let go";
  EXPECT_EQ(manager.AcquireAttempts() - before, InputDeviceManager::kAcquireRetries);
  Step();
  EXPECT_EQ(manager.AcquireAttempts() - before, 2 * InputDeviceManager::kAcquireRetries);
  EXPECT_EQ(state[7], 1);
}

TEST_F(InputTest, AtMostSixteenDevicesAndAFreedSlotIsReused) {
  CreateManager();
  for (int pad = 1; pad <= 20; ++pad) AddPad(pad);
  Step();
  EXPECT_EQ(manager.DeviceCount(), 16);  // the keyboard and 15 pads
  Pad(16, PadButton::A, true);
  Step();
  EXPECT_EQ(state[7], 0) << "pad 16 found no slot";
  Pad(15, PadButton::A, true);
  Step();
  EXPECT_EQ(state[7], 1);

  RemovePad(3);
  // The removal, the new pad and its first press all arrive in one step, so the slot must be free
  // again before the press is read.
  AddPad(21);
  Pad(21, PadButton::B, true);
  Step();
  EXPECT_EQ(manager.DeviceCount(), 16);
  EXPECT_EQ(state[8], 1) << "the new pad took the unplugged one's slot";
}

// Letting go of what an unplugged pad held leaves the flags of held mouse
// buttons alone; a released mouse button's flag goes with the next let-go.
TEST_F(InputTest, AHeldMouseButtonKeepsItsFlagWhenDevicesAreLetGo) {
  CreateManager();
  AddPad(1);
  Step();
  for (int flag : {ActionId::Decide, ActionId::Cancel}) {
    manager.SetMouseButtonHeld(flag, true);
    state[flag] = 1;
  }
  Pad(1, PadButton::X, true);  // homing fire
  Step();
  // Stops the test here on failure, as the later check for 0 would prove nothing if the flag had
  // never been set.
  ASSERT_EQ(state[ActionId::Homing], 1);
  RemovePad(1);
  Step();
  EXPECT_EQ(state[ActionId::Homing], 0);
  EXPECT_EQ(state[ActionId::Decide], 1);
  EXPECT_EQ(state[ActionId::Cancel], 1);

  manager.SetMouseButtonHeld(ActionId::Cancel, false);
  // Pad 2 never presses anything; unplugging it is enough to set off the let-go that clears
  // Cancel.
  AddPad(2);
  Step();
  RemovePad(2);
  Step();
  EXPECT_EQ(state[ActionId::Decide], 1);
  EXPECT_EQ(state[ActionId::Cancel], 0);
}

TEST_F(InputTest, AHundredEventsPerDevicePerStep) {
  CreateManager();
  AddPad(1);
  // Fills the keyboard's buffer exactly: 50 presses and 50 releases, ending with Tab up.
  for (int i = 0; i < 100; ++i) Key(Key::Tab, i % 2 == 0);  // bound to nothing
  Key(Key::Left, true);  // the 101st: no room
  Pad(1, PadButton::DpadRight, true);  // another device has its own buffer
  Step();
  EXPECT_EQ(state[3], 0);
  EXPECT_EQ(state[4], 1);
  // The last poll emptied the buffer, so both events fit now.
  Key(Key::Left, false);
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);
}

TEST_F(InputTest, WithoutCreateOrHostPollDoesNothing) {
  state[7] = 1;
  manager.Poll(state, 1);
  EXPECT_EQ(state[7], 1);
  EXPECT_EQ(manager.ConfigureDevices(), kFail);
}

}  // namespace
