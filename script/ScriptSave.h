#pragma once
#include <ctime>
#include <optional>
#include <string>

#include "data/TokenList.h"

struct ScriptVariables;

// A script save file's words: the save time, the script's name and every
// variable, strings then ints, each in name (byte) order. A string value made
// only of apostrophes, the empty one among them, is stored with two more (the
// reader takes them off again): a token file has no empty word.
TokenList BuildScriptSaveTokens(const std::tm& savedAt, const std::string& scriptName,
                                const ScriptVariables& variables);

// The save time of a script save's words; nothing when the key is missing,
// fewer than seven numbers follow it or the weekday is out of range.
std::optional<std::tm> ReadScriptSaveTime(const TokenList& tokens);

// The slot menu's line for slot n: "データn：2003年 1月 13日（月）14時 5分", or
// "データn：空き" without a usable save.
std::string ScriptSlotLabel(int slot, const std::optional<std::tm>& savedAt);
