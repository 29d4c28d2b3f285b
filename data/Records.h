#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/GfxTypes.h"

// The plain records that carry the game's content and progress between the
// data files and the scenes. Text keys compare by byte value (std::string).

inline constexpr const char kCategoryWeapon[] = "武器";
inline constexpr const char kCategoryBody[] = "ボディ";
inline constexpr const char kCategoryCaterpillar[] = "キャタピラ";
inline constexpr const char kNobody[] = "Nothing";

// The category a part's word names; the word is what the files and the
// buttons hold, the enum what the code switches on.
enum class PartCategory { Weapon, Body, Caterpillar };
inline constexpr PartCategory kPartCategories[] = {PartCategory::Weapon, PartCategory::Body,
                                                   PartCategory::Caterpillar};
// The category of a word, or none for any other word.
std::optional<PartCategory> CategoryOf(std::string_view word);

// One weapon, body or caterpillar. Owned and enemy parts are copies of their
// master record with their own level and owner.
struct PartRecord {
  std::int32_t id = 0;
  std::string category;
  std::string name;
  // Per-level tables: maxLevel + 1 entries indexed by level (entry 0 is 0),
  // empty when the master gives no such key. Read them with LevelValue.
  std::vector<std::int32_t> attack, durability, mobility, fireRate, homing, maxAmmo;
  std::string dataFile;
  // Entry L is the price of raising level L to L + 1 (maxLevel entries).
  std::vector<std::int32_t> customizePrices;
  std::int32_t price = 0;
  std::int32_t notForSale = 0;
  std::int32_t level = 1;
  std::int32_t maxLevel = 0;
  std::string owner = kNobody;
  std::string shopCommentFile;
};

// A table's value at a level; 0 where the table has no such entry.
// The most a stat the garage shows as stars (one per point: 攻撃力, 連射性,
// ホーミング性, 耐久値, 機動力) may be: twenty stars after the widest label,
// "ホーミング性：", take 442 of the 472 pixels of the message frame's row. The
// parts master reads a larger value as this.
inline constexpr std::int32_t kMaxPartStat = 20;

inline std::int32_t LevelValue(const std::vector<std::int32_t>& table, std::int32_t level) {
  if (level < 0 || static_cast<size_t>(level) >= table.size()) return 0;
  return table[static_cast<size_t>(level)];
}

// The highest level a part may have (at least 1).
inline std::int32_t LevelCeiling(const PartRecord& part) { return part.maxLevel < 1 ? 1 : part.maxLevel; }

// One pilot with a tank, friendly or enemy. The three part pointers point
// into the part tables of the same GameRecord or StageRecord.
struct TankRecord {
  std::int32_t id = 0;
  std::string modelName;
  std::string pilotName;
  std::int32_t sortie = 0;
  std::string tankType;
  gfx::Vec3 position;
  gfx::Vec3 angle;
  std::int32_t maxHp = 0, hp = 0;
  std::int32_t maxCp = 0, cp = 0;
  std::int32_t money = 0;
  PartRecord* weapon = nullptr;
  PartRecord* body = nullptr;
  PartRecord* caterpillar = nullptr;
  float dangerRadius = 10.0f;
  std::vector<gfx::Vec3> route;

  // The slot of a category: weapon, body or caterpillar.
  PartRecord*& Slot(PartCategory category);
};

// Progress at one place.
struct StageProgress {
  std::int32_t open = 0;
  std::uint32_t unlockedStage = 0;
  std::int32_t startedStage = 0;
};

using PartsByName = std::multimap<std::string, PartRecord*>;
using PartsByPrice = std::multimap<std::int32_t, PartRecord*>;
using TanksByPilot = std::map<std::string, TankRecord*>;
using TanksById = std::map<std::int32_t, TankRecord*>;

// Owns records; the tables of its holder are indexes into it. A record stays
// until the store is cleared, so a table entry never points to a freed one.
template <class Record>
class RecordStore {
 public:
  Record* Keep(std::unique_ptr<Record> record) {
    records_.push_back(std::move(record));
    return records_.back().get();
  }
  void Clear() { records_.clear(); }
  void Swap(RecordStore& other) noexcept { records_.swap(other.records_); }
  // Keeps a copy of each of `other`'s records; the map takes each original
  // to its copy, for the holder to rebuild its tables with.
  std::unordered_map<const Record*, Record*> CopyFrom(const RecordStore& other) {
    std::unordered_map<const Record*, Record*> clones;
    for (const auto& r : other.records_) clones.emplace(r.get(), Keep(std::make_unique<Record>(*r)));
    return clones;
  }

 private:
  std::vector<std::unique_ptr<Record>> records_;
};

// The by-name tables of the three categories.
struct PartNameTables {
  PartsByName weaponsByName, bodiesByName, caterpillarsByName;

  PartsByName& ByName(PartCategory category);
  const PartsByName& ByName(PartCategory category) const;
  // The by-name table of a category word, or nullptr.
  PartsByName* NameTable(const std::string& category);
  const PartsByName* NameTable(const std::string& category) const;

 protected:
  void ClearNameTables();
};

