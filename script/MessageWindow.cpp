// The message window's graphics and per-frame work: its parts, the layout,
// the typewriter, the picture and music fades, and the draw order.
#include "script/MessageWindow.h"

#include "engine/MusicPlayer.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextLabel.h"
#include "platform/Cp932.h"

// Creates, places, steps and draws the parts of the message box, and hands control back to the
// script when a fade is over. Init makes the parts, SetLayout places them and ReleaseGraphics
// destroys them; between those, StepFrame changes their state and Render draws it. The interpreter
// shares its state with both: it fills pageText_ and moves running_, while StepFrame moves
// typedCount_ and typing_, which Continue reads. A running fade holds back typing and the script
// until its last stage calls ExecuteScript.
MessageWindow* g_messageWindow = nullptr;

namespace {

constexpr float kPictureFadeInterval = 0.04f;
constexpr int kPictureFadeStep = 5;
// From -5000 to 0 in steps of 50 takes 100 steps. StepMusicFade has no timer, so the length of the
// fade follows the rate of StepFrame.
constexpr int kMusicFadeStep = 50;
constexpr int kMusicFadeFloor = -5000;
constexpr float kCursorFrameTime = 0.3f;

}  // namespace

MessageWindow::MessageWindow() {
  for (int n = 1; n <= 3; ++n)
    slots_[n - 1].fileName = "GameData\\Text\\savedata\\save" + std::to_string(n) + ".Dat";
}

// Has to be defined here, where the part classes are complete: the header only forward-declares
// them, and unique_ptr cannot delete an incomplete type.
MessageWindow::~MessageWindow() {
  ReleaseGraphics();
  buttonMenu_.Clear();
  fontMenu_.Clear();
}

// The services are borrowed: the window keeps the raw pointers and does not delete them, so they
// must outlive its use of them. The parts get no place here; SetLayout has to follow.
void MessageWindow::Init(TokenFile* tokenFile, InputDeviceManager* input, int* inputState,
                         MusicPlayer* music, SoundEffectManager* sounds,
                         const std::string& fontFace, int pointSize, int style) {
  tokenFile_ = tokenFile;
  input_ = input;
  inputState_ = inputState;
  music_ = music;
  sounds_ = sounds;
  // Nothing plays them; the first scene change releases them with the rest.
  if (sounds_) {
    IgnoreFailure(sounds_->Load("DirKey.wav", "方向キー音", 1, 0, 0),
        "a sound that does not load stays silent");
    IgnoreFailure(sounds_->Load("DecideKey.wav", "決定キー音", 1, 0, 0),
        "a sound that does not load stays silent");
  }
  scriptFolder_ = "GameData\\Text\\";
  portraitFrame_ = std::make_unique<Sprite>();
  portrait_ = std::make_unique<Sprite>();
  messageFrame_ = std::make_unique<Sprite>();
  text_ = std::make_unique<TextLabel>();
  text_->Create(fontFace, pointSize, style);
  menuText_ = std::make_unique<TextLabel>();
  menuText_->Create("ＭＳ ゴシック", 14, 1);
  pageCursor_ = std::make_unique<AnimatedSprite>();
  bg_ = std::make_unique<Sprite>();
  right_ = std::make_unique<Sprite>();
  left_ = std::make_unique<Sprite>();
  center_ = std::make_unique<Sprite>();
  wideCenter_ = std::make_unique<Sprite>();
  buttonPicture_ = std::make_unique<Sprite>();
  poly1_ = std::make_unique<Sprite>();
  portraitFrame_->SetTexture("MsgBox\\CharaPicFrame.dds");
  messageFrame_->SetTexture("MsgBox\\MsgBox.dds");
  pageCursor_->SetTexture("MsgBox\\Cursor.tga");
}

