// The message window's parts, layout, draw order and fades, its commands on
// the layers, the box and the sound, and how the App drives it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/SoundEffectManager.h"
#include "platform/headless/HeadlessHost.h"
#include "ScriptTestSupport.h"

namespace {

using Part = MessageWindow::Part;
using Shown = MessageWindow::Shown;

// Adds drawing helpers to the script window fixture. The tests read the window's output as quad
// corners, so a part counts as drawn when a quad starts at the position where the layout or a
// command put it.
class MessageWindowTest : public ScriptWindowTest {
 protected:
  // The top-left corners of the quads drawn by one Render, in order.
  std::vector<std::pair<int, int>> DrawnCorners() {
    // The log is emptied first so that the corners come from this one Render and not from earlier
    // frames.
    device.ResetLog();
    EXPECT_EQ(window.Render(), kOk);
    std::vector<std::pair<int, int>> corners;
    // Draw calls without screen vertices have no corner and are left out. The cast drops
    // fractions, so a corner at 10.5 would count as 10.
    for (const headless::DrawCall& d : device.draws)
      if (!d.screenVertices.empty())
        corners.emplace_back(static_cast<int>(d.screenVertices[0].x),
                             static_cast<int>(d.screenVertices[0].y));
    return corners;
  }
  bool Drew(int x, int y) {
    // Each call renders a new frame, so two calls in a row look at the state at their own moment,
    // not at one shared frame.
    for (auto [cx, cy] : DrawnCorners())
      if (cx == x && cy == y) return true;
    return false;
  }
  void ShowEverything() {
    // The files and the names are only prepared here. Nothing appears until a test runs tokens
    // that use 絵 for a layer or カイト： for a speaker.
    for (const char* f : {"L.tga", "F.tga"}) PutPicture(f);
    window.RegisterPicture("絵", "L.tga");
    window.RegisterPicture("カイト", "F.tga");
  }
};

TEST_F(MessageWindowTest, StartingValues) {
  // This window has had no Init, so these are the constructor's own values. The fixture's window
  // is used below for what Init sets.
  MessageWindow fresh;
  EXPECT_EQ(fresh.IsVisible(), 0);
  EXPECT_EQ(fresh.IsRunning(), 0);
  EXPECT_EQ(fresh.IsTyping(), 0);
  EXPECT_EQ(fresh.LineLength(), 52);
  for (Shown s : {Shown::kPortrait, Shown::kPortraitFrame, Shown::kText, Shown::kMessageFrame})
    EXPECT_EQ(fresh.ShowFlag(s), 1);
  EXPECT_EQ(fresh.SlotInfo(2).fileName, "GameData\\Text\\savedata\\save2.Dat");
  EXPECT_EQ(fresh.Render(), kOk);  // nothing to draw before Init
  EXPECT_EQ(window.ScriptFolder(), "GameData\\Text\\");
  EXPECT_EQ(Layer(Part::kPortraitFrame).textureName, "MsgBox\\CharaPicFrame.dds");
  EXPECT_EQ(Layer(Part::kMessageFrame).textureName, "MsgBox\\MsgBox.dds");
  EXPECT_EQ(window.PageCursor()->textureName, "MsgBox\\Cursor.tga");
}

TEST_F(MessageWindowTest, LayoutPlacesEveryPart) {
  MessageWindowLayout layout = App::MessageLayout();
  // 100 differs from the opaque 255, so the checks can tell the parts that take the layout's alpha
  // from those that keep their own.
  layout.alpha = 100;
  window.SetLayout(layout);
  Sprite& frame = Layer(Part::kMessageFrame);
  EXPECT_FLOAT_EQ(frame.x, 230);
  EXPECT_FLOAT_EQ(frame.w, 512);
  EXPECT_EQ(frame.GetAlpha(), 100);
  EXPECT_EQ(frame.zTest, 0);
  EXPECT_EQ(Layer(Part::kBG).GetAlpha(), 100);
  EXPECT_EQ(Layer(Part::kLeft).GetAlpha(), 255);  // the four layers stay opaque
  EXPECT_FLOAT_EQ(Layer(Part::kWideCenter).x, 200);
  EXPECT_FLOAT_EQ(Layer(Part::kWideCenter).w, 400);
  AnimatedSprite& cursor = *window.PageCursor();
  // The frame runs from 230 to 230 + 512 = 742, so a cursor at 722 starts 20 short of its right
  // edge.
  EXPECT_FLOAT_EQ(cursor.x, 722);
  EXPECT_FLOAT_EQ(cursor.y, 506);
  EXPECT_FLOAT_EQ(cursor.w, 24);
  EXPECT_FLOAT_EQ(cursor.h, 32);
  // The texture is cut into four frames side by side, each a quarter wide and of full height:
  // frame 1 covers u from 0.25 to 0.5.
  ASSERT_EQ(cursor.frames.size(), 4u);
  EXPECT_FLOAT_EQ(cursor.frames[1].u0, 0.25f);
  EXPECT_FLOAT_EQ(cursor.frames[1].u1, 0.5f);
  EXPECT_FLOAT_EQ(cursor.frames[3].v1, 1.0f);
  EXPECT_FLOAT_EQ(cursor.interval, 0.3f);
  EXPECT_FLOAT_EQ(window.Text()->x, 250);
  EXPECT_FLOAT_EQ(window.Text()->y, 435);
  EXPECT_EQ(window.Text()->GetAlpha(), 100);
  EXPECT_EQ(window.MenuText()->GetAlpha(), 100);
}

TEST_F(MessageWindowTest, DrawOrder) {
  ShowEverything();
  window.RunTokens({"BG", "絵", "Right", "絵", "Center", "絵", "Left", "絵", "WideCenter", "絵",
                    "2dpoly1", "600", "300", "10", "10", "絵", "カイト：", "やあ"},
                   0);
  TypeOut();
  std::vector<std::pair<int, int>> parts;  // leaving out the text's glyphs
  // Glyphs start at or beyond (250, 435), so a corner left of or above that point belongs to a
  // part. The page cursor at (722, 506) lies inside the text area and has to be named to be kept.
  for (auto corner : DrawnCorners())
    if (corner.first < 250 || corner.second < 435 || corner == std::make_pair(722, 506) ||
        corner == std::make_pair(600, 300))
      parts.push_back(corner);
  // Back to front: the background and the layers, the 2dpoly1 picture, the portrait at 52, the
  // portrait frame at 50, the message frame and last the cursor. The portrait must come before its
  // frame, or it would cover the frame where they overlap.
  EXPECT_EQ(parts, (std::vector<std::pair<int, int>>{
                                {10, 10}, {580, 20}, {300, 20}, {20, 20}, {200, 20}, {600, 300},
                                {52, 404}, {50, 400}, {230, 400}, {722, 506}}));
  // Before it is made visible the window draws nothing.
  window.SetVisible(0);
  EXPECT_TRUE(DrawnCorners().empty());
}

TEST_F(MessageWindowTest, EmptyLayersDrawNothing) {
  window.RunTokens({"頁"}, 0);
  TypeOut();
  // Without a picture a quad would be a white box over the scene.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {20, 20}, {300, 20}, {580, 20},
                                                      {200, 20}, {52, 404}})
    EXPECT_FALSE(Drew(x, y)) << x << "," << y;
  // The message frame has its texture from the start, so it is drawn although the script names no
  // picture.
  EXPECT_TRUE(Drew(230, 400));
}

