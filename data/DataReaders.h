#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Records.h"
#include "data/TokenList.h"

// The parsers behind the App's readers: each takes the tokens of one file and
// the tables it fills, so they can be tested without an App. Each returns
// false on a file it cannot use (truncated, malformed, naming what is not
// there), with `error` saying why; `notes` collects values it had to mend.
struct ReadReport {
  std::string error;
  std::vector<std::string> notes;
  // Notes past kMaxNotes are counted, not kept: a file of a million repeated
  // keys would otherwise fill memory and the terminal.
  static constexpr std::size_t kMaxNotes = 32;
  std::size_t notesLeftOut = 0;
  void Note(std::string text) {
    if (notes.size() < kMaxNotes) notes.push_back(std::move(text));
    else ++notesLeftOut;
  }
};

// Parts master: "／／パーツ情報", records "／／" ... "／／", "／／パーツ情報終わり".
bool ParsePartsMaster(const TokenList& tokens, PartsMaster& master, ReadReport& report);

// Combination master: seven tokens per entry; the first of equal keys wins.
bool ParseCombinationMaster(const TokenList& tokens, CombinationTable& table, ReadReport& report);

// Map-item master: records "／／" ... "／／"; the first of equal tab stops wins.
bool ParseMapItems(const TokenList& tokens, MapItemTable& items, ReadReport& report);

// Portrait master: speaker name and texture file pairs, in file order.
using PortraitPairs = std::vector<std::pair<std::string, std::string>>;
bool ParsePortraitMaster(const TokenList& tokens, PortraitPairs& pairs, ReadReport& report);
// Notes the portraits whose texture `exists` does not find.
void NoteMissingPortraits(const PortraitPairs& pairs, const std::function<bool(const std::string&)>& exists,
                          ReadReport& report);

// The values a token that is no number stands for: the previous integer read
// (all integers of the save files share one) and the previous money.
struct SaveScratch {
  std::int64_t integer = 0;
  std::int64_t money = 0;
};
// One save file into an empty GameRecord (holdsGame := 1 on success).
bool ParseSaveData(const TokenList& tokens, const PartsMaster& master, GameRecord& game,
                   SaveScratch& scratch, ReadReport& report);
// The tokens of a save file of `game` with the given money.
TokenList BuildSaveTokens(const GameRecord& game, std::int32_t money);

// One stage file into `stage` (keys the file leaves out keep their values);
// the event script named by the next-cycle word goes to `eventScript`. A
// repeated key, a dropped enemy and a number token that is no number are
// noted; a file with more enemies or route points than below is refused.
// What a stage may hold. Measured headless, a fight step costs about 77 us
// per enemy (4.6 ms with 64 enemies, 20 ms with 256); drawing 64 on the
// software renderer adds about 4 ms to the frame, so 64 keep the step well
// inside its 33 ms. A route costs nothing per step whatever its length; the
// bound only keeps a damaged file from filling memory with points.
inline constexpr size_t kMaxStageEnemies = 64;
inline constexpr size_t kMaxRoutePoints = 1024;
bool ParseStageFile(const TokenList& tokens, const PartsMaster& master, StageRecord& stage,
                    std::string& eventScript, ReadReport& report);
// Whether every position of the stage lies where it can be fought: each
// tank's start and route point within twice the reach of the stage model
// (its box, placed at its 位置 and turned any way) and 100 more across and
// below, and up to that much above the reach (a tank there falls onto the
// model). False, with `why` naming the key, for a position beyond it (a
// tank that would fall for the whole battle, or stand outside the walls).
bool StagePositionsCanBeFought(const StageRecord& stage, const gfx::Vec3& modelMin,
                               const gfx::Vec3& modelMax, std::string& why);
// Calls `check` with every tank's start and route point of the stage and the
// words that name it ("the player's 位置", ...), until one returns false;
// false then.
bool EveryStagePoint(const StageRecord& stage,
                     const std::function<bool(const gfx::Vec3&, const std::string&)>& check);

// What reading a stage records in the live game: the flags telling whether
// its opening and ending were seen, and the highest stage started.
void ApplyStageProgress(const StageRecord& stage, GameRecord& live, std::int32_t& openingSeen,
                        std::int32_t& endingSeen);

// Sets each tank's model from the combination table, in pilot-name order,
// stopping at the first tank whose parts have no entry (or are missing).
void UpdateModelNames(TanksByPilot& tanks, const CombinationTable& table);

// The first tank in pilot-name order whose sortie flag is set, or nullptr.
TankRecord* FirstSortieTank(const TanksByPilot& tanks);
