/*
 * Keeps the lookup tables of games, stages and the parts master in step with the stores that own
 * the records. Tables hold bare pointers, so a record enters its store before any table, and
 * tables are emptied before the store is. Category words become the enum through CategoryOf, and
 * OfCategory then picks the matching member. Copying a GameRecord translates every pointer through
 * a map from original to clone, and its assignments and moves are built on Swap.
 */
#include "data/Records.h"

#include <utility>

namespace {

// `to` must start empty. The source is walked in key order, so the hint at the end is always right
// and equal keys keep their order. An entry whose record has no clone is left out.
template <class Table, class Map>
void CopyTable(const Table& from, Table& to, const Map& clones) {
  for (const auto& [key, record] : from) {
    auto it = clones.find(record);
    if (it != clones.end()) to.emplace_hint(to.end(), key, it->second);
  }
}

// One of three things by category, in the categories' order.
template <class T>
T& OfCategory(PartCategory category, T& weapon, T& body, T& caterpillar) {
  switch (category) {
    case PartCategory::Weapon: return weapon;
    case PartCategory::Body: return body;
    case PartCategory::Caterpillar: break;
  }
  return caterpillar;
}

// A pointer to a record that was not cloned becomes null, so a copy never points into the
// original.
template <class Map, class Ptr>
Ptr Relink(const Map& clones, Ptr p) {
  if (!p) return nullptr;
  auto it = clones.find(p);
  return it == clones.end() ? nullptr : it->second;
}

}  // namespace

std::optional<PartCategory> CategoryOf(std::string_view word) {
  if (word == kCategoryWeapon) return PartCategory::Weapon;
  if (word == kCategoryBody) return PartCategory::Body;
  if (word == kCategoryCaterpillar) return PartCategory::Caterpillar;
  return std::nullopt;
}

// Returns a reference to the pointer itself, so that a caller can also assign the slot.
PartRecord*& TankRecord::Slot(PartCategory category) {
  return OfCategory(category, weapon, body, caterpillar);
}

// --- the part tables

PartsByName& PartNameTables::ByName(PartCategory category) {
  return OfCategory(category, weaponsByName, bodiesByName, caterpillarsByName);
}

const PartsByName& PartNameTables::ByName(PartCategory category) const {
  return OfCategory(category, weaponsByName, bodiesByName, caterpillarsByName);
}

PartsByName* PartNameTables::NameTable(const std::string& category) {
  const auto c = CategoryOf(category);
  return c ? &ByName(*c) : nullptr;
}

const PartsByName* PartNameTables::NameTable(const std::string& category) const {
  const auto c = CategoryOf(category);
  return c ? &ByName(*c) : nullptr;
}

void PartNameTables::ClearNameTables() {
  for (PartCategory c : kPartCategories) ByName(c).clear();
}

PartsByPrice& PartTables::ByPrice(PartCategory category) {
  return OfCategory(category, weaponsByPrice, bodiesByPrice, caterpillarsByPrice);
}

const PartsByPrice& PartTables::ByPrice(PartCategory category) const {
  return OfCategory(category, weaponsByPrice, bodiesByPrice, caterpillarsByPrice);
}

PartsByPrice* PartTables::PriceTable(const std::string& category) {
  const auto c = CategoryOf(category);
  return c ? &ByPrice(*c) : nullptr;
}

// The holder must already own the part. The keys are copies of its name and price at this moment:
// changing either later leaves the part filed under the old one. Parts of equal name or price are
// all kept.
PartRecord* PartTables::File(PartRecord* part) {
  const auto c = CategoryOf(part->category);
  if (!c) return nullptr;
  ByName(*c).emplace(part->name, part);
  ByPrice(*c).emplace(part->price, part);
  return part;
}

void PartTables::ClearTables() {
  ClearNameTables();
  for (PartCategory c : kPartCategories) ByPrice(c).clear();
}

