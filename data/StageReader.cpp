/*
 * Parses a stage file into a StageRecord, checks that its positions lie near the stage model, and
 * prepares the stage for play. Sections are read in a fixed order: stage keys, player, enemies,
 * enemy parts; the parts need the enemy names, and equipping needs both. Input that is merely odd
 * adds a note to the ReadReport and reading goes on, while a missing section or required value
 * stops it. LoadStage drives the whole path, then updates the live game's progress and picks a
 * model name for each tank from its combination of parts.
 */
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "app/App.h"
#include "data/DataReaders.h"
#include "data/PartSections.h"
#include "data/ReaderSupport.h"
#include "data/TokenCursor.h"

namespace {

const char kMark[] = "／／";

// A number token that is no number ("nan", "inf", a word) leaves the value
// as it was; that is said, with the token.
std::string Shown(const std::string& token) { return token.size() > 40 ? token.substr(0, 40) + "..." : token; }
bool TakeFloat(TokenCursor& c, float& v, const std::string& key, ReadReport& report) {
  // Position and token are saved before the take, because the cursor moves past the token even
  // when it is no number, and the note has to point at it.
  const size_t at = c.Position();
  const std::string token = c.Peek();
  if (!c.TakeFloat(v)) return false;
  float probe = 0;
  // The cursor's TakeFloat returns true for a word as well, so the token is scanned a second time
  // into `probe` to learn whether it was a number. With v at 1.5 and the token "nan", v stays 1.5
  // and the note says so.
  if (!ScanFloat(token, probe)) {
    char kept[32];
    std::snprintf(kept, sizeof kept, "%g", v);
    Note(report, at, key + " \"" + Shown(token) + "\" is no number (only decimal numbers are read); it stays " + kept);
  }
  return true;
}
bool TakeInt(TokenCursor& c, std::int32_t& v, const std::string& key, ReadReport& report) {
  const size_t at = c.Position();
  const std::string token = c.Peek();
  if (!c.TakeInt(v)) return false;
  std::int32_t probe = 0;
  if (!ScanInt(token, probe))
    Note(report, at, key + " \"" + Shown(token) + "\" is no number; it stays " + std::to_string(v));
  return true;
}
// Stops at the first component that has no token left; components before it are already
// overwritten.
bool TakeVec3(TokenCursor& c, gfx::Vec3& v, const std::string& key, ReadReport& report) {
  return TakeFloat(c, v.x, key, report) && TakeFloat(c, v.y, key, report) && TakeFloat(c, v.z, key, report);
}

// A key given twice in one section or record: the later value is used, as
// the keys are read in order, and that is said.
class RepeatedKeys {
 public:
  RepeatedKeys(std::initializer_list<const char*> keys, std::string where) : keys_(keys), where_(std::move(where)) {}
  // Must be called with the key still unread, so that `position` is the key's own. Keys outside
  // the list are let through silently, since an unknown token may well occur twice.
  void Check(const std::string& key, size_t position, ReadReport& report) {
    bool known = false;
    for (const char* k : keys_) known = known || key == k;
    if (known && !seen_.insert(key).second)
      Note(report, position, key + " is given again " + where_ + "; the later value is used");
  }

