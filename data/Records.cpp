/*
 * Implements the records that own parts and tanks through raw pointers in several lookup tables.
 * One part is reachable by name and by price, and one tank by pilot and by id, so deleting and
 * copying first gather the distinct pointers in a set. GameRecord copies deeply and relinks its
 * tanks to the cloned parts, and its assignments are built on Swap. AddPart, AddTank and
 * PartsMaster::Add take ownership of what they accept. Any pointer handed out dies when its owner
 * is cleared.
 */
#include "data/Records.h"

#include <set>
#include <unordered_map>
#include <utility>

namespace {

// The set keeps one copy of each pointer however many tables hold it, which is what stops a record
// from being deleted or cloned twice. Null entries are left out.
template <class Table>
void Collect(const Table& table, std::set<typename Table::mapped_type>& into) {
  for (const auto& [key, record] : table)
    if (record) into.insert(record);
}

template <class Record>
void DeleteAll(const std::set<Record*>& records) {
  for (Record* r : records) delete r;
}

// Walks the source in order and inserts at the end, so records with equal keys keep their order.
// Entries whose record has no clone, such as null ones, are dropped.
template <class Table, class Map>
void CopyTable(const Table& from, Table& to, const Map& clones) {
  for (const auto& [key, record] : from) {
    auto it = clones.find(record);
    if (it != clones.end()) to.emplace_hint(to.end(), key, it->second);
  }
}

// Returns null for a record that was not cloned; keeping the old pointer would tie the copy to a
// record the other game owns and may delete.
template <class Map, class Ptr>
Ptr Relink(const Map& clones, Ptr p) {
  if (!p) return nullptr;
  auto it = clones.find(p);
  return it == clones.end() ? nullptr : it->second;
}

}  // namespace

// --- GameRecord

GameRecord::~GameRecord() { Clear(); }

GameRecord::GameRecord(const GameRecord& other)
    : holdsGame(other.holdsGame),
      money(other.money),
      saveTime(other.saveTime),
      stages(other.stages) {
  // Both kinds of table are gathered, so a part held by only one of them is cloned too.
  std::set<PartRecord*> parts;
  for (auto* t : {&other.weaponsByName, &other.bodiesByName, &other.caterpillarsByName}) Collect(*t, parts);
  for (auto* t : {&other.weaponsByPrice, &other.bodiesByPrice, &other.caterpillarsByPrice}) Collect(*t, parts);
  std::set<TankRecord*> tanks;
  Collect(other.tanksByPilot, tanks);
  Collect(other.tanksById, tanks);

  // The maps lead from each old record to its clone. Parts are cloned before tanks, because the
  // tanks need them for relinking.
  std::unordered_map<PartRecord*, PartRecord*> partClones;
  for (PartRecord* p : parts) partClones.emplace(p, new PartRecord(*p));
  std::unordered_map<TankRecord*, TankRecord*> tankClones;
  for (TankRecord* t : tanks) {
    // The plain copy still points at the other game's parts until the three lines below replace
    // them.
    TankRecord* clone = new TankRecord(*t);
    clone->weapon = Relink(partClones, t->weapon);
    clone->body = Relink(partClones, t->body);
    clone->caterpillar = Relink(partClones, t->caterpillar);
    tankClones.emplace(t, clone);
  }
  CopyTable(other.tanksByPilot, tanksByPilot, tankClones);
  CopyTable(other.tanksById, tanksById, tankClones);
  sortieTank = Relink(tankClones, other.sortieTank);
  CopyTable(other.weaponsByName, weaponsByName, partClones);
  CopyTable(other.bodiesByName, bodiesByName, partClones);
  CopyTable(other.caterpillarsByName, caterpillarsByName, partClones);
  CopyTable(other.weaponsByPrice, weaponsByPrice, partClones);
  CopyTable(other.bodiesByPrice, bodiesByPrice, partClones);
  CopyTable(other.caterpillarsByPrice, caterpillarsByPrice, partClones);
}

// The copy is complete before this object changes. After the swap the local holds the old records
// and deletes them on leaving.
GameRecord& GameRecord::operator=(const GameRecord& other) {
  if (this != &other) {
    GameRecord copy(other);
    Swap(copy);
  }
  return *this;
}