TEST_F(MessageWindowTest, ShowFlags) {
  ShowEverything();
  // The off commands stand after the first page's text, so they run when the window moves on. The
  // first page still has its frame, the second has not.
  window.RunTokens({"カイト：", "やあ", "off", "serifuframe", "off", "charapic", "頁"}, 0);
  TypeOut();
  EXPECT_TRUE(Drew(230, 400));
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  TypeOut();
  EXPECT_EQ(window.ShowFlag(Shown::kMessageFrame), 0);
  EXPECT_FALSE(Drew(230, 400));
  EXPECT_FALSE(Drew(722, 506));  // the page cursor goes with the frame
  EXPECT_FALSE(Drew(52, 404));
  EXPECT_TRUE(Drew(50, 400));
  // The text is still drawn: its glyph quads start inside the text area.
  bool text = false;
  // The page cursor's corner would pass this test too, but it was just shown not to be drawn, so a
  // match here can come from the text.
  for (auto [x, y] : DrawnCorners()) text |= x >= 250 && y >= 435;
  EXPECT_TRUE(text);
}

TEST_F(MessageWindowTest, ThePageCursorShowsAndTurnsOnlyOnceThePageIsTyped) {
  window.RunTokens({"あいうえおかきくけこ"}, 0);
  AnimatedSprite& cursor = *window.PageCursor();
  // Four steps are too few for ten characters, so the page is still typing at the checks that
  // follow.
  Step(4);
  EXPECT_FALSE(Drew(722, 506));
  // A right edge of 1.0 is the whole texture. Once the cursor has been turned to its first frame
  // the edge is 0.25.
  EXPECT_FLOAT_EQ(cursor.uv.u1, 1.0f);  // not turned while typing
  TypeOut();
  EXPECT_TRUE(Drew(722, 506));
  EXPECT_FLOAT_EQ(cursor.uv.u0, 0.0f);
  EXPECT_FLOAT_EQ(cursor.uv.u1, 0.25f);
  // Nine steps of 33 ms make 0.297 s, just short of the 0.3 s interval. The tenth passes it and
  // moves the cursor from frame 0 to frame 1.
  Step(10);  // 0.33 s
  EXPECT_FLOAT_EQ(cursor.uv.u0, 0.25f);
}