 private:
  std::vector<const char*> keys_;
  std::string where_;
  std::set<std::string> seen_;
};

// Only these kinds follow a route, and their type word is followed by it.
bool HasRoute(const std::string& tankType) {
  // A substring search, so the words may stand anywhere in the type: "RootTracerA" has a route
  // too.
  return tankType.find("RootTracer") != std::string::npos || tankType.find("Hornet1") != std::string::npos;
}


bool ReadStageKeys(TokenCursor& c, StageRecord& stage, std::string& eventScript, ReadReport& report) {
  if (!c.TakeIf("／／ステージ情報")) return Fail(report, c, "／／ステージ情報 expected");
  // The keys every stage file gives.
  const char* required[] = {"ステージ分類", "ステージ番号", "ステージＸファイル名", "次のステージファイル",
                            "ＯＰストーリーファイル", "ＥＤストーリーファイル", "ＢＧＭファイル"};
  // Runs parallel to `required`. The key alone sets its flag; a key without a value fails further
  // down.
  bool seen[7] = {};
  // アドプレイス情報 is not among them: each one adds its places.
  RepeatedKeys repeated({"ステージ分類", "ステージ番号", "ステージＸファイル名", "位置", "アングル", "次のステージファイル",
                         "ＯＰストーリーファイル", "ＥＤストーリーファイル", "ＢＧＭファイル", "制限時間", "ネクストサイクル情報"},
                        "in ／／ステージ情報");
  while (!c.TakeIf("／／ステージ情報終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／ステージ情報終わり");
    std::string key, value;
    repeated.Check(c.Peek(), c.Position(), report);
    c.Take(key);
    for (int i = 0; i < 7; ++i)
      if (key == required[i]) seen[i] = true;
    bool ok = true;
    if (key == "ステージ分類") {
      if (!TakeName(c, stage.place, report, key)) return false;
    } else if (key == "ステージ番号") {
      ok = TakeInt(c, stage.stageNumber, key, report);
      // ApplyStageProgress compares stage numbers as unsigned, where -1 would turn into 4294967295
      // and count as a very late stage.
      if (ok && stage.stageNumber < 1)
        return Fail(report, c, "ステージ番号 " + std::to_string(stage.stageNumber) + " is below 1");
    }
    else if (key == "ステージＸファイル名") ok = c.Take(stage.stageModel);
    else if (key == "位置") ok = TakeVec3(c, stage.stagePosition, key, report);
    else if (key == "アングル") ok = TakeVec3(c, stage.stageAngle, key, report);
    else if (key == "次のステージファイル") ok = c.Take(stage.nextStageFile);
    else if (key == "ＯＰストーリーファイル") {
      ok = c.Take(value);
      // The two story files are named relative to the Stage folder: "op.txt" is stored as
      // "Stage\op.txt". Model, music and next stage file are stored as given.
      stage.openingScript = "Stage\\" + value;
    } else if (key == "ＥＤストーリーファイル") {
      ok = c.Take(value);
      stage.endingScript = "Stage\\" + value;
    } else if (key == "ＢＧＭファイル") ok = c.Take(stage.music);
    else if (key == "制限時間") {
      ok = TakeInt(c, stage.timeLimit, key, report);
      if (ok && stage.timeLimit <= 0)
        return Fail(report, c, "制限時間 " + std::to_string(stage.timeLimit) + " is not above 0");
    }
    else if (key == "アドプレイス情報") {
      // The value has two forms. "／／ A B ／／" adds the places A and B; any other single token is
      // stepped over and adds nothing.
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
      // Only イベント is followed by a second value, the event script. For other words eventScript
      // stays as the caller passed it.
      if (ok && stage.nextCycle == "イベント") ok = c.Take(eventScript);
    }
    if (!ok) return Fail(report, c, key + " has no value");
  }
  // Names the first missing key in the order of `required`. Keys such as 位置 and 制限時間 may be left
  // out.
  for (int i = 0; i < 7; ++i)
    if (!seen[i]) return Fail(report, c, std::string("the stage gives no ") + required[i]);
  return true;
}

// Expects the cursor just behind the opening ／／ and leaves it behind the closing one, also when
// the enemy is dropped, so that the caller's loop can go on with the next record.
bool ReadEnemy(TokenCursor& c, StageRecord& stage, ReadReport& report) {
  auto enemy = std::make_unique<TankRecord>();
  bool havePilot = false, haveType = false;
  const size_t start = c.Position();
  RepeatedKeys repeated({"操縦者名", "位置", "アングル", "最大ＨＰ", "ＨＰ", "最大ＣＰ", "ＣＰ", "所持金", "タンクタイプ",
                         "危険エリア半径"},
                        "in one enemy record");
  for (;;) {
    if (c.AtEnd()) return Fail(report, c, "an enemy record has no closing ／／");
    if (c.TakeIf(kMark)) break;
    std::string key;
    repeated.Check(c.Peek(), c.Position(), report);
    c.Take(key);
    bool ok = true;
    if (key == "操縦者名") {
      if (!TakeName(c, enemy->pilotName, report, key)) return false;
      havePilot = true;
    }
    else if (key == "位置") ok = TakeVec3(c, enemy->position, key, report);
    else if (key == "アングル") ok = TakeVec3(c, enemy->angle, key, report);
    else if (key == "最大ＨＰ") ok = TakeInt(c, enemy->maxHp, key, report);
    else if (key == "ＨＰ") ok = TakeInt(c, enemy->hp, key, report);
    else if (key == "最大ＣＰ") ok = TakeInt(c, enemy->maxCp, key, report);
    else if (key == "ＣＰ") ok = TakeInt(c, enemy->cp, key, report);
    else if (key == "所持金") {
      ok = TakeInt(c, enemy->money, key, report);
      // Mended rather than refused: -20 becomes 0, and an amount above the limit becomes the
      // limit. The note is written before the value is replaced because it quotes the old one.
      if (ok && (enemy->money < 0 || enemy->money > kMoneyLimit)) {
        const std::int32_t mended = enemy->money < 0 ? 0 : kMoneyLimit;
        report.Note("所持金 " + std::to_string(enemy->money) + " of an enemy is outside 0.." +
                               std::to_string(kMoneyLimit) + "; read as " + std::to_string(mended));
        enemy->money = mended;
      }
    }
    else if (key == "危険エリア半径") ok = TakeFloat(c, enemy->dangerRadius, key, report);
    else if (key == "タンクタイプ") {
      if (!TakeName(c, enemy->tankType, report, key)) return false;
      haveType = true;
      if (HasRoute(enemy->tankType)) {
        ok = c.Skip();  // the opening "//", not looked at
        // Route marks are two ASCII slashes, unlike the full-width ／／ that closes the record. The
        // closing mark is looked for between points only: in "1 2 //" the mark is taken as the
        // third coordinate, noted as no number, and the route runs on.
        while (ok && !c.TakeIf("//")) {
          gfx::Vec3 point;
          if (!TakeVec3(c, point, "a route point", report)) return Fail(report, c, "a route has no closing //");
          // Tested before the point is added, so a route of exactly kMaxRoutePoints points is
          // accepted and the next point fails.
          if (enemy->route.size() == kMaxRoutePoints)
            return Fail(report, c, "a route holds more than " + std::to_string(kMaxRoutePoints) +
                                       " points, more than a stage of the game needs");
          enemy->route.push_back(point);
        }
      }
    }
    if (!ok) return Fail(report, c, key + " has no value");
  }
  const std::string pilot = enemy->pilotName;
  // Comes before the checks below, so a repeated pilot is dropped even when its record lacks
  // タンクタイプ or the stage is already full.
  if (havePilot && stage.enemies.count(pilot)) {  // a second enemy of a pilot name is dropped
    Note(report, start, "a second enemy with 操縦者名 " + pilot + " is dropped; the first one is kept");
    return true;
  }
  if (!havePilot || !haveType) return Fail(report, c, "an enemy record without 操縦者名 or タンクタイプ");
  // Every enemy costs the battle's step time.
  if (stage.enemies.size() == kMaxStageEnemies)
    return Fail(report, c, "the stage holds more than " + std::to_string(kMaxStageEnemies) +
                               " enemies, more than a battle fights at full speed");
  stage.AddEnemy(std::move(enemy));
  return true;
}

// A level after each name, and the owner only when it names an enemy of
// this stage.
bool ReadEnemyParts(TokenCursor& c, const PartsMaster& master, StageRecord& stage, ReadReport& report) {
  // Reads what follows a part's name. The level is read straight into the part, so a word in its
  // place leaves the level the part came with.
  const PartEntryReader entry = [&stage](TokenCursor& at, std::unique_ptr<PartRecord> part, ReadReport& r) {
    if (!at.TakeInt(part->level)) return Fail(r, at, "the part entry of " + part->name + " is cut short");
    ClampReadLevel(*part, r);
    // The owner is optional, so the token is looked at before it is taken. In "PartA 3 PartB 1",
    // PartB is no enemy: PartA belongs to nobody and PartB stays unread as the next entry's name.
    // This works only once all enemies have been read.
    if (!at.AtEnd() && stage.enemies.count(at.Peek())) at.Take(part->owner);
    else part->owner = kNobody;
    stage.AddPart(std::move(part));
    return true;
  };
  return ReadPartSections(c, master, "／／敵所持パーツ情報", "／／敵所持パーツ情報終わり",
                          "the file ends before ／／敵所持パーツ情報終わり", entry, report);
}

}  // namespace

