/*
 * Moves money and parts between the shops, the garage and the game record. Purchases and
 * customizations both go through Pay, and goods change only after it reports Paid. For exchanges,
 * what a tank's slots point at decides who carries a part, and the owner names are rewritten to
 * match. Records are changed in place through the references passed in.
 */
#include "scenes/PartsLedger.h"

#include <memory>

#include "app/App.h"
#include "data/Records.h"

// The rest is computed in 64 bits so that the subtraction cannot overflow an int. Only Paid writes
// money: 500 against a price of 800 gives -300, and the 500 stays.
Payment Pay(int& money, int price) {
  const long long rest = static_cast<long long>(money) - price;
  if (rest < 0) return Payment::ShortOfMoney;
  if (rest > kMoneyLimit) return Payment::OverLimit;
  money = static_cast<int>(rest);
  return Payment::Paid;
}

int CustomizePrice(const PartRecord& part) { return LevelValue(part.customizePrices, part.level); }

bool CanCustomize(const PartRecord& part) { return part.level < part.maxLevel; }

// The level limit is not checked here; the shop asks CanCustomize beforehand. The price depends on
// the level, so it must be read before the level rises.
Payment CustomizePart(int& money, PartRecord& part) {
  const Payment paid = Pay(money, CustomizePrice(part));
  if (paid == Payment::Paid) ++part.level;
  return paid;
}

Payment BuyPart(int& money, const PartRecord& master, GameRecord& game, PartRecord** bought) {
  if (bought) *bought = nullptr;
  const Payment paid = Pay(money, master.price);
  if (paid != Payment::Paid) return paid;
  auto copy = std::make_unique<PartRecord>(master);
  copy->level = 1;
  copy->owner = kNobody;
  PartRecord* filed = game.AddPart(std::move(copy));
  if (bought) *bought = filed;
  return paid;
}

PartRecord** SlotOf(TankRecord& tank, const std::string& category) {
  const auto c = CategoryOf(category);
  return c ? &tank.Slot(*c) : nullptr;
}

// Compares addresses, so two copies with the same name and level stay distinct.
TankRecord* CarrierOf(GameRecord& game, const std::string& category, const PartRecord& part) {
  for (auto& [pilot, tank] : game.tanksByPilot) {
    PartRecord** slot = SlotOf(*tank, category);
    if (slot && *slot == &part) return tank;
  }
  return nullptr;
}

std::string PartNameAndLevel(const PartRecord& part) {
  return part.name + " " + std::to_string(part.level);
}

ExchangeOutcome ExchangePart(GameRecord& game, TankRecord& tank, const std::string& category,
                             PartRecord& part) {
  ExchangeOutcome out;
  PartRecord** slot = SlotOf(tank, category);
  if (!slot) return out;
  PartRecord* old = *slot;
  TankRecord* carrier = CarrierOf(game, category, part);
  if (carrier == &tank) {
    out.result = Exchange::Unchanged;
    return out;
  }
  if (!carrier) {
    // An empty slot has no previous part to free.
    if (old) old->owner = kNobody;
    *slot = &part;
    part.owner = tank.pilotName;
    out.result = Exchange::Equipped;
    out.message = tank.pilotName + "の" + category + "を" + PartNameAndLevel(part) + "に変更しました。";
    return out;
  }
  if (!old) return out;  // the other tank would be left without a part
  *slot = &part;
  part.owner = tank.pilotName;
  *SlotOf(*carrier, category) = old;
  old->owner = carrier->pilotName;
  out.result = Exchange::Swapped;
  out.message = tank.pilotName + "の" + PartNameAndLevel(*old) + "を、" + carrier->pilotName + "の" +
                PartNameAndLevel(part) + "と、交換しました。";
  return out;
}

void ChangeSortie(GameRecord& game, TankRecord& chosen) {
  for (auto& [pilot, tank] : game.tanksByPilot) tank->sortie = 0;
  chosen.sortie = 1;
}