TEST_F(MessageWindowTest, PicturesAndPortraits) {
  window.RegisterPicture("カイト", "A.tga");
  // A name that is already registered keeps its first file. The Texture command, by contrast,
  // replaces it.
  window.RegisterPicture("カイト", "B.tga");
  EXPECT_EQ(window.Pictures().at("カイト"), "A.tga");
  EXPECT_EQ(window.ShowPortraitByName("カイト"), 1);
  EXPECT_EQ(Layer(Part::kPortrait).textureName, "A.tga");
  // An unknown name returns 0 and leaves the portrait that is already shown in place.
  EXPECT_EQ(window.ShowPortraitByName("だれ"), 0);
  EXPECT_EQ(Layer(Part::kPortrait).textureName, "A.tga");
}

TEST_F(MessageWindowTest, AlphaAllLeavesThe2dPoly1PictureAlone) {
  // 77 is a value the calls below could not produce from 0 and 5, so finding it again shows the
  // picture was passed over.
  window.SpriteOf(Part::k2dPoly1)->SetAlpha(77);
  window.SetAlphaAll(0);
  window.AddAlphaAll(5);
  EXPECT_EQ(Layer(Part::k2dPoly1).GetAlpha(), 77);
  for (Part p : {Part::kPortraitFrame, Part::kPortrait, Part::kMessageFrame, Part::kBG,
                 Part::kRight, Part::kLeft, Part::kCenter, Part::kWideCenter, Part::kButtonPicture})
    EXPECT_EQ(Layer(p).GetAlpha(), 5);
  EXPECT_EQ(window.PageCursor()->GetAlpha(), 5);
  EXPECT_EQ(window.Text()->GetAlpha(), 5);
  EXPECT_EQ(window.MenuText()->GetAlpha(), 5);
  // 5 - 50 would be -45. The sum is held at 0 and does not wrap round to a high alpha.
  window.AddAlphaAll(-50);
  EXPECT_EQ(window.Text()->GetAlpha(), 0);
}

