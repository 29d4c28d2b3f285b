/*
 * Drives the key configuration screen with queued input and checks the bindings, the saved file
 * and the game state afterwards. ConfigureDevices() returns only once the screen has closed, so a
 * test queues its whole script, including the closing OK, Cancel, Escape or Close, before the
 * call. A press meant for the game is queued after it and read with Step(). The last test feeds
 * KeyConfigScreen directly, without a manager.
 */
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "engine/KeyConfigScreen.h"
#include "platform/ConfigFile.h"
#include "platform/GamePath.h"

namespace {

// A row on the screen, not an ActionId: this row's action reports through state[3].
constexpr int kTurnLeftRow = 9;  // "左旋回", in declaration order
constexpr int kOkRow = 16;

class KeyConfigTest : public InputTest {
 protected:
  void Down(int times) {
    for (int i = 0; i < times; ++i) Tap(Key::Down);
  }
  // Rebind "左旋回" to the A key and confirm with OK.
  void QueueRebindTurnLeftToA() {
    Down(kTurnLeftRow);
    Tap(Key::Return);
    Tap(Key::A);
    // The selection stays on the row that was bound, so 16 - 9 = 7 steps lead to OK.
    Down(kOkRow - kTurnLeftRow);
    Key(Key::Return, true);  // its release comes after the screen
  }
};

TEST_F(KeyConfigTest, RebindingActsAtOnceIsSavedAndReloaded) {
  CreateManager();
  QueueRebindTurnLeftToA();
  EXPECT_EQ(manager.ConfigureDevices(), kOk);
  EXPECT_GE(device.presentCount, 1) << "the screen drew itself";
  EXPECT_EQ(manager.GetBindings().key[ActionId::TurnLeft], Key::A);

  Key(Key::Return, false);
  Key(Key::A, true);
  Key(Key::Left, true);
  Step();
  EXPECT_EQ(state[3], 1);
  // state[7] is the slot Decide drives, and Return is its default key. The Return that pressed OK
  // must not reach the game as a decision.
  EXPECT_EQ(state[7], 0);
  Key(Key::A, false);
  Step();
  EXPECT_EQ(state[3], 0) << "Left no longer turns: only A did";

  ASSERT_TRUE(std::filesystem::exists(BindingsPath()));
  // A second manager for the same map id has only the saved file to learn the change from.
  InputDeviceManager again;
  again.Create(kMapId, &host, &device, "x", BuildActionMap());
  EXPECT_EQ(again.GetBindings(), manager.GetBindings());
  again.Release();
}

TEST_F(KeyConfigTest, CancelKeepsTheOldBindings) {
  CreateManager();
  Down(kTurnLeftRow);
  Tap(Key::Return);
  Tap(Key::A);
  // Cancel sits one row below OK: 17 - 9 = 8 steps.
  Down(kOkRow + 1 - kTurnLeftRow);  // the Cancel item
  Tap(Key::Return);
  EXPECT_EQ(manager.ConfigureDevices(), kOk);
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
  EXPECT_FALSE(std::filesystem::exists(BindingsPath()));

  Tap(Key::Escape);  // Escape outside a binding is Cancel too
  EXPECT_EQ(manager.ConfigureDevices(), kOk);
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
}

TEST_F(KeyConfigTest, CloseRequestCancelsAndIsPassedOn) {
  CreateManager();
  Down(kTurnLeftRow);
  Tap(Key::Return);
  // Posted while the screen waits for a control, the state in which a close request could most
  // easily be taken for input.
  host.Post(platform::MessageId::Close);
  EXPECT_EQ(manager.ConfigureDevices(), kOk);
  EXPECT_EQ(manager.GetBindings(), DefaultBindings());
  platform::Message m;
  // The screen consumed the message, so it has to queue it again; otherwise the game's own loop
  // would never learn that the window is to close.
  ASSERT_TRUE(host.PeekMessage());
  ASSERT_TRUE(host.GetMessage(m));
  EXPECT_EQ(m.id, platform::MessageId::Close);
}

TEST_F(KeyConfigTest, PadBindsAxesAndButtons) {
  CreateManager();
  AddPad(1);
  Step();
  // With the pad only: the stick picks rows, A starts binding.
  Axis(1, PadAxis::LeftY, 2000);  // row 1 "前後移動"
  // 1000 is the rest position of an axis in these tests, with 0 and 2000 at its ends.
  Axis(1, PadAxis::LeftY, 1000);
  Pad(1, PadButton::A, true);
  Pad(1, PadButton::A, false);
  Pad(1, PadButton::Y, true);     // refused: an axis action takes an axis
  Axis(1, PadAxis::RightY, 0);    // taken
  Axis(1, PadAxis::RightY, 1000);
  Pad(1, PadButton::DpadDown, true);  // row 2 "決定"
  Pad(1, PadButton::A, true);
  Axis(1, PadAxis::TriggerLeft, 2000);  // a trigger as a button
  Axis(1, PadAxis::TriggerLeft, 1000);
  // Four presses from row 2 go 1, 0, 17 (Cancel), 16 (OK). A repeated press event moves the
  // selection even without a release between.
  Pad(1, PadButton::DpadUp, true);
  Pad(1, PadButton::DpadUp, true);
  Pad(1, PadButton::DpadUp, true);  // wraps to Cancel, then up to OK
  Pad(1, PadButton::DpadUp, true);
  Pad(1, PadButton::A, true);
  EXPECT_EQ(manager.ConfigureDevices(), kOk);
  const Bindings& b = manager.GetBindings();
  // The action decides how an axis is stored: whole for MoveAxis, only the plus half for Decide,
  // which acts as a button. Y is still with Homing2 because the refused press took nothing from
  // it.
  EXPECT_EQ(b.pad[ActionId::MoveAxis], (PadControl{PadControl::Kind::Axis, PadAxis::RightY}));
  EXPECT_EQ(b.pad[ActionId::Decide], (PadControl{PadControl::Kind::AxisPlus, PadAxis::TriggerLeft}));
  EXPECT_EQ(b.pad[ActionId::Homing2], (PadControl{PadControl::Kind::Button, PadButton::Y}));

  Axis(1, PadAxis::RightY, 0);
  Axis(1, PadAxis::TriggerLeft, 2000);
  Step();
  EXPECT_EQ(state[5], 1);
  EXPECT_EQ(state[7], 1);
}

TEST_F(KeyConfigTest, HeldControlsLetGoDuringTheScreenDoNotStick) {
  CreateManager();
  Key(Key::Right, true);
  Step();
  ASSERT_EQ(state[4], 1);
  // The screen reads this release, not the game loop. If the manager kept its earlier idea of the
  // key, Right would go on turning the tank after the screen closed.
  Key(Key::Right, false);  // let go while the screen is open
  Tap(Key::Escape);
  IgnoreFailure(manager.ConfigureDevices(),
      "bindings that cannot be saved are named on standard error");
  Step();
  EXPECT_EQ(state[4], 0);
}

TEST_F(KeyConfigTest, SaveFailureStillActsAndIsReported) {
  CreateManager();
  QueueRebindTurnLeftToA();
  // Makes the save fail at its "rename" step. The injector outlives the call, so it is cleared
  // before the first check.
  platform::SetWriteFaultInjector([](const char* step) { return std::string(step) == "rename"; });
  const Result r = manager.ConfigureDevices();
  platform::SetWriteFaultInjector(nullptr);
  // The failure concerns the file only: the new binding is in force although nothing was written
  // at the final path.
  EXPECT_EQ(r, kFail);
  EXPECT_EQ(manager.GetBindings().key[ActionId::TurnLeft], Key::A);
  EXPECT_FALSE(std::filesystem::exists(BindingsPath()));
}

TEST(KeyConfigScreenModelTest, EscapeWhileBindingOnlyStopsTheBinding) {
  KeyConfigScreen screen(BuildActionMap(), DefaultBindings(), "Map");
  auto key = [&](int code) { screen.OnControl({ControlEvent::Type::Key, code, 1}); };
  key(Key::Down);
  key(Key::Down);  // "決定／ノーマルミサイルボタン"
  key(Key::Return);
  EXPECT_EQ(screen.GetMode(), KeyConfigScreen::Mode::Binding);
  // Escape has two meanings: here it leaves Binding for Choosing, and only from Choosing does it
  // cancel the screen.
  key(Key::Escape);
  EXPECT_EQ(screen.GetMode(), KeyConfigScreen::Mode::Choosing);
  EXPECT_EQ(screen.Working(), DefaultBindings());
  EXPECT_EQ(screen.KeyboardText(0), "---");     // an axis has no key
  EXPECT_EQ(screen.KeyboardText(2), "Return");
  EXPECT_EQ(screen.PadText(2), "A");
  // From row 2 the three presses go to 1, to 0, and past the top to the last row.
  key(Key::Up);
  key(Key::Up);
  key(Key::Up);
  EXPECT_EQ(screen.Selected(), screen.CancelRow()) << "wraps around";
}

}  // namespace
