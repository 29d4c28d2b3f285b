// A stage file, then what reading it records in a live game.
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StageRecord stage;
  std::string eventScript;
  ReadReport report;
  // Most damaged input ends here; the checks below hold only for a stage that parsed.
  if (!ParseStageFile(fuzz::Tokens(data, size), fuzz::Master(), stage, eventScript, report)) return 0;
  fuzz::Check(stage.stageNumber >= 1 && stage.timeLimit > 0);
  fuzz::Check(stage.enemies.size() <= kMaxStageEnemies);
  for (const auto& [pilot, enemy] : stage.enemies)
    fuzz::Check(enemy->money >= 0 && enemy->money <= 1000000 && enemy->route.size() <= kMaxRoutePoints);
  GameRecord live;
  // Progress is filed under this stage's own place first, so ApplyStageProgress works on a live
  // game that already has an entry there, not on an empty one.
  live.stages[stage.place] = StageProgress{1, 3, 2};
  std::int32_t opening = 0, ending = 0;
  ApplyStageProgress(stage, live, opening, ending);
  return 0;
}
