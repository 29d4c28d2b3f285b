/*
 * Runs the key-configuration dialogue one control event at a time, and draws it. OnControl hands
 * an event by the current mode either to row selection or to Bind, which edits only a working copy
 * of the bindings, so a cancelled dialogue has nothing to undo. The drawing half reads rows, texts
 * and selection from the dialogue on each frame; its labels and panels are built once, on the
 * first.
 */
#include "engine/KeyConfigScreen.h"

#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"
#include "platform/GraphicsDevice.h"

namespace {

// The axis test cannot share a check for a nonzero value: 0 is the pushed-up end, 2000 the
// opposite one. Both are compared exactly, which relies on values that arrive already zoned.
bool IsUp(const ControlEvent& e) {
  return (e.type == ControlEvent::Type::Key && e.code == Key::Up && e.value) ||
         (e.type == ControlEvent::Type::Button && e.code == PadButton::DpadUp && e.value) ||
         (e.type == ControlEvent::Type::Axis && e.code == PadAxis::LeftY && e.value == 0);
}
bool IsDown(const ControlEvent& e) {
  return (e.type == ControlEvent::Type::Key && e.code == Key::Down && e.value) ||
         (e.type == ControlEvent::Type::Button && e.code == PadButton::DpadDown && e.value) ||
         (e.type == ControlEvent::Type::Axis && e.code == PadAxis::LeftY && e.value == 2000);
}
bool IsActivate(const ControlEvent& e) {
  if (!e.value) return false;
  return (e.type == ControlEvent::Type::Key && (e.code == Key::Return || e.code == Key::KeypadEnter)) ||
         (e.type == ControlEvent::Type::Button && e.code == PadButton::A);
}
bool IsBack(const ControlEvent& e) {
  if (!e.value) return false;
  return (e.type == ControlEvent::Type::Key && e.code == Key::Escape) ||
         (e.type == ControlEvent::Type::Button && e.code == PadButton::B);
}

}  // namespace

KeyConfigScreen::KeyConfigScreen(std::vector<Action> actions, const Bindings& current,
                                 std::string title)
    : actions_(std::move(actions)), working_(current), title_(std::move(title)) {}

void KeyConfigScreen::Cancel() {
  // Once the screen is finished the result stands: a cancel arriving after OK leaves Accepted in
  // place.
  if (!Done()) mode_ = Mode::Cancelled;
}

void KeyConfigScreen::OnControl(const ControlEvent& e) {
  // The mode is read once per event, so the press that starts the wait in Activate is not also
  // offered to Bind.
  switch (mode_) {
    case Mode::Choosing:
      if (IsUp(e)) Move(-1);
      else if (IsDown(e)) Move(1);
      else if (IsActivate(e)) Activate();
      else if (IsBack(e)) mode_ = Mode::Cancelled;
      break;
    case Mode::Binding:
      Bind(e);
      break;
    default:
      break;  // finished: late events belong to no one
  }
}

void KeyConfigScreen::Move(int delta) {
  const int n = RowCount();
  // The remainder of a negative number is negative in C++, hence the added n. With 10 actions n is
  // 12: going up from row 0 gives -1, then 11, the Cancel row.
  selected_ = ((selected_ + delta) % n + n) % n;
  refused_ = false;
}

void KeyConfigScreen::Activate() {
  if (selected_ == OkRow()) mode_ = Mode::Accepted;
  else if (selected_ == CancelRow()) mode_ = Mode::Cancelled;
  else {
    // Only an action row gets here, so Bind can index actions_ with selected_ unchecked; the
    // selection does not move during the wait.
    mode_ = Mode::Binding;
    refused_ = false;
  }
}

void KeyConfigScreen::Bind(const ControlEvent& e) {
  const int id = actions_[selected_].actionId;
  bool bound = false;
  switch (e.type) {
    case ControlEvent::Type::Key:
      if (!e.value) return;  // the release of the key that started the wait
      if (e.code == Key::Escape) {
        mode_ = Mode::Choosing;
        refused_ = false;
        return;
      }
      bound = BindKey(working_, id, e.code);
      break;
    case ControlEvent::Type::Button:
      if (!e.value) return;
      bound = BindPad(working_, id, {PadControl::Kind::Button, e.code});
      break;
    case ControlEvent::Type::Axis: {
      if (e.value != 0 && e.value != 2000) return;  // back to the centre
      const bool axisAction = IsAxisSemantic(actions_[selected_].semantic);
      // An axis action takes the whole axis, whichever end was pushed. Any other action takes just
      // that end: the left stick pushed up (value 0) becomes AxisMinus on LeftY.
      PadControl c{axisAction ? PadControl::Kind::Axis
                              : (e.value == 0 ? PadControl::Kind::AxisMinus
                                              : PadControl::Kind::AxisPlus),
                   e.code};
      bound = BindPad(working_, id, c);
      break;
    }
  }
  // A refused control keeps the wait open, so the player can offer another at once; refused_
  // switches the hint.
  refused_ = !bound;
  if (bound) mode_ = Mode::Choosing;
}

