/*
 * Runs the token readers and the save writer on small hand-written token lists first, then drives
 * App over encoded files in a game folder, and last cuts and loads the demo data. Most tests take
 * a well-formed list from SmallMaster, SmallSave or SmallStage, change a few tokens and check the
 * records, the notes of a ReadReport or its error. Saves and stages name their parts, so they are
 * read against the one parts master that Master() caches. The game root, the cipher trace stream
 * and the write fault injector are set through free functions and outlive a test body, so tests
 * that change them put them back at their end.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "AllocationCounter.h"
#include "DataTestSupport.h"
#include "app/App.h"
#include "data/DataReaders.h"
#include "data/TokenFile.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "script/MessageWindow.h"

namespace {

// A small parts master: one part of each category, levels 1..3.
TokenList SmallMaster() {
  // The level count stands before the tables because it sets how many tokens each one takes. With
  // カスタマイズ上限 3 the weapon has three 攻撃力 values but two カスタマイズ価格, one per level below the top.
  // Other tests rely on these numbers: 甲 and 乙 stop at level 2, and the weapon's price of 1000 is
  // the highest of the three.
  return {"／／パーツ情報",
          "／／", "大分類", "武器", "パーツ名", "ガトリング砲", "カスタマイズ上限", "3", "攻撃力", "10", "20", "30",
          "カスタマイズ価格", "500", "800", "価格", "1000", "／／",
          "／／", "大分類", "ボディ", "パーツ名", "甲", "カスタマイズ上限", "2", "耐久値", "5", "6", "価格", "800", "／／",
          "／／", "大分類", "キャタピラ", "パーツ名", "乙", "カスタマイズ上限", "2", "機動力", "3", "4", "価格", "900", "／／",
          "／／パーツ情報終わり"};
}

// Parses the master on the first call and keeps it for the whole run. The result is kept as well
// and checked on each call, so a broken master shows up in every test that uses it and not just in
// the first. The reference is shared: copy a record before changing it, as the ownership tests do,
// or later tests see the change.
PartsMaster& Master() {
  static PartsMaster master;
  static bool read = [] {
    ReadReport r;
    return ParsePartsMaster(SmallMaster(), master, r);
  }();
  EXPECT_TRUE(read);
  return master;
}

// Packs the record rules into one file: words outside records, a category that is not kept, a key
// without a value, a nested list and two parts equal in name and price.
TEST(PartsMasterTest, PerLevelTablesPricesAndKeys) {
  PartsMaster m;
  ReadReport r;
  // "junk" and "between records" stand outside the ／／ pairs and are skipped. The full-width ／／
  // frames a record while the ASCII // frames the tank types, so the two marks must not be treated
  // as one.
  TokenList t = {"／／パーツ情報", "junk",
                 "／／", "大分類", "武器", "パーツ名", "A", "カスタマイズ上限", "3", "攻撃力", "10", "15", "20",
                 "カスタマイズ価格", "500", "800", "価格", "1000", "非売品", "データファイル名", "A.x",
                 "装備可能タンクタイプ", "//", "価格", "Light", "//", "／／",
                 "between", "records",
                 "／／", "大分類", "乗り物", "パーツ名", "Dropped", "価格", "5", "／／",
                 "／／", "大分類", "武器", "パーツ名", "A", "カスタマイズ上限", "1", "カスタマイズ価格", "ホーミング性",
                 "7", "価格", "1000", "／／",
                 "／／パーツ情報終わり"};
  ASSERT_TRUE(ParsePartsMaster(t, m, r)) << r.error;
  ASSERT_EQ(m.weaponsByName.size(), 2u);  // same name and price: both kept, in file order
  // Both weapons cost 1000, so the price table holds them side by side and its first entry is the
  // one read first.
  auto it = m.weaponsByPrice.begin();
  const PartRecord& a = *it->second;
  // Level tables are indexed by level, with entry 0 as an unused zero. The weapon's attack at
  // level 3 is therefore attack[3], which is 20.
  EXPECT_EQ(a.attack, (std::vector<std::int32_t>{0, 10, 15, 20}));
  EXPECT_EQ(a.customizePrices, (std::vector<std::int32_t>{0, 500, 800}));
  EXPECT_EQ(a.price, 1000);  // the 価格 inside the tank types is read past
  EXPECT_EQ(a.notForSale, 1);
  EXPECT_EQ(a.dataFile, "A.x");  // 非売品 takes no value
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.level, 1);
  EXPECT_EQ(a.owner, "Nothing");
  // A key the record does not give leaves its table empty, without even the unused entry 0. Code
  // that indexes by level has to allow for that.
  EXPECT_TRUE(a.durability.empty());
  const PartRecord& b = *(++it)->second;
  // Ids come from the position in the file: the 乗り物 record takes 2 though it is filed nowhere, so
  // the next weapon gets 3.
  EXPECT_EQ(b.id, 3);  // the dropped record still counted
  // With カスタマイズ上限 1 there is no level below the top, so カスタマイズ価格 takes no value at all. The token
  // after it, ホーミング性, must be read as the next key and not as a price.
  EXPECT_EQ(b.customizePrices, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(b.homing, (std::vector<std::int32_t>{0, 7}));
  EXPECT_TRUE(m.bodiesByName.empty());
}

// The garage shows one star per point: a value past kMaxPartStat is read as
// kMaxPartStat and said once per key of a part, with its highest value.
TEST(PartsMasterTest, StatsPastTheGarageRowAreReadAsTheLimitAndSaid) {
  // One 耐久値 row for a body of three levels, the table expected from it with its unused entry 0,
  // and the text its note must contain.
  struct Case {
    std::vector<const char*> values;  // 耐久値 at levels 1..3
    std::vector<std::int32_t> read;
    const char* said;  // empty: no note
  };
  // The limit is 20, and 20 itself passes without a note, as do 0 and -5, which are left as they
  // are. When several levels exceed it the note quotes the largest: 200000000 at level 2 loses to
  // 2000000000 at level 3. A number too long for 32 bits is first held at 2147483647 and then read
  // as 20.
  const Case cases[] = {
      {{"20", "0", "-5"}, {0, 20, 0, -5}, ""},
      {{"21", "3", "20"}, {0, 20, 3, 20}, "the 耐久値 of 甲 is 21 at level 1, more than the 20 stars"},
      {{"5", "200000000", "2000000000"}, {0, 5, 20, 20}, "the 耐久値 of 甲 is 2000000000 at level 3"},
      {{"99999999999", "1", "1"}, {0, 20, 1, 1}, "is 2147483647 at level 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0]);
    TokenList t = {"／／パーツ情報", "／／", "大分類", "ボディ", "パーツ名", "甲", "カスタマイズ上限", "3", "耐久値"};
    t.insert(t.end(), c.values.begin(), c.values.end());
    // 機動力 follows the row under test, so a reader that took one value too many or too few from 耐久値
    // would also spoil the mobility checked below.
    t.insert(t.end(), {"機動力", "1", "2", "3", "価格", "800", "／／", "／／パーツ情報終わり"});
    PartsMaster m;
    ReadReport r;
    ASSERT_TRUE(ParsePartsMaster(t, m, r)) << r.error;
    const PartRecord& body = *m.bodiesByName.begin()->second;
    EXPECT_EQ(body.durability, c.read);
    EXPECT_EQ(body.mobility, (std::vector<std::int32_t>{0, 1, 2, 3}));
    if (!*c.said) {
      EXPECT_TRUE(r.notes.empty());
      continue;
    }
    // Exactly one note is allowed even where two levels of the key are over the limit, as in the
    // third case.
    ASSERT_EQ(r.notes.size(), 1u);
    // The notes are in the game's code page, CP932, so they are turned into UTF-8 for the failure
    // text only; the search itself works on the raw bytes.
    EXPECT_NE(r.notes[0].find(c.said), std::string::npos) << platform::Cp932ToUtf8(r.notes[0]);
  }
}

// Parts of one name are all kept; a save or stage naming it gets the first of
// the file, and a name between two others gets nothing.
TEST(PartsMasterTest, FindTakesTheFirstOfEqualNames) {
  // Twenty weapons with names mixed on purpose: index 10 is C, odd ones are B, even ones D. Ids
  // are the index plus one, so the first B is 2, the first D is 1 and C is 11. Prices fall from
  // 100 to 81, so a lookup that followed price order would return the last of a name instead of
  // the first.
  TokenList t = {"／／パーツ情報"};
  for (int i = 0; i < 20; ++i)
    t.insert(t.end(), {"／／", "大分類", "武器", "パーツ名", i == 10 ? "C" : (i % 2 ? "B" : "D"),
                       "カスタマイズ上限", "1", "価格", std::to_string(100 - i), "／／"});
  t.push_back("／／パーツ情報終わり");
  PartsMaster m;
  ReadReport r;
  ASSERT_TRUE(ParsePartsMaster(t, m, r)) << r.error;
  ASSERT_NE(m.Find("武器", "B"), nullptr);
  EXPECT_EQ(m.Find("武器", "B")->id, 2);
  EXPECT_EQ(m.Find("武器", "D")->id, 1);
  EXPECT_EQ(m.Find("武器", "C")->id, 11);
  // BB sorts after the B entries and before C. A search that stops at the first name not less than
  // BB lands on C, so the lookup must also compare the name it found.
  EXPECT_EQ(m.Find("武器", "BB"), nullptr);
  // The name exists, but among the weapons; the category picks the table before the name is looked
  // up.
  EXPECT_EQ(m.Find("ボディ", "B"), nullptr);
}

// A token that does not start with a number leaves the last number read in place, and that value
// carries over from key to key. "x" repeats the 10 before it, "300y" gives its leading 300, and
// "z" then takes that 300 from 価格. The order of keys in the record therefore decides the outcome.
TEST(PartsMasterTest, NonNumbersKeepTheirScratchValue) {
  PartsMaster m;
  ReadReport r;
  TokenList t = {"／／パーツ情報", "／／", "大分類", "武器", "パーツ名", "A", "カスタマイズ上限", "2",
                 "攻撃力", "10", "x", "価格", "300y", "カスタマイズ価格", "z", "／／", "／／パーツ情報終わり"};
  ASSERT_TRUE(ParsePartsMaster(t, m, r)) << r.error;
  const PartRecord& a = *m.weaponsByName.begin()->second;
  EXPECT_EQ(a.attack, (std::vector<std::int32_t>{0, 10, 10}));
  EXPECT_EQ(a.price, 300);
  EXPECT_EQ(a.customizePrices, (std::vector<std::int32_t>{0, 300}));
}

TEST(PartsMasterTest, MalformedFilesFailCleanly) {
  // The rows run from no tokens at all and a missing header, through a record that is cut off,
  // level counts of -4 and 2000000000 and a tank type list that no ASCII // closes, to negative
  // prices. The last two rows are well formed apart from the price.
  const TokenList bad[] = {
      {},
      {"something", "else"},
      {"／／パーツ情報", "／／", "大分類", "武器"},
      {"／／パーツ情報", "／／", "カスタマイズ上限", "-4", "攻撃力", "／／", "／／パーツ情報終わり"},
      {"／／パーツ情報", "／／", "カスタマイズ上限", "2000000000", "攻撃力", "1", "／／", "／／パーツ情報終わり"},
      {"／／パーツ情報", "／／", "装備可能タンクタイプ", "//", "a", "／／", "／／パーツ情報終わり"},
      // Negative prices would pay the player for a purchase.
      {"／／パーツ情報", "／／", "大分類", "武器", "パーツ名", "A", "価格", "-1", "／／", "／／パーツ情報終わり"},
      {"／／パーツ情報", "／／", "大分類", "武器", "パーツ名", "A", "カスタマイズ上限", "3", "カスタマイズ価格",
       "500", "-5", "価格", "10", "／／", "／／パーツ情報終わり"},
  };
  for (const TokenList& t : bad) {
    PartsMaster m;
    ReadReport r;
    EXPECT_FALSE(ParsePartsMaster(t, m, r));
    // Failing is not enough: App prints this text to say what is the matter with a file, so an
    // empty error would leave the player without a reason.
    EXPECT_FALSE(r.error.empty());
  }
}

// A level count the file cannot hold is blamed on the count, not on the
// table that follows it.
TEST(PartsMasterTest, ALevelCountBeyondTheFileNamesTheCount) {
  // Token numbers in messages count from one: カスタマイズ上限 is token 7, its value 8, 攻撃力 9, so the
  // first value expected is token 10. From there to the end marker seven tokens remain. The count
  // is the largest 32-bit signed number, so adding one for the unused entry 0 would already
  // overflow.
  const TokenList t = {"／／パーツ情報", "／／", "大分類", "武器", "パーツ名", "A", "カスタマイズ上限", "2147483647",
                       "攻撃力", "1", "2", "3", "価格", "10", "／／", "／／パーツ情報終わり"};
  PartsMaster m;
  ReadReport r;
  EXPECT_FALSE(ParsePartsMaster(t, m, r));
  EXPECT_EQ(r.error, "token 10: 攻撃力 needs 2147483647 values, one per level up to カスタマイズ上限 2147483647, "
                     "and the file holds only 7 more tokens");
  TokenList prices = t;
  // Index 8 is the ninth token, 攻撃力. Swapping the key changes the demand by one, since prices are
  // given for the levels below the top: 2147483646 instead of 2147483647.
  prices[8] = "カスタマイズ価格";
  EXPECT_FALSE(ParsePartsMaster(prices, m, r));
  // The same report is used for both reads and the text is compared as a whole, so the second
  // failure has to replace the first error and not add to it.
  EXPECT_EQ(r.error, "token 10: カスタマイズ価格 needs 2147483646 prices, one per level below カスタマイズ上限 "
                     "2147483647, and the file holds only 7 more tokens");
}

// No entries is a successful read, since the format has no header or end marker that could be
// missing. The note is what tells an empty file from a useful one.
TEST(CombinationTest, AnEmptyMasterIsNoted) {
  CombinationTable table;
  ReadReport r;
  ASSERT_TRUE(ParseCombinationMaster({}, table, r));
  EXPECT_EQ(r.notes, (std::vector<std::string>{"holds no entry: no tank can be assembled"}));
}

// The order compares weapon name, weapon level, body name, body level and so on. It is what the
// table sorts and finds by, so a change to it changes which model a set of parts gets.
TEST(CombinationTest, KeysOrderFieldByFieldAndTheFirstModelWins) {
  using K = CombinationKey;
  EXPECT_TRUE((K{"A", 2, "B", 1, "C", 1} < K{"A", 10, "B", 1, "C", 1}));  // numbers, not text
  EXPECT_TRUE((K{"A", 9, "B", 1, "C", 1} < K{"AB", 1, "B", 1, "C", 1}));  // shorter name first
  EXPECT_TRUE((K{"A", 1, "B", 1, "C", 1} < K{"A", 1, "B", 1, "C", 2}));
  // A key must not be less than itself, or the map could not recognise two equal keys as one.
  EXPECT_FALSE((K{"A", 1, "B", 1, "C", 1} < K{"A", 1, "B", 1, "C", 1}));
  // CP932 lead bytes such as 0x81 are negative in a signed char and would then sort before 0x7F.
  // The names have to compare as unsigned bytes for the order to hold on every platform.
  EXPECT_TRUE((K{"\x7F", 1, "", 0, "", 0} < K{"\x81\x40", 1, "", 0, "", 0}));  // bytes compare unsigned

  CombinationTable table;
  ReadReport r;
  // An entry is seven tokens: three pairs of part name and level, then the model. Both entries
  // have the same key, and the second is dropped without making the read fail.
  ASSERT_TRUE(ParseCombinationMaster({"W", "1", "B", "1", "C", "1", "First.x", "W", "1", "B", "1", "C", "1", "Second.x"},
                                     table, r));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.begin()->second, "First.x");
  // Six tokens end before the model name. A list whose length is not a multiple of seven is
  // refused.
  EXPECT_FALSE(ParseCombinationMaster({"W", "1", "B", "1", "C", "1"}, table, r));
}

// Pilots are visited in name order. A and B find New.x; the weapon of C has no entry, which ends
// the walk, so D keeps its old model although its parts would match.
TEST(CombinationTest, UpdatingModelNamesStopsAtTheFirstMiss) {
  // The levels are not set here. A PartRecord starts at level 1, which is why the key below asks
  // for level 1 of each part.
  PartRecord w, b, c, other;
  w.name = "W";
  b.name = "B";
  c.name = "C";
  other.name = "X";
  // The pilot table holds plain pointers, so this vector has to keep the tanks alive until the
  // checks are done. The parts are locals for the same reason.
  std::vector<std::unique_ptr<TankRecord>> owned;
  TanksByPilot tanks;
  for (const char* pilot : {"A", "B", "C", "D"}) {
    owned.push_back(std::make_unique<TankRecord>());
    TankRecord& t = *owned.back();
    t.pilotName = pilot;
    t.modelName = "Old.x";
    t.weapon = std::string(pilot) == "C" ? &other : &w;
    t.body = &b;
    t.caterpillar = &c;
    tanks[pilot] = &t;
  }
  CombinationTable table;
  table[CombinationKey{"W", 1, "B", 1, "C", 1}] = "New.x";
  UpdateModelNames(tanks, table);
  EXPECT_EQ(tanks["A"]->modelName, "New.x");
  EXPECT_EQ(tanks["B"]->modelName, "New.x");
  EXPECT_EQ(tanks["C"]->modelName, "Old.x");
  EXPECT_EQ(tanks["D"]->modelName, "Old.x");
}

// C goes in first and has the lowest id, A comes first by name but is not flagged. B is the answer
// only if the search follows pilot names and skips unflagged tanks.
TEST(SortieTankTest, FirstFlaggedTankInPilotNameOrder) {
  GameRecord g;
  for (auto [pilot, id, sortie] : {std::tuple{"C", 1, 1}, std::tuple{"A", 2, 0}, std::tuple{"B", 3, 1}}) {
    auto t = std::make_unique<TankRecord>();
    t->pilotName = pilot;
    t->id = id;
    t->sortie = sortie;
    // AddTank takes over the tank and files it, so the loop keeps no pointer of its own.
    g.AddTank(std::move(t));
  }
  ASSERT_NE(FirstSortieTank(g.tanksByPilot), nullptr);
  EXPECT_EQ(FirstSortieTank(g.tanksByPilot)->pilotName, "B");
  for (auto& [p, t] : g.tanksByPilot) t->sortie = 0;
  // With no flag set the result is null, and callers have to check for it before using the tank.
  EXPECT_EQ(FirstSortieTank(g.tanksByPilot), nullptr);
}

// Keys may come in any order inside a record and words between records are ignored. The table is
// sorted by tab stop, so the record for stop 1 comes first though the file gives it second, and
// the later record for stop 2 does not replace B.
TEST(MapItemTest, RecordsByTabStopFirstWins) {
  MapItemTable items;
  ReadReport r;
  TokenList t = {"stray", "／／", "タブストップ番号", "2", "マップアイテム名", "B", "マップアイテム位置", "120", "340",
                 "最大ステージ数", "3", "／／", "between",
                 "／／", "最大ステージ数", "1", "マップアイテム名", "A", "タブストップ番号", "1", "マップアイテム位置",
                 "5", "6", "／／",
                 "／／", "タブストップ番号", "2", "マップアイテム名", "Dup", "マップアイテム位置", "0", "0",
                 "最大ステージ数", "1", "／／"};
  ASSERT_TRUE(ParseMapItems(t, items, r)) << r.error;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.begin()->second.name, "A");  // tab-stop order
  EXPECT_EQ(items[2].name, "B");
  EXPECT_EQ(items[2].x, 120.0f);
  EXPECT_EQ(items[2].y, 340.0f);
  EXPECT_EQ(items[2].maxStages, 3);
  MapItemTable again;
  // A record that is closed properly but lacks its name, position and stage count is refused,
  // while the next line gives one that is never closed. Both fail the whole file and not just the
  // record.
  EXPECT_FALSE(ParseMapItems({"／／", "タブストップ番号", "1", "／／"}, again, r));  // keys missing
  EXPECT_FALSE(ParseMapItems({"／／", "タブストップ番号", "1"}, again, r));
}

// Damaged map-item masters and what each says: the city map shows no place
// or drops one, and the author is told which and why.
TEST(MapItemTest, DamagedFilesAreNamedWithTheReason) {
  // A complete place that the rows below reuse. The clash list repeats its tab stop under another
  // name, which costs the second place but not the file.
  const TokenList place = {"／／", "タブストップ番号", "1", "マップアイテム名", "北港", "マップアイテム位置", "5", "6",
                           "最大ステージ数", "3", "／／"};
  TokenList clash = place;
  clash.insert(clash.end(), {"／／", "タブストップ番号", "1", "マップアイテム名", "砂丘", "マップアイテム位置", "1",
                             "1", "最大ステージ数", "1", "／／"});
  // Repeatable noise: the unsigned multiplication wraps, and the top five bits give 0 to 31, so
  // the characters run from 'A' to '`' in words of one to five. None of them can be the record
  // mark, whose bytes start at 0x81, so no record ever opens.
  TokenList random;
  std::uint32_t seed = 7;
  for (int i = 0; i < 200; ++i) random.push_back(std::string(1 + i % 5, static_cast<char>('A' + ((seed = seed * 1103515245u + 12345u) >> 27))));
  struct Case {
    const char* what;
    TokenList tokens;
    std::size_t places;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"a good file", place, 1, {}},
      {"empty", {}, 0, {"holds no place (no record ／／ ... ／／): the city map shows none"}},
      {"random words", random, 0, {"holds no place (no record ／／ ... ／／): the city map shows none"}},
      {"two places on one tab stop", clash, 1, {"タブストップ番号 1 of 砂丘 is 北港's already; 砂丘 is left out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapItemTable items;
    ReadReport r;
    ASSERT_TRUE(ParseMapItems(c.tokens, items, r)) << r.error;
    EXPECT_EQ(items.size(), c.places);
    // The list of notes is compared whole, so an extra note or another order fails as well.
    EXPECT_EQ(r.notes, c.notes);
  }
}

// NoteMissingPortraits asks the given function about each picture and names the first three that
// are not there. The rest are added up in one closing note, so a damaged file does not flood the
// output.
TEST(PortraitTest, PortraitsThatAreNotThereAreNamedAFewThenCounted) {
  struct Case {
    const char* what;
    PortraitPairs pairs;
    std::vector<std::string> notes;
  };
  const auto many = [](int n) {
    PortraitPairs p;
    for (int i = 0; i < n; ++i) p.emplace_back("x" + std::to_string(i), "y" + std::to_string(i));
    return p;
  };
  // A picture named Nothing is not reported although the check function says no to it: the word
  // stands for having no picture. With five missing, three are named and two counted, and because
  // not one of the five was found the last note asks whether the file is damaged.
  const Case cases[] = {
      {"all there", {{"カイト", "Face1.tga"}, {"Nothing", "Nothing"}}, {}},
      {"one not there", {{"カイト", "Face1.tga"}, {"ミナ", "Face9.tga"}},
       {"the portrait Face9.tga of ミナ is not in GameData\\Texture\\"}},
      {"random bytes", many(5),
       {"the portrait y0 of x0 is not in GameData\\Texture\\", "the portrait y1 of x1 is not in GameData\\Texture\\",
        "the portrait y2 of x2 is not in GameData\\Texture\\",
        "2 more of its 5 portraits are not there either (none is: is the file damaged?)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadReport r;
    // The function stands in for the look into the texture folder, so the test needs no files;
    // Face1.tga is the one picture it knows.
    NoteMissingPortraits(c.pairs, [](const std::string& t) { return t == "Face1.tga"; }, r);
    EXPECT_EQ(r.notes, c.notes);
  }
  PortraitPairs none;
  ReadReport r;
  ASSERT_TRUE(ParsePortraitMaster({}, none, r));
  EXPECT_EQ(r.notes, (std::vector<std::string>{"holds no speaker: no portrait is shown"}));
}

// The reader keeps both pairs of one speaker in file order and leaves the choice to the window,
// which holds on to the first picture registered for a name. Registering in another order would
// change the portrait shown.
TEST(PortraitTest, PairsInFileOrder) {
  PortraitPairs pairs;
  ReadReport r;
  ASSERT_TRUE(ParsePortraitMaster({"カイト", "A.tga", "カイト", "B.tga"}, pairs, r));
  MessageWindow window;
  for (auto& [name, file] : pairs) window.RegisterPicture(name, file);
  EXPECT_EQ(window.Pictures().at("カイト"), "A.tga");
  // Tokens come in pairs, so an odd count is refused.
  EXPECT_FALSE(ParsePortraitMaster({"odd"}, pairs, r));
}

// --- save files

TokenList SmallSave(const char* money = "1200abc") {
  // The seven numbers after セーブ日時 start with the year since 1900 and the weekday and end with the
  // seconds. A stage entry is a place and three numbers, of which the second is the unlocked stage
  // and the third the started one; a part entry is name, level and owner. 北港 appears twice and
  // ゴースト is no pilot of the file, so that both cases are met in the tests. The default 1200abc
  // reads as 1200.
  return {"セーブ日時", "103", "3", "2", "5", "14", "5", "9",
          "／／ステージ情報", "北港", "1", "3", "2", "北港", "0", "9", "9", "／／ステージ情報終わり",
          "／／味方タンク情報", "／／", "操縦者名", "カイト", "操縦者名ローマ字", "Kaito", "タンクタイプ", "M",
          "キャラＩＤ", "1", "出撃フラグ", "1", "最大ＨＰ", "120", "ＨＰ", "100", "最大ＣＰ", "10", "ＣＰ", "9", "／／",
          "／／味方タンク情報終わり",
          "／／所持パーツ情報", "／／キャタピラ", "乙", "2", "カイト", "／／キャタピラ終わり",
          "／／武器", "ガトリング砲", "2", "カイト", "ガトリング砲", "1", "ゴースト", "／／武器終わり",
          "／／ボディ", "甲", "1", "カイト", "／／ボディ終わり", "／／所持パーツ情報終わり",
          "所持金", money};
}

// Part entries give just name, level and owner; the tables and prices are taken from the master
// passed in. The owner's name is then used to hang the part on the tank.
TEST(SaveFileTest, ReadsEverySection) {
  GameRecord g;
  SaveScratch s;
  ReadReport r;
  ASSERT_TRUE(ParseSaveData(SmallSave(), Master(), g, s, r)) << r.error;
  EXPECT_EQ(g.holdsGame, 1);
  EXPECT_EQ(g.money, 1200);
  EXPECT_EQ(g.saveTime.tm_year, 103);
  EXPECT_EQ(g.saveTime.tm_wday, 3);
  EXPECT_EQ(g.saveTime.tm_sec, 9);
  ASSERT_EQ(g.stages.size(), 1u);  // the second 北港 is dropped
  EXPECT_EQ(g.stages["北港"].unlockedStage, 3u);
  EXPECT_EQ(g.stages["北港"].startedStage, 2);
  TankRecord* kaito = g.tanksByPilot.at("カイト");
  // The id table and the pilot table point at one and the same tank, so a change through either is
  // seen in both.
  EXPECT_EQ(g.tanksById.at(1), kaito);
  EXPECT_EQ(kaito->hp, 100);
  ASSERT_NE(kaito->weapon, nullptr);
  EXPECT_EQ(kaito->weapon->level, 2);
  // The level comes from the save and the table from the master: level 2 of the gun gives 20.
  EXPECT_EQ(kaito->weapon->attack[2], 20);
  EXPECT_EQ(kaito->caterpillar->name, "乙");
  // An owner who is not in the file reads as unequipped.
  ASSERT_EQ(g.weaponsByPrice.size(), 2u);
  EXPECT_EQ(std::next(g.weaponsByPrice.begin())->second->owner, "Nothing");
  // カイト carries the sortie flag, yet reading does not choose a tank. That is a step of its own,
  // done through FirstSortieTank or the App's FindSortieTank.
  EXPECT_EQ(g.sortieTank, nullptr);
}

TEST(SaveFileTest, WrittenTokensReadBackToTheSameGame) {
  GameRecord g;
  SaveScratch s;
  ReadReport r;
  ASSERT_TRUE(ParseSaveData(SmallSave(), Master(), g, s, r));
  // The money to write is a separate argument and wins over the record's own 1200, because the App
  // keeps the running amount outside the game record.
  const TokenList written = BuildSaveTokens(g, 777);
  EXPECT_EQ(TokenList(written.begin(), written.begin() + 8),
            (TokenList{"セーブ日時", "103", "3", "2", "5", "14", "5", "9"}));
  GameRecord back;
  ASSERT_TRUE(ParseSaveData(written, Master(), back, s, r)) << r.error;
  EXPECT_EQ(back.money, 777);
  // Building from the game that was read back gives the same list again. Anything lost or
  // reordered on the way would show up here even if no single field is checked.
  EXPECT_EQ(BuildSaveTokens(back, 777), written);
  // Equal prices keep their order.
  auto it = back.weaponsByPrice.begin();
  EXPECT_EQ(it->second->level, 2);
  EXPECT_EQ(std::next(it)->second->level, 1);
}

// The whole written file, token by token: keys in the writer's order, tanks
// by pilot name, parts by price (レーザー is cheaper but sorts after
// ガトリング砲 by name), every section even when empty.
TEST(SaveFileTest, TheWriterPutsEveryTokenInItsPlace) {
  // The end marker is the last token, so the new record goes in just before it. A price of 400
  // puts レーザー ahead of the other gun in the price table.
  TokenList master = SmallMaster();
  master.insert(master.end() - 1, {"／／", "大分類", "武器", "パーツ名", "レーザー", "カスタマイズ上限", "1",
                                   "攻撃力", "7", "価格", "400", "／／"});
  PartsMaster parts;
  ReadReport r;
  ASSERT_TRUE(ParsePartsMaster(master, parts, r)) << r.error;
  // The input is deliberately out of the writer's order: the later pilot first, his keys reversed,
  // the body section before the weapons and no caterpillar section at all. It is still accepted,
  // and the writer has to bring it into its own order.
  const TokenList file = {
      "セーブ日時", "103", "3", "2", "5", "14", "5", "9",
      "／／ステージ情報", "北港", "1", "3", "2", "鉄工街", "0", "2", "1", "／／ステージ情報終わり",
      "／／味方タンク情報",
      "／／", "ＣＰ", "6", "最大ＣＰ", "14", "ＨＰ", "80", "最大ＨＰ", "90", "出撃フラグ", "0", "キャラＩＤ", "2",
      "タンクタイプ", "L", "操縦者名", "ミオ", "／／",
      "／／", "操縦者名", "カイト", "タンクタイプ", "M", "キャラＩＤ", "1", "出撃フラグ", "1", "最大ＨＰ", "120",
      "ＨＰ", "100", "最大ＣＰ", "10", "ＣＰ", "9", "／／",
      "／／味方タンク情報終わり",
      "／／所持パーツ情報", "／／ボディ", "甲", "2", "カイト", "／／ボディ終わり",
      "／／武器", "ガトリング砲", "2", "カイト", "レーザー", "1", "ミオ", "／／武器終わり",
      "／／所持パーツ情報終わり", "所持金", "1200"};
  GameRecord g;
  SaveScratch s;
  ASSERT_TRUE(ParseSaveData(file, parts, g, s, r)) << r.error;
  // 鉄工街 comes before 北港 because places sort by their CP932 bytes, 0x93 before 0x96. The amount -5
  // is written as given: the range is enforced when a save is read, not here.
  const TokenList golden = {
      "セーブ日時", "103", "3", "2", "5", "14", "5", "9",
      "／／ステージ情報", "鉄工街", "0", "2", "1", "北港", "1", "3", "2", "／／ステージ情報終わり",
      "／／味方タンク情報",
      "／／", "操縦者名", "カイト", "タンクタイプ", "M", "キャラＩＤ", "1", "出撃フラグ", "1", "最大ＨＰ", "120",
      "ＨＰ", "100", "最大ＣＰ", "10", "ＣＰ", "9", "／／",
      "／／", "操縦者名", "ミオ", "タンクタイプ", "L", "キャラＩＤ", "2", "出撃フラグ", "0", "最大ＨＰ", "90",
      "ＨＰ", "80", "最大ＣＰ", "14", "ＣＰ", "6", "／／",
      "／／味方タンク情報終わり",
      "／／所持パーツ情報",
      "／／武器", "レーザー", "1", "ミオ", "ガトリング砲", "2", "カイト", "／／武器終わり",
      "／／ボディ", "甲", "2", "カイト", "／／ボディ終わり",
      "／／キャタピラ", "／／キャタピラ終わり",
      "／／所持パーツ情報終わり", "所持金", "-5"};
  EXPECT_EQ(BuildSaveTokens(g, -5), golden);
}

TEST(SaveFileTest, EmptySectionsAndTheUnsignedStage) {
  GameRecord g;
  // The largest unsigned number has to be written and read as such. Handled as signed it would
  // come out as -1.
  g.stages["X"] = StageProgress{1, 4294967295u, 0};
  const TokenList t = BuildSaveTokens(g, 0);
  // The save time fills tokens 0 to 7, so the stage section opens at 8. The place is then 9, its
  // first number 10 and the unlocked stage 11.
  EXPECT_EQ(t[8], "／／ステージ情報");
  EXPECT_EQ(t[11], "4294967295");
  GameRecord back;
  SaveScratch s;
  ReadReport r;
  ASSERT_TRUE(ParseSaveData(t, Master(), back, s, r)) << r.error;
  EXPECT_EQ(back.stages["X"].unlockedStage, 4294967295u);
  GameRecord empty;
  const TokenList e = BuildSaveTokens(empty, 0);
  // With no stages the end marker follows the opening one directly, and the reader accepts that.
  EXPECT_EQ(e[9], "／／ステージ情報終わり");
  // The assignment in the argument empties the record before it is filled again, so the stage X
  // from the read above cannot remain.
  ASSERT_TRUE(ParseSaveData(e, Master(), back = GameRecord(), s, r));
}

// Values that can be brought into range are changed and noted, while a part the master does not
// know has no sensible replacement and fails the save.
TEST(SaveFileTest, OutOfRangeValuesAreMendedAndUnknownPartsRefused) {
  struct Case {
    const char* money;
    std::int32_t expected;
  };
  // Money is held between 0 and 1000000, with the upper end itself allowed.
  for (const Case& c : {Case{"-5", 0}, Case{"5000000", 1000000}, Case{"1000000", 1000000}}) {
    GameRecord g;
    SaveScratch s;
    ReadReport r;
    ASSERT_TRUE(ParseSaveData(SmallSave(c.money), Master(), g, s, r));
    EXPECT_EQ(g.money, c.expected) << c.money;
  }
  TokenList t = SmallSave();
  // The swap hits each token that is exactly "2": a number of the save time, the started stage and
  // the levels of the weapon and the caterpillar. The read still succeeds, and the gun ends at its
  // top level of 3.
  for (auto& tok : t)
    if (tok == "2") tok = "99";  // levels above the maximum (and stage numbers)
  GameRecord g;
  SaveScratch s;
  ReadReport r;
  ASSERT_TRUE(ParseSaveData(t, Master(), g, s, r));
  EXPECT_EQ(g.tanksByPilot.at("カイト")->weapon->level, 3);
  EXPECT_FALSE(r.notes.empty());

  t = SmallSave();
  for (auto& tok : t)
    if (tok == "甲") tok = "幻";
  GameRecord bad;
  EXPECT_FALSE(ParseSaveData(t, Master(), bad, s, r));
  // The error has to contain the unknown name, since that is what leads to the entry in the file.
  EXPECT_NE(r.error.find("幻"), std::string::npos);
}

// --- stage files

TokenList SmallStage(const char* place = "北港", const char* number = "2", bool withLimit = false) {
  // The first section holds the stage's own keys, some with several values: アドプレイス情報 takes a list
  // between ／／ marks, and the word イベント is followed by the name of an event file. Without 制限時間 the
  // limit is 60.
  TokenList t = {"／／ステージ情報", "ステージ分類", place, "ステージ番号", number, "ステージＸファイル名", "S.x",
                 "次のステージファイル", "Nothing", "ＯＰストーリーファイル", "Op.txt", "ＥＤストーリーファイル",
                 "Nothing", "ＢＧＭファイル", "B.mid", "アドプレイス情報", "／／", "鉄工街", "砂丘", "／／",
                 "ネクストサイクル情報", "イベント", "Event1.txt"};
  if (withLimit) t.insert(t.end(), {"制限時間", "90"});
  // R has a route of two points, three numbers each, and a second record that is to be dropped; H
  // has none. The weapon list opens with an entry that gives no owner, and level 9 of 乙 is above
  // its top level of 2. Token positions matter here: several tests expect the numbers that follow
  // from this list.
  t.insert(t.end(), {"／／ステージ情報終わり", "／／プレイヤー初期設定", "位置", "1", "2", "3",
                     "／／プレイヤー初期設定終わり", "／／敵情報",
                     "／／", "操縦者名", "R", "タンクタイプ", "RootTracer2", "//", "0", "0", "10", "5", "0", "10", "//",
                     "最大ＨＰ", "50", "／／",
                     "／／", "操縦者名", "H", "タンクタイプ", "Hornet2", "危険エリア半径", "25.5", "／／",
                     "／／", "操縦者名", "R", "最大ＨＰ", "1", "／／",
                     "／／敵情報終わり", "／／敵所持パーツ情報",
                     "／／武器", "ガトリング砲", "1", "ガトリング砲", "3", "R", "ガトリング砲", "2", "H", "／／武器終わり",
                     "／／ボディ", "甲", "1", "R", "甲", "1", "H", "／／ボディ終わり",
                     "／／キャタピラ", "乙", "1", "R", "乙", "9", "H", "／／キャタピラ終わり",
                     "／／敵所持パーツ情報終わり"});
  return t;
}

TEST(StageFileTest, KeysEnemiesRoutesAndParts) {
  StageRecord stage;
  std::string event;
  ReadReport r;
  ASSERT_TRUE(ParseStageFile(SmallStage(), Master(), stage, event, r)) << r.error;
  EXPECT_EQ(stage.timeLimit, 60);
  EXPECT_EQ(stage.openingScript, "Stage\\Op.txt");
  // The folder is put before the file name without looking at it, so the word Nothing gets it too.
  // Code that asks whether there is an ending has to compare with the name including the folder.
  EXPECT_EQ(stage.endingScript, "Stage\\Nothing");
  EXPECT_EQ(stage.addedPlaces, (std::vector<std::string>{"鉄工街", "砂丘"}));
  EXPECT_EQ(stage.nextCycle, "イベント");
  EXPECT_EQ(event, "Event1.txt");
  EXPECT_EQ(stage.playerPosition.z, 3.0f);
  ASSERT_EQ(stage.enemies.size(), 2u);
  const TankRecord& rt = *stage.enemies.at("R");
  EXPECT_EQ(rt.maxHp, 50);  // the later "R" record was dropped
  ASSERT_EQ(rt.route.size(), 2u);
  EXPECT_EQ(rt.route[1].x, 5.0f);
  EXPECT_EQ(rt.route[1].z, 10.0f);
  const TankRecord& h = *stage.enemies.at("H");
  EXPECT_TRUE(h.route.empty());
  EXPECT_FLOAT_EQ(h.dangerRadius, 25.5f);
  // R gives no 危険エリア半径 and shows the value a tank has without it.
  EXPECT_EQ(rt.dangerRadius, 10.0f);
  // The first gatling's third token was the next part's name: unowned.
  ASSERT_EQ(stage.weaponsByName.size(), 3u);
  EXPECT_EQ(stage.weaponsByName.begin()->second->owner, "Nothing");
  // Level 3 shows that the name found in the owner's place was not used up: the reader started the
  // next entry with it. Skipping it would have misread the rest of the section.
  EXPECT_EQ(rt.weapon->level, 3);
  EXPECT_EQ(h.weapon->level, 2);
  EXPECT_EQ(h.caterpillar->level, 2);  // 9 is clamped to the maximum

  StageRecord limited;
  ASSERT_TRUE(ParseStageFile(SmallStage("北港", "2", true), Master(), limited, event, r));
  EXPECT_EQ(limited.timeLimit, 90);
}

// Only kinds whose word holds "RootTracer" or "Hornet1" read a route.
TEST(StageFileTest, RoutesFollowTheKindWord) {
  // The kind word decides whether a route is expected after it. Reading one where none stands, or
  // the reverse, would turn the following keys into coordinates.
  struct Case {
    const char* kind;
    size_t points;
  };
  const Case cases[] = {{"Hornet1", 2}, {"XHornet1b", 2}, {"RootTracer1", 2}, {"Hornet2", 0}, {"Enemy1", 0}};
  for (const Case& c : cases) {
    // The small stage with R of this kind (H stays, so the parts still match).
    TokenList t = SmallStage();
    // Replaces what lies between the two enemy markers and keeps the markers themselves. Both
    // iterators are found before the erase, and the insert uses the position the erase returns,
    // since the old ones are no longer valid.
    const auto from = std::find(t.begin(), t.end(), "／／敵情報") + 1;
    const auto to = std::find(from, t.end(), "／／敵情報終わり");
    TokenList enemy = {"／／", "操縦者名", "H", "タンクタイプ", "Hornet2", "／／",
                       "／／", "操縦者名", "R", "タンクタイプ", c.kind};
    // Kinds without a route get no // at all, so the next token is the key 最大ＨＰ straight away.
    if (c.points) enemy.insert(enemy.end(), {"//", "10", "0", "40", "-10", "0", "20", "//"});
    enemy.insert(enemy.end(), {"最大ＨＰ", "30", "／／"});
    t.insert(t.erase(from, to), enemy.begin(), enemy.end());
    StageRecord stage;
    std::string event;
    ReadReport r;
    ASSERT_TRUE(ParseStageFile(t, Master(), stage, event, r)) << c.kind << ": " << r.error;
    const TankRecord& e = *stage.enemies.at("R");
    ASSERT_EQ(e.route.size(), c.points) << c.kind;
    EXPECT_EQ(e.maxHp, 30) << c.kind;  // the keys after the route still read
    if (c.points) {
      EXPECT_EQ(e.route[0].x, 10.0f);
      EXPECT_EQ(e.route[0].z, 40.0f);
      EXPECT_EQ(e.route[1].x, -10.0f);
      EXPECT_EQ(e.route[1].z, 20.0f);
    }
  }
}

TEST(StageFileTest, ProgressFlagsAndTheHighestStageStarted) {
  // A stage number with the flags and the started stage expected after it. One live record is
  // built afresh per case, since applying the progress changes it.
  struct Case {
    const char* number;
    std::int32_t opening, ending, startedAfter;
  };
  // startedStage 2, unlockedStage 3.
  const Case cases[] = {{"2", 1, 1, 2}, {"3", 0, 0, 3}, {"1", 1, 1, 2}};
  for (const Case& c : cases) {
    StageRecord stage;
    std::string event;
    ReadReport r;
    ASSERT_TRUE(ParseStageFile(SmallStage("北港", c.number), Master(), stage, event, r));
    GameRecord live;
    live.stages["北港"] = StageProgress{1, 3, 2};
    std::int32_t opening = 0, ending = 0;
    // The opening counts as seen when the stage number is not above startedStage. Stage 3 against
    // a started 2 gives 0 and raises the mark to 3, which is why the same call gives 1 the second
    // time. Stage 1 leaves the mark at 2: it goes up but not down.
    ApplyStageProgress(stage, live, opening, ending);
    EXPECT_EQ(opening, c.opening) << c.number;
    EXPECT_EQ(ending, c.ending) << c.number;
    EXPECT_EQ(live.stages["北港"].startedStage, c.startedAfter) << c.number;
    // A restart reads the same file again: the opening was seen.
    ApplyStageProgress(stage, live, opening, ending);
    EXPECT_EQ(opening, 1);
  }
  StageRecord stage;
  std::string event;
  ReadReport r;
  // The place has no entry in the game's progress. Neither flag is set, and the entry of the other
  // place must stay untouched.
  ASSERT_TRUE(ParseStageFile(SmallStage("知らない町"), Master(), stage, event, r));
  GameRecord live;
  live.stages["北港"] = StageProgress{1, 3, 2};
  std::int32_t opening = 0, ending = 0;
  ApplyStageProgress(stage, live, opening, ending);
  EXPECT_EQ(opening + ending, 0);
  EXPECT_EQ(live.stages["北港"].startedStage, 2);
}

TEST(StageFileTest, UnusableStagesFail) {
  // Takes out a key together with the one token after it, so it suits only keys with a single
  // value.
  auto without = [](const std::string& key) {
    TokenList t = SmallStage();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == key) t.erase(t.begin() + i, t.begin() + i + 2);
    return t;
  };
  TokenList unknownPart = SmallStage();
  for (auto& tok : unknownPart)
    if (tok == "甲") tok = "幻";
  TokenList partless = SmallStage();
  partless.erase(partless.end() - 10, partless.end() - 2);  // the caterpillar sub-section
  // Each list lacks something a battle cannot do without: the place, the music, a part the master
  // knows, or a full set of parts for the enemies.
  for (const TokenList& t : {without("ステージ分類"), without("ＢＧＭファイル"), unknownPart, partless}) {
    StageRecord stage;
    std::string event;
    ReadReport r;
    EXPECT_FALSE(ParseStageFile(t, Master(), stage, event, r));
    EXPECT_FALSE(r.error.empty());
  }
}

// What the reader mends or leaves out of a stage is said, naming the key or
// the entry; the values are what they were before.
TEST(StageFileTest, RepeatedKeysDroppedEnemiesAndNonNumbersAreSaid) {
  // The small stage without its second "R" record.
  auto stage = [] {
    // Builds a stage that produces no notes, so whatever a case adds is the sole cause of what is
    // said. The search begins after the first 最大ＨＰ, inside the first R record, and so finds the
    // second one; its six tokens are removed, and the level 9 that would be lowered becomes 2.
    TokenList t = SmallStage();
    const auto dup = std::find(t.begin(), t.end(), "最大ＨＰ") + 1;
    const TokenList again = {"／／", "操縦者名", "R"};
    const auto second = std::search(dup, t.end(), again.begin(), again.end());
    t.erase(second, second + 6);
    *std::find(t.begin(), t.end(), "9") = "2";  // no level to mend
    return t;
  };
  // Puts the words in front of the first matching token. Aimed at a section's end marker they join
  // that section; aimed at 危険エリア半径 they land in the record of H, the one enemy that has this key.
  auto with = [&](const std::string& before, TokenList words) {
    TokenList t = stage();
    t.insert(std::find(t.begin(), t.end(), before), words.begin(), words.end());
    return t;
  };
  // The check function looks at the value that remains after the note, since being told about a
  // repeated key is of little use if the other value was taken.
  struct Case {
    const char* what;
    TokenList tokens;
    std::vector<std::string> said;
    std::function<void(const StageRecord&)> check;
  };
  // For a repeated key the later value counts, but for a repeated pilot the first record does. The
  // position 24 follows from the list: 23 tokens up to Event1.txt, then the added key. A word in
  // place of a number leaves the value as it was, 60 for the time limit, and nan and inf are
  // treated as such words.
  const Case cases[] = {
      {"nothing to say", stage(), {}, [](const StageRecord&) {}},
      {"a second stage model", with("／／ステージ情報終わり", {"ステージＸファイル名", "T.x"}),
       {"token 24: ステージＸファイル名 is given again in ／／ステージ情報; the later value is used"},
       [](const StageRecord& st) { EXPECT_EQ(st.stageModel, "T.x"); }},
      {"a second player position", with("／／プレイヤー初期設定終わり", {"位置", "7", "8", "9"}),
       {"位置 is given again in ／／プレイヤー初期設定"},
       [](const StageRecord& st) { EXPECT_EQ(st.playerPosition.x, 7.0f); }},
      {"a second 最大ＨＰ of one enemy", with("危険エリア半径", {"最大ＨＰ", "40", "最大ＨＰ", "41"}),
       {"最大ＨＰ is given again in one enemy record"},
       [](const StageRecord& st) { EXPECT_EQ(st.enemies.at("H")->maxHp, 41); }},
      {"a second enemy of one pilot", with("／／敵情報終わり", {"／／", "操縦者名", "R", "最大ＨＰ", "1", "／／"}),
       {"a second enemy with 操縦者名 R is dropped; the first one is kept"},
       [](const StageRecord& st) { EXPECT_EQ(st.enemies.at("R")->maxHp, 50); }},
      {"nan and inf", with("危険エリア半径", {"位置", "nan", "0", "inf"}),
       {"位置 \"nan\" is no number (only decimal numbers are read); it stays 0",
        "位置 \"inf\" is no number (only decimal numbers are read); it stays 0"},
       [](const StageRecord& st) { EXPECT_EQ(st.enemies.at("H")->position.z, 0.0f); }},
      {"a word for a time limit", with("／／ステージ情報終わり", {"制限時間", "long"}),
       {"制限時間 \"long\" is no number; it stays 60"},
       [](const StageRecord& st) { EXPECT_EQ(st.timeLimit, 60); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageRecord st;
    std::string event;
    ReadReport r;
    ASSERT_TRUE(ParseStageFile(c.tokens, Master(), st, event, r)) << r.error;
    c.check(st);
    std::string notes;
    for (const std::string& n : r.notes) notes += n + "\n";
    // The counts must agree as well, so a note nobody expected fails the case even when the
    // expected ones are there.
    EXPECT_EQ(r.notes.size(), c.said.size()) << platform::Cp932ToUtf8(notes);
    for (const std::string& line : c.said) EXPECT_NE(notes.find(line), std::string::npos) << platform::Cp932ToUtf8(notes);
  }
}

// A battle's step grows with its enemies: more than kMaxStageEnemies, or a
// route of more than kMaxRoutePoints, is a file the game refuses.
TEST(StageFileTest, EnemiesAndRoutePointsPastTheirBoundsAreRefused) {
  // Builds a stage with the given number of enemies in total: R and H are always there and the
  // loop adds E2 up to one below the count. R carries the route. The marks after it close the
  // route, close the record and open the next one, in that order.
  auto stage = [](size_t enemies, size_t points) {
    TokenList t = SmallStage();
    const auto from = std::find(t.begin(), t.end(), "／／敵情報") + 1;
    const auto to = std::find(from, t.end(), "／／敵情報終わり");
    TokenList records = {"／／", "操縦者名", "R", "タンクタイプ", "RootTracer2", "//"};
    for (size_t i = 0; i < points; ++i) records.insert(records.end(), {"1", "0", std::to_string(i)});
    records.insert(records.end(), {"//", "／／", "／／", "操縦者名", "H", "タンクタイプ", "Hornet2", "／／"});
    for (size_t i = 2; i < enemies; ++i)
      records.insert(records.end(), {"／／", "操縦者名", "E" + std::to_string(i), "タンクタイプ", "Hornet2", "／／"});
    t.insert(t.erase(from, to), records.begin(), records.end());
    return t;
  };
  struct Case {
    size_t enemies, points;
    const char* error;  // empty: read
  };
  // Both limits are tried at the last value allowed and at the first one refused. The 30000 case
  // shows that a far larger count ends with the same message.
  const Case cases[] = {
      {kMaxStageEnemies, 2, ""},
      {kMaxStageEnemies + 1, 2, "the stage holds more than 64 enemies, more than a battle fights at full speed"},
      {30000, 2, "the stage holds more than 64 enemies"},
      {2, kMaxRoutePoints, ""},
      {2, kMaxRoutePoints + 1, "a route holds more than 1024 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enemies) + " enemies, " + std::to_string(c.points) + " points");
    StageRecord st;
    std::string event;
    ReadReport r;
    const bool read = ParseStageFile(stage(c.enemies, c.points), Master(), st, event, r);
    if (!*c.error) {
      // Only R and H carry parts: the others fail after the count was read.
      EXPECT_TRUE(read || r.error.find("does not carry all three parts") != std::string::npos) << r.error;
      EXPECT_EQ(st.enemies.size(), c.enemies);
      EXPECT_EQ(st.enemies.at("R")->route.size(), c.points);
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << platform::Cp932ToUtf8(r.error);
    // The reader stops at the limit and does not collect the enemies first, so a refused file
    // leaves no more than the allowed number in the record.
    EXPECT_LE(st.enemies.size(), kMaxStageEnemies);
  }
}

// Positions no battle can be fought at: a tank that floats or falls for the
// whole battle, or stands outside the walls. The model's box here is 20 on a
// side about its origin, so it reaches 17.3 and a tank may stand 134.6 away.
TEST(StageFileTest, PositionsBeyondTheStageModelAreRefusedNamingTheKey) {
  // A change made to the small stage after reading, and the start of the explanation it must give.
  // Changing the record and not the tokens keeps this test on the position rule alone.
  struct Case {
    const char* what;
    std::function<void(StageRecord&)> change;
    const char* why;  // empty: can be fought
  };
  // The reach is the distance from the origin to a corner of the box: the root of 10² + 10² + 10²
  // is 17.3205. Distances are measured from 位置 of the stage model, so moving everything by 1000
  // changes nothing, while moving just the model puts the player out of range. The square of 1e20
  // does not fit a float, yet the message has to give 1e+20 and not infinity.
  const Case cases[] = {
      {"as written", [](StageRecord&) {}, ""},
      {"the player at the edge", [](StageRecord& s) { s.playerPosition = {134, 0, 0}; }, ""},
      {"the player one past it", [](StageRecord& s) { s.playerPosition = {135, 0, 0}; },
       "the player's 位置 135 0 0 lies 135 from the stage model at 位置 0 0 0, which reaches no further than 17.3205"},
      {"the player at x 1e6", [](StageRecord& s) { s.playerPosition = {1e6f, 0, 0}; },
       "the player's 位置 1e+06 0 0 lies 1e+06 from"},
      {"the player at y 3e38", [](StageRecord& s) { s.playerPosition = {0, 3e38f, 0}; },
       "the player's 位置 0 3e+38 0 lies 3e+38 from"},
      {"an enemy at y 1e20", [](StageRecord& s) { s.enemies.at("H")->position = {0, 1e20f, 0}; },
       "位置 of the enemy H 0 1e+20 0 lies 1e+20 from"},
      {"a route point far out", [](StageRecord& s) { s.enemies.at("R")->route[1] = {0, 0, -5000}; },
       "a route point of the enemy R 0 0 -5000 lies 5000 from"},
      {"the stage model at 1e30", [](StageRecord& s) { s.stagePosition = {1e30f, 0, 0}; },
       "the player's 位置 1 2 3 lies 1e+30 from the stage model at 位置 1e+30 0 0"},
      {"everything moved with the model", [](StageRecord& s) {
         s.stagePosition = {1000, 0, 0};
         s.playerPosition = {1000, 0, 0};
         for (auto& [pilot, enemy] : s.enemies) {
           enemy->position = {1010, 0, 0};
           for (gfx::Vec3& p : enemy->route) p.x += 1000;
         }
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageRecord stage;
    std::string event, why;
    ReadReport r;
    ASSERT_TRUE(ParseStageFile(SmallStage(), Master(), stage, event, r)) << r.error;
    c.change(stage);
    EXPECT_EQ(StagePositionsCanBeFought(stage, {-10, -10, -10}, {10, 10, 10}, why), !*c.why);
    // Compares the beginning of the text only, so a case may leave out how the sentence goes on.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << why;
  }
}

// Above the model a tank falls onto it, so a start may stand up to 134.6
// above the reach (17.3 for the box 20 on a side); across and below it may
// not pass 134.6. A model built away from its origin reaches as far as its
// far side: its own tanks stand on it.
TEST(StageFileTest, PositionsHighAboveTheModelOrOnAModelAwayFromItsOriginAreFought) {
  // Two boxes, given as lowest and highest corner. The farthest corner of the second lies about
  // 1040 from its origin, which makes 1150 acceptable and 2300 not.
  const gfx::Vec3 centred[] = {{-10, -10, -10}, {10, 10, 10}};
  const gfx::Vec3 away[] = {{1000, 0, -10}, {1040, 10, 10}};
  // Height gets its own allowance: 134.6 plus 17.3 is 151.9, so 151 passes and 153 does not. At
  // 151 up and 134 across the straight distance is about 202, which shows that the two directions
  // are judged separately.
  const struct {
    const char* what;
    const gfx::Vec3* model;
    gfx::Vec3 player;
    bool fought;
  } cases[] = {
      {"151 above", centred, {0, 151, 0}, true},
      {"153 above", centred, {0, 153, 0}, false},
      {"151 above and 134 across", centred, {134, 151, 0}, true},
      {"134 below", centred, {0, -134, 0}, true},
      {"135 below", centred, {0, -135, 0}, false},
      {"on a model 1000 from its origin", away, {1020, 10, 0}, true},
      {"beside it", away, {1150, 10, 0}, true},
      {"far beyond it", away, {2300, 10, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StageRecord stage;
    std::string event, why;
    ReadReport r;
    ASSERT_TRUE(ParseStageFile(SmallStage(), Master(), stage, event, r)) << r.error;
    stage.playerPosition = c.player;
    // The enemies go to the same spot and lose their routes, so the answer depends on this one
    // position and not on points left over from the small stage.
    for (auto& [pilot, enemy] : stage.enemies) {
      enemy->position = c.player;
      enemy->route.clear();
    }
    EXPECT_EQ(StagePositionsCanBeFought(stage, c.model[0], c.model[1], why), c.fought) << why;
  }
}

// --- values a save or a scene could not live with

TokenList Replaced(TokenList t, const std::string& from, const std::string& to) {
  // Works on a copy and on whole tokens: replacing "H" leaves "Hornet2" alone. All matches change,
  // so a pilot's name stays the same in his record and in the parts he owns.
  for (auto& tok : t)
    if (tok == from) tok = to;
  return t;
}

// Inserts `extra` before the first token equal to `before`.
TokenList Inserted(TokenList t, const std::string& before, const TokenList& extra) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == before) {
      // Leaves the loop after the first hit, since the insert shifts the tokens and the same key
      // would be met again. A list without the key comes back unchanged.
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), extra.begin(), extra.end());
      break;
    }
  return t;
}

// Drops the first match and the token after it, and no later match. The key has to be followed by
// a value, or the erase would run past the end.
TokenList Erased(TokenList t, const std::string& key) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == key) {
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  return t;
}

// The cipher turns "!", '"', "#" and some control bytes into white space at
// some key positions, and a name's position moves with the save time's
// digits: every reader refuses such a name, saying which key held it.
TEST(ReadValuesTest, NamesASaveCouldNotHoldAreRefused) {
  // Selects the reader for a row, so that one loop can cover all four formats.
  enum Kind { Parts, Save, Stage, MapItems };
  struct Case {
    Kind kind;
    TokenList tokens;
    const char* key;
  };
  const TokenList mapItems = {"／／", "タブストップ番号", "1", "マップアイテム名", "北港", "マップアイテム位置", "1",
                              "2", "最大ステージ数", "3", "／／"};
  // Each name has one byte that could not survive in a save. Names used in several places are
  // changed in all of them, owners included, so that the read fails over the name itself and not
  // over a pilot who cannot be found.
  const Case cases[] = {
      {Parts, Replaced(SmallMaster(), "ガトリング砲", "ガトリング!"), "パーツ名"},
      {Save, Replaced(SmallSave(), "カイト", "カイ\"ト"), "操縦者名"},
      {Save, Replaced(SmallSave(), "M", "M#"), "タンクタイプ"},
      {Save, Replaced(SmallSave(), "北港", "北\x0B港"), "place"},
      {Stage, Replaced(SmallStage(), "北港", "北!港"), "ステージ分類"},
      {Stage, Replaced(SmallStage(), "砂丘", "砂\x10丘"), "アドプレイス情報"},
      {Stage, Replaced(SmallStage(), "H", "H!"), "操縦者名"},
      {Stage, Replaced(SmallStage(), "Hornet2", "Hornet#"), "タンクタイプ"},
      {MapItems, Replaced(mapItems, "北港", "北\"港"), "マップアイテム名"},
  };
  for (const Case& c : cases) {
    ReadReport r;
    bool ok = true;
    if (c.kind == Parts) {
      PartsMaster m;
      ok = ParsePartsMaster(c.tokens, m, r);
    } else if (c.kind == Save) {
      GameRecord g;
      SaveScratch s;
      ok = ParseSaveData(c.tokens, Master(), g, s, r);
    } else if (c.kind == Stage) {
      StageRecord stage;
      std::string event;
      ok = ParseStageFile(c.tokens, Master(), stage, event, r);
    } else {
      MapItemTable items;
      ok = ParseMapItems(c.tokens, items, r);
    }
    EXPECT_FALSE(ok) << c.key;
    // The key in the error tells the author which of the names in the record to look at.
    EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
  }
}

// What the readers let through can be written at every key position.
TEST(ReadValuesTest, EveryByteANameMayHoldSavesAtEveryKeyPosition) {
  const TokenFile file(1);
  int refused = 0;
  // Starts at 1, as a zero byte is no part of a name. CipherKeepsToken gives the verdict the
  // readers use, and CanWrite is asked whether the encoder agrees.
  for (int b = 1; b < 256; ++b) {
    const std::string name(1, static_cast<char>(b));
    if (!CipherKeepsToken(name)) {
      ++refused;
      continue;
    }
    for (int offset = 0; offset < 10; ++offset) {
      TokenList t;
      // A token of digits in front moves the name along the key, from no digits at all to nine. A
      // byte that worked at one offset but not at another would be caught here.
      if (offset > 0) t.push_back(std::string(static_cast<size_t>(offset), '5'));
      t.push_back(name);
      EXPECT_TRUE(file.CanWrite(t)) << "byte " << b << " at key position " << offset;
    }
  }
  // Eight bytes in the first range and four in the second. A change to the cipher or to the check
  // that lets one more through, or one fewer, changes this number.
  EXPECT_EQ(refused, 12);  // 0x09..0x10 and 0x20..0x23
}

TEST(ReadValuesTest, ValuesThePartsMasterMustNotHoldAreRefused) {
  const TokenList head = {"／／パーツ情報", "／／", "大分類", "武器", "パーツ名", "A"};
  // Closes the record and the file around the given keys, so that a row shows just the part that
  // matters.
  const auto record = [&head](const TokenList& rest) {
    TokenList t = head;
    t.insert(t.end(), rest.begin(), rest.end());
    t.insert(t.end(), {"／／", "／／パーツ情報終わり"});
    return t;
  };
  // Besides negative prices these rows are about order: a table that comes before カスタマイズ上限 cannot
  // know its length, and a second level count would contradict tables already read. A record also
  // has to give its 価格 and its name.
  const struct {
    TokenList tokens;
    const char* key;
  } cases[] = {
      {record({"カスタマイズ上限", "2", "価格", "-1"}), "価格"},
      {record({"カスタマイズ上限", "3", "カスタマイズ価格", "100", "-5", "価格", "1"}), "カスタマイズ価格"},
      {record({"攻撃力", "10", "20", "カスタマイズ上限", "2", "価格", "1"}), "攻撃力"},
      {record({"カスタマイズ価格", "10", "カスタマイズ上限", "2", "価格", "1"}), "カスタマイズ価格"},
      {record({"カスタマイズ上限", "2", "カスタマイズ上限", "3", "価格", "1"}), "カスタマイズ上限"},
      {record({"カスタマイズ上限", "2"}), "価格"},
      {Erased(SmallMaster(), "パーツ名"), "パーツ名"},
  };
  for (const auto& c : cases) {
    PartsMaster m;
    ReadReport r;
    EXPECT_FALSE(ParsePartsMaster(c.tokens, m, r)) << c.key;
    EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
  }
}

TEST(ReadValuesTest, TanksAndStagesScenesCouldNotTrustAreRefused) {
  // A tank without a pilot or a type, a stage number below 1 and a time limit of 0 or less are
  // refused outright. Compare a word in place of the limit, which is merely noted and leaves 60.
  const struct {
    bool save;
    TokenList tokens;
    const char* key;
  } cases[] = {
      {true, Erased(SmallSave(), "操縦者名"), "操縦者名"},
      {true, Erased(SmallSave(), "タンクタイプ"), "タンクタイプ"},
      {false, Erased(SmallStage(), "タンクタイプ"), "タンクタイプ"},  // R keeps its route-less twin dropped
      {false, SmallStage("北港", "0"), "ステージ番号"},
      {false, SmallStage("北港", "-3"), "ステージ番号"},
      {false, Replaced(SmallStage("北港", "2", true), "90", "0"), "制限時間"},
      {false, Replaced(SmallStage("北港", "2", true), "90", "-60"), "制限時間"},
  };
  for (const auto& c : cases) {
    ReadReport r;
    bool ok;
    if (c.save) {
      GameRecord g;
      SaveScratch s;
      ok = ParseSaveData(c.tokens, Master(), g, s, r);
    } else {
      StageRecord stage;
      std::string event;
      ok = ParseStageFile(c.tokens, Master(), stage, event, r);
    }
    EXPECT_FALSE(ok) << c.key;
    EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
  }
}

// The same range as for the player's money, 0 to 1000000, but with a note when a value is changed.
// Values exactly at the ends are kept without one.
TEST(ReadValuesTest, EnemyMoneyIsKeptWithinTheMoneyRange) {
  struct Case {
    const char* money;
    std::int32_t read;
    bool noted;
  };
  for (const Case& c : {Case{"-1", 0, true}, Case{"1000001", 1000000, true}, Case{"2147483647", 1000000, true},
                        Case{"0", 0, false}, Case{"1000000", 1000000, false}}) {
    StageRecord stage;
    std::string event;
    ReadReport r;
    // 危険エリア半径 occurs just in the record of H, so the money ends up with that enemy.
    ASSERT_TRUE(ParseStageFile(Inserted(SmallStage(), "危険エリア半径", {"所持金", c.money}), Master(), stage,
                               event, r))
        << r.error;
    EXPECT_EQ(stage.enemies.at("H")->money, c.read) << c.money;
    bool noted = false;
    for (const std::string& note : r.notes) noted |= note.find("所持金") != std::string::npos;
    EXPECT_EQ(noted, c.noted) << c.money;
  }
}

// The city map builds one menu item per stage.
TEST(ReadValuesTest, StageCountsOutsideTheMenusReachAreRefused) {
  // One value below the range, one just above it and one that would build a menu without end.
  // Unlike money, a stage count is not brought into range; the file is refused.
  for (const char* count : {"-1", "101", "2147483647"}) {
    MapItemTable items;
    ReadReport r;
    EXPECT_FALSE(ParseMapItems({"／／", "タブストップ番号", "1", "マップアイテム名", "北港", "マップアイテム位置", "1",
                                "2", "最大ステージ数", count, "／／"},
                               items, r))
        << count;
    EXPECT_NE(r.error.find("最大ステージ数"), std::string::npos) << r.error;
  }
}

// A sub-section header is one header: "／／武器" directly followed by
// "／／ボディ" opens a weapon section (which then names no weapon), not a body
// section that swallowed the weapon header.
TEST(ReadValuesTest, APartSectionHeaderIsOneHeader) {
  // The extra header goes in front of the first ／／ボディ of the list. The reader then opens a weapon
  // section and meets the body header where a part name is due, so the error has to name that
  // header.
  const TokenList save = Inserted(SmallSave(), "／／ボディ", {"／／武器"});
  const TokenList stage = Inserted(SmallStage(), "／／ボディ", {"／／武器"});
  GameRecord g;
  SaveScratch s;
  ReadReport r;
  EXPECT_FALSE(ParseSaveData(save, Master(), g, s, r));
  EXPECT_NE(r.error.find("／／ボディ"), std::string::npos) << r.error;
  StageRecord st;
  std::string event;
  // A second report, so that the error of the save cannot pass for that of the stage.
  ReadReport r2;
  EXPECT_FALSE(ParseStageFile(stage, Master(), st, event, r2));
  EXPECT_NE(r2.error.find("／／ボディ"), std::string::npos) << r2.error;
}

// --- ownership of the records

std::unique_ptr<GameRecord> ReadSmallSave() {
  // Returned through a pointer so that a test can destroy the record while its copies live on. The
  // scratch object ends with this function, so the record must not refer to it. EXPECT is used
  // because ASSERT needs a function that returns nothing.
  auto g = std::make_unique<GameRecord>();
  SaveScratch s;
  ReadReport r;
  EXPECT_TRUE(ParseSaveData(SmallSave(), Master(), *g, s, r));
  return g;
}

TEST(GameRecordTest, CopiesOwnTheirTanksAndParts) {
  auto initial = ReadSmallSave();
  // The copy has to duplicate tanks and parts and then point its own tables and tanks at the
  // duplicates. A plain copy of the tables would share records between two games, and both would
  // free them.
  GameRecord live = *initial;
  live.sortieTank = FirstSortieTank(live.tanksByPilot);
  TankRecord* kaito = live.tanksByPilot.at("カイト");
  EXPECT_NE(kaito, initial->tanksByPilot.at("カイト"));
  EXPECT_EQ(live.tanksById.at(1), kaito);
  // Equipped parts are re-linked to the copy's own parts.
  EXPECT_EQ(kaito->weapon, live.weaponsByName.find("ガトリング砲")->second);
  // Changes to the live game leave the initial data as it was.
  kaito->weapon->level = 3;
  kaito->weapon->owner = "Nothing";
  live.stages["北港"].unlockedStage = 9;
  // AddPart takes ownership, so the master's record is copied first and stays with the master.
  live.AddPart(std::make_unique<PartRecord>(*Master().Find(kCategoryBody, "甲")));
  EXPECT_EQ(initial->tanksByPilot.at("カイト")->weapon->level, 2);
  EXPECT_EQ(initial->stages["北港"].unlockedStage, 3u);
  EXPECT_EQ(initial->bodiesByName.size(), 1u);
  // A new game after the changes starts from the initial data.
  GameRecord second = *initial;
  EXPECT_EQ(second.tanksByPilot.at("カイト")->weapon->level, 2);
  // Assignment replaces (and frees) what the target held; copies of copies stay apart.
  GameRecord slot;
  slot = live;
  // The sortie pointer has to be moved over to the new record's own tank as well. Left as it was,
  // it would point into the game that was copied.
  EXPECT_EQ(slot.sortieTank, slot.tanksByPilot.at("カイト"));
  EXPECT_EQ(slot.bodiesByName.size(), 2u);
  slot = second;
  EXPECT_EQ(slot.sortieTank, nullptr);
  // The target held two bodies and now has the one from the moved record, and the source is left
  // with empty tables. Moving must hand over ownership, not copy the pointers.
  live = std::move(slot);
  EXPECT_EQ(live.bodiesByName.size(), 1u);
  EXPECT_TRUE(slot.tanksByPilot.empty());
  initial.reset();  // every record freed once (LeakSanitizer and ASan check)
  // Reads a part through a tank after the first game is gone, which works only if the record
  // belongs to the copy.
  EXPECT_EQ(live.tanksByPilot.at("カイト")->weapon->name, "ガトリング砲");
}

// Parts of one name and one price (bought twice, raised apart) keep their
// filing order in every table of a copy, and each copy's entries are its own.
TEST(GameRecordTest, ACopyKeepsTheOrderOfEqualKeys) {
  GameRecord game;
  // The levels are neither rising nor falling, so an order that came from sorting by level or from
  // reversing the table would not match.
  for (int level : {3, 1, 2}) {
    auto part = std::make_unique<PartRecord>(*Master().Find(kCategoryBody, "甲"));
    part->level = level;
    game.AddPart(std::move(part));
  }
  const GameRecord copy = game;
  const auto levels = [](const auto& table) {
    std::vector<int> out;
    for (const auto& [key, part] : table) out.push_back(part->level);
    return out;
  };
  EXPECT_EQ(levels(copy.bodiesByName), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(levels(copy.bodiesByPrice), (std::vector<int>{3, 1, 2}));
  auto a = copy.bodiesByName.begin();
  auto b = copy.bodiesByPrice.begin();
  // Walks the original and both tables of the copy in step. This relies on equal keys standing in
  // the same order everywhere, which is checked just above.
  for (auto it = game.bodiesByName.begin(); it != game.bodiesByName.end(); ++it, ++a, ++b) {
    EXPECT_NE(a->second, it->second);
    EXPECT_EQ(a->second, b->second);  // one record, filed in both of the copy's tables
  }
}

// --- the App's readers on files

class AppDataTest : public DataFolderTest {
 protected:
  // Encodes the tokens with TokenFile, as the game does. The path is the game's own; on disk an E
  // comes before the extension, so PartsMaster.Dat is found as PartsMasterE.Dat. PutFile and
  // FileBytes use the name on disk and the raw bytes. A failed ASSERT leaves this helper, not the
  // test that called it.
  void WriteFile(const std::string& path, TokenList tokens) {
    TokenFile file(1);
    ASSERT_EQ(file.WriteTokens(path, &tokens), kOk);
  }
  void WriteMasters() {
    // Writes the four files that starting up cannot do without. In the combination list the third
    // entry repeats the key of the first, so two entries remain and Tank1.x keeps its place.
    // Calling this again restores files that a test removed or damaged.
    WriteFile("GameData\\Data\\PartsMaster.Dat", SmallMaster());
    WriteFile("GameData\\Data\\CombinationPartsMaster.Dat",
              {"ガトリング砲", "2", "甲", "1", "乙", "2", "Tank1.x",
               "ガトリング砲", "3", "甲", "1", "乙", "1", "Tank2.x",
               "ガトリング砲", "2", "甲", "1", "乙", "2", "Tank3.x"});
    WriteFile("GameData\\Data\\MsgBoxCharaTexMaster.Dat", {"カイト", "Face1.tga"});
    WriteFile("GameData\\Save\\InitData.Dat", SmallSave());
  }
  // A member, so that it outlives the App each test builds as a local and hands this host to.
  headless::HeadlessHost host;
};

// Slot 0 comes from InitData and slots 1 to 3 from the save files. A slot that is missing or
// unreadable counts as empty and does not stop the start, in contrast to the masters in the next
// test.
TEST_F(AppDataTest, StartUpReadsTheMastersAndSlots) {
  WriteMasters();
  WriteFile("GameData\\Save\\SaveData2.Dat", SmallSave("300"));
  PutFile("GameData/Save/SaveData3E.Dat", "garbage");
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  EXPECT_EQ(app.masterWeaponsByName.size(), 1u);
  EXPECT_EQ(app.combinationTable.size(), 2u);
  EXPECT_EQ(app.gameSlots[0].holdsGame, 1);
  EXPECT_EQ(app.gameSlots[1].holdsGame, 0);  // missing
  EXPECT_EQ(app.gameSlots[2].money, 300);
  EXPECT_EQ(app.gameSlots[3].holdsGame, 0);  // malformed: shown empty
  EXPECT_EQ(app.messageWindow->Pictures().at("カイト"), "Face1.tga");
}

TEST_F(AppDataTest, StartUpFailsNamingTheFirstFileThatFails) {
  struct Case {
    const char* remove;
    const char* named;
  };
  const Case cases[] = {{"GameData/Data/PartsMasterE.Dat", "PartsMaster.Dat"},
                        {"GameData/Data/CombinationPartsMasterE.Dat", "CombinationPartsMaster.Dat"},
                        {"GameData/Save/InitDataE.Dat", "InitData.Dat"},
                        {"GameData/Data/MsgBoxCharaTexMasterE.Dat", "MsgBoxCharaTexMaster.Dat"}};
  for (const Case& c : cases) {
    // Puts back the file that the round before took away, so that exactly one is missing at a
    // time.
    WriteMasters();
    std::filesystem::remove(root / c.remove);
    headless::HeadlessHost h;
    App app(h, nullptr);
    EXPECT_EQ(app.Create(), kFail);
    EXPECT_NE(app.FailedStep().find(c.named), std::string::npos) << app.FailedStep();
    EXPECT_NE(app.FailedStep().find("missing"), std::string::npos) << app.FailedStep();
  }
  // The file is there this time but ends inside its first record. The step that failed must name
  // it in this case too.
  WriteMasters();
  WriteFile("GameData\\Data\\PartsMaster.Dat", {"／／パーツ情報", "／／"});
  App app(host, nullptr);
  EXPECT_EQ(app.Create(), kFail);
  EXPECT_NE(app.FailedStep().find("PartsMaster.Dat"), std::string::npos) << app.FailedStep();
}

TEST_F(AppDataTest, SavingIsAtomicAndReportsFailure) {
  WriteMasters();
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  app.liveGame = app.gameSlots[0];
  app.money = 4321;
  // Clears the stamp first, so the time checked below can only come from the write.
  app.liveGame.saveTime = std::tm{};
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(app.WriteSaveData(app.saveFilePaths[1]), kOk);
  const std::time_t after = std::time(nullptr);
  // The stamp is the local time of the write.
  std::tm stamped = app.liveGame.saveTime;
  // mktime works out whether summer time applies when the field is -1. It also normalises what it
  // is given, so it gets a copy and the game's own stamp stays as written.
  stamped.tm_isdst = -1;
  const std::time_t when = std::mktime(&stamped);
  // The write lies between two readings of the clock in whole seconds, so both comparisons have to
  // allow equality.
  EXPECT_GE(when, before);
  EXPECT_LE(when, after);
  EXPECT_GT(app.liveGame.saveTime.tm_year, 100);
  const std::string good = FileBytes("GameData/Save/SaveData1E.Dat");
  ASSERT_FALSE(good.empty());
  // A changed amount makes the next save differ from the good one. Without it, a failed write that
  // still replaced the file could go unnoticed.
  app.money = 5;
  for (const char* step : {"open", "write", "sync", "close", "rename"}) {
    const std::tm before = app.liveGame.saveTime;
    // The function is asked at each step of a write and makes the named one fail. It stays in
    // force until it is reset, which has to happen before the next round and before any later
    // write.
    platform::SetWriteFaultInjector([step](const char* s) { return std::string(s) == step; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.WriteSaveData(app.saveFilePaths[1]), kFail) << step;
    // The message says why, as the system gave it.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "SaveData1.Dat: the game could not be saved: " + std::string(std::strerror(ENOSPC))),
              std::string::npos)
        << step;
    platform::SetWriteFaultInjector(nullptr);
    // Even when the last step, the rename, fails, the old file must be there byte for byte. That
    // is the point of writing to another file first.
    EXPECT_EQ(FileBytes("GameData/Save/SaveData1E.Dat"), good) << step;
    EXPECT_EQ(app.liveGame.saveTime.tm_sec, before.tm_sec);
  }
  // No temporary file is left behind.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(root / "GameData/Save")) files += e.is_regular_file();
  // The two files are InitDataE.Dat and SaveData1E.Dat; a third one would be a leftover of a
  // failed write.
  EXPECT_EQ(files, 2u);
  // What was saved reads back as the game that was played.
  TokenList tokens;
  ASSERT_EQ(app.tokenFile->ReadTokens(app.saveFilePaths[1], &tokens), kOk);
  GameRecord back;
  SaveScratch s;
  ReadReport r;
  ASSERT_TRUE(ParseSaveData(tokens, app.partsMaster, back, s, r)) << r.error;
  EXPECT_EQ(back.money, 4321);
  EXPECT_EQ(BuildSaveTokens(back, 4321), BuildSaveTokens(app.liveGame, 4321));
}

// The small stage as the battle load reads it, for the first slot's sortie tank.
App::StageLoad LoadSmallStage(App& app) {
  // Starts from slot 0 on each call, so progress made by an earlier load does not carry over. The
  // sortie tank has to be found first because the load gives it a model too. The caller must have
  // written the stage file.
  app.liveGame = app.gameSlots[0];
  EXPECT_EQ(app.FindSortieTank(), kOk);
  return app.LoadStage("GameData\\Stage\\北港2.stg");
}

// Each reader's damaged file, as a new user would make it with a copy of
// GameData/, ends in one message naming the file and the reason; the game
// goes on.
TEST_F(AppDataTest, DamagedFilesAreNamedOnStandardError) {
  // The top five bits of the generator are reduced to a letter from a to z, with a space after
  // every third one. The fixed seed gives the same words on each run.
  std::string randomWords;
  std::uint32_t seed = 99;
  for (int i = 0; i < 400; ++i) {
    randomWords += static_cast<char>('a' + ((seed = seed * 1103515245u + 12345u) >> 27) % 26);
    randomWords += i % 3 ? "" : " ";
  }
  // One way to damage a file, the call that reads it and the lines it must print. The damage is a
  // function because it has to happen after the App has started with intact files.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::function<void(App&)> read;
    std::vector<std::string> said;
  };
  // Most of these loads still succeed, with a message and whatever could be read: the slot counts
  // as empty, the map has no place. In the first row *X/ does not close the comment, so all seven
  // tokens vanish and a second message follows from the first.
  const Case cases[] = {
      {"a map-item master whose opening comment never closes",
       [&] { WriteFile("GameData\\Data\\MapItemDataMaster.Dat", {"/*", "地図", "*X/", "／／", "タブストップ番号", "1", "／／"}); },
       [](App& app) { EXPECT_EQ(app.LoadMapItems(), kOk); },
       {"MapItemDataMaster.Dat: the comment \"/*\" at token 1 is never closed: the 7 tokens from there on are read as a comment",
        "MapItemDataMaster.Dat: holds no place"}},
      {"an empty combination master", [&] { WriteFile("GameData\\Data\\CombinationPartsMaster.Dat", {}); },
       [](App& app) { EXPECT_EQ(app.LoadCombinationMaster(), kOk); },
       {"CombinationPartsMaster.Dat: holds no entry: no tank can be assembled"}},
      {"a portrait master of random words",
       [&] { PutFile("GameData/Data/MsgBoxCharaTexMasterE.Dat", randomWords); },
       [](App& app) { IgnoreFailure(app.LoadPortraitMaster(), "only the message is looked at"); },
       {"portraits are not there either (none is: is the file damaged?)"}},
      {"a save slot past the size limit",
       [&] { PutFile("GameData/Save/SaveData1E.Dat", std::string(TokenFile::kMaxFileBytes + 1, 'a')); },
       [](App& app) { EXPECT_EQ(app.LoadSaveSlots(), kOk); EXPECT_EQ(app.gameSlots[1].holdsGame, 0); },
       {"SaveData1.Dat: is larger than 8388608 bytes (8388609); no file of the game is that large"}},
      {"a parts master whose 耐久値 outgrows the garage's row",
       [&] {
         TokenList t = SmallMaster();
         *(std::find(t.begin(), t.end(), "耐久値") + 1) = "2000000000";
         WriteFile("GameData\\Data\\PartsMaster.Dat", t);
       },
       [](App& app) { EXPECT_EQ(app.LoadPartsMaster(), kOk); },
       {"PartsMaster.Dat: the 耐久値 of 甲 is 2000000000 at level 1, more than the 20 stars the garage shows; "
        "every value above 20 is read as 20"}},
      {"a stage with a second enemy of one pilot name", [&] { WriteFile("GameData\\Stage\\北港2.stg", SmallStage()); },
       [](App& app) { EXPECT_EQ(LoadSmallStage(app), App::StageLoad::Loaded); },
       {"北港2.stg: token 57: a second enemy with 操縦者名 R is dropped; the first one is kept"}},
      {"a stage with more enemies than a battle fights at full speed",
       [&] {
         TokenList t = SmallStage();
         TokenList more;
         // R and H are already in the file, so E0 to E61 fill the 64 places and E62 is one too
         // many. The added records start at token 62 with six tokens each, so E62 ends at 439 and
         // the message names the token after it, 440.
         for (size_t i = 0; i < kMaxStageEnemies; ++i)
           more.insert(more.end(), {"／／", "操縦者名", "E" + std::to_string(i), "タンクタイプ", "Hornet2", "／／"});
         t.insert(std::find(t.begin(), t.end(), "／／敵情報終わり"), more.begin(), more.end());
         WriteFile("GameData\\Stage\\北港2.stg", t);
       },
       [](App& app) { EXPECT_EQ(LoadSmallStage(app), App::StageLoad::Unusable); },
       {"北港2.stg: token 440: the stage holds more than 64 enemies, more than a battle fights at full speed"}},
      {"a pilot name that would drive the terminal",
       [&] {
         TokenList t = SmallStage();
         // Replacing the name throughout keeps the owner entries in step, so the stage loads. The
         // escape byte has to be printed as the text \x1B, but ソ must come through whole: its
         // second byte in CP932 is 0x5C, the code of a backslash, and may not be taken for one.
         std::replace(t.begin(), t.end(), std::string("R"), std::string("\x1B[31mソ"));
         WriteFile("GameData\\Stage\\北港2.stg", t);
       },
       [](App& app) { EXPECT_EQ(LoadSmallStage(app), App::StageLoad::Loaded); },
       {"a second enemy with 操縦者名 \\x1B[31mソ is dropped"}},
      {"a stage of a thousand words where numbers belong",
       [&] {
         TokenList t = SmallStage();
         TokenList words;
         // Each round gives three words that are no numbers and repeats the key, which makes 4000
         // notes, and the small stage brings two of its own. Of these 4002 the message counts
         // 3970, so 32 are printed one by one.
         for (int i = 0; i < 1000; ++i) words.insert(words.end(), {"位置", "x", "y", "z"});
         t.insert(std::find(t.begin(), t.end(), "／／プレイヤー初期設定終わり"), words.begin(), words.end());
         WriteFile("GameData\\Stage\\北港2.stg", t);
       },
       [](App& app) { EXPECT_EQ(LoadSmallStage(app), App::StageLoad::Loaded); },
       {"北港2.stg: and 3970 more such notes, left unsaid"}},
      {"a save the reader would refuse",
       [&] { WriteFile("GameData\\Save\\SaveData1.Dat", SmallSave()); },
       [&](App& app) {
         const std::string old = FileBytes("GameData/Save/SaveData1E.Dat");
         app.liveGame = app.gameSlots[0];
         // The place name alone is as long as a file may be, so the finished save cannot fit. The
         // size has to be checked before the old file is touched, which the comparison afterwards
         // confirms.
         app.liveGame.stages[std::string(TokenFile::kMaxFileBytes, 'x')] = StageProgress{1, 1, 0};
         EXPECT_EQ(app.WriteSaveData(app.saveFilePaths[1]), kFail);
         EXPECT_EQ(FileBytes("GameData/Save/SaveData1E.Dat"), old);
       },
       {"SaveData1.Dat: the game could not be saved: it would be ",
        " tokens, more than the 8388608 bytes and 1048576 tokens a file of the game may hold"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMasters();
    App app(host, nullptr);
    ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
    c.damage();
    // Capturing starts after Create and after the damage, so that messages from starting up are
    // not counted with those of the read.
    testing::internal::CaptureStderr();
    c.read(app);
    // Standard error is written in UTF-8, while the expected lines are in CP932 like all the
    // literals here, so the text is converted back before searching.
    const std::string said = platform::Utf8ToCp932(testing::internal::GetCapturedStderr());
    for (const std::string& line : c.said) {
      EXPECT_NE(said.find("tessarin-grux: GameData\\"), std::string::npos) << said;
      EXPECT_NE(said.find(line), std::string::npos) << platform::Cp932ToUtf8(said);
      EXPECT_EQ(said.find(line), said.rfind(line)) << platform::Cp932ToUtf8(said);  // once
    }
    EXPECT_EQ(said.find('\x1B'), std::string::npos) << "a control byte reached the terminal";
    // One line per note up to the limit, and one more for the count of those left out.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), static_cast<long>(ReadReport::kMaxNotes) + 1);
  }
}

// A small file claiming a huge count is refused by the claim, before the
// memory it claims is asked for, and said once naming the file.
TEST_F(AppDataTest, SmallFilesClaimingHugeCountsAreRefusedWithinASmallBudget) {
  // A file that is tiny or modest in size but asks for a lot, the load that has to refuse it and
  // the words it must say.
  struct Case {
    const char* what;
    TokenList tokens;
    const char* path;
    std::function<bool(App&)> refused;
    const char* said;
  };
  // Ends with the level count, so the tokens a row adds are read as tables of that size. Two
  // thousand million 32-bit values would take eight thousand million bytes.
  const TokenList part = {"／／パーツ情報", "／／", "大分類", "ボディ", "パーツ名", "甲", "カスタマイズ上限", "2000000000"};
  auto master = [&](TokenList more) {
    TokenList t = part;
    t.insert(t.end(), more.begin(), more.end());
    return t;
  };
  TokenList crowd = SmallStage();
  for (size_t i = 0; i < kMaxStageEnemies; ++i)
    crowd.insert(std::find(crowd.begin(), crowd.end(), "／／敵情報終わり"),
                 {"／／", "操縦者名", "E" + std::to_string(i), "タンクタイプ", "Hornet2", "／／"});
  const Case cases[] = {
      {"a level count of two thousand million", master({"耐久値", "5", "価格", "1", "／／", "／／パーツ情報終わり"}),
       "GameData\\Data\\PartsMaster.Dat", [](App& app) { return Failed(app.LoadPartsMaster()); },
       "PartsMaster.Dat: token 10: 耐久値 needs 2000000000 values, one per level up to カスタマイズ上限 2000000000"},
      {"as many prices", master({"カスタマイズ価格", "5", "／／", "／／パーツ情報終わり"}),
       "GameData\\Data\\PartsMaster.Dat", [](App& app) { return Failed(app.LoadPartsMaster()); },
       "カスタマイズ価格 needs 1999999999 prices"},
      {"a stage of more enemies than a battle fights at full speed", crowd, "GameData\\Stage\\北港2.stg",
       [](App& app) { return LoadSmallStage(app) == App::StageLoad::Unusable; }, "the stage holds more than 64 enemies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMasters();
    App app(host, nullptr);
    ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
    TokenList tokens = c.tokens;
    TokenFile file(1);
    ASSERT_EQ(file.WriteTokens(c.path, &tokens), kOk);
    testing::internal::CaptureStderr();
    std::size_t asked = 0;
    {
      // The counter lives just around the load, so writing the file and converting the output do
      // not add to the sum. Its value has to be taken before the block ends.
      AllocationCounter counter;
      EXPECT_TRUE(c.refused(app));
      asked = counter.Bytes();
    }
    const std::string said = platform::Utf8ToCp932(testing::internal::GetCapturedStderr());
    // The limit is one mebibyte for the whole load. A table reserved by the claimed count would
    // exceed it thousands of times over.
    EXPECT_LT(asked, std::size_t{1} << 20) << "bytes asked for";
    EXPECT_NE(said.find(c.said), std::string::npos) << platform::Cp932ToUtf8(said);
    EXPECT_EQ(said.find(c.said), said.rfind(c.said)) << platform::Cp932ToUtf8(said);
  }
}

// A save killed midway leaves "<slot>.tmp<pid>"; reading or writing the
// slots removes those whose game is gone.
TEST_F(AppDataTest, StaleTemporaryFilesOfTheSlotsAreRemoved) {
  // A process that has ended and been waited for gives a number that belonged to a real process
  // and is now free. The child leaves through _exit so that it does not flush output or run exit
  // handlers copied from the test.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child), alive = std::to_string(getpid());
  struct Case {
    std::string file;
    bool kept;
  };
  // A file is removed when it belongs to a save slot, its ending is a plain process number and no
  // such process runs. Each kept row breaks one of these conditions.
  const Case cases[] = {{"SaveData1E.Dat.tmp" + gone, false},
                        {"SaveData3E.Dat.tmp" + gone, false},
                        {"SaveData2E.Dat.tmp" + alive, true},  // a game that is writing it now
                        {"SaveData2E.Dat.tmpx" + gone, true},  // not what a write leaves
                        {"OtherE.Dat.tmp" + gone, true},
                        {"InitDataE.Dat.tmp" + gone, true}};  // the game never writes it
  WriteMasters();
  for (const Case& c : cases) PutFile("GameData/Save/" + c.file, "cut short");
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(root / "GameData/Save" / c.file), c.kept) << c.file;
  // Writing a slot clears its own litter only.
  PutFile("GameData/Save/SaveData1E.Dat.tmp" + gone, "cut short");
  PutFile("GameData/Save/SaveData2E.Dat.tmp" + gone, "cut short");
  app.liveGame = app.gameSlots[0];
  ASSERT_EQ(app.WriteSaveData(app.saveFilePaths[2]), kOk);
  EXPECT_FALSE(std::filesystem::exists(root / "GameData/Save" / ("SaveData2E.Dat.tmp" + gone)));
  EXPECT_TRUE(std::filesystem::exists(root / "GameData/Save" / ("SaveData1E.Dat.tmp" + gone)));
}

// Follows a load from the file to the live game: enemies and the sortie tank get their models, the
// progress is recorded and the event script is taken over.
TEST_F(AppDataTest, LoadStageRecordsProgressAndModels) {
  WriteMasters();
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  app.liveGame = app.gameSlots[0];
  ASSERT_EQ(app.FindSortieTank(), kOk);
  WriteFile("GameData\\Stage\\北港2.stg", SmallStage());
  EXPECT_EQ(app.LoadStage("GameData\\Stage\\北港2.stg"), App::StageLoad::Loaded);
  // カイト has the gun at level 2, 甲 at 1 and 乙 at 2, which is the first entry of the combination
  // list. R has levels 3, 1 and 1 and so gets Tank2.x.
  EXPECT_EQ(app.liveGame.sortieTank->modelName, "Tank1.x");
  EXPECT_EQ(app.stage.enemies.at("R")->modelName, "Tank2.x");
  EXPECT_EQ(app.liveGame.stages["北港"].startedStage, 2);
  EXPECT_EQ(app.openingSeen, 1);
  EXPECT_EQ(app.eventScript, "Event1.txt");
  EXPECT_EQ(app.LoadStage("GameData\\Stage\\北港9.stg"), App::StageLoad::Missing);
  EXPECT_EQ(app.LoadStage("GameData\\..\\北港2.stg"), App::StageLoad::Missing);  // refused path
  // "H" has no combination entry: a failure, what was read stays.
  TokenList t = SmallStage("北港", "3");
  *std::find(t.begin(), t.end(), "9") = "1";
  // With its caterpillar at level 1 instead of 9, H has levels 2, 1 and 1, a set the table does
  // not hold. At level 9, lowered to 2, it would have matched Tank1.x.
  WriteFile("GameData\\Stage\\北港3.stg", t);
  EXPECT_EQ(app.LoadStage("GameData\\Stage\\北港3.stg"), App::StageLoad::Unusable);
  // The progress was raised before the missing model ended the load, so an unusable stage still
  // counts as started. A caller cannot take Unusable to mean that nothing changed.
  EXPECT_EQ(app.liveGame.stages["北港"].startedStage, 3);
  PutFile("GameData/Stage/北港4E.stg", "garbage");
  EXPECT_EQ(app.LoadStage("GameData\\Stage\\北港4.stg"), App::StageLoad::Unusable);
}

// Every proper prefix of every demo data file fails cleanly (or, for the
// formats without an end marker, reads as the shorter file it is).
TEST(TruncationTest, EveryCutOfEveryDemoFile) {
  // Turns off the trace of the cipher, which would otherwise run along with all the files read
  // here; the end of the test sends it to standard output again.
  SetCipherTraceStream(nullptr);
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  TokenFile file(1);
  auto read = [&](const std::string& path) {
    TokenList t;
    EXPECT_EQ(file.ReadTokens(path, &t), kOk) << path;
    return t;
  };
  const TokenList parts = read("GameData\\Data\\PartsMaster.Dat");
  PartsMaster master;
  ReadReport r;
  ASSERT_TRUE(ParsePartsMaster(parts, master, r)) << r.error;
  // Stops before the full length, as the complete file was just read successfully. A length of 0
  // is included and has to fail too.
  for (size_t n = 0; n < parts.size(); ++n) {
    PartsMaster m;
    EXPECT_FALSE(ParsePartsMaster(TokenList(parts.begin(), parts.begin() + n), m, r)) << n;
  }
  const TokenList combos = read("GameData\\Data\\CombinationPartsMaster.Dat");
  for (size_t n = 0; n <= combos.size(); ++n) {
    CombinationTable t;
    // An entry takes seven tokens, so a cut between entries is a valid shorter file: 14 tokens
    // give two entries, 15 are refused.
    EXPECT_EQ(ParseCombinationMaster(TokenList(combos.begin(), combos.begin() + n), t, r), n % 7 == 0) << n;
  }
  const TokenList places = read("GameData\\Data\\MapItemDataMaster.Dat");
  for (size_t n = 0; n <= places.size(); ++n) {
    const TokenList cut(places.begin(), places.begin() + n);
    // One mark opens a record and the same mark closes it. An even number of them therefore means
    // that the cut lies between records, and an odd number that one is still open.
    const size_t marks = std::count(cut.begin(), cut.end(), std::string("／／"));
    MapItemTable t;
    EXPECT_EQ(ParseMapItems(cut, t, r), marks % 2 == 0) << n;  // outside a record
  }
  const TokenList portraits = read("GameData\\Data\\MsgBoxCharaTexMaster.Dat");
  for (size_t n = 0; n <= portraits.size(); ++n) {
    PortraitPairs p;
    // Speaker and picture come in pairs, so every even length reads and every odd one fails.
    EXPECT_EQ(ParsePortraitMaster(TokenList(portraits.begin(), portraits.begin() + n), p, r), n % 2 == 0);
  }
  // The complete saves lie under another root. They are still read against the demo's parts loaded
  // above, which do not depend on the root any more.
  platform::SetGameRoot(std::filesystem::path(TG_GAMEDATA_PARENT) / "fixtures/saves");
  for (const char* s : {"GameData\\Save\\SaveData1.Dat", "GameData\\Save\\SaveData3.Dat"}) {
    const TokenList t = read(s);
    for (size_t n = 0; n < t.size(); ++n) {
      GameRecord g;
      SaveScratch scratch;
      // A save closes with 所持金 and its value, so even a cut that takes off just the last token has
      // to be noticed.
      EXPECT_FALSE(ParseSaveData(TokenList(t.begin(), t.begin() + n), master, g, scratch, r)) << s << " " << n;
    }
  }
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  const TokenList init = read("GameData\\Save\\InitData.Dat");
  for (size_t n = 0; n < init.size(); ++n) {
    GameRecord g;
    SaveScratch scratch;
    EXPECT_FALSE(ParseSaveData(TokenList(init.begin(), init.begin() + n), master, g, scratch, r)) << n;
  }
  size_t stages = 0;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(TG_GAMEDATA_PARENT) / "GameData/Stage")) {
    std::string name = e.path().filename().string();
    // Takes the E of the name on disk out again to get the name the game uses: 北港2E.stg becomes
    // 北港2.stg. This requires every file in the folder to end in E.stg.
    name.erase(name.rfind("E.stg"), 1);
    // The file system gives the name in UTF-8, while the game's paths are in CP932.
    const TokenList t = read("GameData\\Stage\\" + platform::Utf8ToCp932(name));
    StageRecord whole;
    std::string event;
    ASSERT_TRUE(ParseStageFile(t, master, whole, event, r)) << name << ": " << r.error;
    for (size_t n = 0; n < t.size(); ++n) {
      StageRecord s;
      EXPECT_FALSE(ParseStageFile(TokenList(t.begin(), t.begin() + n), master, s, event, r)) << name << " " << n;
    }
    ++stages;
  }
  // Guards against a folder that is empty or wrong, with which the loop above would pass without
  // testing anything.
  EXPECT_GE(stages, 3u);
  platform::SetGameRoot(std::filesystem::current_path());
  SetCipherTraceStream(stdout);
}

}  // namespace

namespace {

// The demo campaign starts, and every one of its stages loads with models
// for every tank, whichever pilot sorties.
TEST(DemoCampaignTest, StartsAndEveryStageLoads) {
  // Uses the demo data as it lies on disk, without the temporary folder of the other App tests.
  // Nothing is saved here, so the data stays as it is.
  SetCipherTraceStream(nullptr);
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  headless::HeadlessHost host;
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  EXPECT_EQ(app.gameSlots[0].holdsGame, 1);
  // The demo comes without saves of its own, so the three slots have to be empty.
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(app.gameSlots[slot].holdsGame, 0) << slot;
  EXPECT_GE(app.messageWindow->Pictures().size(), 3u);
  ASSERT_EQ(app.LoadMapItems(), kOk);
  EXPECT_GE(app.mapItems.size(), 3u);
  size_t notForSale = 0;
  // The field is 0 or 1, so the sum is the number of weapons that cannot be bought.
  for (auto& [price, part] : app.masterWeaponsByPrice) notForSale += part->notForSale;
  EXPECT_GE(notForSale, 1u);

  app.liveGame = app.gameSlots[0];
  // Has to come before the stages are loaded, since each load also looks up the model of the tank
  // that sorties.
  ASSERT_EQ(app.FindSortieTank(), kOk);
  std::set<std::string> words;
  for (auto& [tab, item] : app.mapItems) {
    for (int n = 1; n <= item.maxStages; ++n) {
      // The file name is the place followed by the stage number, counted from 1 up to the place's
      // 最大ステージ数. A place that promises more stages than there are files fails here.
      const std::string path = "GameData\\Stage\\" + item.name + std::to_string(n) + ".stg";
      // The same stage record is used for all loads, so it is emptied first and enemies of the
      // stage before cannot make the next one look filled.
      app.stage.Clear();
      // Loaded also means that a model was found for each tank, because a set of parts without an
      // entry gives Unusable.
      EXPECT_EQ(app.LoadStage(path), App::StageLoad::Loaded) << platform::Cp932ToUtf8(path);
      EXPECT_FALSE(app.stage.enemies.empty());
      words.insert(app.stage.nextCycle);
    }
  }
  // Gathers the word each stage names for what comes next, so that the demo is known to cover the
  // plain case, an event and the ending.
  EXPECT_TRUE(words.count("Nothing") && words.count("イベント") && words.count("エンディング"));
  EXPECT_GE(words.size(), 4u);  // and a word that fights the stage again
  // Every tank the player can assemble has a model.
  app.UpdateCombinationNames(app.liveGame.tanksByPilot);
  // The update stops at the first tank without an entry, so one missing combination could leave
  // the pilots after it without a model as well.
  for (auto& [pilot, tank] : app.liveGame.tanksByPilot) EXPECT_FALSE(tank->modelName.empty());
  platform::SetGameRoot(std::filesystem::current_path());
  SetCipherTraceStream(stdout);
}

}  // namespace
