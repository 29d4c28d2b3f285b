#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/TokenList.h"
#include "engine/LayoutRect.h"
#include "engine/Stopwatch.h"
#include "platform/Result.h"
#include "script/ScriptCursor.h"
#include "script/ScriptMenu.h"

class AnimatedSprite;
class InputDeviceManager;
class MusicPlayer;
class SoundEffectManager;
class Sprite;
class TextLabel;
class TokenFile;

// The rectangles the App hands the message window at every scene start.
struct MessageWindowLayout {
  LayoutRect background, portraitFrame, portrait, messageFrame;
  LayoutRect leftLayer, centerLayer, rightLayer, wideCenterLayer;
  int alpha = 255;
};

// Picture or speaker name -> texture file; the portrait master fills it.
using PictureTable = std::map<std::string, std::string>;

// The script's variables; a name is the whole word, sigil included.
struct ScriptVariables {
  std::map<std::string, std::string> strings;
  std::map<std::string, std::int32_t> ints;
};

// One script save slot as the slot menu last listed it.
struct SaveSlotInfo {
  std::string fileName;  // "GameData\Text\savedata\save" + n + ".Dat"
  std::tm saveTime{};
  int exists = 0;
};

// What the interpreter returns besides 0 (waiting) and kFail (ended or an
// error). No scene acts on the three positive codes.
namespace ScriptResult {
inline constexpr Result kGameEnd = -1;
inline constexpr Result kBattle = 10000;
inline constexpr Result kMap = 20000;
inline constexpr Result kTitle = 30000;
}  // namespace ScriptResult

// The one message box of the game and the owner of the script runtime: a page
// typed out under a speaker name, a portrait in its frame, five picture
// layers behind the box and one freely placed picture, the two script menus
// and a blinking page cursor. Every scene reaches it through g_messageWindow.
//
// A scene runs a dialogue so: StartScript (a file under "GameData\Text\") or
// RunTokens (a list it builds); StepFrame every logic step and Render every
// drawn frame; Continue when decide is pressed. A negative result of
// StartScript or Continue means the dialogue is over.
//
// Works on the headless backend and without any service: Init may be given
// null for the input manager, the input state, the music and the sounds.
class MessageWindow {
 public:
  // The sprites of the window, for SpriteOf.
  enum class Part {
    kPortraitFrame, kPortrait, kMessageFrame,
    kBG, kRight, kLeft, kCenter, kWideCenter,
    kButtonPicture, k2dPoly1
  };
  // The elements that "on", "off" and "setposition" address.
  enum class Shown { kPortrait = 0, kPortraitFrame = 1, kText = 2, kMessageFrame = 3 };

  // How deeply one call may re-enter the interpreter (goto, Load, a true
  // if-block inside another); a script that jumps to itself without ever
  // waiting ends with kFail there instead of recursing for ever.
  static constexpr int kMaxScriptDepth = 64;

  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // --- graphics and per-frame work
  void Init(TokenFile* tokenFile, InputDeviceManager* input, int* inputState,
            MusicPlayer* music, SoundEffectManager* sounds, const std::string& fontFace,
            int pointSize, int style);
  void SetLayout(const MessageWindowLayout& layout);
  void SetVisible(int visible) { visible_ = visible; }
  void StepFrame();
  // kFail (drawing nothing further) when a button of the open button menu
  // has no picture in the table.
  Result Render();
  // 0 while the page is still typing; otherwise the interpreter's result.
  Result Continue();
  void RegisterPicture(const std::string& name, const std::string& textureFile);
  // 1 and the portrait shows that entry's picture; 0 and nothing changes.
  int ShowPortraitByName(const std::string& name);
  // Every part but the 2dpoly1 picture.
  void SetAlphaAll(int alpha);
  void AddAlphaAll(int delta);
  void ReleaseGraphics();

  // --- the interpreter (MessageWindowScript.cpp)
  Result StartScript(const std::string& fileName);
  Result LoadScriptFile(const std::string& fileName);
  // Always 0. An empty list empties the window (every scene load does).
  void RunTokens(TokenList tokens, int autoLineBreak);
  // singleStatement 1: one statement, then return (a true if-block).
  Result ExecuteScript(int singleStatement);
  Result NextToken();
  int GetIntVariable(std::int32_t& out, const std::string& name) const;
  int GetStringVariable(std::string& out, const std::string& name) const;
  int SetIntVariable(std::int32_t value, const std::string& name);
  int SetStringVariable(std::string value, const std::string& name);

  // --- script saves (ScriptSave.cpp)
  Result SaveScriptState(std::string scriptName, std::string saveName);
  // 1 when the file was read and taken; 0 (nothing changed) otherwise.
  int LoadScriptState(std::string saveName);
  void BuildSaveSlotMenu(const std::string& argument);