std::string KeyConfigScreen::KeyboardText(int row) const {
  if (row < 0 || row >= OkRow()) return "";
  const Action& a = actions_[row];
  if (IsAxisSemantic(a.semantic)) return "---";
  // Bindings are indexed by action id, not by row.
  return KeyDisplayName(working_.key[a.actionId]);
}

std::string KeyConfigScreen::PadText(int row) const {
  if (row < 0 || row >= OkRow()) return "";
  return PadDisplayName(working_.pad[actions_[row].actionId]);
}

std::string KeyConfigScreen::HintText() const {
  if (mode_ == Mode::Binding) {
    if (refused_) return "この項目にはスティックかトリガーを倒して割り当ててください（Escで中止）";
    return "割り当てるキー・ボタンを押すかスティックを倒してください（Escで中止）";
  }
  return "↑↓：選択　Enter／A：変更・決定　Esc／B：キャンセル";
}

// --- drawing

KeyConfigView::KeyConfigView() = default;
// Defined here, where Sprite and TextLabel are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
KeyConfigView::~KeyConfigView() = default;

namespace {

std::unique_ptr<TextLabel> MakeLabel(int pointSize, float x, float y) {
  auto label = std::make_unique<TextLabel>();
  label->Create("ＭＳ ゴシック", pointSize, 1);
  label->SetColor(255, 255, 255, 255);
  label->x = x;
  label->y = y;
  return label;
}

std::unique_ptr<Sprite> MakePanel(float x, float y, float w, float h) {
  auto s = std::make_unique<Sprite>();
  s->Init(x, y, 0.5f, w, h, 0, 255, 0);
  s->SetTexture("Nothing");
  return s;
}

constexpr float kLabelX = 48, kKeyX = 430, kPadX = 600;

}  // namespace

void KeyConfigView::EnsureCreated(const KeyConfigScreen& screen) {
  // title_ marks the widgets as built. The row labels are counted from the first screen drawn and
  // DrawFrame indexes them by row, so a view must not later be given a screen with more actions.
  if (title_) return;
  panel_ = MakePanel(24, 16, 752, 568);
  panel_->SetColor(230, 16, 24, 48);
  highlight_ = MakePanel(36, 0, 728, kRowHeight);
  title_ = MakeLabel(16, kLabelX, 26);
  headers_[0] = MakeLabel(12, kLabelX, 54);
  headers_[1] = MakeLabel(12, kKeyX, 54);
  headers_[2] = MakeLabel(12, kPadX, 54);
  headers_[0]->SetText("操作");
  headers_[1]->SetText("キーボード");
  headers_[2]->SetText("コントローラ");
  for (auto& h : headers_) h->SetColor(255, 160, 200, 255);
  const float xs[3] = {kLabelX, kKeyX, kPadX};
  // Row 2 gets its text at 76 + 2 * 24 + 3 = 127. Sixteen rows end at 460, still above the buttons
  // at 482.
  for (int row = 0; row < screen.OkRow(); ++row)
    for (int c = 0; c < 3; ++c)
      rows_[c].push_back(MakeLabel(12, xs[c], static_cast<float>(kFirstRowY + row * kRowHeight + 3)));
  ok_ = MakeLabel(14, 300, kButtonsY + 3);
  ok_->SetText("ＯＫ");
  cancel_ = MakeLabel(14, 440, kButtonsY + 3);
  cancel_->SetText("キャンセル");
  hint_ = MakeLabel(12, kLabelX, 540);
}

void KeyConfigView::DrawFrame(gfx::GraphicsDevice& device, const KeyConfigScreen& screen) {
  EnsureCreated(screen);
  title_->SetText(screen.Title());
  for (int row = 0; row < screen.OkRow(); ++row) {
    rows_[0][row]->SetText(screen.Actions()[row].label);
    rows_[1][row]->SetText(screen.KeyboardText(row));
    rows_[2][row]->SetText(screen.PadText(row));
  }
  hint_->SetText(screen.HintText());

  const int sel = screen.Selected();
  if (sel < screen.OkRow()) {
    highlight_->SetPosition(36, static_cast<float>(kFirstRowY + sel * kRowHeight), 0.4f);
    highlight_->SetSize(728, kRowHeight, 0);
  } else {
    highlight_->SetPosition(sel == screen.OkRow() ? 280.0f : 420.0f, kButtonsY, 0.4f);
    highlight_->SetSize(sel == screen.OkRow() ? 100.0f : 160.0f, 30, 0);
  }
  if (screen.GetMode() == KeyConfigScreen::Mode::Binding) highlight_->SetColor(230, 170, 90, 30);
  else highlight_->SetColor(200, 50, 80, 160);

  device.Clear(0xFF000000u, 1.0f);
  device.BeginScene();
  panel_->Render();
  highlight_->Render();
  title_->Draw(nullptr);
  for (auto& h : headers_) h->Draw(nullptr);
  for (auto& column : rows_)
    for (auto& label : column) label->Draw(nullptr);
  ok_->Draw(nullptr);
  cancel_->Draw(nullptr);
  hint_->Draw(nullptr);
  device.EndScene();
  device.Present();
}
