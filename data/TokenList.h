#pragma once
#include <string>
#include <vector>

// The ordered list of strings that token files, scripts and scene dialogues
// are made of. Tokens never contain white space; their bytes are CP932.
using TokenList = std::vector<std::string>;
