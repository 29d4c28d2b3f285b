#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "app/App.h"
#include "data/TextCipher.h"
#include "platform/Cp932.h"
#include "platform/FontRasterizer.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"
#include "AllocationCounter.h"
#include "TestGameFolder.h"
#include "data/TokenFile.h"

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

// A master whose 耐久値 is 2000000000 once made the garage ask for gigabytes of
// stars. The value is read as the limit, said once when the master is read,
// and the row costs a few kilobytes and fits the frame, as any row of
// kMaxPartStat stars does.
TEST(DemoPartsTest, AHugeStatIsSaidOnReadingAndItsRowStaysInTheFrame) {
  SetCipherTraceStream(nullptr);
  TestGameFolder folder;
  {
    TokenFile file(1);
    TokenList t;
    ASSERT_EQ(file.ReadTokens("GameData\\Data\\PartsMaster.Dat", &t), kOk);
    const auto key = std::find(t.begin(), t.end(), "耐久値");
    ASSERT_NE(key, t.end());
    *(key + 1) = "2000000000";
    ASSERT_EQ(file.WriteTokens("GameData\\Data\\PartsMaster.Dat", &t), kOk);
  }
  headless::HeadlessHost host;
  auto app = std::make_unique<App>(host, nullptr);
  testing::internal::CaptureStderr();
  ASSERT_EQ(app->Create(), kOk) << app->FailedStep();
  const std::string said = platform::Utf8ToCp932(testing::internal::GetCapturedStderr());
  const std::string note = "PartsMaster.Dat: the 耐久値 of ";
  EXPECT_NE(said.find(note), std::string::npos) << platform::Cp932ToUtf8(said);
  EXPECT_EQ(said.find(note), said.rfind(note)) << platform::Cp932ToUtf8(said);
  EXPECT_NE(said.find(" is 2000000000 at level 1, more than the 20 stars the garage shows"), std::string::npos);

  auto face = platform::FontRasterizer::Open(platform::Cp932ToUtf8("ＭＳ Ｐゴシック"),
                                             platform::FontPixelHeight(12), true, false);
  ASSERT_NE(face, nullptr);
  const int room = static_cast<int>(App::MessageLayout().messageFrame.w) - 40;
  PartRecord* body = nullptr;
  for (auto& [name, part] : app->masterBodiesByName)
    if (LevelValue(part->durability, 1) == kMaxPartStat) body = part;
  ASSERT_NE(body, nullptr);
  PartRecord part = *body;
  part.owner = "Nothing";
  app->garage.partsGrid.clear();
  app->garage.partsGrid.emplace(part.id, PartsGridEntry{{}, {}, {}, {}, &part});
  app->garage.currentGridEntry.SelectFirst(app->garage.partsGrid);
  std::size_t asked = 0;
  {
    AllocationCounter counter;
    app->ShowPartStats();
    asked = counter.Bytes();
  }
  EXPECT_LT(asked, std::size_t{1} << 20);
  const std::string& page = g_messageWindow->Tokens().at(1);
  const std::string row = page.substr(page.find("耐久値："));
  EXPECT_LE(LineWidth(*face, row.substr(0, row.find('\n'))), room);
  // Every row of the most stars a stat may have fits, after any label.
  std::string stars;
  for (int i = 0; i < kMaxPartStat; ++i) stars += "☆";
  for (const char* label : {"攻撃力：", "連射性：", "ホーミング性：", "耐久値：", "機動力："})
    EXPECT_LE(LineWidth(*face, label + stars), room) << platform::Cp932ToUtf8(label);
  app->garage.currentGridEntry.Clear();
  app->garage.partsGrid.clear();
  SetCipherTraceStream(stdout);
}

}  // namespace