TEST_F(MessageWindowTest, LayerCommandsAndClear) {
  window.RegisterPicture("絵", "L.tga");
  window.RegisterPicture("カイト", "F.tga");
  // The commands after 一 wait for Continue. Left comes twice, first with a known picture and then
  // with an unknown name, so the second must empty a filled layer.
  window.RunTokens({"カイト：", "一", "bg", "絵", "right", "絵", "center", "絵", "left", "絵",
                    "widecenter", "絵", "Left", "知らない名前", "頁"},
                   0);
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(Layer(Part::kBG).textureName, "L.tga");
  EXPECT_EQ(Layer(Part::kWideCenter).textureName, "L.tga");
  EXPECT_EQ(Layer(Part::kLeft).textureName, "Nothing");  // an unknown name shows nothing
  // 2dpoly1 takes x, y, width, height and then the picture's name. Both Clear commands follow the
  // pictures they name, so a layer that is still filled was not cleared.
  window.RunTokens({"2dpoly1", "5", "6", "70", "80", "絵", "BG", "絵", "Right", "絵", "Clear",
                    "Right", "Clear", "BG", "頁"},
                   0);
  Sprite& poly = Layer(Part::k2dPoly1);
  EXPECT_FLOAT_EQ(poly.x, 5);
  EXPECT_FLOAT_EQ(poly.y, 6);
  EXPECT_FLOAT_EQ(poly.z, 1.0f);
  EXPECT_FLOAT_EQ(poly.w, 70);
  EXPECT_FLOAT_EQ(poly.h, 80);
  EXPECT_EQ(Layer(Part::kRight).textureName, "Nothing");
  EXPECT_EQ(Layer(Part::kBG).textureName, "L.tga");  // "Clear BG" only passes over its word
  // This list names no speaker, yet カイト： still heads the page: the speaker carries over from the
  // list before. The word after Clear must not turn up as text either.
  EXPECT_EQ(window.PageText(), "カイト：頁");
  // Clear All empties the layers and the 2dpoly1 picture but leaves the speaker's portrait
  // standing.
  window.RunTokens({"カイト：", "一", "Clear", "All", "頁"}, 0);
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  for (Part p : {Part::kBG, Part::k2dPoly1, Part::kLeft}) EXPECT_EQ(Layer(p).textureName, "Nothing");
  EXPECT_EQ(Layer(Part::kPortrait).textureName, "F.tga");
}

TEST_F(MessageWindowTest, UpToThreeClearWordsFollowACommand) {
  window.RegisterPicture("絵", "L.tga");
  // Four Clear pairs follow INT %x, one more than the three in the test's name. The fourth must
  // still take effect, and none of the words may end up on the page.
  window.RunTokens({"Left", "絵", "Right", "絵", "Center", "絵", "WideCenter", "絵", "INT", "%x",
                    "Clear", "Left", "Clear", "Right", "clear", "Center", "Clear", "WideCenter",
                    "頁"},
                   1);
  EXPECT_EQ(window.PageText(), "頁\n\n");
  for (Part p : {Part::kLeft, Part::kRight, Part::kCenter, Part::kWideCenter})
    EXPECT_EQ(Layer(p).textureName, "Nothing");
}

