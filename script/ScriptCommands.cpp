// The script's presentation commands: the parts of the message box, the line
// length, fades, sound effects and music, the key configuration, textures,
// the picture layers and "Clear". Each advances past its arguments and lets
// the next statement follow, except a fade, which waits.
#include <cstdint>

#include "data/NumberScan.h"
#include "engine/InputDeviceManager.h"
#include "engine/MusicPlayer.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextLabel.h"
#include "engine/TextureManager.h"
#include "script/MessageWindow.h"

namespace {

constexpr int kDecideFlag = 7;

// The match is exact and case-sensitive: of "FadeIn", "fadein" and "FADEIN", the last matches
// neither spelling.
bool Is(const std::string& word, const char* a, const char* b) { return word == a || word == b; }

std::int32_t ReadInt(const std::string& word) {
  // The result of the scan is dropped, so this starting 0 is what keeps a missing word from giving
  // an uninitialised number.
  std::int32_t value = 0;
  ScanInt(word, value);
  return value;
}

}  // namespace

// The list has to stay in step with DoCommand. That method has no branch for unknown words:
// whatever its tests do not catch is handled as a texture command, so a word added only here would
// end up there.
bool MessageWindow::IsCommandWord(const std::string& w) const {
  static const char* const kWords[] = {
      "autonewline", "setposition", "newlinecharnum", "on", "off", "キーコンフィグ",
      "FadeIn", "fadein", "FadeOut", "fadeout", "MIDILoad", "SELoad", "volume",
      "MIDIPlay", "MIDIStop", "SEPlay", "TexLoad", "texload", "TexUnload"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

MessageWindow::Outcome MessageWindow::DoCommand(const std::string& w) {
  // This is a copy, since Word returns a reference into the token list and the list may be
  // replaced. Past the end of the script it is empty.
  const std::string arg = cursor_.Word(1);
  if (w == "autonewline") {
    // Any other argument leaves the setting as it was, yet both words are still consumed.
    if (arg == "on") autoLineBreak_ = 1;
    else if (arg == "off") autoLineBreak_ = 0;
    return Advance(2);
  }
  if (w == "setposition") return DoSetPosition();
  if (w == "newlinecharnum") {
    // A word that is no number means no automatic breaks (length 0).
    std::int32_t length = 0;
    lineLength_ = ScanInt(arg, length) ? length : 0;
    return Advance(2);
  }
  if (w == "on" || w == "off") {
    SetShowFlag(arg, w == "on" ? 1 : 0);
    return Advance(2);
  }
  if (w == "キーコンフィグ") {
    if (input_) IgnoreFailure(input_->ConfigureDevices(),
        "bindings that cannot be saved are named on standard error");
    // The key that closed the screen must not also turn the page.
    if (inputState_) inputState_[kDecideFlag] = 0;
    return Advance(1);
  }
  if (Is(w, "FadeIn", "fadein")) return StartFade(1);
  if (Is(w, "FadeOut", "fadeout")) return StartFade(0);
  // Nothing is loaded here; the command word and its two arguments are merely stepped over.
  // MIDIPlay builds the file name from its own argument.
  if (w == "MIDILoad") return Advance(3);
  if (w == "SELoad") {
    if (sounds_ && IsScriptPathWord(arg)) IgnoreFailure(sounds_->Load(arg, cursor_.Word(2), 1, 0, 0),
        "a sound that does not load stays silent");
    return Advance(3);
  }
  if (w == "volume") {
    // The number is read in 64 bits and clamped to -10000..0 before it is narrowed to int. So
    // 3000000000, which an int cannot hold, becomes 0, and -20000 becomes -10000.
    std::int64_t volume = 0;
    ScanInt64(arg, volume);
    if (volume < -10000) volume = -10000;
    if (volume > 0) volume = 0;
    if (music_) IgnoreFailure(music_->SetVolume(static_cast<int>(volume)),
        "without music there is no volume");
    return Advance(2);
  }
  if (w == "MIDIPlay") {
    if (music_ && IsScriptPathWord(arg)) IgnoreFailure(music_->Play(arg + ".mid"),
        "a missing tune leaves the music as it was");
    return Advance(2);
  }
  if (w == "MIDIStop") {
    if (music_) music_->Stop();
    return Advance(1);
  }
  if (w == "SEPlay") {
    if (sounds_) IgnoreFailure(sounds_->Play(arg), "an unknown sound plays as silence");
    return Advance(2);
  }
  // "TexLoad" / "TexUnload": the texture manager keeps every texture until
  // exit, so these only check the name.
  auto found = pictures_.find(arg);
  // An unknown picture name fails the command without advancing past it, unlike the sound commands
  // above, which step over a bad argument.
  if (found == pictures_.end()) return Return(kFail);
  if (Is(w, "TexLoad", "texload")) {
    IgnoreFailure(TextureManager::Unload(found->second),
        "a picture that is not held has nothing to release");
    TextureManager::Load(found->second);
  } else {
    IgnoreFailure(TextureManager::Unload(found->second),
        "a picture that is not held has nothing to release");
  }
  return Advance(2);
}

// An element that matches none of the four names changes nothing; the caller steps over it all the
// same.
void MessageWindow::SetShowFlag(const std::string& element, int value) {
  if (element == "charapic") show_[static_cast<int>(Shown::kPortrait)] = value;
  else if (element == "charapicframe") show_[static_cast<int>(Shown::kPortraitFrame)] = value;
  else if (element == "serifu") show_[static_cast<int>(Shown::kText)] = value;
  else if (element == "serifuframe") show_[static_cast<int>(Shown::kMessageFrame)] = value;
}

// "setposition" element ("default" | x y)
MessageWindow::Outcome MessageWindow::DoSetPosition() {
  const std::string element = cursor_.Word(1);
  // This also decides how long the statement is: "setposition serifu default" takes three words,
  // "setposition serifu 60 335" takes four.
  const bool byDefault = cursor_.Is("default", 2);
  const LayoutRect* rect = nullptr;
  Sprite* sprite = nullptr;
  if (element == "charapic") rect = &layout_.portrait, sprite = portrait_.get();
  else if (element == "charapicframe") rect = &layout_.portraitFrame, sprite = portraitFrame_.get();
  else if (element == "serifuframe") rect = &layout_.messageFrame, sprite = messageFrame_.get();
  const bool isText = element == "serifu";
  // An unknown element moves nothing, but its words are still skipped below so that the cursor
  // lands on the next statement.
  if (rect || isText) {
    int x = 0, y = 0;
    if (byDefault) {
      const LayoutRect& frame = layout_.messageFrame;
      // The text has no rectangle of its own in this method, so its default is an offset from the
      // message frame: a frame at (40, 300) puts the text at (60, 335). The casts drop any
      // fraction.
      x = static_cast<int>(isText ? frame.x + 20 : rect->x);
      y = static_cast<int>(isText ? frame.y + 35 : rect->y);
    } else {
      x = ReadInt(cursor_.Word(2));
      y = ReadInt(cursor_.Word(3));
    }
    if (sprite) sprite->SetPosition(static_cast<float>(x), static_cast<float>(y), 1.0f);
    if (isText && text_) {
      text_->x = static_cast<float>(x);
      text_->y = static_cast<float>(y);
      text_->z = 1.0f;
    }
  }
  return Advance(byDefault ? 3 : 4);
}

// "FadeIn" / "FadeOut" target: the script waits until the fade has run.
MessageWindow::Outcome MessageWindow::StartFade(int direction) {
  const std::string target = cursor_.Word(1);
  if (Is(target, "Volume", "volume")) {
    // The music fade has its own set of fields, so starting one leaves the picture fade's lists
    // and stage untouched, and the other way round.
    musicFadeOn_ = 1;
    musicFadeDirection_ = direction;
    musicFadeStage_ = 0;
  } else {
    // Both lists are emptied first because an unknown target fills neither, and the test below
    // recognises it by the empty sprite list. It also drops a label left by an earlier "All".
    fadedSprites_.clear();
    fadedLabels_.clear();
    if (Is(target, "Right", "right")) fadedSprites_ = {right_.get()};
    else if (Is(target, "Center", "center")) fadedSprites_ = {center_.get()};
    else if (Is(target, "Left", "left")) fadedSprites_ = {left_.get()};
    else if (Is(target, "Images", "images"))
      fadedSprites_ = {right_.get(), center_.get(), left_.get(), wideCenter_.get(), bg_.get()};
    else if (Is(target, "All", "all")) {
      fadedSprites_ = {right_.get(), center_.get(), left_.get(), wideCenter_.get(), bg_.get(),
                       portraitFrame_.get(), portrait_.get(), messageFrame_.get(), poly1_.get()};
      fadedLabels_ = {text_.get()};
    }
    // Nothing to fade (an unknown target, or no graphics): no wait at all.
    if (fadedSprites_.empty() || !fadedSprites_.back()) {
      fadedSprites_.clear();
      fadedLabels_.clear();
      return Advance(2);
    }
    pictureFadeOn_ = 1;
    pictureFadeDirection_ = direction;
    pictureFadeStage_ = 0;
  }
  // The cursor moves on before the wait, so that the script resumes after the target and does not
  // start the same fade again. If Advance itself asks to return, its result is passed on;
  // otherwise the interpreter is left with kOk instead of running the next statement.
  const Outcome advanced = Advance(2);
  return advanced.kind == Outcome::kReturn ? advanced : Return(kOk);
}

// "Texture" name file: points a picture name at a file.
MessageWindow::Outcome MessageWindow::DoTexture() {
  const std::string name = cursor_.Word(1);
  const std::string file = cursor_.Word(2);
  // An empty name or a refused path leaves the table unchanged, and the three words are skipped
  // anyway.
  if (!name.empty() && IsScriptPathWord(file)) {
    auto found = pictures_.find(name);
    if (found == pictures_.end()) {
      pictures_.emplace(name, file);
    } else {
      IgnoreFailure(TextureManager::Unload(file), "a picture that is not held has nothing to release");  // releases nothing: the old picture stays cached
      found->second = file;
    }
  }
  return Advance(3);
}

// "2dpoly1" x y w h picture, and the five layers' picture words.
MessageWindow::Outcome MessageWindow::DoPictureCommand(const std::string& w) {
  if (w == "2dpoly1") {
    if (poly1_) {
      poly1_->SetPosition(static_cast<float>(ReadInt(cursor_.Word(1))),
                          static_cast<float>(ReadInt(cursor_.Word(2))), 1.0f);
      poly1_->SetSize(static_cast<float>(ReadInt(cursor_.Word(3))),
                      static_cast<float>(ReadInt(cursor_.Word(4))), 0);
      ShowPicture(*poly1_, cursor_.Word(5));
    }
    return Advance(6);
  }
  Sprite* layer = nullptr;
  // "Left" is not tested for: every word that matches no other layer goes to the left one. The
  // caller must pass layer words only, and a new layer needs its own branch.
  if (Is(w, "BG", "bg")) layer = bg_.get();
  else if (Is(w, "Right", "right")) layer = right_.get();
  else if (Is(w, "Center", "center")) layer = center_.get();
  else if (Is(w, "WideCenter", "widecenter")) layer = wideCenter_.get();
  else layer = left_.get();
  if (layer) ShowPicture(*layer, cursor_.Word(1));
  return Advance(2);
}

// "Clear" Left | Right | Center | WideCenter | All
MessageWindow::Outcome MessageWindow::DoClear() {
  // The argument is read relative to the cursor, which must stand on the "Clear" word. DoMenu
  // relies on this when it finds "Clear" where a block should open.
  const std::string what = cursor_.Word(1);
  std::vector<Sprite*> cleared;
  if (Is(what, "Left", "left")) cleared = {left_.get()};
  else if (Is(what, "Right", "right")) cleared = {right_.get()};
  else if (Is(what, "Center", "center")) cleared = {center_.get()};
  else if (Is(what, "WideCenter", "widecenter")) cleared = {wideCenter_.get()};
  else if (Is(what, "All", "all"))
    cleared = {left_.get(), center_.get(), right_.get(), wideCenter_.get(), bg_.get(), poly1_.get()};
  // An unknown target leaves the list empty, so nothing happens. "All" covers the picture layers
  // and poly1_ but, unlike the fade of that name, not the portrait, the frames or the text.
  for (Sprite* s : cleared)
    if (s) s->SetTexture("Nothing");
  return Advance(2);
}