  // --- what scenes and tests look at
  int IsVisible() const { return visible_; }
  int IsRunning() const { return running_; }
  int IsTyping() const { return typing_; }
  const std::string& PageText() const { return pageText_; }
  const std::string& ShownText() const;  // the text label's revealed part
  const std::string& SpeakerLabel() const { return speakerLabel_; }
  const std::string& CurrentScript() const { return currentScript_; }
  const TokenList& Tokens() const { return tokens_; }
  size_t Position() const { return cursor_.Position(); }
  int TypedCount() const { return typedCount_; }
  int LineLength() const { return lineLength_; }
  int AutoLineBreak() const { return autoLineBreak_; }
  int ShowFlag(Shown which) const { return show_[static_cast<int>(which)]; }
  const PictureTable& Pictures() const { return pictures_; }
  const MessageWindowLayout& Layout() const { return layout_; }
  const ScriptVariables& Variables() const { return variables_; }
  ScriptVariables& Variables() { return variables_; }
  const ButtonMenu& Buttons() const { return buttonMenu_; }
  const FontMenu& Fonts() const { return fontMenu_; }
  int ButtonMenuOpen() const { return buttonMenuOpen_; }
  int FontMenuOpen() const { return fontMenuOpen_; }
  int SaveMode() const { return saveMode_; }
  int LoadMode() const { return loadMode_; }
  int PictureFadeOn() const { return pictureFadeOn_; }
  int MusicFadeOn() const { return musicFadeOn_; }
  const SaveSlotInfo& SlotInfo(int slot) const { return slots_[(slot - 1) % 3]; }
  Sprite* SpriteOf(Part part) const;
  AnimatedSprite* PageCursor() const { return pageCursor_.get(); }
  TextLabel* Text() const { return text_.get(); }
  TextLabel* MenuText() const { return menuText_.get(); }
  const std::string& ScriptFolder() const { return scriptFolder_; }

 private:
  // MessageWindow.cpp
  void StepPictureFade();
  void StepMusicFade();
  void ShowPicture(Sprite& sprite, const std::string& pictureName);
  void ClearShownText();
  void ResetMenusAndFades();

  // What one statement did: it ran and the next may follow (kNext), it ends
  // the call with `result` (kReturn), it is a page (kPage), or a matching case
  // label hands its body's first word back to the dispatch (kCaseBody).
  struct Outcome {
    enum Kind { kNext, kReturn, kPage, kCaseBody } kind = kNext;
    Result result = kOk;
  };
  static Outcome Next() { return {}; }
  static Outcome Return(Result r) { return {Outcome::kReturn, r}; }

  // MessageWindowScript.cpp: loading, the dispatch and the control words.
  Result LoadScript(const std::string& fileName, bool reloadOnFailure);
  Result RunStatements(int singleStatement);
  Outcome Dispatch();
  Outcome ClearWordsAfterCommand();
  Result StopAtEnd();
  Outcome Advance(size_t words);  // past `words` words with NextToken's end test
  Outcome DoSwitch();
  Outcome DoBreak();
  Outcome DoIf();
  Outcome DoGoto();
  std::optional<Result> JumpTo(const std::string& fileName, const char* command);
  Outcome DoVariables(const std::string& word);
  Result DoPage();
  bool ReadOperand(const std::string& word, std::int32_t& value) const;
  bool SkipToClosingBrace();
  void SkipCaseBody();
  void ReplaceTokens(TokenList tokens);

  // ScriptCommands.cpp: the presentation commands, in dispatch order.
  bool IsCommandWord(const std::string& word) const;
  Outcome DoCommand(const std::string& word);
  Outcome DoPictureCommand(const std::string& word);
  Outcome DoClear();
  void SetShowFlag(const std::string& element, int value);
  Outcome DoSetPosition();
  Outcome StartFade(int direction);
  Outcome DoTexture();

  // ScriptMenus.cpp
  Outcome DoMenu(bool buttons);
  Result ParseButtonMenu(bool left);
  Result ParseFontMenu();

  // ScriptSave.cpp
  Outcome DoSaveCommand(const std::string& word);

  int visible_ = 0;
  TokenFile* tokenFile_ = nullptr;
  MusicPlayer* music_ = nullptr;
  SoundEffectManager* sounds_ = nullptr;
  InputDeviceManager* input_ = nullptr;
  int* inputState_ = nullptr;
  std::unique_ptr<Sprite> portraitFrame_, portrait_, messageFrame_;
  std::unique_ptr<TextLabel> text_, menuText_;
  std::unique_ptr<AnimatedSprite> pageCursor_;
  std::unique_ptr<Sprite> bg_, right_, left_, center_, wideCenter_;
  std::unique_ptr<Sprite> buttonPicture_, poly1_;
  std::array<int, 4> show_{1, 1, 1, 1};
  int lineLength_ = 52;
  PictureTable pictures_;
  TokenList tokens_;
  ScriptVariables variables_;
  ButtonMenu buttonMenu_;
  FontMenu fontMenu_;
  std::array<SaveSlotInfo, 3> slots_;
  std::string scriptFolder_;
  std::string currentScript_;
  std::string pageText_;
  int typedCount_ = 0;
  std::string speakerKey_, speakerLabel_;
  ScriptCursor cursor_{tokens_};
  int typing_ = 0;
  int running_ = 0;
  int buttonMenuOpen_ = 0, fontMenuOpen_ = 0;
  int loadMode_ = 0, saveMode_ = 0;
  int autoLineBreak_ = 1;
  int pictureFadeOn_ = 0, pictureFadeDirection_ = 1;
  std::vector<Sprite*> fadedSprites_;
  std::vector<TextLabel*> fadedLabels_;
  int musicFadeOn_ = 0, musicFadeDirection_ = 1;
  int pictureFadeStage_ = 0, musicFadeStage_ = 0;
  Stopwatch pictureFadeTimer_;
  MessageWindowLayout layout_;
  // How deeply the interpreter has re-entered itself in the current call, and
  // whether the cap stopped the script (every outer frame then ends).
  int callDepth_ = 0;
  bool depthExceeded_ = false;
  // Counts replacements of the token list, so a true if-block can tell that
  // a statement in it went on in another script.
  unsigned listGeneration_ = 0;
};

// The script the next "goto" or "Load" starts; one for the whole program.
void SetResumeScriptName(const std::string& name);
std::string GetResumeScriptName();

// Whether a script word may name a file under its folder: relative, no "..",
// subfolders allowed.
bool IsScriptPathWord(const std::string& word);

extern MessageWindow* g_messageWindow;