TEST_F(MessageWindowTest, TextureRepointsANameForLaterUse) {
  // The layer takes the file the name stands for when BG runs. Pointing 背景 at New.tga afterwards
  // leaves the layer on Old.tga until the next BG command.
  window.RunTokens({"Texture", "背景", "Old.tga", "BG", "背景", "Texture", "背景", "New.tga", "頁",
                    "BG", "背景", "頁"},
                   0);
  EXPECT_EQ(Layer(Part::kBG).textureName, "Old.tga");
  EXPECT_EQ(window.Pictures().at("背景"), "New.tga");
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(Layer(Part::kBG).textureName, "New.tga");
  // A path that climbs out with .. is not registered, but its words are still consumed. TexLoad
  // and TexUnload with a known name go on to the page without adding text.
  window.RunTokens({"Texture", "外", "..\\Save\\SaveData1.Dat", "TexLoad", "背景", "TexUnload",
                    "背景", "頁"},
                   0);
  EXPECT_EQ(window.Pictures().count("外"), 0u);
  EXPECT_EQ(window.PageText(), "頁");
  // With an unknown name and nothing after it, the list has no page to offer, so the next Continue
  // fails.
  window.RunTokens({"TexLoad", "無い"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
  window.RunTokens({"TexUnload", "無い"}, 0);
  EXPECT_EQ(window.Continue(), kFail);
}

TEST_F(MessageWindowTest, SetPosition) {
  // Each setposition takes a target and then either two numbers or the word default. The unknown
  // target still uses up its two numbers, otherwise 1 and 2 would be printed on the page.
  window.RunTokens({"setposition", "serifuframe", "10", "20", "setposition", "serifu", "30", "40",
                    "setposition", "charapic", "default", "setposition", "nothing", "1", "2",
                    "頁"},
                   0);
  EXPECT_FLOAT_EQ(Layer(Part::kMessageFrame).x, 10);
  EXPECT_FLOAT_EQ(Layer(Part::kMessageFrame).y, 20);
  EXPECT_FLOAT_EQ(window.Text()->x, 30);
  EXPECT_FLOAT_EQ(window.Text()->y, 40);
  EXPECT_FLOAT_EQ(Layer(Part::kPortrait).x, 52);
  EXPECT_FLOAT_EQ(Layer(Part::kPortrait).z, 1.0f);
  EXPECT_EQ(window.PageText(), "頁");
  window.RunTokens({"setposition", "serifuframe", "default", "setposition", "serifu", "default",
                    "頁"},
                   0);
  EXPECT_FLOAT_EQ(Layer(Part::kMessageFrame).x, 230);
  EXPECT_FLOAT_EQ(Layer(Part::kMessageFrame).y, 400);
  EXPECT_FLOAT_EQ(Layer(Part::kMessageFrame).z, 1.0f);  // not the layout's 0.9
  EXPECT_FLOAT_EQ(window.Text()->x, 250);
  EXPECT_FLOAT_EQ(window.Text()->y, 435);
}

TEST_F(MessageWindowTest, MusicAndSoundCommands) {
  folder.Put("GameData/Music/MIDI/Event.mid", "MThd");
  folder.Put("GameData/Music/SE/Bell.wav", "RIFF");
  SoundEffectManager sounds;
  sounds.Init(nullptr);
  // Init is run again to hand the window the sound effects, and the layout is set afterwards as at
  // a normal start.
  window.Init(&tokenFile, nullptr, inputState.data(), &music, &sounds, "ＭＳ Ｐゴシック", 12, 1);
  window.SetLayout(App::MessageLayout());
  // MIDIPlay adds the .mid ending to its word, while SELoad takes a full file name and then the
  // name to register. MIDILoad passes over two words. The bare 頁 on the page proves that each
  // command consumed its arguments.
  window.RunTokens({"volume", "-2000", "MIDIPlay", "Event", "MIDILoad", "a", "b", "SELoad",
                    "Bell.wav", "鐘", "SEPlay", "鐘", "頁"},
                   0);
  EXPECT_EQ(music.GetVolume(), -2000);
  EXPECT_EQ(music.CurrentFile(), "Event.mid");
  EXPECT_TRUE(sounds.IsRegistered("鐘"));
  EXPECT_EQ(window.PageText(), "頁");
  // The volume is held at -10000. The path with .. is refused, so the file name emptied by
  // MIDIStop stays empty.
  window.RunTokens({"MIDIStop", "volume", "-20000", "MIDIPlay", "..\\MIDI\\Event", "頁"}, 0);
  EXPECT_EQ(music.CurrentFile(), "");
  EXPECT_EQ(music.GetVolume(), -10000);
}

TEST_F(MessageWindowTest, KeyConfigurationClearsDecide) {
  // Entry 7 is the decide key. The command sets it to 0, so a press made before it does not count
  // again afterwards.
  inputState[7] = 1;
  window.RunTokens({"キーコンフィグ", "頁"}, 0);
  EXPECT_EQ(inputState[7], 0);
  EXPECT_EQ(window.PageText(), "頁");
}

TEST_F(MessageWindowTest, APictureFadeStepsEveryFourHundredthsAndThenResumes) {
  window.RegisterPicture("絵", "L.tga");
  // The fade comes after the page 前, so it starts at Continue, and 後 waits until it is over.
  window.RunTokens({"Right", "絵", "前", "FadeOut", "Right", "後"}, 0);
  TypeOut();
  EXPECT_EQ(window.Continue(), kOk);
  EXPECT_EQ(window.PictureFadeOn(), 1);
  Sprite& right = Layer(Part::kRight);
  std::vector<int> alphas;
  // The timer starts in step 1. Step 2 is at 0.033 s, too early, and step 3 at 0.066 s takes the
  // first 5 off. The same wait then repeats, which gives 245 at step 5.
  for (int i = 0; i < 6; ++i) {
    Step();
    alphas.push_back(right.GetAlpha());
  }
  // The first call starts the timer; then 5 every 0.04 s: every second 33 ms step.
  EXPECT_EQ(alphas, (std::vector<int>{255, 255, 250, 250, 245, 245}));
  // The call still reports success, but the page must stay as it is, or the player could skip past
  // the fade.
  EXPECT_EQ(window.Continue(), kOk);  // no effect while fading
  EXPECT_EQ(window.PageText(), "前");
  int steps = 6;
  // The limit of 1000 makes a fade that never ends fail the test instead of hanging it.
  while (window.PictureFadeOn() && steps < 1000) {
    Step();
    ++steps;
  }
  EXPECT_EQ(right.GetAlpha(), 0);
  // 255 / 5 = 51 fade steps. Number n falls on step 2n + 1, so the last is on step 103 and the
  // script resumes on step 104.
  EXPECT_EQ(steps, 104);  // 51 fade steps two frames apart, then the resume
  EXPECT_EQ(window.PageText(), "後");
  EXPECT_EQ(window.ShownText(), "");
}

TEST_F(MessageWindowTest, FadeTargets) {
  // "All" fades the text too and ends on the 2dpoly1 picture.
  window.RunTokens({"FadeOut", "All", "後"}, 0);
  // With 10 left, the picture reaches 0 after two fade steps of 5. The fade then ends although the
  // text has only come down to 245.
  window.SpriteOf(Part::k2dPoly1)->SetAlpha(10);
  Step(3);
  EXPECT_EQ(window.Text()->GetAlpha(), 250);
  Step(2);
  EXPECT_EQ(Layer(Part::k2dPoly1).GetAlpha(), 0);
  Step();
  EXPECT_EQ(window.PictureFadeOn(), 0);
  EXPECT_EQ(window.PageText(), "後");
  // A fade in on an opaque layer ends after its first step.
  window.SetAlphaAll(255);
  window.RunTokens({"FadeIn", "images", "後"}, 0);
  // The third step is the first to change the alpha, as in the fade out. The layers are already
  // full, so the single step after it resumes the script.
  Step(3);
  Step();
  EXPECT_EQ(window.PictureFadeOn(), 0);
  EXPECT_EQ(window.PageText(), "後");
  // Nothing to fade: no wait at all.
  window.RunTokens({"FadeIn", "Foo", "後"}, 0);
  EXPECT_EQ(window.PictureFadeOn(), 0);
  EXPECT_EQ(window.PageText(), "後");
}

TEST_F(MessageWindowTest, AMusicFade) {
  // The list opens with the command, so the fade is running as soon as RunTokens returns.
  window.RunTokens({"FadeOut", "Volume", "後"}, 0);
  EXPECT_EQ(window.MusicFadeOn(), 1);
  Step();
  EXPECT_EQ(music.GetVolume(), 0);  // a fade out first jumps to full volume
  Step();
  EXPECT_EQ(music.GetVolume(), -50);
  int steps = 2;
  while (window.MusicFadeOn() && steps < 1000) {
    Step();
    ++steps;
  }
  EXPECT_EQ(music.GetVolume(), -5000);
  // One step for the jump to 0, then 5000 / 50 = 100 steps down to -5000, then one to resume: 102.
  // Unlike a picture fade it moves on each step, without the 0.04 s wait.
  EXPECT_EQ(steps, 102);
  EXPECT_EQ(window.PageText(), "後");
  window.RunTokens({"fadein", "volume", "後"}, 0);
  // The first step stands at the quiet end, -5000, and the second adds the first 50.
  Step();
  EXPECT_EQ(music.GetVolume(), -5000);
  Step();
  EXPECT_EQ(music.GetVolume(), -4950);
}

TEST_F(MessageWindowTest, AnEmptyListEmptiesTheWindowAndResetsMenusAndFades) {
  window.RegisterPicture("絵", "L.tga");
  // LoadMenu comes after the page, so Continue opens the menu. The list is then replaced while
  // that menu is still open.
  window.RunTokens({"BG", "絵", "Left", "絵", "頁", "LoadMenu"}, 0);
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.FontMenuOpen(), 1);
  window.RunTokens({}, 1);
  EXPECT_EQ(window.FontMenuOpen(), 0);
  EXPECT_EQ(window.CurrentScript(), "Nothing");
  EXPECT_EQ(window.PageText(), "");
  EXPECT_EQ(window.ShownText(), "");
  EXPECT_EQ(window.IsRunning(), 0);
  EXPECT_EQ(Layer(Part::kLeft).textureName, "Nothing");
  EXPECT_EQ(Layer(Part::kBG).textureName, "L.tga");  // the background stays
  EXPECT_EQ(window.Continue(), kFail);
  // The next dialogue is not held by the old menu.
  window.RunTokens({"一", "二"}, 0);
  IgnoreFailure(window.Continue(), "only what the window shows next is looked at");
  EXPECT_EQ(window.PageText(), "二");
}

// A scene left while its page still types (F12, F5, a shop's exit) must not
// hold up the next one: whatever follows, decide ends a dialogue that has
// nothing left to show.
TEST_F(MessageWindowTest, APageLeftHalfTypedHoldsUpNoLaterDialogue) {
  // This script holds a command but no text, so it ends without a page and StartScript returns
  // kFail.
  WriteScript("Ends.Dat", {"INT", "%x"});
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"the window emptied", [&] { window.RunTokens({}, 1); }},
      {"emptied, then a missing script",
       [&] {
         window.RunTokens({}, 1);
         IgnoreFailure(window.StartScript("Missing.Dat"),
             "a script that cannot be read is named on standard error");
       }},
      {"a missing script at once", [&] { IgnoreFailure(window.StartScript("Missing.Dat"), "a script that cannot be read is named on standard error"); }},
      {"a script that ends at once", [&] { EXPECT_EQ(window.StartScript("Ends.Dat"), kFail); }},
  };
  for (const auto& [what, next] : cases) {
    SCOPED_TRACE(what);
    window.RunTokens({"あいうえおかきくけこ", "次"}, 0);
    // Three steps leave the ten characters unfinished. The assertion makes sure of it, since a
    // finished page would let each case pass without testing anything.
    Step(3);
    ASSERT_EQ(window.IsTyping(), 1);
    next();
    EXPECT_EQ(window.IsTyping(), 0);
    // 次 was still waiting in the old list. A failing Continue shows that it was dropped together
    // with the half-typed page.
    EXPECT_EQ(window.Continue(), kFail);
  }
}

