// The battle benchmark. Run from the build folder (beside GameData/):
//
//   SDL_VIDEODRIVER=offscreen ./bench/tg-battle-bench [frames]
//
// It starts the game on the real SDL/OpenGL backend, loads every demo stage
// and keeps the one with the most tanks, plays it into the fight with both
// fire keys held, drops coins in front of the player, then stops the clock:
// from there on each frame draws the same battle (every tank, shot, coin and
// HUD element). It times `frames` such game frames, captures one, draws the
// captured triangles with the same states `frames` times through a minimal GL
// loop, and prints both frame times and their ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/MoneyItems.h"
#include "battle/Tank.h"
#include "bench/CaptureDevice.h"
#include "bench/GlBaseline.h"
#include "data/TextCipher.h"
#include "engine/ActionMap.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

const char* const kDemoStages[] = {"北港1.stg", "北港2.stg", "北港3.stg",
                                   "鉄工街1.stg", "鉄工街2.stg", "砂丘基地1.stg"};

void EnterBattle(App& app, const std::string& stage) {
  app.liveGame = app.gameSlots[0];
  app.money = app.gameSlots[0].money;
  app.stageFileName = stage;
  app.ChangeScene(SceneId::Battle);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  SetCipherTraceStream(nullptr);
  platform::ManualClock clock(1000);
  platform::ScopedClock scoped(clock);

  sdl::HostOptions options;
  options.answerBox = [](const std::string&, const std::string&, platform::MessageBoxButtons) {
    return platform::MessageBoxAnswer::Yes;  // windowed
  };
  auto real = sdl::CreateHost(options);
  if (!real) return 1;
  bench::CaptureHost host(*real);
  auto app = std::make_unique<App>(host, nullptr);
  if (Failed(app->Create()) || !host.Device()) {
    std::fprintf(stderr, "tg-battle-bench: the game does not start (run it from the build folder)\n");
    return 1;
  }

  std::string heaviest;
  size_t most = 0;
  for (const char* stage : kDemoStages) {
    EnterBattle(*app, stage);
    if (!app->battle.loadFailed && app->battle.battleTanks.size() > most) {
      most = app->battle.battleTanks.size();
      heaviest = stage;
    }
  }
  if (heaviest.empty()) {
    std::fprintf(stderr, "tg-battle-bench: no demo stage loads\n");
    return 1;
  }
  EnterBattle(*app, heaviest);

  // Into the fight: page through the opening, then fire for two seconds.
  int steps = 0;
  auto step = [&] {
    clock.Advance(33);
    IgnoreFailure(app->RenderFrame(), "a frame that is not drawn shows in the picture looked at");
    ++steps;
  };
  while (app->ScenePhase != BattlePhase::kFight && steps < 3000) {
    app->InputState[ActionId::Decide] = app->ScenePhase == BattlePhase::kOpening && steps % 4 == 0;
    step();
  }
  app->InputState[ActionId::Decide] = 1;
  app->InputState[ActionId::Homing] = 1;
  for (int i = 0; i < 60 && app->ScenePhase == BattlePhase::kFight; ++i) step();
  if (app->ScenePhase != BattlePhase::kFight || app->battle.battleTanks.empty()) {
    std::fprintf(stderr, "tg-battle-bench: the battle ended before it could be measured\n");
    return 1;
  }
  Tank& player = *app->battle.battleTanks[0];
  const gfx::Vec3 ahead = math::Add(player.position, math::TransformNormal({0, 0, 6}, player.transform));
  app->battle.moneyItems->Drop(ahead, 1950);
  step();
  size_t shots = 0;
  for (auto& t : app->battle.battleTanks) shots += t->GetWeapon()->projectiles.size();

  // The clock stands from here on: every frame draws the same battle. The
  // machine may be busy with other work, so both loops run three times in
  // turn and the fastest round of each counts.
  bench::CaptureDevice& device = *host.Device();
  IgnoreFailure(app->RenderFrame(), "a frame that is not drawn shows in the picture looked at");
  device.StartCapture();
  IgnoreFailure(app->RenderFrame(), "a frame that is not drawn shows in the picture looked at");
  device.StopCapture();
  const bench::CapturedFrame& frame = device.Frame();
  std::vector<std::uint32_t> gamePicture, baselinePicture;
  device.ReadBackBuffer(gamePicture);
  double gameMs = 1e9, baselineMs = 1e9;
  for (int round = 0; round < 3; ++round) {
    bench::FinishGl();
    const double start = bench::NowMs();
    for (int i = 0; i < frames; ++i) {
      IgnoreFailure(app->RenderFrame(), "a frame that is not drawn shows in the picture looked at");
      bench::FinishGl();
    }
    gameMs = std::min(gameMs, (bench::NowMs() - start) / frames);
    baselineMs = std::min(baselineMs, bench::RunGlBaseline(frame, device.Textures(), device.Meshes(),
                                                           frames, baselinePicture));
  }
  // How far the baseline's picture is from the game's, as a check that it
  // drew the same triangles: the mean difference of a colour channel (0-255)
  // and the share of pixels where some channel differs by more than 32.
  double meanDifference = 255;
  double farOff = 1;
  if (!gamePicture.empty() && gamePicture.size() == baselinePicture.size()) {
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < gamePicture.size(); ++i) {
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((gamePicture[i] >> shift) & 0xFF) -
                               static_cast<int>((baselinePicture[i] >> shift) & 0xFF));
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > 32) ++far;
    }
    meanDifference = sum / (3.0 * gamePicture.size());
    farOff = static_cast<double>(far) / gamePicture.size();
  }
  std::printf("battle benchmark: %s, %zu tanks, %zu shots in flight, %zu coins, %zu draws, %d triangles, %d frames\n",
              platform::Cp932ToUtf8(heaviest).c_str(), app->battle.battleTanks.size(), shots,
              app->battle.moneyItems->Count(), frame.draws.size(), frame.Triangles(), frames);
  std::printf("renderer:     %s\n", bench::GlRenderer().c_str());
  std::printf("game frame:   %.3f ms\n", gameMs);
  if (baselineMs < 0) {
    std::printf("GL baseline:  unavailable\n");
  } else {
    std::printf("GL baseline:  %.3f ms\n", baselineMs);
    std::printf("ratio:        %.2f\n", baselineMs > 0 ? gameMs / baselineMs : 0.0);
    std::printf("pictures:     mean channel difference %.1f of 255, %.1f %% of the pixels off by more than 32\n",
                meanDifference, 100.0 * farOff);
  }
  IgnoreFailure(app->ReleaseSceneResources(), "the bench ends whatever the scene gives back");
  app->ShutdownApp();
  return 0;
}
