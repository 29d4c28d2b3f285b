/*
 * Loads two small masters, the places of the city map and the speakers' portraits. Both loaders
 * read the tokens, parse them into a local container, print the report and only then hand the
 * result to the App, so a refused file leaves the earlier data as it was. Places are keyed records
 * whose keys may come in any order, while portraits are plain pairs.
 */
#include "app/App.h"
#include "data/DataReaders.h"
#include "data/TextCipher.h"
#include "data/TokenCursor.h"
#include "platform/GamePath.h"
#include "script/MessageWindow.h"

bool ParseMapItems(const TokenList& tokens, MapItemTable& items, ReadReport& report) {
  TokenCursor c(tokens);
  std::int64_t scratch = 0;
  while (!c.AtEnd()) {
    // Tokens between records are skipped one by one until the next opening mark.
    if (!c.TakeIf("／／")) {
      c.Skip();
      continue;
    }
    // Remembered so that the messages about an unclosed or incomplete record point to its start,
    // not to where the parser noticed.
    const size_t opened = c.Position();
    MapItem item;
    bool tab = false, name = false, pos = false, stages = false;
    for (;;) {
      if (c.AtEnd()) {
        report.error = "token " + std::to_string(opened) + ": a place record has no closing ／／";
        return false;
      }
      // The mark closes a record only where a key is expected; right after a key it would be taken
      // as that key's value.
      if (c.TakeIf("／／")) break;
      std::string key;
      c.Take(key);
      // Stays true for a key not listed below. Only the key itself is consumed then, and the token
      // after it is read as the next key.
      bool ok = true;
      if (key == "タブストップ番号") {
        ok = c.TakeInt(scratch);
        item.tabStop = SaturateToInt32(scratch);
        tab = true;
      } else if (key == "マップアイテム名") {
        ok = c.Take(item.name);
        if (ok && !CipherKeepsToken(item.name)) {
          report.error = "token " + std::to_string(c.Position()) + ": マップアイテム名 " + item.name +
                         " holds a byte (white space, control, \"!\", '\"' or \"#\") that a save cannot hold";
          return false;
        }
        name = true;
      } else if (key == "マップアイテム位置") {
        ok = c.TakeInt(scratch);
        item.x = static_cast<float>(SaturateToInt32(scratch));
        // `ok &&` keeps y from being read once x has run past the end. The value stored in
        // `item.y` is then meaningless, but the check after the chain refuses the file.
        ok = ok && c.TakeInt(scratch);
        item.y = static_cast<float>(SaturateToInt32(scratch));
        pos = true;
      } else if (key == "最大ステージ数") {
        ok = c.TakeInt(scratch);
        // Each stage is a menu item of the city map.
        if (ok && (scratch < 0 || scratch > kMaxStagesPerPlace)) {
          report.error = "token " + std::to_string(c.Position()) + ": 最大ステージ数 " +
                         std::to_string(scratch) + " is outside 0.." + std::to_string(kMaxStagesPerPlace);
          return false;
        }
        item.maxStages = SaturateToInt32(scratch);
        stages = true;
      }
      if (!ok) {
        report.error = key + " runs past the end of the file";
        return false;
      }
    }
    // Flags are needed because 0 is a valid tab stop, position or stage count, so the values
    // cannot show whether a key was present. A repeated key just overwrites the earlier value.
    if (!(tab && name && pos && stages)) {
      report.error = "token " + std::to_string(opened) +
                     ": a place record lacks one of タブストップ番号, マップアイテム名, "
                     "マップアイテム位置, 最大ステージ数";
      return false;
    }
    // The first place of a tab stop wins.
    const auto [it, added] = items.emplace(item.tabStop, item);
    // On a duplicate, `it` is the place stored earlier, which gives the note both names.
    // Duplicates do not fail the file, and Note caps how many are kept.
    if (!added)
      report.Note("タブストップ番号 " + std::to_string(item.tabStop) + " of " + item.name +
                             " is " + it->second.name + "'s already; " + item.name + " is left out");
  }
  if (items.empty())
    report.notes.push_back("holds no place (no record ／／ ... ／／): the city map shows none");
  return true;
}

bool ParsePortraitMaster(const TokenList& tokens, PortraitPairs& pairs, ReadReport& report) {
  if (tokens.size() % 2 != 0) {
    report.error = "an odd number of tokens: the last speaker has no texture";
    return false;
  }
  // Repeated speakers are kept here, in file order; which texture counts is settled when the pairs
  // are registered.
  for (size_t i = 0; i + 1 < tokens.size(); i += 2) pairs.emplace_back(tokens[i], tokens[i + 1]);
  if (pairs.empty()) report.notes.push_back("holds no speaker: no portrait is shown");
  return true;
}

void NoteMissingPortraits(const PortraitPairs& pairs, const std::function<bool(const std::string&)>& exists,
                          ReadReport& report) {
  // A damaged file makes a "texture" of every other token: named up to a
  // few, then counted, so that the message stays readable.
  constexpr std::size_t kNamed = 3;
  std::size_t missing = 0;
  for (const auto& [speaker, texture] : pairs) {
    if (texture == "Nothing" || exists(texture)) continue;  // "Nothing": a speaker without a face
    // With 5 of 8 textures missing, three are named and the closing note says "2 more of its 8".
    // The hint about damage needs all of them missing, and more than three.
    if (++missing <= kNamed)
      report.notes.push_back("the portrait " + texture + " of " + speaker + " is not in GameData\\Texture\\");
  }
  if (missing > kNamed)
    report.notes.push_back(std::to_string(missing - kNamed) + " more of its " + std::to_string(pairs.size()) +
                           " portraits are not there either" +
                           (missing == pairs.size() ? " (none is: is the file damaged?)" : ""));
}

Result App::LoadMapItems() {
  TokenList tokens;
  if (!ReadDataFile(mapItemMasterPath, tokens)) return kFail;
  ReadReport report;
  MapItemTable items;
  const bool ok = ParseMapItems(tokens, items, report);
  ReportDataFile(mapItemMasterPath, report);
  if (!ok) return kFail;
  // Replaces the whole table, so places of an earlier load do not linger.
  mapItems = std::move(items);
  return kOk;
}

Result App::LoadPortraitMaster() {
  TokenList tokens;
  if (!ReadDataFile(portraitMasterPath, tokens)) return kFail;
  ReadReport report;
  PortraitPairs pairs;
  const bool ok = ParsePortraitMaster(tokens, pairs, report);
  // Disk checks run only for a file that parsed. A missing texture adds a note but does not fail
  // the load.
  if (ok)
    NoteMissingPortraits(pairs, [](const std::string& texture) {
      return platform::GameFileExists("GameData\\Texture\\" + texture);
    }, report);
  ReportDataFile(portraitMasterPath, report);
  if (!ok) return kFail;
  for (const auto& [speaker, texture] : pairs) {
    // The pairs go to one destination: the message window when there is one, otherwise the App's
    // own `portraits`.
    if (messageWindow)
      messageWindow->RegisterPicture(speaker, texture);
    else
      portraits.emplace(speaker, texture);  // the first texture of a speaker wins
  }
  return kOk;
}
