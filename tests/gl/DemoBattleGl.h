#pragma once
// The shipped demo stages played through the whole game on the real OpenGL
// device: the game made, every place open at its first stage, the battle
// entered as the city map enters it, and stepped on the logic step (33 ms)
// with a frame drawn after each step as the main loop draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/gl/GlFixture.h"
#include "tests/unit/DemoStageEntry.h"
#include "app/App.h"
#include "battle/MoneyItems.h"
#include "battle/BattleScene.h"
#include "battle/Tank.h"
#include "data/TextCipher.h"
#include "engine/ActionMap.h"
#include "engine/MeshObject.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"
#include "platform/ImageWriter.h"

// Whether the chase camera shows the player's tank, over the fight frames a
// run looked at: a tank of fewer pixels than this is a sliver no player
// would make out.
struct SightLog {
  static constexpr int kInSight = 40;
  int looks = 0, blind = 0;
  int run = 0, longestRun = 0;  // blind looks in a row
  void Add(int pixels) {
    ++looks;
    if (pixels >= kInSight) {
      run = 0;
      return;
    }
    ++blind;
    longestRun = std::max(longestRun, ++run);
  }
  double InSightShare() const { return looks ? 1.0 - static_cast<double>(blind) / looks : 1.0; }
  // The longest stretch out of sight, with `stepsPerLook` logic steps of 33 ms between looks.
  double LongestBlindSeconds(int stepsPerLook) const { return longestRun * stepsPerLook * 0.033; }
};

class DemoBattleGlBase : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    SetCipherTraceStream(nullptr);
    platform::SetGameRoot(TG_GAMEDATA_PARENT);
  }
  void TearDown() override {
    app.reset();
    platform::SetGameRoot(std::filesystem::current_path());
    SetCipherTraceStream(stdout);
    GlFixture::TearDown();
  }

  // `prepare` may change the game before the battle is entered.
  void Enter(const DemoStage& stage, const std::function<void(App&)>& prepare = {}, unsigned coinSeed = 42) {
    if (app) {  // a host opens its window once: a new game gets a new host
      app.reset();
      GlFixture::TearDown();
      GlFixture::SetUp();
    }
    app = std::make_unique<App>(*host, nullptr);
    ASSERT_TRUE(Succeeded(app->Create())) << app->FailedStep();
    OpenEveryPlace(*app);
    if (prepare) prepare(*app);
    // TG_COIN_SEED plays the stage with its coins fallen another way.
    const char* seed = std::getenv("TG_COIN_SEED");
    EnterDemoStage(*app, stage.file, seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : coinSeed);
  }

  // One logic step and the frame after it.
  void Step() {
    clock.Advance(33);
    ASSERT_EQ(app->RenderFrame(), kOk);
  }
  // One logic step without drawing: the next Step draws again.
  void StepUndrawn() {
    clock.Advance(33);
    ASSERT_EQ(app->StepFrame(), kOk);
  }

  // Through the fade-in and the opening (paged on as a reader would) to the
  // frame drawn after the first fight step. False when the fight never came.
  bool ToFirstFightFrame() {
    for (int step = 0; step < 3000; ++step) {
      const bool fighting = app->ScenePhase == BattlePhase::kFight;
      app->InputState[ActionId::Decide] = app->ScenePhase == BattlePhase::kOpening && step % 4 == 0;
      Step();
      if (fighting) return true;
    }
    return false;
  }

  std::vector<std::uint32_t> Frame() {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(app->Device()->ReadBackBuffer(px));
    EXPECT_EQ(px.size(), 800u * 600u);
    return px;
  }
  // The same frame drawn again (no step runs) with some models left out.
  std::vector<std::uint32_t> FrameWithout(const std::vector<MeshObject*>& hidden) {
    std::vector<MeshResource*> kept;
    for (MeshObject* object : hidden) {
      kept.push_back(object->resource);
      object->resource = nullptr;
    }
    EXPECT_EQ(app->RenderFrame(), kOk);
    for (size_t i = 0; i < hidden.size(); ++i) hidden[i]->resource = kept[i];
    return Frame();
  }

  Tank& Player() { return *app->battle.battleTanks[0]; }

  // How many pixels of `full` (the frame just drawn) are the player's
  // tank's: those that change when it is left out.
  int PlayerPixels(const std::vector<std::uint32_t>& full) {
    const std::vector<std::uint32_t> without = FrameWithout({&Player().model});
    int n = 0;
    for (std::size_t i = 0; i < full.size() && i < without.size(); ++i)
      n += (full[i] & 0xFFFFFFu) != (without[i] & 0xFFFFFFu);
    return n;
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  std::unique_ptr<App> app;
};

class DemoBattleGlTest : public DemoBattleGlBase, public ::testing::WithParamInterface<DemoStage> {};
