// The quick pilot plays every shipped stage on the real OpenGL device, on
// the logic step of 33 ms, and must win it within its time limit: it looks
// at every third step's frame and its hands follow at once.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/gl/ScreenPilot.h"

namespace {

class ScreenPilotGlTest : public ScreenPilotGlBase, public ::testing::WithParamInterface<DemoStage> {};

TEST_P(ScreenPilotGlTest, WinsTheStageFromThePictureAlone) {
  const DemoStage& s = GetParam();
  Enter(s);
  const PilotOutcome out = Fly(s, Pace{3, 0});
  std::printf("%s\n", out.report.c_str());
  EXPECT_TRUE(out.won) << out.report;
  EXPECT_GE(out.sight.InSightShare(), 0.99) << out.report;
  EXPECT_LE(out.sight.LongestBlindSeconds(out.lookEvery), 1.0) << out.report;
}

INSTANTIATE_TEST_SUITE_P(Demo, ScreenPilotGlTest, ::testing::ValuesIn(kDemoStages), DemoStageName);

}  // namespace
