#include <cmath>
#include <cstdio>

#include "app/App.h"
#include "data/DataReaders.h"
#include "data/ReaderSupport.h"
#include "data/TokenCursor.h"

namespace {

const char kMark[] = "／／";

bool TakeVec3(TokenCursor& c, gfx::Vec3& v) { return c.TakeFloat(v.x) && c.TakeFloat(v.y) && c.TakeFloat(v.z); }

// Only these kinds follow a route, and their type word is followed by it.
bool HasRoute(const std::string& tankType) {
  return tankType.find("RootTracer") != std::string::npos || tankType.find("Hornet1") != std::string::npos;
}

struct PartSection {
  const char* header;
  const char* end;
  const char* category;
  PartsByName StageRecord::*table;
  PartRecord* TankRecord::*slot;
};
const PartSection kSections[] = {
    {"／／武器", "／／武器終わり", kCategoryWeapon, &StageRecord::weaponsByName, &TankRecord::weapon},
    {"／／ボディ", "／／ボディ終わり", kCategoryBody, &StageRecord::bodiesByName, &TankRecord::body},
    {"／／キャタピラ", "／／キャタピラ終わり", kCategoryCaterpillar, &StageRecord::caterpillarsByName,
     &TankRecord::caterpillar},
};

bool ReadStageKeys(TokenCursor& c, StageRecord& stage, std::string& eventScript, ReadReport& report) {
  if (!c.TakeIf("／／ステージ情報")) return Fail(report, c, "／／ステージ情報 expected");
  // The keys every stage file gives.
  const char* required[] = {"ステージ分類", "ステージ番号", "ステージＸファイル名", "次のステージファイル",
                            "ＯＰストーリーファイル", "ＥＤストーリーファイル", "ＢＧＭファイル"};
  bool seen[7] = {};
  while (!c.TakeIf("／／ステージ情報終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／ステージ情報終わり");
    std::string key, value;
    c.Take(key);
    for (int i = 0; i < 7; ++i)
      if (key == required[i]) seen[i] = true;
    bool ok = true;
    if (key == "ステージ分類") {
      if (!TakeName(c, stage.place, report, key)) return false;
    } else if (key == "ステージ番号") {
      ok = c.TakeInt(stage.stageNumber);
      if (ok && stage.stageNumber < 1)
        return Fail(report, c, "ステージ番号 " + std::to_string(stage.stageNumber) + " is below 1");
    }
    else if (key == "ステージＸファイル名") ok = c.Take(stage.stageModel);
    else if (key == "位置") ok = TakeVec3(c, stage.stagePosition);
    else if (key == "アングル") ok = TakeVec3(c, stage.stageAngle);
    else if (key == "次のステージファイル") ok = c.Take(stage.nextStageFile);
    else if (key == "ＯＰストーリーファイル") {
      ok = c.Take(value);
      stage.openingScript = "Stage\\" + value;
    } else if (key == "ＥＤストーリーファイル") {
      ok = c.Take(value);
      stage.endingScript = "Stage\\" + value;
    } else if (key == "ＢＧＭファイル") ok = c.Take(stage.music);
    else if (key == "制限時間") {
      ok = c.TakeInt(stage.timeLimit);
      if (ok && stage.timeLimit <= 0)
        return Fail(report, c, "制限時間 " + std::to_string(stage.timeLimit) + " is not above 0");
    }
    else if (key == "アドプレイス情報") {
      if (c.TakeIf(kMark)) {
        for (;;) {
          if (c.AtEnd()) return Fail(report, c, "アドプレイス情報 has no closing ／／");
          if (c.TakeIf(kMark)) break;
          if (!TakeName(c, value, report, key)) return false;
          stage.addedPlaces.push_back(value);
        }
      } else {
        ok = c.Skip();
      }
    } else if (key == "ネクストサイクル情報") {
      ok = c.Take(stage.nextCycle);
      if (ok && stage.nextCycle == "イベント") ok = c.Take(eventScript);
    }
    if (!ok) return Fail(report, c, key + " has no value");
  }
  for (int i = 0; i < 7; ++i)
    if (!seen[i]) return Fail(report, c, std::string("the stage gives no ") + required[i]);
  return true;
}

bool ReadEnemy(TokenCursor& c, StageRecord& stage, ReadReport& report) {
  auto enemy = std::make_unique<TankRecord>();
  bool havePilot = false, haveType = false;
  for (;;) {
    if (c.AtEnd()) return Fail(report, c, "an enemy record has no closing ／／");
    if (c.TakeIf(kMark)) break;
    std::string key;
    c.Take(key);
    bool ok = true;
    if (key == "操縦者名") {
      if (!TakeName(c, enemy->pilotName, report, key)) return false;
      havePilot = true;
    }
    else if (key == "位置") ok = TakeVec3(c, enemy->position);
    else if (key == "アングル") ok = TakeVec3(c, enemy->angle);
    else if (key == "最大ＨＰ") ok = c.TakeInt(enemy->maxHp);
    else if (key == "ＨＰ") ok = c.TakeInt(enemy->hp);
    else if (key == "最大ＣＰ") ok = c.TakeInt(enemy->maxCp);
    else if (key == "ＣＰ") ok = c.TakeInt(enemy->cp);
    else if (key == "所持金") {
      ok = c.TakeInt(enemy->money);
      if (ok && (enemy->money < 0 || enemy->money > kMoneyLimit)) {
        const std::int32_t mended = enemy->money < 0 ? 0 : kMoneyLimit;
        report.notes.push_back("所持金 " + std::to_string(enemy->money) + " of an enemy is outside 0.." +
                               std::to_string(kMoneyLimit) + "; read as " + std::to_string(mended));
        enemy->money = mended;
      }
    }
    else if (key == "危険エリア半径") ok = c.TakeFloat(enemy->dangerRadius);
    else if (key == "タンクタイプ") {
      if (!TakeName(c, enemy->tankType, report, key)) return false;
      haveType = true;
      if (HasRoute(enemy->tankType)) {
        ok = c.Skip();  // the opening "//", not looked at
        while (ok && !c.TakeIf("//")) {
          gfx::Vec3 point;
          if (!TakeVec3(c, point)) return Fail(report, c, "a route has no closing //");
          enemy->route.push_back(point);
        }
      }
    }
    if (!ok) return Fail(report, c, key + " has no value");
  }
  const std::string pilot = enemy->pilotName;
  if (havePilot && stage.enemies.count(pilot)) return true;  // a second enemy of a pilot name is dropped
  if (!havePilot || !haveType) return Fail(report, c, "an enemy record without 操縦者名 or タンクタイプ");
  stage.enemies.emplace(pilot, enemy.release());
  return true;
}

bool ReadEnemyParts(TokenCursor& c, const PartsMaster& master, StageRecord& stage, ReadReport& report) {
  if (!c.TakeIf("／／敵所持パーツ情報")) return Fail(report, c, "／／敵所持パーツ情報 expected");
  while (!c.TakeIf("／／敵所持パーツ情報終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／敵所持パーツ情報終わり");
    const PartSection* section = nullptr;
    for (const PartSection& s : kSections)
      if (c.TakeIf(s.header)) {
        section = &s;
        break;  // one header only: the next token may be another header
      }
    if (!section) {
      c.Skip();
      continue;
    }
    while (!c.TakeIf(section->end)) {
      std::string name;
      if (!c.Take(name)) return Fail(report, c, std::string("no ") + section->end);
      const PartRecord* m = master.Find(section->category, name);
      if (!m) return Fail(report, c, "the part " + name + " is not in the parts master");
      auto part = std::make_unique<PartRecord>(*m);
      if (!c.TakeInt(part->level)) return Fail(report, c, "the part entry of " + name + " is cut short");
      ClampReadLevel(*part, report);
      // The owner is there only when it names an enemy of this stage.
      if (!c.AtEnd() && stage.enemies.count(c.Peek())) c.Take(part->owner);
      else part->owner = kNobody;
      PartRecord* p = part.release();
      (stage.*(section->table)).emplace(p->name, p);
    }
  }
  return true;
}

}  // namespace