// The App creates the window at start-up, empties it at every scene load and
// hands it the layout at every scene start.
TEST(MessageWindowAppTest, TheAppDrivesTheWindow) {
  // The clock, the folder and the host are declared outside the inner block, so they outlive the
  // App that uses them.
  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  SetCipherTraceStream(nullptr);
  headless::HeadlessHost host;
  host.AttachClock(&clock);
  {
    App app{host, nullptr};
    // The assertions stop the test here if start-up fails, because the lines below use the window
    // through its pointer.
    ASSERT_EQ(app.Create(), kOk);
    ASSERT_NE(app.messageWindow, nullptr);
    MessageWindow& w = *app.messageWindow;
    EXPECT_EQ(g_messageWindow, &w);
    EXPECT_EQ(w.IsVisible(), 1);
    ASSERT_NE(w.Text(), nullptr);
    EXPECT_EQ(w.Pictures().count("カイト"), 1u);  // the portrait master's pairs
    EXPECT_TRUE(app.soundEffects->IsRegistered("決定キー音"));
    EXPECT_TRUE(app.soundEffects->IsRegistered("方向キー音"));
    EXPECT_FLOAT_EQ(w.Layout().messageFrame.x, 230);
    EXPECT_FLOAT_EQ(w.SpriteOf(MessageWindow::Part::kMessageFrame)->y, 400);
    // A page and an alpha of 3 are left behind on purpose, so the checks after the scene change
    // can see that the text was emptied and made opaque again.
    w.RunTokens({"頁"}, 0);
    w.SetAlphaAll(3);
    app.ChangeScene(SceneId::Title);
    EXPECT_EQ(w.IsRunning(), 0);
    EXPECT_EQ(w.PageText(), "");
    EXPECT_EQ(w.CurrentScript(), "Nothing");
    EXPECT_EQ(w.Text()->GetAlpha(), 255);
    EXPECT_FALSE(app.soundEffects->IsRegistered("決定キー音"));  // released with the scene
    IgnoreFailure(app.ReleaseSceneResources(),
        "a scene change goes on whatever a scene gives back");
    // Shutdown sets both pointers to the window to null, so the reference w must not be used after
    // this call.
    app.ShutdownApp();
    EXPECT_EQ(g_messageWindow, nullptr);
    EXPECT_EQ(app.messageWindow, nullptr);
  }
  SetCipherTraceStream(stdout);
}

}  // namespace