bool ParseStageFile(const TokenList& tokens, const PartsMaster& master, StageRecord& stage,
                    std::string& eventScript, ReadReport& report) {
  TokenCursor c(tokens);
  // The default for a file without 制限時間. It is set on each parse because LoadStage reuses one
  // StageRecord, which could otherwise keep the limit of the stage before.
  stage.timeLimit = 60;
  if (!ReadStageKeys(c, stage, eventScript, report)) return false;

  if (!c.TakeIf("／／プレイヤー初期設定")) return Fail(report, c, "／／プレイヤー初期設定 expected");
  RepeatedKeys repeated({"位置", "アングル"}, "in ／／プレイヤー初期設定");
  while (!c.TakeIf("／／プレイヤー初期設定終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／プレイヤー初期設定終わり");
    std::string key;
    repeated.Check(c.Peek(), c.Position(), report);
    c.Take(key);
    bool ok = true;
    if (key == "位置") ok = TakeVec3(c, stage.playerPosition, key, report);
    else if (key == "アングル") ok = TakeVec3(c, stage.playerAngle, key, report);
    if (!ok) return Fail(report, c, key + " has no value");
  }

  if (!c.TakeIf("／／敵情報")) return Fail(report, c, "／／敵情報 expected");
  while (!c.TakeIf("／／敵情報終わり")) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／敵情報終わり");
    if (!c.TakeIf(kMark)) {
      // Tokens between enemy records are stepped over one at a time until a mark opens the next
      // record.
      c.Skip();
      continue;
    }
    if (!ReadEnemy(c, stage, report)) return false;
  }

  if (!ReadEnemyParts(c, master, stage, report)) return false;

  // Equip: per category in name order; a later part replaces an earlier one.
  for (PartCategory category : kPartCategories) {
    for (auto& [name, part] : stage.ByName(category)) {
      // A part whose owner is not among the enemies is simply left unequipped; it stays in the
      // stage's tables.
      auto it = stage.enemies.find(part->owner);
      if (it != stage.enemies.end()) it->second->Slot(category) = part;
    }
  }
  // LoadStage looks up a model by the combination of parts, so an incomplete enemy is refused
  // here, where the message can name it.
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
  // For a model box from (0,0,0) to (6,0,8) the centre lies 5 from the origin and half the
  // diagonal is 5, so reach is 10 and allowed 120. A point may then be 120 away sideways, 120
  // below or 130 above.
  const double allowed = 2 * reach + 100;
  const auto text = [](const gfx::Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g", v.x, v.y, v.z);
    return std::string(buf);
  };
  const auto check = [&](const gfx::Vec3& p, const std::string& key) {
    // Worked out in double, because squares of large float coordinates, such as 1e20, no longer
    // fit a float. An infinite or NaN coordinate makes d not finite and fails the test below.
    const double d = length(double{p.x} - at.x, double{p.y} - at.y, double{p.z} - at.z);
    const double across = length(double{p.x} - at.x, 0, double{p.z} - at.z);
    const double up = double{p.y} - at.y;
    // High above the model is as good as on it: the tank falls there.
    if (std::isfinite(d) && across <= allowed && up >= -allowed && up <= reach + allowed) return true;
    char buf[160];
    std::snprintf(buf, sizeof buf, " lies %g from the stage model at 位置 %s, which reaches no further than %g",
                  d, text(at).c_str(), reach);
    // `why` is written only for a point that fails, and as the walk ends there it describes the
    // first one.
    why = key + " " + text(p) + buf;
    return false;
  };
  return EveryStagePoint(stage, check);
}

// Visits the player's start, then each enemy's position followed by its route, and stops at the
// first point `check` turns down. The second argument tells `check` how to name the point in a
// message.
bool EveryStagePoint(const StageRecord& stage,
                     const std::function<bool(const gfx::Vec3&, const std::string&)>& check) {
  if (!check(stage.playerPosition, "the player's 位置")) return false;
  for (const auto& [pilot, enemy] : stage.enemies) {
    if (!check(enemy->position, "位置 of the enemy " + pilot)) return false;
    for (const gfx::Vec3& point : enemy->route)
      if (!check(point, "a route point of the enemy " + pilot)) return false;
  }
  return true;
}

// The flags are only raised here, never lowered, so the caller must reset them for a new stage.
// With startedStage 2, unlockedStage 3 and stage number 3, neither flag is set and startedStage
// becomes 3; loading the stage again then sets openingSeen. A place unknown to the save changes
// nothing.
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
  // Enemies of the previous stage must go before parsing, or new ones with the same pilot name
  // would be dropped as duplicates. It waits until the file has been read, so an unreadable file
  // leaves the current stage alone.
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
    // A null tank, a tank that yields no key and a key absent from the table all return false and
    // share one message. The sortie tank must therefore be chosen before a stage is loaded.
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