bool ParseStageFile(const TokenList& tokens, const PartsMaster& master, StageRecord& stage,
                    std::string& eventScript, ReadReport& report) {
  TokenCursor c(tokens);
  stage.timeLimit = 60;
  if (!ReadStageKeys(c, stage, eventScript, report)) return false;

  if (!c.TakeIf("／／プレイヤー初期設定")) return Fail(report, c, "／／プレイヤー初期設定 expected");
  while (!c.TakeIf("／／プレイヤー初期設定終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／プレイヤー初期設定終わり");
    std::string key;
    c.Take(key);
    bool ok = true;
    if (key == "位置") ok = TakeVec3(c, stage.playerPosition);
    else if (key == "アングル") ok = TakeVec3(c, stage.playerAngle);
    if (!ok) return Fail(report, c, key + " has no value");
  }

  if (!c.TakeIf("／／敵情報")) return Fail(report, c, "／／敵情報 expected");
  while (!c.TakeIf("／／敵情報終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／敵情報終わり");
    if (!c.TakeIf(kMark)) {
      c.Skip();
      continue;
    }
    if (!ReadEnemy(c, stage, report)) return false;
  }

  if (!ReadEnemyParts(c, master, stage, report)) return false;

  // Equip: per category in name order; a later part replaces an earlier one.
  for (const PartSection& s : kSections) {
    for (auto& [name, part] : stage.*(s.table)) {
      auto it = stage.enemies.find(part->owner);
      if (it != stage.enemies.end()) it->second->*(s.slot) = part;
    }
  }
  for (const auto& [pilot, enemy] : stage.enemies)
    if (!enemy->weapon || !enemy->body || !enemy->caterpillar)
      return Fail(report, c, "the enemy " + pilot + " does not carry all three parts");
  return true;
}