// The box and the background take the layout's alpha, while the four picture layers start at 255
// whatever it is.
void MessageWindow::SetLayout(const MessageWindowLayout& layout) {
  layout_ = layout;
  if (!bg_) return;  // before Init there is nothing to place
  const int alpha = layout.alpha;
  InitAt(*bg_, layout.background, alpha);
  InitAt(*portraitFrame_, layout.portraitFrame, alpha);
  InitAt(*portrait_, layout.portrait, alpha);
  InitAt(*messageFrame_, layout.messageFrame, alpha);
  const LayoutRect& frame = layout.messageFrame;
  // The texture holds four frames side by side, each a quarter of its width. The cursor sits near
  // the frame's lower right corner: a frame at x 10, y 300, 600 wide and 150 high puts it at 590,
  // 420.
  pageCursor_->SetFrames({{0, 0, 0.25f, 1}, {0.25f, 0, 0.5f, 1}, {0.5f, 0, 0.75f, 1},
                          {0.75f, 0, 1, 1}},
                         kCursorFrameTime, frame.x + frame.w - 20, frame.y + frame.h - 30, 0.9f,
                         24, 32, 0, alpha, 0);
  text_->SetColor(255, 255, 255, 255);
  text_->SetAlpha(alpha);
  text_->x = frame.x + 20;
  text_->y = frame.y + 35;
  menuText_->SetColor(255, 255, 255, 255);
  menuText_->SetAlpha(alpha);
  InitAt(*left_, layout.leftLayer, 255);
  InitAt(*center_, layout.centerLayer, 255);
  InitAt(*right_, layout.rightLayer, 255);
  InitAt(*wideCenter_, layout.wideCenterLayer, 255);
}

void MessageWindow::StepFrame() {
  if (!text_) return;
  for (Sprite* s : {portraitFrame_.get(), portrait_.get(), messageFrame_.get(), bg_.get(),
                    right_.get(), left_.get(), center_.get(), wideCenter_.get(),
                    buttonPicture_.get(), poly1_.get()})
    s->Update(0);
  pageCursor_->Update(0);
  if (pictureFadeOn_) StepPictureFade();
  if (musicFadeOn_) StepMusicFade();
  // Read after both fade steps on purpose: a fade that ends in this call has already run the
  // script on, so its new page can start typing at once. If the script began another fade, the
  // flag is set again and typing waits.
  const bool fading = pictureFadeOn_ || musicFadeOn_;
  if (!fading && running_) {
    // Counts are bytes, not characters. One character appears per call: a one-byte letter followed
    // by a two-byte one moves typedCount_ 0, 1, 3, and the call after that clears typing_. The
    // std::min keeps the count inside the text when the last byte is a lone lead byte.
    const int length = static_cast<int>(pageText_.size());
    if (typedCount_ < length) {
      typing_ = 1;
      const auto byte = static_cast<unsigned char>(pageText_[static_cast<size_t>(typedCount_)]);
      typedCount_ += platform::IsCp932LeadByte(byte) ? 2 : 1;
      text_->SetText(pageText_.substr(0, static_cast<size_t>(std::min(typedCount_, length))));
    } else {
      typing_ = 0;
    }
  }
  if (typing_ == 0 && running_ && !pictureFadeOn_ && !musicFadeOn_) pageCursor_->Animate();
}

// Stage 0 starts the timer, stage 1 changes the alpha once per interval, and stage 2 cleans up and
// resumes the script. Each call handles one stage, so the end comes one call after the last alpha
// change.
void MessageWindow::StepPictureFade() {
  switch (pictureFadeStage_) {
    case 0:
      pictureFadeTimer_.Reset();
      pictureFadeStage_ = 1;
      return;
    case 1: {
      if (pictureFadeTimer_.Elapsed() < kPictureFadeInterval) return;
      const int delta = pictureFadeDirection_ ? kPictureFadeStep : -kPictureFadeStep;
      for (TextLabel* l : fadedLabels_) l->AddAlpha(delta);
      for (Sprite* s : fadedSprites_) s->AddAlpha(delta);
      // A fade with nothing to fade has no alpha to wait for: it ends at once.
      bool complete = fadedSprites_.empty();
      if (!complete) {
        // The last sprite in the list decides for all sprites and labels. Fading in from 0, it
        // needs 51 steps of 5 to reach 255.
        const int last = fadedSprites_.back()->GetAlpha();
        complete = pictureFadeDirection_ ? last > 254 : last < 1;
      }
      pictureFadeTimer_.Restart();
      if (complete) pictureFadeStage_ = 2;
      return;
    }
    default:
      // The flag must fall before ExecuteScript, which returns at once while a fade is on. The
      // lists and the stage are reset first too, because the resumed script may start a new fade
      // that uses them.
      pictureFadeOn_ = 0;
      fadedSprites_.clear();
      fadedLabels_.clear();
      pictureFadeStage_ = 0;
      ClearShownText();
      IgnoreFailure(ExecuteScript(0), "the script stops itself at its end");
      return;
  }
}

