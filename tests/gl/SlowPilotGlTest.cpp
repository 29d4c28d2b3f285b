// A slower pilot stands for a stranger: it sees the picture three times a
// second, its hands follow a third of a second late and hold each key at
// least that long. With each weapon the parts shop sells, raised as far as
// a newcomer's money allows on reaching the stage, it must win 北港's first
// two stages at the first try and every stage within three. Each try looks
// at other steps of the fight and finds the coins fallen another way. On
// the try it wins, no spell without an enemy in sight lasts beyond 25 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/gl/ScreenPilot.h"

namespace {

constexpr Pace kStranger{10, 10};

struct SlowRun {
  size_t stage;        // into kDemoStages
  const char* weapon;  // "" for the new game's own
};

void PrintTo(const SlowRun& r, std::ostream* out) {
  *out << platform::Cp932ToUtf8(kDemoStages[r.stage].file) << " " << platform::Cp932ToUtf8(r.weapon);
}

std::string SlowRunName(const ::testing::TestParamInfo<SlowRun>& info) {
  static const std::pair<const char*, const char*> kWeapons[] = {
      {"", "NewGame"}, {"ガトリング砲", "Gatling"}, {"レーザー砲", "Laser"}, {"ミサイル砲", "Missile"}};
  std::string weapon;
  for (const auto& [name, word] : kWeapons)
    if (std::string(name) == info.param.weapon) weapon = word;
  return DemoStageName({kDemoStages[info.param.stage], 0}) + weapon;
}

std::vector<SlowRun> Runs() {
  std::vector<SlowRun> runs;
  for (size_t i = 0; i < std::size(kDemoStages); ++i)
    for (const char* w : {"", "ガトリング砲", "レーザー砲", "ミサイル砲"}) runs.push_back({i, w});
  return runs;
}

class SlowPilotGlTest : public ScreenPilotGlBase, public ::testing::WithParamInterface<SlowRun> {};

TEST_P(SlowPilotGlTest, WinsWithinItsTries) {
  const SlowRun& run = GetParam();
  const DemoStage& s = kDemoStages[run.stage];
  const int allowed = run.stage < 2 ? 1 : 3;
  Loadout loadout{"", "", 0};
  if (*run.weapon) {
    // The loadout comes from the game's own masters and stages.
    Enter(s);
    for (const Loadout& l : AffordableLoadouts(*app, run.stage, true))
      if (l.weapon == run.weapon) loadout = l;
    if (loadout.level == 0) GTEST_SKIP() << "a newcomer cannot afford it yet";
  }
  std::string tries;
  bool won = false;
  double unseen = 0;  // on the try that won
  for (int t = 0; t < allowed && !won; ++t) {
    Enter(s, [&](App& a) { if (loadout.level) EquipLoadout(a, loadout); }, 42u + static_cast<unsigned>(t));
    Pace pace = kStranger;
    pace.offset = t * 3;
    const PilotOutcome out = Fly(s, pace);
    won = out.won;
    unseen = out.longestUnseen;
    tries += "\n  try " + std::to_string(t + 1) + ": " + out.report;
  }
  std::printf("%s %s %d:%s\n", platform::Cp932ToUtf8(s.file).c_str(),
              *run.weapon ? platform::Cp932ToUtf8(loadout.weapon).c_str() : "the new game's weapon", loadout.level,
              tries.c_str());
  EXPECT_TRUE(won) << "not won in " << allowed << (allowed == 1 ? " try" : " tries") << tries;
  // The enemies come into view: none is looked for longer than about 20 s.
  if (won) {
    EXPECT_LE(unseen, 25.0) << tries;
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, SlowPilotGlTest, ::testing::ValuesIn(Runs()), SlowRunName);

}  // namespace
