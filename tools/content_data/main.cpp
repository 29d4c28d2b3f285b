// Builds the demo campaign's data files: reads a readable source (UTF-8, one
// token per white-space separated word, "/*" ... "*/" comments allowed),
// converts it to CP932 and writes it with the game's own TokenFile, so the
// result is enciphered and stored under the enciphered name exactly as the
// game expects. Each written file is read back and compared.
//
//   content_data file <source> <root> <game path>
//   content_data combinations <parts master source> <model rules> <root> <game path>
//
// The second form writes a combination master holding every combination of
// weapon, body and caterpillar at every level 1..maximum that the parts
// master allows, the model chosen by the rules file: pairs of body name and
// model file ("*" for any other body).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/NumberScan.h"
#include "data/TextCipher.h"
#include "data/TokenFile.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"

namespace {

bool ReadSource(const std::string& file, TokenList& tokens) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "content_data: cannot read %s\n", file.c_str());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsTokenSpace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !IsTokenSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start) continue;
    const std::string utf8 = text.substr(start, i - start);
    const std::string cp932 = platform::Utf8ToCp932(utf8);
    if (platform::Cp932ToUtf8(cp932) != utf8) {
      std::fprintf(stderr, "content_data: %s: \"%s\" has characters CP932 cannot hold\n", file.c_str(),
                   utf8.c_str());
      return false;
    }
    tokens.push_back(cp932);
  }
  return true;
}

bool IsInt(const std::string& token) {
  std::int64_t v;
  return !token.empty() && ScanInt64(token, v) && token.find_first_not_of("-0123456789") == std::string::npos;
}

// The names a save holds (parts, pilots, tank types, places) must survive the
// cipher at every key position, as the game's readers demand; say which.
bool NamesAreSaveable(const TokenList& source, const std::string& file) {
  TokenList t = source;
  RemoveComments(t);
  const auto cp = [](const char* s) { return platform::Utf8ToCp932(s); };
  const std::string nameKeys[] = {cp("パーツ名"), cp("操縦者名"), cp("タンクタイプ"), cp("ステージ分類"),
                                  cp("マップアイテム名")};
  const std::string mark = cp("／／"), addPlaces = cp("アドプレイス情報"), stages = cp("／／ステージ情報"),
                    stagesEnd = cp("／／ステージ情報終わり");
  bool inStages = false, inAddPlaces = false;
  for (size_t i = 0; i < t.size(); ++i) {
    bool isName = false;
    if (i > 0)
      for (const std::string& k : nameKeys) isName |= t[i - 1] == k;
    if (t[i] == stages) inStages = true;
    if (t[i] == stagesEnd) inStages = false;
    // A save's place entry: a place and three numbers.
    if (inStages && i + 3 < t.size() && !IsInt(t[i]) && IsInt(t[i + 1]) && IsInt(t[i + 2]) && IsInt(t[i + 3]))
      isName = true;
    if (inAddPlaces) {
      if (t[i] == mark && t[i - 1] != addPlaces) inAddPlaces = false;
      else if (t[i] != mark) isName = true;
    }
    if (t[i] == addPlaces) inAddPlaces = true;
    if (isName && !CipherKeepsToken(t[i])) {
      std::fprintf(stderr,
                   "content_data: %s: the name \"%s\" holds a byte (white space, control, \"!\", '\"' or "
                   "\"#\") that a save cannot hold\n",
                   file.c_str(), platform::Cp932ToUtf8(t[i]).c_str());
      return false;
    }
  }
  return true;
}