void MessageWindow::StepMusicFade() {
  switch (musicFadeStage_) {
    case 0:
      // The fade sets its own starting volume, whatever the music had: the floor when fading in, 0
      // when fading out.
      if (music_) IgnoreFailure(music_->SetVolume(musicFadeDirection_ ? kMusicFadeFloor : 0),
          "without music there is no volume");
      musicFadeStage_ = 1;
      return;
    case 1: {
      bool complete = true;  // no music: nothing to wait for
      if (music_) {
        if (musicFadeDirection_) {
          IgnoreFailure(music_->AddVolume(kMusicFadeStep), "without music there is no volume");
          complete = music_->GetVolume() >= 0;
        } else {
          IgnoreFailure(music_->AddVolume(-kMusicFadeStep), "without music there is no volume");
          complete = music_->GetVolume() < kMusicFadeFloor + 1;
        }
      }
      if (complete) musicFadeStage_ = 2;
      return;
    }
    default:
      // Cleared before the script resumes, as in the picture fade; here the shown text stays.
      musicFadeOn_ = 0;
      musicFadeStage_ = 0;
      IgnoreFailure(ExecuteScript(0), "the script stops itself at its end");
      return;
  }
}

Result MessageWindow::Render() {
  if (!visible_ || !text_) return kOk;
  // An empty layer draws nothing (without a picture a quad would be a white box).
  auto draw = [](Sprite& s) {
    if (s.texture) s.Render();
  };
  draw(*bg_);
  draw(*right_);
  draw(*center_);
  draw(*left_);
  draw(*wideCenter_);
  draw(*poly1_);
  if (show_[static_cast<int>(Shown::kPortrait)]) draw(*portrait_);
  if (show_[static_cast<int>(Shown::kPortraitFrame)]) draw(*portraitFrame_);
  if (buttonMenuOpen_) {
    // One sprite serves every button, so its place, size and texture are set anew before each
    // draw. The table key is the label plus a suffix: "はい" looks up "はいボタン".
    for (auto& [id, item] : buttonMenu_.items) {
      auto found = pictures_.find(item->label + "ボタン");
      if (found == pictures_.end()) return kFail;
      buttonPicture_->SetPosition(item->position.x, item->position.y, item->position.z);
      buttonPicture_->SetSize(item->size.x, item->size.y, item->size.z);
      buttonPicture_->SetTexture(found->second);
      draw(*buttonPicture_);
    }
  }
  if (fontMenuOpen_) {
    for (auto& [id, item] : fontMenu_.items) {
      menuText_->SetText(item->label);
      menuText_->x = item->position.x;
      menuText_->y = item->position.y;
      menuText_->SetColor(item->currentAlpha, 55, 55, 55);
      menuText_->Draw(nullptr);
    }
  }
  // An open menu takes the place of the message frame, the text and the page cursor; the layers
  // and the portrait are still drawn.
  const bool menuOpen = buttonMenuOpen_ || fontMenuOpen_;
  const bool frameShown = show_[static_cast<int>(Shown::kMessageFrame)] != 0;
  if (!menuOpen) {
    if (frameShown) draw(*messageFrame_);
    if (show_[static_cast<int>(Shown::kText)]) text_->Draw(nullptr);
  }
  if (typing_ == 0 && running_ && !menuOpen && !pictureFadeOn_ && !musicFadeOn_ && frameShown)
    draw(*pageCursor_);
  return kOk;
}

// A press during typing is ignored; it does not reveal the rest of the page.
Result MessageWindow::Continue() {
  if (typing_) return kOk;
  return ExecuteScript(0);
}

void MessageWindow::RegisterPicture(const std::string& name, const std::string& textureFile) {
  // emplace keeps the first entry: registering a name again does not change its file.
  pictures_.emplace(name, textureFile);
}

