#pragma once
// The parts lists that save and stage files share: between a begin and an end
// word, a section per category, each a list of part entries.
#include <functional>
#include <memory>
#include <string>

#include "data/DataReaders.h"
#include "data/Records.h"
#include "data/TokenCursor.h"

// A category's section words, in the order the files write them.
struct PartSectionWords {
  const char* header;
  const char* end;
  const char* category;
};
inline constexpr PartSectionWords kPartSections[] = {
    {"／／武器", "／／武器終わり", kCategoryWeapon},
    {"／／ボディ", "／／ボディ終わり", kCategoryBody},
    {"／／キャタピラ", "／／キャタピラ終わり", kCategoryCaterpillar},
};

// What follows a part's name in its entry (level, owner) is the file's own:
// `entry` reads it into the copy of the master record and files the part.
using PartEntryReader = std::function<bool(TokenCursor&, std::unique_ptr<PartRecord>, ReadReport&)>;

// From `begin` to `end`: "／／武器" ... "／／武器終わり" and the body's and the
// caterpillar's sections, in any order; tokens outside them are passed over.
// Each entry's name must be in the master. `endsEarly` is the error when the
// tokens run out before `end`.
bool ReadPartSections(TokenCursor& c, const PartsMaster& master, const char* begin, const char* end,
                      const char* endsEarly, const PartEntryReader& entry, ReadReport& report);
