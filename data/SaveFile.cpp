/*
 * Reads a game record out of a token list, writes one back as tokens, and runs both for the save
 * slots. The sections are parsed in a fixed order over one shared cursor, so each must leave it at
 * the opening token of the next; BuildSaveTokens emits the same order. Tanks come before parts
 * because a part's owner is looked up among the pilots already read, and equipping waits until
 * both are in. A failed section returns false with its reason in the ReadReport, and the caller
 * then empties that slot.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/App.h"
#include "data/DataReaders.h"
#include "data/PartSections.h"
#include "data/ReaderSupport.h"
#include "data/TokenCursor.h"
#include "data/TokenFile.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"

namespace {

const char kMark[] = "／／";
const char kMoneyKey[] = "所持金";

// False means the tokens ran out. A word in place of a number leaves `scratch` alone, so the field
// gets the number read before it: "最大ＨＰ 120 ＨＰ x" gives 120 for both.
bool TakeInt32(TokenCursor& c, std::int64_t& scratch, std::int32_t& field) {
  if (!c.TakeInt(scratch)) return false;
  field = SaturateToInt32(scratch);
  return true;
}

// The save sections in their order; each reads its part of `game`. Numbers
// that are no number stand for the scratch's previous value.
struct SaveReader {
  TokenCursor& c;
  GameRecord& game;
  // Belongs to the caller and outlives one parse: LoadSaveSlots passes the same scratch to every
  // slot, so a previous value can even come from the slot before.
  SaveScratch& scratch;
  ReadReport& report;

  bool SaveTime();
  bool StageProgressSection();
  bool OneTank(TankRecord& tank);
  bool FriendlyTanks();
  bool OwnedParts(const PartsMaster& master);
  bool Money();
  void EquipOwnedParts();
};

// 1. Save time.
bool SaveReader::SaveTime() {
  // The save time is optional. Without its key nothing is taken, and game.saveTime stays as it
  // was.
  if (!c.TakeIf("セーブ日時")) return true;
  std::tm& t = game.saveTime;
  // The weekday stands between year and month, and BuildSaveTokens must keep the same order. The
  // numbers are raw std::tm values: years since 1900, and 0 for January.
  int* fields[] = {&t.tm_year, &t.tm_wday, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec};
  for (int* f : fields) {
    if (!c.TakeInt(scratch.integer)) return Fail(report, c, "the save time is cut short");
    *f = SaturateToInt32(scratch.integer);
  }
  return true;
}

// 2. Progress per place.
bool SaveReader::StageProgressSection() {
  std::int64_t& n = scratch.integer;
  if (!c.TakeIf("／／ステージ情報")) return Fail(report, c, "／／ステージ情報 expected");
  while (!c.TakeIf("／／ステージ情報終わり")) {
    std::string place;
    StageProgress progress;
    if (c.AtEnd()) return Fail(report, c, "the stage section ends before ／／ステージ情報終わり");
    if (!TakeName(c, place, report, "the place")) return false;
    if (!TakeInt32(c, n, progress.open) || !c.TakeInt(n))
      return Fail(report, c, "the stage section ends before ／／ステージ情報終わり");
    // Not read with TakeInt32, which would clip numbers above 2147483647. The cast wraps instead,
    // so 3000000000 survives and -1 becomes 4294967295.
    progress.unlockedStage = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));  // written unsigned
    if (!TakeInt32(c, n, progress.startedStage))
      return Fail(report, c, "the stage section ends before ／／ステージ情報終わり");
    game.stages.emplace(place, progress);  // the first entry of a place wins
  }
  return true;
}

// One tank's keys up to its closing mark.
bool SaveReader::OneTank(TankRecord& tank) {
  std::int64_t& n = scratch.integer;
  bool havePilot = false, haveType = false;
  for (;;) {
    if (c.AtEnd()) return Fail(report, c, "a tank record has no closing ／／");
    if (c.TakeIf(kMark)) break;
    // `ignored` swallows a value that is not kept. An unknown key takes just its own token, so its
    // value is looked at as the next key.
    std::string key, ignored;
    c.Take(key);
    bool ok = true;
    if (key == "操縦者名") {
      if (!TakeName(c, tank.pilotName, report, key)) return false;
      havePilot = true;
    } else if (key == "操縦者名ローマ字") ok = c.Take(ignored);
    else if (key == "タンクタイプ") {
      if (!TakeName(c, tank.tankType, report, key)) return false;
      haveType = true;
    }
    else if (key == "キャラＩＤ") ok = TakeInt32(c, n, tank.id);
    else if (key == "出撃フラグ") ok = TakeInt32(c, n, tank.sortie);
    else if (key == "最大ＨＰ") ok = TakeInt32(c, n, tank.maxHp);
    else if (key == "ＨＰ") ok = TakeInt32(c, n, tank.hp);
    else if (key == "最大ＣＰ") ok = TakeInt32(c, n, tank.maxCp);
    else if (key == "ＣＰ") ok = TakeInt32(c, n, tank.cp);
    if (!ok) return Fail(report, c, key + " has no value");
  }
  // These two must be given; tanks are filed by pilot name. The other fields keep what TankRecord
  // starts with when their key is absent.
  if (!havePilot || !haveType) return Fail(report, c, "a tank record without 操縦者名 or タンクタイプ");
  return true;
}

// 3. Friendly tanks.
bool SaveReader::FriendlyTanks() {
  if (!c.TakeIf("／／味方タンク情報")) return Fail(report, c, "／／味方タンク情報 expected");
  while (!c.TakeIf("／／味方タンク情報終わり")) {
    // Without this test the loop would never end on a truncated file, since Skip does not move at
    // the end of the tokens.
    if (c.AtEnd()) return Fail(report, c, "the tank section ends before ／／味方タンク情報終わり");
    if (!c.TakeIf(kMark)) {
      c.Skip();
      continue;
    }
    auto tank = std::make_unique<TankRecord>();
    if (!OneTank(*tank)) return false;
    // Copied first, because the tank is handed over to AddTank before the message is built.
    const std::string pilot = tank->pilotName;
    if (!game.AddTank(std::move(tank)))
      return Fail(report, c, "a second tank with the pilot name " + pilot + " or its キャラＩＤ");
  }
  return true;
}

// 4. Owned parts: a level and an owner after each name; an owner who is no
// pilot of the save means nobody.
bool SaveReader::OwnedParts(const PartsMaster& master) {
  const PartEntryReader entry = [this](TokenCursor& at, std::unique_ptr<PartRecord> part, ReadReport& r) {
    std::string owner;
    if (!TakeInt32(at, scratch.integer, part->level) || !at.Take(owner))
      return Fail(r, at, "the part entry of " + part->name + " is cut short");
    ClampReadLevel(*part, r);
    // This needs the tanks from FriendlyTanks; were the parts read earlier, no pilot would be
    // found and every part would lose its owner.
    part->owner = game.tanksByPilot.count(owner) ? owner : std::string(kNobody);
    game.AddPart(std::move(part));
    return true;
  };
  return ReadPartSections(c, master, "／／所持パーツ情報", "／／所持パーツ情報終わり",
                          "the parts section ends before ／／所持パーツ情報終わり", entry, report);
}

// 5. Money, read as the nearest of 0 and the limit when outside them.
bool SaveReader::Money() {
  if (!c.TakeIf(kMoneyKey)) return Fail(report, c, "所持金 expected");
  if (!c.TakeInt(scratch.money)) return Fail(report, c, "所持金 has no value");
  // Kept in 64 bits until the range is checked, so that an oversized number is compared with the
  // limit before it is narrowed. For example -5 is read as 0, with a note.
  std::int64_t money = scratch.money;
  if (money < 0 || money > kMoneyLimit) {
    const std::int64_t mended = money < 0 ? 0 : kMoneyLimit;
    report.notes.push_back("the money " + std::to_string(money) + " is outside 0.." +
                           std::to_string(kMoneyLimit) + "; read as " + std::to_string(mended));
    money = mended;
  }
  game.money = static_cast<std::int32_t>(money);
  return true;
}

// 6. Equip: per category in name order; a later part replaces an earlier one.
void SaveReader::EquipOwnedParts() {
  for (PartCategory category : kPartCategories) {
    for (auto& [name, part] : game.ByName(category)) {
      if (part->owner == kNobody) continue;
      auto it = game.tanksByPilot.find(part->owner);
      if (it != game.tanksByPilot.end()) it->second->Slot(category) = part;
    }
  }
}

}  // namespace

// `game` is filled in place and is left half read when a section fails. Callers should parse into
// a fresh record and move it on success, as LoadSaveSlots does.
bool ParseSaveData(const TokenList& tokens, const PartsMaster& master, GameRecord& game,
                   SaveScratch& scratch, ReadReport& report) {
  TokenCursor c(tokens);
  SaveReader read{c, game, scratch, report};
  if (!read.SaveTime() || !read.StageProgressSection() || !read.FriendlyTanks() ||
      !read.OwnedParts(master) || !read.Money())
    return false;
  read.EquipOwnedParts();
  game.holdsGame = 1;
  // Starts null whatever 出撃フラグ the tanks carry, so a sortie tank has to be set before LoadStage
  // can succeed.
  game.sortieTank = nullptr;
  return true;
}

// The amount written is the `money` argument, not game.money. Names go out unchecked here;
// TokenFile::CanWrite refuses those that would not survive as one token.
TokenList BuildSaveTokens(const GameRecord& game, std::int32_t money) {
  TokenList t;
  auto num = [](long long v) { return std::to_string(v); };
  const std::tm& s = game.saveTime;
  t.push_back("セーブ日時");
  for (int v : {s.tm_year, s.tm_wday, s.tm_mon, s.tm_mday, s.tm_hour, s.tm_min, s.tm_sec}) t.push_back(num(v));

  t.push_back("／／ステージ情報");
  for (const auto& [place, p] : game.stages) {
    t.push_back(place);
    t.push_back(num(p.open));
    t.push_back(num(p.unlockedStage));
    t.push_back(num(p.startedStage));
  }
  t.push_back("／／ステージ情報終わり");

  t.push_back("／／味方タンク情報");
  for (const auto& [pilot, tank] : game.tanksByPilot) {
    t.insert(t.end(), {kMark, "操縦者名", tank->pilotName, "タンクタイプ", tank->tankType,
                       "キャラＩＤ", num(tank->id), "出撃フラグ", num(tank->sortie), "最大ＨＰ",
                       num(tank->maxHp), "ＨＰ", num(tank->hp), "最大ＣＰ", num(tank->maxCp), "ＣＰ",
                       num(tank->cp), kMark});
  }
  t.push_back("／／味方タンク情報終わり");

  t.push_back("／／所持パーツ情報");
  // Paired by index with kPartSections, so both must list the categories in the same order.
  const PartsByPrice* tables[] = {&game.weaponsByPrice, &game.bodiesByPrice, &game.caterpillarsByPrice};
  for (int i = 0; i < 3; ++i) {
    t.push_back(kPartSections[i].header);
    for (const auto& [price, part] : *tables[i]) {
      t.push_back(part->name);
      t.push_back(num(part->level));
      t.push_back(part->owner);
    }
    t.push_back(kPartSections[i].end);
  }
  t.push_back("／／所持パーツ情報終わり");

  t.push_back(kMoneyKey);
  t.push_back(num(money));
  return t;
}

// Slot 0 alone decides the result. When it cannot be read the loop still goes on to the other
// slots, while a broken later slot is reported and emptied without failing the call.
Result App::LoadSaveSlots() {
  SaveScratch scratch;
  Result result = kOk;
  for (size_t slot = 0; slot < gameSlots.size(); ++slot) {
    const std::string& path = saveFilePaths[slot];
    if (slot != 0 && tokenFile) platform::RemoveStaleTemporaries(tokenFile->DiskName(path));
    GameRecord game;
    TokenList tokens;
    // A missing save slot is an empty slot; the initial data must be there.
    if (!ReadDataFile(path, tokens, /*missingIsFine=*/slot != 0)) {
      if (slot == 0) result = kFail;
      gameSlots[slot].Clear();
      continue;
    }
    ReadReport report;
    const bool ok = ParseSaveData(tokens, partsMaster, game, scratch, report);
    if (!ok && slot != 0) report.error += "; the slot is shown empty";
    ReportDataFile(path, report);
    if (!ok) {
      if (slot == 0) result = kFail;
      gameSlots[slot].Clear();
      continue;
    }
    gameSlots[slot] = std::move(game);
  }
  return result;
}