int Write(TokenList tokens, const std::string& root, const std::string& gamePathUtf8) {
  std::string gamePath = platform::Utf8ToCp932(gamePathUtf8);
  for (char& c : gamePath)
    if (c == '/') c = '\\';
  platform::SetGameRoot(root);
  TokenFile file(1);
  // Make the folders the file goes into.
  const auto parts = platform::SplitGamePath(file.DiskName(gamePath));
  if (!parts) {
    std::fprintf(stderr, "content_data: bad game path %s\n", gamePathUtf8.c_str());
    return 1;
  }
  std::filesystem::path dir = root;
  for (size_t i = 0; i + 1 < parts->size(); ++i) dir /= platform::Cp932ToUtf8((*parts)[i]);
  std::filesystem::create_directories(dir);

  TokenList expected = tokens;
  RemoveComments(expected);
  if (Failed(file.WriteTokens(gamePath, &tokens))) {
    std::fprintf(stderr, "content_data: %s could not be written (a token that would not read back?)\n",
                 gamePathUtf8.c_str());
    return 1;
  }
  TokenList back;
  if (Failed(file.ReadTokens(gamePath, &back)) || back != expected) {
    std::fprintf(stderr, "content_data: %s does not read back as written\n", gamePathUtf8.c_str());
    return 1;
  }
  return 0;
}

struct Part {
  std::string category, name;
  std::int32_t maxLevel = 1;
};

// The parts of a parts master source, with their maximum levels.
std::vector<Part> PartsOf(const TokenList& tokens) {
  TokenList t = tokens;
  RemoveComments(t);
  std::vector<Part> parts;
  const std::string mark = platform::Utf8ToCp932("／／");
  bool inRecord = false;
  Part part;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == mark) {
      if (inRecord) parts.push_back(part);
      inRecord = !inRecord;
      part = Part{};
    } else if (inRecord && i + 1 < t.size()) {
      if (t[i] == platform::Utf8ToCp932("大分類")) part.category = t[i + 1];
      if (t[i] == platform::Utf8ToCp932("パーツ名")) part.name = t[i + 1];
      if (t[i] == platform::Utf8ToCp932("カスタマイズ上限")) ScanInt(t[i + 1], part.maxLevel);
    }
  }
  return parts;
}

int Combinations(const std::string& partsSource, const std::string& rulesSource, const std::string& root,
                 const std::string& gamePath) {
  TokenList partsTokens, rules;
  if (!ReadSource(partsSource, partsTokens) || !ReadSource(rulesSource, rules) ||
      !NamesAreSaveable(partsTokens, partsSource))
    return 1;
  RemoveComments(rules);
  std::map<std::string, std::string> modelByBody;
  for (size_t i = 0; i + 1 < rules.size(); i += 2) modelByBody[rules[i]] = rules[i + 1];
  std::vector<Part> weapons, bodies, caterpillars;
  for (const Part& p : PartsOf(partsTokens)) {
    if (p.category == platform::Utf8ToCp932("武器")) weapons.push_back(p);
    if (p.category == platform::Utf8ToCp932("ボディ")) bodies.push_back(p);
    if (p.category == platform::Utf8ToCp932("キャタピラ")) caterpillars.push_back(p);
  }
  TokenList out;
  for (const Part& w : weapons)
    for (int wl = 1; wl <= w.maxLevel; ++wl)
      for (const Part& b : bodies)
        for (int bl = 1; bl <= b.maxLevel; ++bl)
          for (const Part& c : caterpillars)
            for (int cl = 1; cl <= c.maxLevel; ++cl) {
              auto model = modelByBody.count(b.name) ? modelByBody[b.name] : modelByBody["*"];
              out.insert(out.end(), {w.name, std::to_string(wl), b.name, std::to_string(bl), c.name,
                                     std::to_string(cl), model});
            }
  return Write(out, root, gamePath);
}

}  // namespace

int main(int argc, char** argv) {
  SetCipherTraceStream(nullptr);  // the build log needs no trace
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "file" && argc == 5) {
    TokenList tokens;
    if (!ReadSource(argv[2], tokens) || !NamesAreSaveable(tokens, argv[2])) return 1;
    return Write(tokens, argv[3], argv[4]);
  }
  if (mode == "combinations" && argc == 6) return Combinations(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: content_data file <source> <root> <game path>\n"
               "       content_data combinations <parts source> <model rules> <root> <game path>\n");
  return 2;
}