namespace {

// Driven with no device, no textures and no services, as a headless driver
// of the interpreter uses it.
TEST(MessageWindowHeadlessTest, RunsWithoutADeviceOrServices) {
  platform::ManualClock clock{1000};
  platform::ScopedClock scoped{clock};
  MessageWindow w;
  w.Init(nullptr, nullptr, nullptr, nullptr, nullptr, "ＭＳ Ｐゴシック", 12, 1);
  w.SetLayout(App::MessageLayout());
  // Each command here would want a sound, music or input service, or a file, that was not given.
  // The list must still be worked through, and the last StartScript even lacks its file name.
  w.RunTokens({"SEPlay", "x", "MIDIPlay", "y", "キーコンフィグ", "FadeOut", "Volume", "頁", "Save",
               "a", "b", "StartScript"},
              1);
  // With music present the volume fade takes 102 steps, so 200 rounds leave room for the fade and
  // the rest of the list. Continue is called each round and does not cut the fade short.
  for (int i = 0; i < 200; ++i) {
    clock.Advance(33);
    w.StepFrame();
    IgnoreFailure(w.Render(), "a window that cannot draw leaves the frame without it");
    IgnoreFailure(w.Continue(), "only what the window shows next is looked at");
  }
  // The list has run out by now. A fade still waiting for the missing music would have answered
  // kOk.
  EXPECT_EQ(w.Continue(), kFail);
  EXPECT_EQ(w.StartScript("Any.Dat"), kFail);  // no token file to read with
}

}  // namespace
