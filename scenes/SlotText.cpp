#include "scenes/SlotText.h"

#include "engine/AscTime.h"

std::string SlotItemText(int slot, const GameRecord& record) {
  std::string text = "Data" + std::to_string(slot) + ":";
  if (!record.holdsGame) return text + "None";
  text += AscTimeText(record.saveTime);
  // The prefix holds a digit, so there always is a last one.
  const size_t last = text.find_last_of("0123456789");
  if (last != std::string::npos) text.erase(last + 1);
  return text;
}
