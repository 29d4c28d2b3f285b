/*
 * Reads the parts lists between `begin` and `end`: each entry's name is looked up in the master,
 * and a copy of that record goes to the caller's `entry`. The first failure ends the read.
 */
#include "data/PartSections.h"

#include "data/ReaderSupport.h"

namespace {

const PartSectionWords* TakeHeader(TokenCursor& c) {
  for (const PartSectionWords& s : kPartSections)
    if (c.TakeIf(s.header)) return &s;  // one header only: the next token may be another header
  return nullptr;
}

}  // namespace

bool ReadPartSections(TokenCursor& c, const PartsMaster& master, const char* begin, const char* end,
                      const char* endsEarly, const PartEntryReader& entry, ReadReport& report) {
  if (!c.TakeIf(begin)) return Fail(report, c, std::string(begin) + " expected");
  while (!c.TakeIf(end)) {
    if (c.AtEnd()) return Fail(report, c, endsEarly);
    const PartSectionWords* section = TakeHeader(c);
    if (!section) {
      c.Skip();
      continue;
    }
    // Every token before the section's end word is taken as a part name, so `entry` must consume
    // all that follows the name.
    while (!c.TakeIf(section->end)) {
      std::string name;
      if (!c.Take(name)) return Fail(report, c, std::string("no ") + section->end);
      const PartRecord* m = master.Find(section->category, name);
      if (!m) return Fail(report, c, "the part " + name + " is not in the parts master");
      if (!entry(c, std::make_unique<PartRecord>(*m), report)) return false;
    }
  }
  return true;
}
