#include <gtest/gtest.h>

#include "engine/Stopwatch.h"

namespace {

class StopwatchTest : public ::testing::Test {
 protected:
  platform::ManualClock clock{5000};
  platform::ScopedClock scoped{clock};
  void TearDown() override { Stopwatch::CancelWaitOnce(); }
};

TEST_F(StopwatchTest, NeverResetReadsZeroForEver) {
  Stopwatch s;
  clock.Advance(100000);
  EXPECT_EQ(s.Elapsed(), 0.0f);
}

TEST_F(StopwatchTest, ElapsedIsSinglePrecisionMilliseconds) {
  Stopwatch s;
  s.Reset();
  EXPECT_EQ(s.Elapsed(), 0.0f);
  clock.Advance(32);
  EXPECT_FALSE(s.Elapsed() >= 0.033f);
  clock.Advance(1);
  EXPECT_TRUE(s.Elapsed() >= 0.033f);  // 33 ms is due against 0.033
  s.Restart();
  EXPECT_EQ(s.Elapsed(), 0.0f);
  EXPECT_TRUE(s.Elapsed() >= 0.0f);   // an interval of 0 is due at once...
  EXPECT_FALSE(s.Elapsed() > 0.0f);   // ...but not under the more-than test
}

TEST_F(StopwatchTest, WaitOnceIsOneWaitForTheWholeProgram) {
  Stopwatch a, b;
  a.Reset();
  b.Reset();
  EXPECT_EQ(a.WaitOnce(2.0f), 1);
  clock.Advance(1000);
  EXPECT_EQ(a.WaitOnce(2.0f), 1);
  EXPECT_EQ(b.WaitOnce(0.1f), 1);  // the pending wait is shared; its duration stays 2 s
  clock.Advance(1000);
  EXPECT_EQ(a.WaitOnce(2.0f), 0);
  EXPECT_EQ(a.WaitOnce(2.0f), 1);  // the next call starts a new wait
}

TEST_F(StopwatchTest, CancelledWaitStartsAfresh) {
  Stopwatch a;
  a.Reset();
  EXPECT_EQ(a.WaitOnce(1.0f), 1);
  clock.Advance(900);
  Stopwatch::CancelWaitOnce();
  EXPECT_EQ(a.WaitOnce(1.0f), 1);
  clock.Advance(900);
  EXPECT_EQ(a.WaitOnce(1.0f), 1);
  clock.Advance(100);
  EXPECT_EQ(a.WaitOnce(1.0f), 0);
}

}  // namespace
