/*
 * Checks how dropped money is split into coins, moved, faded, picked up and drawn, with the clock
 * and the random seed under the tests' control. The fixture fixes the seed at 1, so a drop's
 * starting headings and speeds can be written down as numbers. Tests place coins with Drop, move
 * time with Advance and then call Update, which changes nothing until a 25 ms tick is complete.
 * PickUp measures against the model drawn last, so its test calls Draw first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BattleTestSupport.h"
#include "battle/MoneyItems.h"
#include "engine/MeshObject.h"

namespace {

class MoneyItemsTest : public BattleTest {
 protected:
  MoneyItemsTest() {
    // Must be set before the first Drop, or the expected headings and speeds below would not hold.
    coins.seedSource = [] { return 1u; };
    coins.LoadMeshes();
  }
  std::vector<int> Values() const {
    std::vector<int> v;
    for (const MoneyCoin& c : coins.coins) v.push_back(c.value);
    return v;
  }
  MoneyItems coins;
};

TEST_F(MoneyItemsTest, DropsTheLargestCoinsFirstAndLosesTheRemainder) {
  // 1275 gives 500 + 500 + 100 + 100 + 50 = 1250; the 25 left over is less than the smallest coin
  // and is lost, just as 49 yields no coin at all.
  const struct { int amount; std::vector<int> values; } cases[] = {
      {50, {50}}, {49, {}}, {650, {500, 100, 50}}, {1275, {500, 500, 100, 100, 50}}};
  for (const auto& c : cases) {
    coins.coins.clear();
    coins.Drop({0, 0, 0}, c.amount);
    EXPECT_EQ(Values(), c.values) << c.amount;
  }
}

TEST_F(MoneyItemsTest, FourDrawsPerCoinFromTheSeed) {
  // The generator's first draws from seed 1: 41, 18467, (6334, 26500),
  // 19169, 15724, ...; heading (r mod 101) x 3.6, sideways speed
  // (r mod 101) x 0.438 - 22.8.
  coins.Drop({0, 0, 0}, 600);
  ASSERT_EQ(coins.coins.size(), 2u);
  EXPECT_NEAR(coins.coins[0].heading, 41 * 3.6f, 1e-3f);
  // 18467 mod 101 = 85, so the speed is 37.23 - 22.8 = 14.43.
  EXPECT_NEAR(coins.coins[0].velocity.x, 85 * 0.438f - 22.8f, 1e-3f);
  // The two draws in brackets belong to the first coin too, so the second starts at the fifth:
  // 19169 mod 101 = 80 and 15724 mod 101 = 69.
  EXPECT_NEAR(coins.coins[1].heading, 80 * 3.6f, 1e-3f);
  EXPECT_NEAR(coins.coins[1].velocity.x, 69 * 0.438f - 22.8f, 1e-3f);
  EXPECT_FLOAT_EQ(coins.coins[1].velocity.y, 4.0f);
  EXPECT_FLOAT_EQ(coins.coins[1].velocity.z, 5.0f);
}

TEST_F(MoneyItemsTest, ACoinLiesBlinksFadesAndGoesOnTheTickClock) {
  coins.Drop({0, 0, 0}, 50);
  // This reference is valid only while the coin stays in the vector, so the timeline below, which
  // ends with its removal, indexes the vector afresh.
  MoneyCoin& c = coins.coins[0];
  // One tick: spin, damping, the heading's push and a small move.
  Advance(25);
  coins.Update();
  EXPECT_FLOAT_EQ(c.rotation.y, 4);
  // The heading turns by 10 degrees before it pushes: the cosine of 157.6 degrees is negative, so
  // 14.43 * 0.9 = 12.987 drops to about 12.32. Sideways speed alone gets this push; z is only
  // damped, 5 * 0.9 = 4.5.
  const float h = (41 * 3.6f + 10) * math::kDegToRad;
  const float vx = (85 * 0.438f - 22.8f) * 0.9f + std::cos(h) * 3.6f * 0.2f;
  EXPECT_NEAR(c.velocity.x, vx, 1e-3f);
  EXPECT_NEAR(c.position.x, vx * 0.005f, 1e-5f);
  EXPECT_NEAR(c.position.z, 4.5f * 0.005f, 1e-6f);
  // Between ticks nothing changes.
  const gfx::Vec3 at = c.position;
  Advance(10);
  coins.Update();
  EXPECT_EQ(c.position.x, at.x);
  Advance(15);
  coins.Update();
  // The timeline in ms after the drop: (time, alpha, phase); -1: removed.
  const struct { int ms, alpha, phase; } timeline[] = {
      {4975, 255, 0}, {5000, 255, 1}, {5025, 1, 1},   {5250, 1, 1},   {5275, 255, 1},
      {5525, 1, 1},   {5775, 255, 1}, {6025, 1, 1},   {6275, 250, 2}, {6300, 240, 2},
      {6875, 10, 2},  {6900, -1, 0}};
  // Two ticks have already run: 25 ms, then 10 + 15 ms. From 6275 to 6875 the fade takes 24 more
  // steps of 10, 250 - 240 = 10, and the next step removes the coin.
  int now = 50;
  for (const auto& t : timeline) {
    while (now < t.ms) {
      Advance(25);
      now += 25;
      coins.Update();
    }
    if (t.alpha < 0) {
      EXPECT_TRUE(coins.coins.empty()) << t.ms;
    } else {
      ASSERT_EQ(coins.coins.size(), 1u) << t.ms;
      EXPECT_EQ(coins.coins[0].alpha, t.alpha) << t.ms;
      EXPECT_EQ(coins.coins[0].phase, t.phase) << t.ms;
    }
  }
}

TEST_F(MoneyItemsTest, TheSameSeedGivesTheSamePathsBitForBit) {
  auto run = [this] {
    coins.coins.clear();
    coins.Drop({1, 0, 2}, 1250);
    // 100 steps of 33 ms make 3300 ms, short of the 5000 ms at which blinking starts, so all five
    // coins still exist to be compared.
    for (int i = 0; i < 100; ++i) {
      Advance(33);
      coins.Update();
    }
    std::vector<gfx::Vec3> at;
    for (const MoneyCoin& c : coins.coins) at.push_back(c.position);
    return at;
  };
  const auto a = run();
  const auto b = run();
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(gfx::Vec3)), 0);
}

TEST_F(MoneyItemsTest, PickUpTakesCoinsWhoseEdgeBandABoxFaceEnters) {
  // The coin model is 1 x 1 on the ground (x and z -0.5..0.5); its box is
  // the one of the model drawn last.
  const struct { const char* name; gfx::Vec3 min, max; int taken; } cases[] = {
      {"right face 0.2 in", {-3, 0, -0.2f}, {-0.3f, 1, 0.2f}, 1},
      {"left face 0.2 in", {0.3f, 0, -0.2f}, {3, 1, 0.2f}, 1},
      {"near face 0.2 in", {-0.2f, 0, -3}, {0.2f, 1, -0.3f}, 1},
      {"far face 0.2 in", {-0.2f, 0, 0.3f}, {0.2f, 1, 3}, 1},
      {"enclosing", {-2, 0, -2}, {2, 1, 2}, 0},
      {"beside", {1, 0, -0.2f}, {3, 1, 0.2f}, 0},
  };
  for (const auto& c : cases) {
    coins.coins.clear();
    coins.Drop({0, 0, 0}, 50);
    coins.Draw();
    // Starts at -1 to show that PickUp writes the sum even when it takes no coin.
    int sum = -1;
    EXPECT_EQ(coins.PickUp(c.min, c.max, sum), c.taken) << c.name;
    EXPECT_EQ(sum, c.taken ? 50 : 0) << c.name;
    EXPECT_EQ(coins.Count(), c.taken ? 0u : 1u) << c.name;
  }
  // Two coins touched at once are both taken.
  coins.coins.clear();
  coins.Drop({0, 0, 0}, 150);
  coins.Draw();
  int sum = 0;
  // The result is 1 for two coins: it tells that something was taken, while the sum carries the
  // amount, 100 + 50.
  EXPECT_EQ(coins.PickUp({0.3f, 0, -0.2f}, {3, 1, 0.2f}, sum), 1);
  EXPECT_EQ(sum, 150);
  EXPECT_EQ(coins.Count(), 0u);
}

TEST_F(MoneyItemsTest, DrawShowsEachCoinWithItsOwnAlphaAndModel) {
  coins.Drop({0, 0, 0}, 550);
  coins.coins[1].alpha = 100;
  coins.SetStartAlpha();
  // Clears earlier device calls so that the log holds just the two coin draws, in drop order: 500,
  // then 50.
  device.ResetLog();
  coins.Draw();
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_FLOAT_EQ(device.draws[0].state.material.diffuse.a, 255 * 0.004f);
  EXPECT_FLOAT_EQ(device.draws[1].state.material.diffuse.a, 100 * 0.004f);
  EXPECT_EQ(coins.model->meshName, "Money50.x");
}

}  // namespace
