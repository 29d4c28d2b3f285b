#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ActionMap.h"

namespace gfx {
class GraphicsDevice;
}
class TextLabel;
class Sprite;

// The key-configuration screen's state and rules, apart from its drawing so
// it can be driven without a window. Rows are the actions in declaration
// order, then OK, then Cancel. Up/Down (arrow keys, d-pad, left stick) pick
// a row; Return/A on an action waits for the control to bind, on OK or
// Cancel ends the screen; Escape/B ends it as Cancel. While waiting, the
// next key, button or stick push is bound (Escape gives up); the two axis
// actions take only a stick or trigger axis.
class KeyConfigScreen {
 public:
  enum class Mode { Choosing, Binding, Accepted, Cancelled };

  KeyConfigScreen(std::vector<Action> actions, const Bindings& current, std::string title);

  void OnControl(const ControlEvent& event);
  void Cancel();

  Mode GetMode() const { return mode_; }
  bool Done() const { return mode_ == Mode::Accepted || mode_ == Mode::Cancelled; }
  int Selected() const { return selected_; }
  int RowCount() const { return static_cast<int>(actions_.size()) + 2; }
  int OkRow() const { return static_cast<int>(actions_.size()); }
  int CancelRow() const { return OkRow() + 1; }
  const Bindings& Working() const { return working_; }
  const std::vector<Action>& Actions() const { return actions_; }
  const std::string& Title() const { return title_; }

  // Texts shown (CP932).
  std::string KeyboardText(int row) const;
  std::string PadText(int row) const;
  std::string HintText() const;

 private:
  void Move(int delta);
  void Activate();
  void Bind(const ControlEvent& event);

  std::vector<Action> actions_;
  Bindings working_;
  std::string title_;
  Mode mode_ = Mode::Choosing;
  int selected_ = 0;
  bool refused_ = false;  // the last control offered could not be bound
};

// Draws the screen with text labels and untextured sprites.
class KeyConfigView {
 public:
  KeyConfigView();
  ~KeyConfigView();
  KeyConfigView(const KeyConfigView&) = delete;
  KeyConfigView& operator=(const KeyConfigView&) = delete;

  // One whole frame: clear, begin, draw, end, present.
  void DrawFrame(gfx::GraphicsDevice& device, const KeyConfigScreen& screen);

  static constexpr int kFirstRowY = 76;
  static constexpr int kRowHeight = 24;
  static constexpr int kButtonsY = 482;

 private:
  void EnsureCreated(const KeyConfigScreen& screen);

  std::unique_ptr<Sprite> panel_, highlight_;
  std::unique_ptr<TextLabel> title_, hint_, headers_[3], ok_, cancel_;
  std::vector<std::unique_ptr<TextLabel>> rows_[3];
};