// The other record receives the state this one was just created with, so the records have a single
// owner again.
GameRecord::GameRecord(GameRecord&& other) noexcept { Swap(other); }

GameRecord& GameRecord::operator=(GameRecord&& other) noexcept {
  if (this != &other) {
    // Going through a local frees this object's old records here; a direct swap would leave them
    // alive in other.
    GameRecord taken(std::move(other));
    Swap(taken);
  }
  return *this;
}

// Exchanges table contents and pointers without copying a record, so pointers to parts and tanks
// stay valid and follow their tables. A member added to GameRecord must also be added here, in the
// copy constructor and in Clear.
void GameRecord::Swap(GameRecord& o) noexcept {
  std::swap(holdsGame, o.holdsGame);
  std::swap(money, o.money);
  std::swap(saveTime, o.saveTime);
  stages.swap(o.stages);
  tanksByPilot.swap(o.tanksByPilot);
  tanksById.swap(o.tanksById);
  std::swap(sortieTank, o.sortieTank);
  weaponsByName.swap(o.weaponsByName);
  bodiesByName.swap(o.bodiesByName);
  caterpillarsByName.swap(o.caterpillarsByName);
  weaponsByPrice.swap(o.weaponsByPrice);
  bodiesByPrice.swap(o.bodiesByPrice);
  caterpillarsByPrice.swap(o.caterpillarsByPrice);
}

// Null for an unknown category, which is how AddPart recognises a part it cannot file.
PartsByName* GameRecord::NameTable(const std::string& category) {
  if (category == kCategoryWeapon) return &weaponsByName;
  if (category == kCategoryBody) return &bodiesByName;
  if (category == kCategoryCaterpillar) return &caterpillarsByName;
  return nullptr;
}

PartsByPrice* GameRecord::PriceTable(const std::string& category) {
  if (category == kCategoryWeapon) return &weaponsByPrice;
  if (category == kCategoryBody) return &bodiesByPrice;
  if (category == kCategoryCaterpillar) return &caterpillarsByPrice;
  return nullptr;
}

PartRecord* GameRecord::AddPart(std::unique_ptr<PartRecord> part) {
  if (!part) return nullptr;
  PartsByName* byName = NameTable(part->category);
  PartsByPrice* byPrice = PriceTable(part->category);
  if (!byName || !byPrice) return nullptr;
  // Released only after both tables are found; until then a refused part is freed by its
  // unique_ptr. The keys are set at this moment, so changing name or price later does not move the
  // part in the tables.
  PartRecord* p = part.release();
  byName->emplace(p->name, p);
  byPrice->emplace(p->price, p);
  return p;
}

TankRecord* GameRecord::AddTank(std::unique_ptr<TankRecord> tank) {
  // A clash in either table refuses the tank and frees it. Testing both first keeps a tank from
  // entering one table and not the other.
  if (!tank || tanksByPilot.count(tank->pilotName) || tanksById.count(tank->id)) return nullptr;
  TankRecord* t = tank.release();
  tanksByPilot.emplace(t->pilotName, t);
  tanksById.emplace(t->id, t);
  return t;
}

void GameRecord::Clear() {
  // The pointers must be gathered before the tables are emptied, since the tables are what leads
  // to the records.
  std::set<PartRecord*> parts;
  for (auto* t : {&weaponsByName, &bodiesByName, &caterpillarsByName}) Collect(*t, parts);
  for (auto* t : {&weaponsByPrice, &bodiesByPrice, &caterpillarsByPrice}) Collect(*t, parts);
  std::set<TankRecord*> tanks;
  Collect(tanksByPilot, tanks);
  Collect(tanksById, tanks);
  DeleteAll(parts);
  DeleteAll(tanks);
  holdsGame = 0;
  money = 0;
  saveTime = std::tm{};
  stages.clear();
  tanksByPilot.clear();
  tanksById.clear();
  // Points at one of the tanks deleted above, so it must not outlive them.
  sortieTank = nullptr;
  weaponsByName.clear();
  bodiesByName.clear();
  caterpillarsByName.clear();
  weaponsByPrice.clear();
  bodiesByPrice.clear();
  caterpillarsByPrice.clear();
}

