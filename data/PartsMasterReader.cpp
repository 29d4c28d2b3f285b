/*
 * Builds the parts master from tokens: a header, then records that each stand between two ／／
 * marks, then an end word. A record is gathered in a PartRecord of its own, checked and clamped,
 * and only then handed to the master, which takes ownership. The per-level tables are sized by
 * カスタマイズ上限, so that key must come before them. The first error stops the read; records added
 * before it stay in the master.
 */
#include "app/App.h"
#include "data/DataReaders.h"
#include "data/ReaderSupport.h"
#include "data/TokenCursor.h"

namespace {

const char kHeader[] = "／／パーツ情報";
const char kEnd[] = "／／パーツ情報終わり";
const char kMark[] = "／／";

// N integers for levels 1..N into a table of N + 1 entries. `negative` is
// set when one is below 0.
bool ReadLevels(TokenCursor& c, std::vector<std::int32_t>& table, std::int64_t count,
                std::int64_t& scratch, size_t size, bool* negative = nullptr) {
  // Checked before the table is allocated, so that a huge count in the file cannot ask for a huge
  // table.
  if (count < 0 || static_cast<std::uint64_t>(count) > c.Remaining()) return false;
  // Values go to entries 1..count and entry 0 stays 0, so `size` must exceed a count above 0. With
  // a limit of 3, attack puts 3 values into 4 entries and the prices put 2 values into 3.
  table.assign(size, 0);
  for (std::int64_t i = 1; i <= count; ++i) {
    if (!c.TakeInt(scratch)) return false;
    table[static_cast<size_t>(i)] = SaturateToInt32(scratch);
    if (negative && scratch < 0) *negative = true;
  }
  return true;
}

// The garage draws one star per point of these, so a value past
// kMaxPartStat is read as kMaxPartStat, said once per key of a part.
void ClampStats(PartRecord& part, ReadReport& report) {
  const std::pair<const char*, std::vector<std::int32_t>*> stats[] = {{"攻撃力", &part.attack},
                                                                      {"連射性", &part.fireRate},
                                                                      {"ホーミング性", &part.homing},
                                                                      {"耐久値", &part.durability},
                                                                      {"機動力", &part.mobility}};
  for (const auto& [key, table] : stats) {
    // Stays 0 unless some value is over the limit, which is what the test after the loop relies
    // on. The levels 0, 5, 25, 30, 30 become 0, 5, 20, 20, 20, and the note names 30 at level 3,
    // the first of the equal highest.
    std::int32_t highest = 0;
    size_t level = 0;
    for (size_t i = 0; i < table->size(); ++i) {
      if ((*table)[i] <= kMaxPartStat) continue;
      if ((*table)[i] > highest) {
        highest = (*table)[i];
        level = i;
      }
      (*table)[i] = kMaxPartStat;
    }
    if (highest > 0)
      report.Note("the " + std::string(key) + " of " + part.name + " is " + std::to_string(highest) +
                             " at level " + std::to_string(level) + ", more than the " +
                             std::to_string(kMaxPartStat) + " stars the garage shows; every value above " +
                             std::to_string(kMaxPartStat) + " is read as " + std::to_string(kMaxPartStat));
  }
}

}  // namespace

