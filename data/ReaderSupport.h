#pragma once
// What the data readers share: how they report a malformed file, and how a
// level read from a file is kept within the part's levels.
#include <string>

#include "data/DataReaders.h"
#include "data/Records.h"
#include "data/TextCipher.h"
#include "data/TokenCursor.h"

// Records why the file is unusable, at the cursor's token; returns false.
inline bool Fail(ReadReport& report, const TokenCursor& c, const std::string& why) {
  report.error = "token " + std::to_string(c.Position() + 1) + ": " + why;
  return false;
}

// Records what the reader mended or left out, at the token `position`.
inline void Note(ReadReport& report, size_t position, const std::string& what) {
  report.Note("token " + std::to_string(position + 1) + ": " + what);
}

// A name that goes into a save (pilot, tank type, part, place) after `key`.
// One holding a byte the cipher can turn into white space is refused, so that
// any game that loads can always be saved.
inline bool TakeName(TokenCursor& c, std::string& out, ReadReport& report, const std::string& key) {
  if (!c.Take(out)) return Fail(report, c, key + " has no value");
  if (!CipherKeepsToken(out))
    return Fail(report, c, key + " " + out + " holds a byte (white space, control, \"!\", '\"' or \"#\") that a save cannot hold");
  return true;
}

// A level outside 1..the part's highest is read as the nearest of the two,
// with a note, so that no per-level table is ever indexed outside itself.
inline void ClampReadLevel(PartRecord& part, ReadReport& report) {
  const std::int32_t ceiling = LevelCeiling(part);
  if (part.level >= 1 && part.level <= ceiling) return;
  const std::int32_t mended = part.level < 1 ? 1 : ceiling;
  report.Note("the level " + std::to_string(part.level) + " of " + part.name +
                         " is outside 1.." + std::to_string(ceiling) + "; read as " +
                         std::to_string(mended));
  part.level = mended;
}
