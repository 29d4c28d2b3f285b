#pragma once
#include <string>

struct GameRecord;
struct PartRecord;
struct TankRecord;

// The money and part bookkeeping of the shops and the garage, apart from
// their screens so that every rule can be checked on its own.

enum class Payment {
  Paid,
  ShortOfMoney,
  // The rest would still be above the money limit: the sale does not happen,
  // so goods are never handed over without the money going down.
  OverLimit,
};

// money := money - price when the rest is 0 to the money limit.
Payment Pay(int& money, int price);

// The price of raising the part from its level to the next one.
int CustomizePrice(const PartRecord& part);
bool CanCustomize(const PartRecord& part);
// Pays the customize price and raises the level by one.
Payment CustomizePart(int& money, PartRecord& part);

// Pays the master part's price and files a fresh copy of it (level 1, carried
// by nobody) in the game's tables of its category; `bought` gets the copy.
Payment BuyPart(int& money, const PartRecord& master, GameRecord& game,
                PartRecord** bought = nullptr);

// "name level", as the garage writes a part.
std::string PartNameAndLevel(const PartRecord& part);

// The slot of a tank that a category concerns, or nullptr.
PartRecord** SlotOf(TankRecord& tank, const std::string& category);

// The game's tank whose slot of the category holds this very part, or nullptr.
// What the tanks carry decides, not the owner names.
TankRecord* CarrierOf(GameRecord& game, const std::string& category, const PartRecord& part);

enum class Exchange {
  Equipped,   // a free part replaced the tank's part, which is free now
  Swapped,    // the part came from another tank, which got the tank's part
  Unchanged,  // the tank already carries it
  Refused,    // the category names no slot, or the other tank would be left without a part
};

struct ExchangeOutcome {
  Exchange result = Exchange::Refused;
  std::string message;  // what the garage says; empty when nothing changed
};

// Puts the part on the tank's slot of the category, exchanging it with the
// tank that carries it. Owner names follow the slots afterwards.
ExchangeOutcome ExchangePart(GameRecord& game, TankRecord& tank, const std::string& category,
                             PartRecord& part);

// Makes this tank the one that sorties: every other flag is cleared.
void ChangeSortie(GameRecord& game, TankRecord& chosen);