bool ParsePartsMaster(const TokenList& tokens, PartsMaster& master, ReadReport& report) {
  TokenCursor c(tokens);
  if (!c.TakeIf(kHeader)) return Fail(report, c, "the file does not begin with ／／パーツ情報");
  // One scratch for カスタマイズ上限 and the per-level values, one for the prices.
  std::int64_t levelScratch = 0, priceScratch = 0;
  std::int32_t recordNumber = 0;
  for (;;) {
    if (c.AtEnd()) return Fail(report, c, "the file ends before ／／パーツ情報終わり");
    if (c.TakeIf(kEnd)) return true;
    if (!c.TakeIf(kMark)) {
      c.Skip();
      continue;
    }
    // Counted for every record, also one the master drops for its category, so ids can have gaps:
    // when the second of three is dropped, the others keep 1 and 3.
    ++recordNumber;
    auto part = std::make_unique<PartRecord>();
    // A per-level key before カスタマイズ上限 would read no values, and a
    // record without name or price would be filed under "" or sold for 0.
    bool haveMaxLevel = false, haveName = false, havePrice = false;
    for (;;) {
      if (c.AtEnd()) return Fail(report, c, "a part record has no closing ／／");
      // This consumes the closing mark, so the next record needs an opening mark of its own.
      if (c.TakeIf(kMark)) break;
      std::string key;
      c.Take(key);
      // Taken afresh for each key, so it holds the limit as the keys before this one left it.
      const std::int64_t n = part->maxLevel;
      std::vector<std::int32_t>* levels = nullptr;
      // A word that matches no key below is passed over alone; the token after it is then read as
      // a key in its turn.
      if (key == "大分類") {
        if (!c.Take(part->category)) return Fail(report, c, "大分類 has no value");
      } else if (key == "パーツ名") {
        if (!TakeName(c, part->name, report, key)) return false;
        haveName = true;
      } else if (key == "カスタマイズ上限") {
        // A second limit would change maxLevel after tables had been sized by the first, and they
        // would no longer have maxLevel + 1 entries.
        if (haveMaxLevel) return Fail(report, c, "a second カスタマイズ上限 in one record");
        haveMaxLevel = true;
        if (!c.TakeInt(levelScratch)) return Fail(report, c, "カスタマイズ上限 has no value");
        // 0 is accepted: the per-level tables then get the single entry 0 and no values are read.
        // The upper bound keeps the cast below exact.
        if (levelScratch < 0 || levelScratch > INT32_MAX)
          return Fail(report, c, "カスタマイズ上限 " + std::to_string(levelScratch) + " is not a level");
        part->maxLevel = static_cast<std::int32_t>(levelScratch);
      } else if (key == "攻撃力") {
        levels = &part->attack;
      } else if (key == "連射性") {
        levels = &part->fireRate;
      } else if (key == "最大弾数") {
        levels = &part->maxAmmo;
      } else if (key == "ホーミング性") {
        levels = &part->homing;
      } else if (key == "耐久値") {
        levels = &part->durability;
      } else if (key == "機動力") {
        levels = &part->mobility;
      } else if (key == "データファイル名") {
        if (!c.Take(part->dataFile)) return Fail(report, c, "データファイル名 has no value");
      } else if (key == "ショップコメントファイル名") {
        if (!c.Take(part->shopCommentFile)) return Fail(report, c, "ショップコメントファイル名 has no value");
      } else if (key == "カスタマイズ価格") {
        if (!haveMaxLevel) return Fail(report, c, "カスタマイズ価格 comes before カスタマイズ上限");
        // The highest level has no next level to pay for, so a limit of 5 takes 4 prices, for
        // levels 1 to 4. A limit of 0 must give 0 here, as -1 would turn into a huge number in the
        // unsigned comparison below.
        const std::int64_t count = n > 0 ? n - 1 : 0;
        bool negative = false;
        if (static_cast<std::uint64_t>(count) > c.Remaining())
          return Fail(report, c, "カスタマイズ価格 needs " + std::to_string(count) + " prices, one per level " +
                                     "below カスタマイズ上限 " + std::to_string(n) + ", and the file holds only " +
                                     std::to_string(c.Remaining()) + " more tokens");
        if (!ReadLevels(c, part->customizePrices, count, priceScratch, static_cast<size_t>(n), &negative))
          return Fail(report, c, "カスタマイズ価格 runs past the end of the file");
        // A negative price would pay the player for a purchase.
        if (negative) return Fail(report, c, "カスタマイズ価格 holds a price below 0");
      } else if (key == "価格") {
        if (!c.TakeInt(priceScratch)) return Fail(report, c, "価格 has no value");
        if (priceScratch < 0) return Fail(report, c, "価格 " + std::to_string(priceScratch) + " is below 0");
        part->price = SaturateToInt32(priceScratch);
        havePrice = true;
      } else if (key == "非売品") {
        part->notForSale = 1;
      } else if (key == "装備可能タンクタイプ") {
        // The value is either a list between two // tokens or a single word. It is consumed but
        // not stored; left in place, its words would be read as keys.
        if (c.TakeIf("//")) {
          for (;;) {
            std::string word;
            if (!c.Take(word)) return Fail(report, c, "装備可能タンクタイプ has no closing //");
            if (word == "//") break;
          }
        } else {
          c.Skip();
        }
      }
      // `levels` is set only by the six per-level keys, so the checks from here on are skipped for
      // the others.
      if (levels && !haveMaxLevel) return Fail(report, c, key + " comes before カスタマイズ上限");
      // A level count the rest of the file cannot hold is the count's fault.
      if (levels && static_cast<std::uint64_t>(n) > c.Remaining())
        return Fail(report, c, key + " needs " + std::to_string(n) + " values, one per level up to " +
                                   "カスタマイズ上限 " + std::to_string(n) + ", and the file holds only " +
                                   std::to_string(c.Remaining()) + " more tokens");
      // One entry more than there are values, so that a level is its own index.
      if (levels && !ReadLevels(c, *levels, n, levelScratch, static_cast<size_t>(n) + 1))
        return Fail(report, c, key + " runs past the end of the file");
    }
    if (!haveName) return Fail(report, c, "a part record without パーツ名");
    if (!havePrice) return Fail(report, c, "the part " + part->name + " has no 価格");
    // Done once the record is closed, because the keys come in any order and the note needs the
    // part's name.
    ClampStats(*part, report);
    part->id = recordNumber;
    part->level = 1;
    part->owner = kNobody;
    master.Add(std::move(part));  // a record of another category is dropped
  }
}

// The report is passed on whether or not parsing succeeded, since a file that loads may still have
// notes. When the file cannot be read, the master is not touched.
Result App::LoadPartsMaster() {
  TokenList tokens;
  if (!ReadDataFile(partsMasterPath, tokens)) return kFail;
  ReadReport report;
  const bool ok = ParsePartsMaster(tokens, partsMaster, report);
  ReportDataFile(partsMasterPath, report);
  return ok ? kOk : kFail;
}
