/*
 * Checks the gauge bar through its sprite: the width is two pixels per unit of value, not capped
 * by the maximum, the left edge stays put, and alpha stops at 255.
 */
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/EnergyGauge.h"
#include "engine/ScreenObject.h"

namespace {

class EnergyGaugeTest : public BattleTest {};

TEST_F(EnergyGaugeTest, TheBarIsTwicePixelsTheValueWhateverTheMaximum) {
  EnergyGauge gauge;
  gauge.Load();
  EXPECT_EQ(gauge.sprite->textureName, "TessarinGauge\\Contents2.bmp");
  gauge.Place(20, 500, 0.9f, 300, 30, 0, 255, 0);
  EXPECT_FLOAT_EQ(gauge.sprite->w, 20);  // the given width is replaced
  EXPECT_FLOAT_EQ(gauge.sprite->h, 30);
  // A maximum of 0 is not taken over, so 10 remains; 30 against a maximum of 12 still gives 60
  // pixels.
  const struct { int max, value; int keptMax; float width; } cases[] = {
      {0, 7, 10, 14}, {12, 30, 12, 60}, {12, 0, 12, 0}};
  for (const auto& c : cases) {
    gauge.SetValue(c.max, c.value);
    EXPECT_EQ(gauge.maximum, c.keptMax);
    EXPECT_FLOAT_EQ(gauge.sprite->w, c.width) << c.value;
    EXPECT_FLOAT_EQ(gauge.sprite->x, 20);
  }
  gauge.SetAlpha(250);
  gauge.AddAlpha(10);
  EXPECT_EQ(gauge.sprite->GetAlpha(), 255);
  gauge.Release();
  gauge.Draw();  // after the release: nothing to draw, no fault
}

}  // namespace