// The by-name and the by-price tables of the three categories.
struct PartTables : PartNameTables {
  PartsByPrice weaponsByPrice, bodiesByPrice, caterpillarsByPrice;

  PartsByPrice& ByPrice(PartCategory category);
  const PartsByPrice& ByPrice(PartCategory category) const;
  // The by-price table of a category word, or nullptr.
  PartsByPrice* PriceTable(const std::string& category);

 protected:
  // Files a part its holder owns under its name and its price; nullptr for
  // an unknown category.
  PartRecord* File(PartRecord* part);
  void ClearTables();
  void SwapTables(PartTables& other) noexcept;
};

// One game's progress. A GameRecord owns every tank and part its tables point
// to: a record put into its tables (e.g. a part bought in the shop) is freed
// with it. Copying clones the tanks and parts and re-links each tank's parts
// and the sortie tank to the clones, so two records never share a record.
struct GameRecord : PartTables {
  GameRecord() = default;
  ~GameRecord();
  GameRecord(const GameRecord& other);
  GameRecord& operator=(const GameRecord& other);
  GameRecord(GameRecord&& other) noexcept;
  GameRecord& operator=(GameRecord&& other) noexcept;

  // Files a part under its name and price in the tables of its category;
  // nullptr (and the part freed) for an unknown category.
  PartRecord* AddPart(std::unique_ptr<PartRecord> part);
  // Files a tank under its pilot name and id; nullptr (and the tank freed)
  // when either is taken.
  TankRecord* AddTank(std::unique_ptr<TankRecord> tank);

  // Frees every record and empties every field.
  void Clear();

  std::int32_t holdsGame = 0;
  std::int32_t money = 0;
  std::tm saveTime{};
  std::map<std::string, StageProgress> stages;
  TanksByPilot tanksByPilot;
  TanksById tanksById;
  TankRecord* sortieTank = nullptr;
  // weaponsByName ... caterpillarsByPrice: the owned parts, from PartTables.

 private:
  void Swap(GameRecord& other) noexcept;
  RecordStore<PartRecord> parts_;
  RecordStore<TankRecord> tanks_;
};

// The loaded stage. It owns its enemies and their parts; ClearEnemies (the
// battle's release) frees them.
struct StageRecord : PartNameTables {
  StageRecord() = default;
  ~StageRecord();
  StageRecord(const StageRecord&) = delete;
  StageRecord& operator=(const StageRecord&) = delete;

  // Files an enemy under its pilot name; nullptr (and the tank freed) when
  // the name is taken.
  TankRecord* AddEnemy(std::unique_ptr<TankRecord> enemy);
  // Files an enemy part under its name in its category's table; nullptr (and
  // the part freed) for an unknown category.
  PartRecord* AddPart(std::unique_ptr<PartRecord> part);
  void ClearEnemies();
  // Frees every record and gives every field its initial value.
  void Clear();

  std::string place;
  std::int32_t stageNumber = 0;  // compared unsigned
  std::int32_t timeLimit = 60;
  std::string stageModel;
  std::string nextStageFile;
  gfx::Vec3 stagePosition, stageAngle;
  gfx::Vec3 playerPosition, playerAngle;
  std::string openingScript;
  std::string endingScript;
  std::string music;
  std::vector<std::string> addedPlaces;
  std::string nextCycle;
  TanksByPilot enemies;
  // weaponsByName, bodiesByName, caterpillarsByName: the enemies' parts.

 private:
  RecordStore<PartRecord> parts_;
  RecordStore<TankRecord> tanks_;
};

// Key of the combination table: the three parts' names and levels.
struct CombinationKey {
  std::string weaponName;
  std::int32_t weaponLevel = 0;
  std::string bodyName;
  std::int32_t bodyLevel = 0;
  std::string caterpillarName;
  std::int32_t caterpillarLevel = 0;

  // Field order; names by byte value, levels as signed numbers.
  bool operator<(const CombinationKey& other) const;
};

struct CombinationEntry {
  CombinationKey key;
  std::string modelName;
};

// CombinationKey -> model file of the assembled tank.
using CombinationTable = std::map<CombinationKey, std::string>;

// The key of a tank's three parts; false when a part is missing.
bool MakeCombinationKey(const TankRecord& tank, CombinationKey& key);

// One place of the city map.
struct MapItem {
  std::string name;
  float x = 0, y = 0;
  std::int32_t tabStop = 0;
  std::int32_t maxStages = 0;
};

// The most stages a place may have: each is a menu item of the city map.
inline constexpr std::int64_t kMaxStagesPerPlace = 100;

using MapItemTable = std::map<std::int32_t, MapItem>;

// The parts master: every master record, by name and by price per category.
// It owns the records.
struct PartsMaster : PartTables {
  PartsMaster() = default;
  ~PartsMaster();
  PartsMaster(const PartsMaster&) = delete;
  PartsMaster& operator=(const PartsMaster&) = delete;

  // The first master record of a name in a category, or nullptr.
  const PartRecord* Find(const std::string& category, const std::string& name) const;
  // Files a record by its category; false (and the record freed) for any
  // other category.
  bool Add(std::unique_ptr<PartRecord> part);
  void Clear();

 private:
  RecordStore<PartRecord> parts_;
};