Result App::WriteSaveData(std::string path) {
  // The time is stamped into liveGame before the tokens are built so that the file carries it. A
  // failed write puts this value back.
  const std::tm before = liveGame.saveTime;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) liveGame.saveTime = local;
  TokenList tokens = BuildSaveTokens(liveGame, money);
  if (tokenFile) platform::RemoveStaleTemporaries(tokenFile->DiskName(path));
  // Cleared so that a nonzero value after a failure stems from this attempt. It is copied at once
  // below, before other calls can change it.
  errno = 0;
  if (!tokenFile || Failed(tokenFile->WriteTokens(path, &tokens))) {
    const int error = errno;
    liveGame.saveTime = before;
    // Goes from the most exact reason to the least. WriteTokens sets no problem text when CanWrite
    // refuses a token, so that case is reached by elimination.
    std::string why = !tokenFile ? "no token file" : !tokenFile->Problem().empty() ? tokenFile->Problem()
                      : error != 0 ? std::strerror(error)
                      : !platform::ResolveForWrite(tokenFile->DiskName(path)) ? "its folder is missing"
                                                                               : "the save holds a name it cannot keep";
    std::fprintf(stderr, "tessarin-grux: %s: the game could not be saved: %s\n",
                 platform::Cp932ToMessage(path).c_str(), why.c_str());
    return kFail;
  }
  return kOk;
}
