#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "engine/ScreenObject.h"

namespace {

class LockListTest : public BattleTest {};

TEST_F(LockListTest, TheAreaBordersCountAsInside) {
  // The box centre sits at the origin of an identity view and projection,
  // so it lands on the viewport's centre: the viewport's offset puts that
  // point exactly on each border or a pixel past it.
  const gfx::Matrix4 identity;
  const gfx::Vec3 boxMin{-1, -1, -1}, boxMax{1, 1, 1};
  const struct { int x, y; int inside; } cases[] = {
      {225 - 400, 0, 1}, {575 - 400, 0, 1}, {0, 80 - 300, 1}, {0, 380 - 300, 1},
      {224 - 400, 0, 0}, {576 - 400, 0, 0}, {0, 79 - 300, 0}, {0, 381 - 300, 0}, {0, 0, 1}};
  for (const auto& c : cases) {
    const Viewport vp{c.x, c.y, 800, 600, 0, 1};
    EXPECT_EQ(LockList::IsInLockArea(vp, identity, identity, identity, boxMin, boxMax), c.inside)
        << c.x + 400 << "," << c.y + 300;
  }
}

TEST_F(LockListTest, APointBehindTheCameraLocksWhereTheProjectionPutsIt) {
  const gfx::Matrix4 projection = math::PerspectiveFovLH(math::kPi / 4, 4.0f / 3, 0.1f, 1000);
  const gfx::Matrix4 view;  // at the origin looking along +z
  const gfx::Vec3 boxMin{-0.5f, -0.5f, -0.5f}, boxMax{0.5f, 0.5f, 0.5f};
  const struct { gfx::Vec3 at; int inside; } cases[] = {
      {{0, 0, -10}, 1},    // straight behind: the centre of the screen
      {{30, 0, -10}, 0},   // mirrored far to the left, out of the area
      {{0, 0, 10}, 1},
  };
  for (const auto& c : cases) {
    const gfx::Matrix4 world = math::Translation(c.at.x, c.at.y, c.at.z);
    EXPECT_EQ(LockList::IsInLockArea(Viewport{}, projection, view, world, boxMin, boxMax),
              c.inside)
        << c.at.x << "," << c.at.z;
  }
}

TEST_F(LockListTest, ThePlayerLocksAnEnemyAheadAndLetsItGoWhenItLeaves) {
  auto player = MakeTank();
  auto enemy = MakeTank("Enemy1");
  enemy->position = {0, 0, 8};
  player->FinishFrame();
  enemy->FinishFrame();
  player->TrackTarget(*enemy, Viewport{});
  player->TrackTarget(*enemy, Viewport{});
  ASSERT_EQ(player->GetLockKeys(), std::vector<TargetKey>{enemy->Key()});  // once
  EXPECT_FLOAT_EQ(enemy->lockPoint.y, 0.6f);  // half the model's height
  // The chase camera looks down past the tank: a target locks within about
  // 11 units ahead. The enemy locks through its own camera, which faces +z
  // too: the player behind it projects far outside its area.
  enemy->TrackTarget(*player, Viewport{});
  EXPECT_TRUE(enemy->lockList.targets.empty());
  enemy->position = {40, 0, 8};
  enemy->FinishFrame();
  player->TrackTarget(*enemy, Viewport{});
  EXPECT_TRUE(player->lockList.targets.empty());
}

// A target may be deleted while it is locked. A lock that outlived its tank
// (the tank destroyed and removed between two steps) is dropped at the next
// update and draws nothing; nothing of the tank is read.
TEST_F(LockListTest, ALockOnATankThatIsGoneIsDroppedAtTheNextStep) {
  auto player = MakeTank();
  auto kept = MakeTank("Enemy1");
  auto gone = MakeTank("Enemy1");
  kept->position = {0, 0, 8};
  gone->position = {0, 0, 9};
  kept->FinishFrame();
  gone->FinishFrame();
  player->TrackTarget(*kept, Viewport{});
  player->TrackTarget(*gone, Viewport{});
  ASSERT_EQ(player->lockList.targets.size(), 2u);
  const TargetKey key = gone->Key();
  gone.reset();
  player->lockList.Add(key, Viewport{});  // as a list that missed the removal would hold it
  ASSERT_EQ(player->lockList.targets.size(), 2u);
  player->FinishFrame();
  EXPECT_EQ(player->GetLockKeys(), std::vector<TargetKey>{kept->Key()});
  const std::size_t before = device.draws.size();
  player->DrawLockGauges();  // the one left: container and bar
  EXPECT_EQ(device.draws.size(), before + 2);
}

TEST_F(LockListTest, TheMarkStepsOneFrameEveryTenthOfASecond) {
  auto player = MakeTank();
  auto enemy = MakeTank("Enemy1");
  enemy->position = {0, 0, 8};
  enemy->FinishFrame();
  player->TrackTarget(*enemy, Viewport{});
  ASSERT_EQ(LockList::MarkFrames().size(), 8u);
  EXPECT_FLOAT_EQ(LockList::MarkFrames()[5].u0, 0.25f);
  EXPECT_FLOAT_EQ(LockList::MarkFrames()[5].v0, 0.5f);
  const LockTarget& t = player->lockList.targets[0];
  for (int expected : {1, 2, 3, 4, 5, 6, 7, 0, 1}) {
    Advance(99);
    player->lockList.Update();
    EXPECT_EQ(t.frame, static_cast<std::size_t>(expected == 0 ? 7 : expected - 1));
    Advance(150);  // a late update still steps one frame only
    player->lockList.Update();
    EXPECT_EQ(t.frame, static_cast<std::size_t>(expected));
  }
  // Drawn 128 x 128 around the target's screen point.
  player->lockList.DrawMarks();
  Sprite& mark = *LockList::MarkSprite();
  EXPECT_FLOAT_EQ(mark.w, 128);
  EXPECT_FLOAT_EQ(mark.x, t.screen.x - 64);
  EXPECT_FLOAT_EQ(mark.uv.u0, LockList::MarkFrames()[t.frame].u0);
}

TEST_F(LockListTest, TheGaugeBarIsTheHpShareOfAHundredPixels) {
  LockGauge gauge;
  Sprite& contents = *LockGauge::Contents();
  gauge.SetValue(50);  // no maximum yet: an empty bar, not a division by 0
  EXPECT_FLOAT_EQ(contents.w, 0);
  const struct { int max, value; float width; } cases[] = {
      {80, 80, 100}, {80, 40, 50}, {80, 0, 0}, {80, -5, 0}, {0, 20, 25}};
  for (const auto& c : cases) {
    gauge.SetMax(c.max);
    gauge.SetValue(c.value);
    EXPECT_FLOAT_EQ(contents.w, c.width) << c.max << "/" << c.value;
    EXPECT_FLOAT_EQ(contents.h, 12);
  }
  gauge.SetPosition(300, 200, 0.5f);
  EXPECT_FLOAT_EQ(LockGauge::Container()->w, 104);
  EXPECT_FLOAT_EQ(LockGauge::Container()->h, 16);
  EXPECT_FLOAT_EQ(contents.x, 302);
  EXPECT_FLOAT_EQ(contents.y, 202);
}

TEST_F(LockListTest, OnlyThePlayersTankDrawsItsLocksAndTheAreaFadesWithEveryTank) {
  auto player = MakeTank();
  auto enemy = MakeTank("Enemy1");
  enemy->position = {0, 0, 8};
  enemy->FinishFrame();
  player->TrackTarget(*enemy, Viewport{});
  player->FinishFrame();
  enemy->TrackTarget(*player, Viewport{});
  const std::size_t before = device.draws.size();
  enemy->DrawLockArea();
  enemy->DrawLockGauges();
  EXPECT_EQ(device.draws.size(), before);
  player->DrawLockArea();   // area and one mark
  player->DrawLockGauges(); // container and bar, 60 above the target
  EXPECT_EQ(device.draws.size(), before + 4);
  EXPECT_FLOAT_EQ(LockGauge::Container()->y, player->lockList.targets[0].screen.y - 60);
  player->SetAlpha(0);
  player->AddAlpha(5);
  enemy->AddAlpha(5);
  EXPECT_EQ(LockList::AreaSprite()->GetAlpha(), 10);
  EXPECT_EQ(LockList::AreaSprite()->textureName, "Lockon\\LockArea.tga");
}

}  // namespace