void PartTables::SwapTables(PartTables& o) noexcept {
  weaponsByName.swap(o.weaponsByName);
  bodiesByName.swap(o.bodiesByName);
  caterpillarsByName.swap(o.caterpillarsByName);
  weaponsByPrice.swap(o.weaponsByPrice);
  bodiesByPrice.swap(o.bodiesByPrice);
  caterpillarsByPrice.swap(o.caterpillarsByPrice);
}

// --- GameRecord

GameRecord::~GameRecord() = default;

// Every record is copied, then every table is rebuilt in the other's order
// with the copies, so equal keys keep their order too.
GameRecord::GameRecord(const GameRecord& other)
    : PartTables(),
      holdsGame(other.holdsGame),
      money(other.money),
      saveTime(other.saveTime),
      stages(other.stages) {
  // Parts are cloned before the tanks are relinked, since the tanks' part pointers are translated
  // through this map.
  const auto partClones = parts_.CopyFrom(other.parts_);
  const auto tankClones = tanks_.CopyFrom(other.tanks_);
  // The cloned tanks still carry the part pointers of `other` until this loop replaces them.
  for (const auto& [from, clone] : tankClones) {
    clone->weapon = Relink(partClones, from->weapon);
    clone->body = Relink(partClones, from->body);
    clone->caterpillar = Relink(partClones, from->caterpillar);
  }
  CopyTable(other.tanksByPilot, tanksByPilot, tankClones);
  CopyTable(other.tanksById, tanksById, tankClones);
  sortieTank = Relink(tankClones, other.sortieTank);
  // The base was default-constructed, so these tables start empty; copying it would have brought
  // in pointers to the other game's parts.
  for (PartCategory c : kPartCategories) {
    CopyTable(other.ByName(c), ByName(c), partClones);
    CopyTable(other.ByPrice(c), ByPrice(c), partClones);
  }
}

// The copy is complete before anything here changes, so an exception while cloning leaves this
// game as it was. The old records are freed with `copy`.
GameRecord& GameRecord::operator=(const GameRecord& other) {
  if (this != &other) {
    GameRecord copy(other);
    Swap(copy);
  }
  return *this;
}

// Swaps with a freshly initialized object, which leaves `other` an empty game.
GameRecord::GameRecord(GameRecord&& other) noexcept { Swap(other); }

// Going through `taken` frees this game's old records at the end of the block; a direct swap would
// leave them in `other`.
GameRecord& GameRecord::operator=(GameRecord&& other) noexcept {
  if (this != &other) {
    GameRecord taken(std::move(other));
    Swap(taken);
  }
  return *this;
}

// Records do not move in memory when their stores are swapped, so the table entries, part slots
// and sortieTank stay valid. A field added to GameRecord needs a line here, in the copy
// constructor and in Clear.
void GameRecord::Swap(GameRecord& o) noexcept {
  std::swap(holdsGame, o.holdsGame);
  std::swap(money, o.money);
  std::swap(saveTime, o.saveTime);
  stages.swap(o.stages);
  tanksByPilot.swap(o.tanksByPilot);
  tanksById.swap(o.tanksById);
  std::swap(sortieTank, o.sortieTank);
  SwapTables(o);
  parts_.Swap(o.parts_);
  tanks_.Swap(o.tanks_);
}

// The category is checked before the store takes the part; otherwise a refused part would stay
// there with no table entry.
PartRecord* GameRecord::AddPart(std::unique_ptr<PartRecord> part) {
  if (!part || !CategoryOf(part->category)) return nullptr;
  return File(parts_.Keep(std::move(part)));
}

// Both keys are checked first, so a tank ends up in both tables or in neither.
TankRecord* GameRecord::AddTank(std::unique_ptr<TankRecord> tank) {
  if (!tank || tanksByPilot.count(tank->pilotName) || tanksById.count(tank->id)) return nullptr;
  TankRecord* t = tanks_.Keep(std::move(tank));
  tanksByPilot.emplace(t->pilotName, t);
  tanksById.emplace(t->id, t);
  return t;
}