// --- StageRecord

StageRecord::~StageRecord() { ClearEnemies(); }

// Deletes the enemies and their parts but keeps the rest of the stage. The parts have only name
// tables here, so these are enough to find them.
void StageRecord::ClearEnemies() {
  std::set<PartRecord*> parts;
  for (auto* t : {&weaponsByName, &bodiesByName, &caterpillarsByName}) Collect(*t, parts);
  std::set<TankRecord*> tanks;
  Collect(enemies, tanks);
  DeleteAll(parts);
  DeleteAll(tanks);
  enemies.clear();
  weaponsByName.clear();
  bodiesByName.clear();
  caterpillarsByName.clear();
}

void StageRecord::Clear() {
  ClearEnemies();
  place.clear();
  stageNumber = 0;
  // A cleared stage starts with a limit of 60, which stands unless something sets another.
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
  if (int c = weaponName.compare(o.weaponName)) return c < 0;
  if (weaponLevel != o.weaponLevel) return weaponLevel < o.weaponLevel;
  if (int c = bodyName.compare(o.bodyName)) return c < 0;
  if (bodyLevel != o.bodyLevel) return bodyLevel < o.bodyLevel;
  if (int c = caterpillarName.compare(o.caterpillarName)) return c < 0;
  return caterpillarLevel < o.caterpillarLevel;
}

bool MakeCombinationKey(const TankRecord& tank, CombinationKey& key) {
  // A tank lacking a part has no key, and key is left as it was.
  if (!tank.weapon || !tank.body || !tank.caterpillar) return false;
  key = CombinationKey{tank.weapon->name, tank.weapon->level, tank.body->name,
                       tank.body->level, tank.caterpillar->name, tank.caterpillar->level};
  return true;
}

// --- PartsMaster

PartsMaster::~PartsMaster() { Clear(); }

const PartRecord* PartsMaster::Find(const std::string& category, const std::string& name) const {
  const PartsByName* table = category == kCategoryWeapon   ? &weaponsByName
                             : category == kCategoryBody   ? &bodiesByName
                             : category == kCategoryCaterpillar ? &caterpillarsByName
                                                           : nullptr;
  if (!table) return nullptr;
  // find() may return any of equal keys; lower_bound is the first in file order.
  auto it = table->lower_bound(name);
  // lower_bound stops at the first name not less than the one sought, which may be a different
  // name, so equality is tested as well.
  return it == table->end() || it->first != name ? nullptr : it->second;
}

bool PartsMaster::Add(std::unique_ptr<PartRecord> part) {
  if (!part) return false;
  PartsByName* byName = nullptr;
  PartsByPrice* byPrice = nullptr;
  if (part->category == kCategoryWeapon) {
    byName = &weaponsByName;
    byPrice = &weaponsByPrice;
  } else if (part->category == kCategoryBody) {
    byName = &bodiesByName;
    byPrice = &bodiesByPrice;
  } else if (part->category == kCategoryCaterpillar) {
    byName = &caterpillarsByName;
    byPrice = &caterpillarsByPrice;
  } else {
    // Returning here frees the part, as it has not been released yet.
    return false;
  }
  PartRecord* p = part.release();
  byName->emplace(p->name, p);
  byPrice->emplace(p->price, p);
  return true;
}

void PartsMaster::Clear() {
  // The same part sits in a name table and a price table; the set makes sure it is deleted once.
  std::set<PartRecord*> parts;
  for (auto* t : {&weaponsByName, &bodiesByName, &caterpillarsByName}) Collect(*t, parts);
  for (auto* t : {&weaponsByPrice, &bodiesByPrice, &caterpillarsByPrice}) Collect(*t, parts);
  DeleteAll(parts);
  weaponsByName.clear();
  bodiesByName.clear();
  caterpillarsByName.clear();
  weaponsByPrice.clear();
  bodiesByPrice.clear();
  caterpillarsByPrice.clear();
}
