#pragma once
// What the fuzz targets share: the input as a token file is read (deciphered,
// comments dropped), a small parts master for the readers that look parts
// up, and a trap for a broken invariant (libFuzzer reports it as a crash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/DataReaders.h"
#include "data/TextCipher.h"
#include "data/TokenFile.h"
#include "platform/GamePath.h"

namespace fuzz {

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The tokens of the input read as an enciphered data file.
inline TokenList Tokens(const std::uint8_t* data, std::size_t size) {
  static TokenFile file(1);
  TokenList tokens;
  file.TokensFromBytes(Bytes(data, size), &tokens);
  return tokens;
}

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// No trace on standard output while fuzzing.
inline int Quiet() {
  SetCipherTraceStream(nullptr);
  return 0;
}

// The demo's parts master (the seed of the parts-master target), so that the
// demo's saves and stages read; a small one of our own when it is not there.
inline const PartsMaster& Master() {
  static PartsMaster master;
  static const bool read = [] {
    ReadReport r;
#ifdef TG_FUZZ_PARTS_MASTER
    std::string bytes;
    if (platform::ReadWholeFile(TG_FUZZ_PARTS_MASTER, bytes)) {
      TokenList t;
      TokenFile(1).TokensFromBytes(bytes, &t);
      if (ParsePartsMaster(t, master, r)) return true;
      master.Clear();
    }
#endif
    const TokenList t = {"／／パーツ情報",
                         "／／", "大分類", "武器", "パーツ名", "ガトリング砲", "カスタマイズ上限", "3", "攻撃力",
                         "10", "20", "30", "カスタマイズ価格", "500", "800", "価格", "1000", "／／",
                         "／／", "大分類", "ボディ", "パーツ名", "甲", "カスタマイズ上限", "2", "耐久値", "5",
                         "6", "価格", "800", "／／",
                         "／／", "大分類", "キャタピラ", "パーツ名", "乙", "カスタマイズ上限", "2", "機動力", "3",
                         "4", "価格", "900", "／／",
                         "／／パーツ情報終わり"};
    return ParsePartsMaster(t, master, r);
  }();
  Check(read);
  return master;
}

}  // namespace fuzz
