#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/App.h"
#include "data/TextCipher.h"
#include "platform/Cp932.h"
#include "platform/FontRasterizer.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "TestGameFolder.h"

// The demo parts master as the garage shows it: one star per point of a
// stat, so every value must leave its row inside the message frame.
namespace {

// The width in pixels of one line of text in the message window's face, as
// the text label lays it out (the pen moves by each glyph's advance).
int LineWidth(platform::FontRasterizer& face, const std::string& cp932Line) {
  int width = 0;
  for (char32_t c : platform::Cp932ToCodePoints(cp932Line)) {
    platform::GlyphBitmap glyph;
    if (face.Render(c, glyph)) width += glyph.advance;
  }
  return width;
}

TEST(DemoPartsTest, EveryStatsRowFitsTheMessageFrameAtEveryLevel) {
  SetCipherTraceStream(nullptr);
  TestGameFolder folder;
  headless::HeadlessHost host;
  auto app = std::make_unique<App>(host, nullptr);
  ASSERT_EQ(app->Create(), kOk) << app->FailedStep();
  // The message window's face: "ＭＳ Ｐゴシック" 12 point bold; its text starts
  // 20 pixels inside the frame and keeps as far from the frame's right edge.
  auto face = platform::FontRasterizer::Open(platform::Cp932ToUtf8("ＭＳ Ｐゴシック"),
                                             platform::FontPixelHeight(12), true, false);
  ASSERT_NE(face, nullptr);
  const MessageWindowLayout layout = App::MessageLayout();
  const int room = static_cast<int>(layout.messageFrame.w) - 40;

  int rows = 0;
  for (PartsByName* table : {&app->masterWeaponsByName, &app->masterBodiesByName,
                             &app->masterCaterpillarsByName}) {
    for (auto& [name, master] : *table) {
      for (std::int32_t level = 1; level <= master->maxLevel; ++level) {
        // The stats text of an unequipped copy of the part at this level.
        PartRecord part = *master;
        part.level = level;
        part.owner = "Nothing";
        app->garage.partsGrid.clear();
        app->garage.partsGrid.emplace(part.id, PartsGridEntry{{}, {}, {}, {}, &part});
        app->garage.currentGridEntry.SelectFirst(app->garage.partsGrid);
        app->ShowPartStats();
        std::istringstream page(g_messageWindow->Tokens().at(1));
        std::string line;
        while (std::getline(page, line)) {
          SCOPED_TRACE(platform::Cp932ToUtf8(name) + " " + std::to_string(level) + ": " +
                       platform::Cp932ToUtf8(line));
          EXPECT_LE(LineWidth(*face, line), room);
          ++rows;
        }
      }
    }
  }
  app->garage.currentGridEntry.Clear();
  app->garage.partsGrid.clear();
  EXPECT_GT(rows, 60);
  SetCipherTraceStream(stdout);
}

}  // namespace