void GameRecord::Clear() {
  holdsGame = 0;
  money = 0;
  saveTime = std::tm{};
  stages.clear();
  tanksByPilot.clear();
  tanksById.clear();
  sortieTank = nullptr;
  ClearTables();
  parts_.Clear();
  tanks_.Clear();
}

// --- StageRecord

StageRecord::~StageRecord() = default;

// Only the pilot name must be unique here; enemies may share an id.
TankRecord* StageRecord::AddEnemy(std::unique_ptr<TankRecord> enemy) {
  if (!enemy || enemies.count(enemy->pilotName)) return nullptr;
  TankRecord* t = tanks_.Keep(std::move(enemy));
  enemies.emplace(t->pilotName, t);
  return t;
}

PartRecord* StageRecord::AddPart(std::unique_ptr<PartRecord> part) {
  const auto c = part ? CategoryOf(part->category) : std::nullopt;
  if (!c) return nullptr;
  PartRecord* p = parts_.Keep(std::move(part));
  ByName(*c).emplace(p->name, p);
  return p;
}

// Pointers returned by AddEnemy and AddPart dangle after this. The stage's other fields are kept.
void StageRecord::ClearEnemies() {
  enemies.clear();
  ClearNameTables();
  parts_.Clear();
  tanks_.Clear();
}

void StageRecord::Clear() {
  ClearEnemies();
  place.clear();
  stageNumber = 0;
  // The same value as the member's initializer in the struct; the two must agree for a cleared
  // stage to equal a new one.
  timeLimit = 60;
  stageModel.clear();
  nextStageFile.clear();
  stagePosition = stageAngle = playerPosition = playerAngle = gfx::Vec3{};
  openingScript.clear();
  endingScript.clear();
  music.clear();
  addedPlaces.clear();
  nextCycle.clear();
}

// --- CombinationKey

bool CombinationKey::operator<(const CombinationKey& o) const {
  // The first field that differs decides. With the same weapon name, level 2 sorts before level 10
  // whatever the bodies are. Equal keys reach the last line and give false, as std::map requires.
  if (int c = weaponName.compare(o.weaponName)) return c < 0;
  if (weaponLevel != o.weaponLevel) return weaponLevel < o.weaponLevel;
  if (int c = bodyName.compare(o.bodyName)) return c < 0;
  if (bodyLevel != o.bodyLevel) return bodyLevel < o.bodyLevel;
  if (int c = caterpillarName.compare(o.caterpillarName)) return c < 0;
  return caterpillarLevel < o.caterpillarLevel;
}

// `key` is left unchanged when a part is missing.
bool MakeCombinationKey(const TankRecord& tank, CombinationKey& key) {
  if (!tank.weapon || !tank.body || !tank.caterpillar) return false;
  key = CombinationKey{tank.weapon->name, tank.weapon->level, tank.body->name,
                       tank.body->level, tank.caterpillar->name, tank.caterpillar->level};
  return true;
}

// --- PartsMaster

PartsMaster::~PartsMaster() = default;

const PartRecord* PartsMaster::Find(const std::string& category, const std::string& name) const {
  const PartsByName* table = NameTable(category);
  if (!table) return nullptr;
  // find() may return any of equal keys; lower_bound is the first in file order.
  auto it = table->lower_bound(name);
  // lower_bound gives the first name not less than the one sought: looking for "B" among "A" and
  // "C" stops at "C", so the name has to be compared as well.
  return it == table->end() || it->first != name ? nullptr : it->second;
}

// A second record of the same name is kept too, but Find goes on returning the first.
bool PartsMaster::Add(std::unique_ptr<PartRecord> part) {
  if (!part || !CategoryOf(part->category)) return false;
  File(parts_.Keep(std::move(part)));
  return true;
}

// Pointers obtained from Find dangle after this.
void PartsMaster::Clear() {
  ClearTables();
  parts_.Clear();
}