bool StagePositionsCanBeFought(const StageRecord& stage, const gfx::Vec3& modelMin,
                               const gfx::Vec3& modelMax, std::string& why) {
  const auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
  const gfx::Vec3& at = stage.stagePosition;
  // Any point of the model, turned any way about its origin, lies within
  // `reach` of the model's position.
  const double reach = length((modelMin.x + modelMax.x) / 2.0, (modelMin.y + modelMax.y) / 2.0,
                              (modelMin.z + modelMax.z) / 2.0) +
                       length(modelMax.x - modelMin.x, modelMax.y - modelMin.y, modelMax.z - modelMin.z) / 2.0;
  const double allowed = 2 * reach + 100;
  const auto text = [](const gfx::Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g", v.x, v.y, v.z);
    return std::string(buf);
  };
  const auto check = [&](const gfx::Vec3& p, const std::string& key) {
    const double d = length(double{p.x} - at.x, double{p.y} - at.y, double{p.z} - at.z);
    if (std::isfinite(d) && d <= allowed) return true;
    char buf[160];
    std::snprintf(buf, sizeof buf, " lies %g from the stage model at 位置 %s, which reaches no further than %g",
                  d, text(at).c_str(), reach);
    why = key + " " + text(p) + buf;
    return false;
  };
  if (!check(stage.playerPosition, "the player's 位置")) return false;
  for (const auto& [pilot, enemy] : stage.enemies) {
    if (!check(enemy->position, "位置 of the enemy " + pilot)) return false;
    for (const gfx::Vec3& point : enemy->route)
      if (!check(point, "a route point of the enemy " + pilot)) return false;
  }
  return true;
}

void ApplyStageProgress(const StageRecord& stage, GameRecord& live, std::int32_t& openingSeen,
                        std::int32_t& endingSeen) {
  auto it = live.stages.find(stage.place);
  if (it == live.stages.end()) return;
  StageProgress& p = it->second;
  const std::uint32_t number = static_cast<std::uint32_t>(stage.stageNumber);
  const std::uint32_t started = static_cast<std::uint32_t>(p.startedStage);
  if (started >= number) openingSeen = 1;
  if (p.unlockedStage > number) endingSeen = 1;
  if (started < number) p.startedStage = stage.stageNumber;
}

App::StageLoad App::LoadStage(std::string path) {
  TokenList tokens;
  if (!ReadDataFile(path, tokens)) return DataFileExists(path) ? StageLoad::Unusable : StageLoad::Missing;
  stage.ClearEnemies();
  ReadReport report;
  const bool ok = ParseStageFile(tokens, partsMaster, stage, eventScript, report);
  ReportDataFile(path, report);
  if (!ok) {
    stage.ClearEnemies();
    return StageLoad::Unusable;
  }
  ApplyStageProgress(stage, liveGame, openingSeen, endingSeen);

  // Models: the player's tank, then every enemy in pilot-name order.
  auto assign = [this](TankRecord* tank) {
    CombinationKey key;
    if (!tank || !MakeCombinationKey(*tank, key)) return false;
    auto it = combinationTable.find(key);
    if (it == combinationTable.end()) return false;
    tank->modelName = it->second;
    return true;
  };
  if (!assign(liveGame.sortieTank)) {
    ReportDataProblem(path, "the sortie tank's parts have no entry in the combination master");
    return StageLoad::Unusable;
  }
  for (auto& [pilot, enemy] : stage.enemies) {
    if (!assign(enemy)) {
      ReportDataProblem(path, "the parts of the enemy " + pilot + " have no entry in the combination master");
      return StageLoad::Unusable;
    }
  }
  return StageLoad::Loaded;
}
