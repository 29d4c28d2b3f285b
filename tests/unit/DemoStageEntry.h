#pragma once
// The demo campaign's shipped stages, and how a test enters one: as the city
// map does, with every place open at its first stage.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/MoneyItems.h"
#include "platform/Cp932.h"

struct DemoStage {
  const char* file;
  const char* place;
  const char* picture;  // the opening view's file name in docs/
  int sceneAfterWin;
};

inline const DemoStage kDemoStages[] = {
    {"北港1.stg", "北港", "opening-harbour-1.png", SceneId::SaveMenu},
    {"北港2.stg", "北港", "opening-harbour-2.png", SceneId::Event},
    {"北港3.stg", "北港", "opening-harbour-3.png", SceneId::SaveMenu},
    {"鉄工街1.stg", "鉄工街", "opening-ironworks-1.png", SceneId::SaveMenu},
    {"鉄工街2.stg", "鉄工街", "opening-ironworks-2.png", SceneId::Battle},
    {"砂丘基地1.stg", "砂丘基地", "opening-dune-base-1.png", SceneId::Ending},
};

inline void PrintTo(const DemoStage& stage, std::ostream* out) { *out << platform::Cp932ToUtf8(stage.file); }

// A test name from the picture's: opening-harbour-1.png is Harbour1.
inline std::string DemoStageName(const ::testing::TestParamInfo<DemoStage>& info) {
  std::string name = info.param.picture;
  name = name.substr(8, name.size() - 12);
  std::string out;
  bool upper = true;
  for (char c : name) {
    if (c == '-') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

// The first slot's game with every demo place open at its first stage, as
// the road there would leave it.
inline void OpenEveryPlace(App& app) {
  app.liveGame = app.gameSlots[0];
  app.money = app.liveGame.money;
  for (const DemoStage& s : kDemoStages) app.liveGame.stages.emplace(s.place, StageProgress{1, 1, 0});
}

// Enters a stage file as the city map does. Coins scatter by the calendar
// time; a fixed seed makes every run of a test the same one.
inline void EnterDemoStage(App& app, const std::string& file, unsigned coinSeed = 7) {
  app.stageFileName = file;
  app.ChangeScene(SceneId::Battle);
  ASSERT_FALSE(app.battle.loadFailed) << platform::Cp932ToUtf8(file);
  app.battle.moneyItems->seedSource = [coinSeed] { return coinSeed; };
}
