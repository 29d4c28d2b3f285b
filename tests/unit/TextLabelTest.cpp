/*
 * The tests drive TextLabel and the font matching and rasterising beneath it, and read the results
 * from a RecordingDevice instead of a screen. A typical test makes a label, draws it, and turns
 * the recorded draws into glyph quads whose edges, texture coordinates and colour it checks. The
 * game root and the labels' device are shared by the whole process, so the fixture sets both
 * before a test and puts them back afterwards. The last test does without the fixture and runs a
 * headless App, to check who creates and deletes the scene's labels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <cstring>

#include "app/App.h"
#include "engine/TextLabel.h"
#include "platform/Cp932.h"
#include "platform/FontRasterizer.h"
#include "platform/GamePath.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/RecordingDevice.h"

// This file is compiled like the game: its literals are CP932.

namespace {

using headless::DrawCall;
using headless::RecordedTexture;
using headless::RecordingDevice;

// The alias file is found under the game root, as the game finds it.
class FontFixture : public ::testing::Test {
 protected:
  // The old root has to be read before SetGameRoot replaces it, or TearDown would have nothing to
  // put back.
  void SetUp() override {
    savedRoot_ = platform::GameRoot();
    platform::SetGameRoot(TG_GAMEDATA_PARENT);
    TextLabel::SetDevice(&device);
  }
  // This also undoes a root or device that a test body switched by itself. The labels' device
  // pointer is static and would outlive the fixture's recorder, so it is cleared before that
  // member is destroyed.
  void TearDown() override {
    TextLabel::SetDevice(nullptr);
    platform::SetGameRoot(savedRoot_);
  }

  // A visible white label in the game's scene font.
  void MakeLabel(TextLabel& label, const std::string& text, int points = 16) {
    label.Create("ＭＳ ゴシック", points, 1);
    // The colour must be set because a new label has alpha 0.
    label.SetColor(255, 255, 255, 255);
    label.SetText(text);
  }

  // The glyph quads of every draw since the last reset, in order.
  struct Quad {
    // Eight floats and a 32-bit colour leave no padding, so tests may compare quads with memcmp.
    // That comparison is bit for bit, with no rounding tolerance.
    float x0, y0, x1, y1, u0, v0, u1, v1;
    std::uint32_t color;
  };
  // Each glyph takes four vertices, with opposite corners at offsets 0 and 2, so eight vertices
  // give quads starting at 0 and 4. The colour is read from the first corner only. Draws pile up
  // in the log, so a test that draws twice calls ResetLog in between to see the second draw alone.
  std::vector<Quad> Quads() const {
    std::vector<Quad> out;
    for (const DrawCall& d : device.draws) {
      EXPECT_EQ(d.kind, DrawCall::Kind::ScreenQuads);
      for (size_t i = 0; i + 3 < d.screenVertices.size(); i += 4) {
        const auto& tl = d.screenVertices[i];
        const auto& br = d.screenVertices[i + 2];
        out.push_back({tl.x, tl.y, br.x, br.y, tl.u, tl.v, br.u, br.v, tl.diffuse});
      }
    }
    return out;
  }

  RecordingDevice device;
  std::filesystem::path savedRoot_;
};

// The height is points * 96 / 72, rounded to the nearest pixel: 14 points give 18.67 and so 19, 16
// points give 21.33 and so 21. The 21 used throughout the later tests is this 16 point size.
TEST(FontPixelHeight, PointsAt96Dpi) {
  const struct { int points, pixels; } cases[] = {
      {12, 16}, {14, 19}, {16, 21}, {24, 32}, {9, 12}, {1, 1}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::FontPixelHeight(c.points), c.pixels) << c.points;
}

TEST(TextLabelColour, ComponentsAreClampedAndPacked) {
  TextLabel label;
  EXPECT_EQ(label.GetAlpha(), 0);
  EXPECT_EQ(label.Color(), 0x00FFFFFFu);  // white, invisible
  // Alpha comes first, then red, green and blue: 300 is cut to 255, -5 is raised to 0, and the
  // packed result is FF 00 80 FF.
  label.SetColor(300, -5, 128, 255);
  EXPECT_EQ(label.GetAlpha(), 255);
  EXPECT_EQ(label.Color(), 0xFF0080FFu);
  label.SetAlpha(-20);
  EXPECT_EQ(label.Color(), 0x000080FFu);
  // From alpha 0 the sums are 100 and then 300, which stops at 255. The colour bytes stay
  // untouched throughout.
  label.AddAlpha(100);
  label.AddAlpha(200);
  EXPECT_EQ(label.GetAlpha(), 255);
  EXPECT_EQ(label.Color(), 0xFF0080FFu);
}

TEST_F(FontFixture, AliasFileMapsTheContentFaces) {
  const struct { const char* face; const char* family; } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"Script", "Z003"}};
  for (const auto& c : cases) {
    // The literals are CP932 bytes while the matcher takes UTF-8, so each name is converted first.
    const auto match = platform::MatchFontFace(platform::Cp932ToUtf8(c.face), true, false);
    ASSERT_TRUE(match) << c.family;
    EXPECT_EQ(match->family, c.family);
  }
  EXPECT_EQ(platform::LoadedFontAliasFile().filename(), "tessarin-fonts.conf");
}

// Earlier tests in the same process may already have loaded the aliases, so the lookup has to
// follow a change of root instead of keeping its first result.
TEST_F(FontFixture, WithoutTheAliasFileTheMsNamesAreUnknown) {
  platform::SetGameRoot(TG_FIXTURES_DIR);  // no GameData\Font here
  EXPECT_FALSE(platform::MatchFontFace(platform::Cp932ToUtf8("ＭＳ ゴシック"), false, false));
  EXPECT_TRUE(platform::LoadedFontAliasFile().empty());
  // ...and a face that is not there still opens, as IPAGothic.
  auto raster = platform::FontRasterizer::Open(platform::Cp932ToUtf8("ＭＳ ゴシック"), 16, false, false);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->Family(), "IPAGothic");
}

TEST_F(FontFixture, UnknownFaceFallsBackToIpaGothic) {
  // Matching reports the unknown face as absent; the fallback happens only in Open, and the label
  // drawn below shows that it gets there too.
  EXPECT_FALSE(platform::MatchFontFace("No Such Face 42", false, false));
  auto raster = platform::FontRasterizer::Open("No Such Face 42", 21, true, false);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->Family(), "IPAGothic");

  TextLabel label;
  label.Create("No Such Face 42", 16, 0);
  label.SetColor(255, 255, 255, 255);
  label.SetText("ア");
  label.Draw(nullptr);
  EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(FontFixture, BoldAndItalicAreSynthesisedOnIpaGothic) {
  auto regular = platform::FontRasterizer::Open("IPAGothic", 21, false, false);
  auto bold = platform::FontRasterizer::Open("IPAGothic", 21, true, false);
  auto italic = platform::FontRasterizer::Open("IPAGothic", 21, false, true);
  ASSERT_TRUE(regular && bold && italic);
  EXPECT_FALSE(regular->SynthesisedBold());
  EXPECT_TRUE(bold->SynthesisedBold());
  EXPECT_TRUE(italic->SynthesisedItalic());

  // Sums the coverage of all pixels of one glyph, a measure of how much ink it has.
  auto ink = [](platform::FontRasterizer& r, char32_t c) {
    platform::GlyphBitmap g;
    EXPECT_TRUE(r.Render(c, g));
    long sum = 0;
    for (auto v : g.coverage) sum += v;
    return sum;
  };
  // Bold has to add more than a tenth: a regular sum of 1000 needs a bold one above 1100.
  EXPECT_GT(ink(*bold, U'H'), ink(*regular, U'H') * 11 / 10);
  platform::GlyphBitmap upright, slanted;
  regular->Render(U'l', upright);
  italic->Render(U'l', slanted);
  EXPECT_GT(slanted.width, upright.width);  // the stroke leans
}

TEST_F(FontFixture, GlyphsAreAntialiasedWhiteCoverage) {
  TextLabel label;
  MakeLabel(label, "漢");
  label.Draw(nullptr);
  ASSERT_EQ(device.draws.size(), 1u);
  auto* page = dynamic_cast<RecordedTexture*>(device.draws[0].state.texture0);
  ASSERT_TRUE(page);
  bool partial = false, full = false;
  // The whole page is checked, unused texels included: the label's colour comes from the vertices
  // and is multiplied with the texel, so any texel that is not white would tint it.
  for (std::uint32_t t : page->pixels) {
    EXPECT_EQ(t & 0x00FFFFFFu, 0x00FFFFFFu);
    const std::uint32_t a = t >> 24;
    partial |= a > 0 && a < 255;
    full |= a == 255;
  }
  EXPECT_TRUE(partial);
  EXPECT_TRUE(full);
}

TEST_F(FontFixture, NewLabelDrawsNothingVisible) {
  TextLabel label;
  label.Create("ＭＳ ゴシック", 16, 1);
  label.SetText("見えない");
  label.Draw(nullptr);
  // Either outcome passes: no quads at all, or quads with alpha 0.
  for (const Quad& q : Quads()) EXPECT_EQ(q.color >> 24, 0u);
}

TEST_F(FontFixture, NothingToDrawDrawsNothing) {
  TextLabel noFont;  // never created: no font
  noFont.SetColor(255, 255, 255, 255);
  noFont.SetText("ABC");
  noFont.Draw(nullptr);
  TextLabel released;
  MakeLabel(released, "ABC");
  released.ReleaseFont();
  released.Draw(nullptr);
  TextLabel empty;
  MakeLabel(empty, "");
  empty.Draw(nullptr);
  TextLabel blank;
  // Spaces and tabs move the pen but leave no quad behind.
  MakeLabel(blank, " \t ");
  blank.Draw(nullptr);
  EXPECT_TRUE(device.draws.empty());

  // Creating, filling and drawing a label must also get through with no device set.
  TextLabel::SetDevice(nullptr);
  TextLabel noDevice;
  MakeLabel(noDevice, "ABC");
  noDevice.Draw(nullptr);
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(FontFixture, ColourAndPositionGoIntoTheVertices) {
  TextLabel label;
  MakeLabel(label, "A");
  label.SetColor(200, 0, 255, 0);
  label.x = 100.9f;
  label.y = 50.7f;
  label.Draw(nullptr);
  const auto withoutRect = Quads();
  device.ResetLog();
  // 100.9 and 50.7 become 100 and 50, so this rect is the one a null rect stands for, and both
  // draws must give identical quads.
  const TextRect rect{100, 50, 900, 650};  // (x, y) to (x + 800, y + 600), truncated
  label.Draw(&rect);
  const auto withRect = Quads();
  ASSERT_EQ(withoutRect.size(), 1u);
  ASSERT_EQ(withRect.size(), 1u);
  EXPECT_EQ(std::memcmp(&withoutRect[0], &withRect[0], sizeof(Quad)), 0);
  const Quad& q = withRect[0];
  // Alpha 200 is C8, followed by red 00, green FF and blue 00.
  EXPECT_EQ(q.color, 0xC800FF00u);
  EXPECT_GE(q.x0, 100.0f);
  EXPECT_LT(q.x0, 104.0f);  // just the left bearing
  EXPECT_GE(q.y0, 50.0f);
  EXPECT_LE(q.y1, 50.0f + 21.0f + 4.0f);
  // Texels map one to one onto pixels.
  EXPECT_FLOAT_EQ((q.u1 - q.u0) * 512, q.x1 - q.x0);
  // The atlas page is 512 texels on a side, so a glyph 11 pixels wide must span 11/512 in texture
  // coordinates. Any other ratio would scale the glyph.
  EXPECT_FLOAT_EQ((q.v1 - q.v0) * 512, q.y1 - q.y0);
}

// A script can put a label anywhere: positions beyond int's range are
// clamped far off the screen before any conversion, NaN draws nothing.
TEST_F(FontFixture, HugeOrNanPositionsAreClampedFirst) {
  // Converting a float outside int's range is undefined in C++, so the clamp has to come before
  // the conversion. NaN fails every ordered comparison and needs its own handling.
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x, y;
    bool draws;
  } cases[] = {{1e10f, 0, true},  {-1e10f, 5, true}, {0, 3e9f, true},
               {inf, -inf, true}, {NAN, 0, false},   {0, NAN, false}};
  for (const auto& c : cases) {
    device.ResetLog();
    TextLabel label;
    MakeLabel(label, "A");
    label.x = c.x;
    label.y = c.y;
    label.Draw(nullptr);
    const auto quads = Quads();
    EXPECT_EQ(quads.size(), c.draws ? 1u : 0u) << c.x << "," << c.y;
    for (const Quad& q : quads) {
      // The bound is a clamp at one million plus the size of the default 800 by 600 rect. A label
      // that far out still produces its quad; only NaN suppresses it.
      EXPECT_LE(std::fabs(q.x0), 1.0e6f + 800) << c.x;
      EXPECT_LE(std::fabs(q.y0), 1.0e6f + 600) << c.y;
    }
  }
}

TEST_F(FontFixture, LineFeedsBreakLines) {
  const char* texts[] = {"AB\nAB", "AB\r\nAB"};
  std::vector<Quad> first;
  for (const char* text : texts) {
    device.ResetLog();
    TextLabel label;
    MakeLabel(label, text);
    label.Draw(nullptr);
    const auto q = Quads();
    ASSERT_EQ(q.size(), 4u) << text;
    // The quads come in text order, A B A B, so 0 and 2 start the two lines and 1 and 3 are the
    // letters after them.
    EXPECT_EQ(q[2].x0, q[0].x0);
    EXPECT_EQ(q[3].x0, q[1].x0);
    const float step = q[2].y0 - q[0].y0;
    EXPECT_GE(step, 21.0f);  // at least the em height of 16 pt
    EXPECT_LE(step, 30.0f);
    if (first.empty()) first = q;
    else EXPECT_EQ(std::memcmp(first.data(), q.data(), sizeof(Quad) * 4), 0) << "\\r\\n is one break";
  }
  auto raster = platform::FontRasterizer::Open("IPAGothic", 21, true, false);
  // The label's line step is the rasteriser's own line height at 21 pixels, bold.
  EXPECT_EQ(first[2].y0 - first[0].y0, static_cast<float>(raster->LineHeight()));
}

TEST_F(FontFixture, TabsAdvanceToTheNextStopOfEightAverageWidths) {
  // Returns the left edge of the last glyph. The last letter is B in every text, so its left
  // bearing cancels out and equal results mean equal pen positions. The rect starts at 40 so that
  // stops counted from the screen edge, not from the start of the line, would show up as a
  // difference.
  auto xOfLast = [&](const std::string& text) {
    device.ResetLog();
    TextLabel label;
    MakeLabel(label, text);
    const TextRect rect{40, 0, 800, 600};
    label.Draw(&rect);
    const auto q = Quads();
    EXPECT_FALSE(q.empty()) << text;
    return q.empty() ? -1.0f : q.back().x0;
  };
  const float stop1 = xOfLast("\tB");
  EXPECT_EQ(xOfLast("A\tB"), stop1);
  EXPECT_EQ(xOfLast("AAAAAAA\tB"), stop1);
  // IPAGothic's half-width letters are all as wide as "x".
  EXPECT_EQ(xOfLast("xxxxxxxxB"), stop1);
  // Eight widths end exactly on the first stop, and a tab there moves on to the second, at sixteen
  // widths, instead of staying put.
  EXPECT_EQ(xOfLast("xxxxxxxx\tB"), xOfLast("xxxxxxxxxxxxxxxxB"));
  EXPECT_EQ(xOfLast("\t\tB"), xOfLast("xxxxxxxxxxxxxxxxB"));
}

TEST_F(FontFixture, WideTextIsClippedNeverWrapped) {
  TextLabel label;
  MakeLabel(label, "WWWWWWWWWWWWWWWWWWWW\nW");
  // The rect is 47 by 13 pixels, far narrower than twenty letters and lower than one 21 pixel
  // line.
  const TextRect rect{10, 20, 57, 33};  // cuts a glyph on the right and at the bottom
  label.Draw(&rect);
  const auto quads = Quads();
  ASSERT_FALSE(quads.empty());
  float lastRight = 0;
  for (const Quad& q : quads) {
    EXPECT_GE(q.x0, 10.0f);
    EXPECT_LE(q.x1, 57.0f);
    EXPECT_GE(q.y0, 20.0f);
    EXPECT_LE(q.y1, 33.0f);
    EXPECT_LT(q.y0, 33.0f - 5);  // all on the first line: nothing wrapped below
    // Clipped quads keep texels one to one: the UVs were cut with them.
    EXPECT_FLOAT_EQ((q.u1 - q.u0) * 512, q.x1 - q.x0);
    EXPECT_FLOAT_EQ((q.v1 - q.v0) * 512, q.y1 - q.y0);
    lastRight = std::max(lastRight, q.x1);
  }
  // A right edge of exactly 57 shows that the crossing glyph was trimmed, not dropped whole.
  EXPECT_EQ(lastRight, 57.0f);  // a glyph was cut at the edge
  // Glyphs entirely outside the rect give no quad.
  EXPECT_LT(quads.size(), 20u);
}

TEST_F(FontFixture, TrailByte5CIsPartOfItsCharacter) {
  const std::string text = "ソ表";
  // Proves that the literals really were compiled as CP932. Both characters end in 0x5C, the ASCII
  // backslash, which a reader going byte by byte would take for a character of its own.
  ASSERT_EQ(text, "\x83\x5C\x95\x5C");
  EXPECT_EQ(platform::Cp932ToCodePoints(text), std::u32string(U"\u30BD\u8868"));
  TextLabel label;
  MakeLabel(label, text);
  label.Draw(nullptr);
  const auto q = Quads();
  ASSERT_EQ(q.size(), 2u);
  // At 21 pixels a full-width glyph advances about 21 and a half-width one about half that, so 15
  // tells them apart.
  EXPECT_GT(q[1].x0, q[0].x0 + 15);  // two full-width glyphs, not four half-width ones
}

TEST_F(FontFixture, GlyphsAreRasterisedOnceAndShared) {
  TextLabel label, other;
  MakeLabel(label, "同じ文字");
  MakeLabel(other, "文字");
  label.Draw(nullptr);
  ASSERT_EQ(device.draws.size(), 1u);
  auto* page = dynamic_cast<RecordedTexture*>(device.draws[0].state.texture0);
  ASSERT_TRUE(page);
  const int created = device.texturesCreated;
  // Anything uploaded from now on would overwrite these marks.
  std::fill(page->pixels.begin(), page->pixels.end(), 0x12345678u);
  const auto before = Quads();
  device.ResetLog();
  label.Draw(nullptr);
  // Both characters of this label are also in the first one, so nothing new needs rasterising.
  other.Draw(nullptr);  // same face, size and style: the same atlas
  EXPECT_EQ(device.texturesCreated, created);
  EXPECT_TRUE(std::all_of(page->pixels.begin(), page->pixels.end(),
                          [](std::uint32_t t) { return t == 0x12345678u; }));
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[1].state.texture0, page);
  const auto after = Quads();
  // Four quads from the first label and two from the second; the first four must match the earlier
  // draw, atlas positions included.
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(std::memcmp(before.data(), after.data(), sizeof(Quad) * 4), 0);
}

TEST_F(FontFixture, ANewDeviceGetsItsOwnAtlas) {
  TextLabel label;
  MakeLabel(label, "A");
  label.Draw(nullptr);
  RecordingDevice second;
  TextLabel::SetDevice(&second);
  // The glyph is already cached for the first device, but a texture belongs to the device that
  // made it, so it has to be uploaded again here.
  label.Draw(nullptr);
  ASSERT_EQ(second.draws.size(), 1u);
  EXPECT_EQ(second.texturesCreated, 1);
  auto* page = dynamic_cast<RecordedTexture*>(second.draws[0].state.texture0);
  ASSERT_TRUE(page);
  EXPECT_TRUE(std::any_of(page->pixels.begin(), page->pixels.end(),
                          [](std::uint32_t t) { return (t >> 24) != 0; }));
}

TEST_F(FontFixture, DrawsWithZOffAndLeavesTheStatesAsItFoundThem) {
  using RS = gfx::RenderState;
  using TS = gfx::TextureStageState;
  // The values differ from those a label draws with, so both the switch and the restoring can be
  // seen.
  device.SetRenderState(RS::ZEnable, 1);
  device.SetRenderState(RS::ZWriteEnable, 1);
  device.SetRenderState(RS::AlphaBlendEnable, 0);
  device.SetRenderState(RS::CullMode, gfx::Cull::CCW);
  device.SetTextureStageState(TS::MinFilter, gfx::Filter::Linear);
  device.SetTextureStageState(TS::ColorOp, gfx::TextureOp::SelectArg2);
  RecordedTexture bound(4, 4);
  device.SetTexture(0, &bound);
  // This has to be a copy: a reference would follow the device and compare equal to itself later.
  const gfx::DeviceState before = device.State();

  TextLabel label;
  MakeLabel(label, "状態");
  label.Draw(nullptr);
  ASSERT_EQ(device.draws.size(), 1u);
  const gfx::DeviceState& during = device.draws[0].state;
  EXPECT_EQ(during.render[static_cast<int>(RS::ZEnable)], 0u);
  EXPECT_EQ(during.render[static_cast<int>(RS::ZWriteEnable)], 0u);
  EXPECT_EQ(during.render[static_cast<int>(RS::AlphaBlendEnable)], 1u);
  EXPECT_EQ(during.render[static_cast<int>(RS::SrcBlend)], gfx::Blend::SrcAlpha);
  EXPECT_EQ(during.render[static_cast<int>(RS::DestBlend)], gfx::Blend::InvSrcAlpha);
  EXPECT_EQ(during.stage0[static_cast<int>(TS::ColorOp)], gfx::TextureOp::Modulate);
  EXPECT_EQ(during.stage0[static_cast<int>(TS::AlphaOp)], gfx::TextureOp::Modulate);
  EXPECT_EQ(during.stage0[static_cast<int>(TS::MinFilter)], gfx::Filter::Point);

  const gfx::DeviceState& after = device.State();
  EXPECT_EQ(after.render, before.render);
  EXPECT_EQ(after.stage0, before.stage0);
  EXPECT_EQ(after.texture0, &bound);
}

TEST(AppSceneLabels, TenLabelsPerSceneDeletedAtRelease) {
  headless::HeadlessHost host;
  // Nobody is there to answer a message box, so the host replies Yes.
  host.SetDefaultAnswer(platform::MessageBoxAnswer::Yes);
  // Starts at -1 so that the 0 checked at the end must have been written by the run.
  int exitCode = -1;
  {
    App app(host, nullptr);
    ASSERT_TRUE(Succeeded(app.Create())) << app.FailedStep();
    ASSERT_EQ(app.sceneLabels.size(), 10u);
    for (const auto& label : app.sceneLabels) {
      EXPECT_EQ(label->GetAlpha(), 0);
      EXPECT_TRUE(label->Text().empty());
    }
    // A scene label draws on the game's device.
    host.device->ResetLog();
    app.sceneLabels[0]->SetText("敵残数");
    app.sceneLabels[0]->SetColor(255, 0, 255, 0);
    app.sceneLabels[0]->Draw(nullptr);
    EXPECT_EQ(host.device->draws.size(), 1u);

    app.ChangeScene(SceneId::CityMap);
    EXPECT_EQ(app.sceneLabels.size(), 10u);
    EXPECT_TRUE(app.sceneLabels[0]->Text().empty());  // new labels

    host.Post(platform::MessageId::Close);
    // RunOnePass returns true once the app is done. The limit of 100 passes keeps a close that
    // never finishes from hanging the test.
    for (int i = 0; i < 100 && !app.RunOnePass(exitCode); ++i) {
    }
    // The App object still exists here, so the labels were deleted by its shutdown and not by its
    // destructor.
    EXPECT_TRUE(app.sceneLabels.empty());
  }
  EXPECT_EQ(exitCode, 0);
  // There is no fixture to detach the labels from the host's device, which is about to be
  // destroyed.
  TextLabel::SetDevice(nullptr);
}

}  // namespace
