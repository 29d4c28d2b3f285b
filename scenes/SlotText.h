#pragma once
#include <string>

#include "data/Records.h"

// The menu text of save slot `slot` (1 to 3): "Data1:" and the save time as
// asctime writes it, cut after its last digit (which drops the line feed), or
// "Data1:None" when the slot holds no game.
std::string SlotItemText(int slot, const GameRecord& record);