int MessageWindow::ShowPortraitByName(const std::string& name) {
  auto found = pictures_.find(name);
  if (found == pictures_.end() || !portrait_) return 0;
  portrait_->SetTexture(found->second);
  return 1;
}

// The cursor is cast because the braced list needs one pointer type.
void MessageWindow::SetAlphaAll(int alpha) {
  if (!text_) return;
  for (Sprite* s : {portraitFrame_.get(), portrait_.get(), messageFrame_.get(),
                    static_cast<Sprite*>(pageCursor_.get()), bg_.get(), right_.get(),
                    left_.get(), center_.get(), wideCenter_.get(), buttonPicture_.get()})
    s->SetAlpha(alpha);
  text_->SetAlpha(alpha);
  menuText_->SetAlpha(alpha);
}

// Shifts each part from its own alpha instead of giving them one common value.
void MessageWindow::AddAlphaAll(int delta) {
  if (!text_) return;
  for (Sprite* s : {portraitFrame_.get(), portrait_.get(), messageFrame_.get(),
                    static_cast<Sprite*>(pageCursor_.get()), bg_.get(), right_.get(),
                    left_.get(), center_.get(), wideCenter_.get(), buttonPicture_.get()})
    s->AddAlpha(delta);
  text_->AddAlpha(delta);
  menuText_->AddAlpha(delta);
}

// Afterwards text_ and bg_ are null, so StepFrame, Render and the alpha methods return early until
// the next Init. The words and variables of the script stay, but the picture table is emptied and
// has to be registered again.
void MessageWindow::ReleaseGraphics() {
  // The fades point into the parts about to go.
  fadedSprites_.clear();
  fadedLabels_.clear();
  pictureFadeOn_ = musicFadeOn_ = 0;
  portraitFrame_.reset();
  portrait_.reset();
  messageFrame_.reset();
  text_.reset();
  menuText_.reset();
  pageCursor_.reset();
  bg_.reset();
  right_.reset();
  left_.reset();
  center_.reset();
  wideCenter_.reset();
  buttonPicture_.reset();
  poly1_.reset();
  pictures_.clear();
}

const std::string& MessageWindow::ShownText() const {
  // Static because a reference is returned; a local string would be gone by the time the caller
  // reads it.
  static const std::string empty;
  return text_ ? text_->Text() : empty;
}

// The window keeps ownership: the pointer is null before Init and dangles after ReleaseGraphics.
Sprite* MessageWindow::SpriteOf(Part part) const {
  switch (part) {
    case Part::kPortraitFrame: return portraitFrame_.get();
    case Part::kPortrait: return portrait_.get();
    case Part::kMessageFrame: return messageFrame_.get();
    case Part::kBG: return bg_.get();
    case Part::kRight: return right_.get();
    case Part::kLeft: return left_.get();
    case Part::kCenter: return center_.get();
    case Part::kWideCenter: return wideCenter_.get();
    case Part::kButtonPicture: return buttonPicture_.get();
    case Part::k2dPoly1: return poly1_.get();
  }
  return nullptr;
}

void MessageWindow::ShowPicture(Sprite& sprite, const std::string& pictureName) {
  // A name the table does not know shows no picture, as "Nothing" does.
  auto found = pictures_.find(pictureName);
  // Unlike ShowPortraitByName, which keeps the old picture for an unknown name.
  sprite.SetTexture(found == pictures_.end() ? "Nothing" : found->second);
}

// Empties only the label. pageText_ and typedCount_ stay, so a page still being typed reappears at
// the next typing step.
void MessageWindow::ClearShownText() {
  if (text_) text_->SetText("");
}

// Stages go back to 0 so that the next fade starts its timer or sets its starting volume. Sprites
// caught in mid-fade keep the alpha they had reached.
void MessageWindow::ResetMenusAndFades() {
  buttonMenu_.Clear();
  fontMenu_.Clear();
  buttonMenuOpen_ = fontMenuOpen_ = 0;
  pictureFadeOn_ = musicFadeOn_ = 0;
  pictureFadeStage_ = musicFadeStage_ = 0;
  fadedSprites_.clear();
  fadedLabels_.clear();
}
