// A save slot. Any game that loads can be saved again, whatever the time of
// day (the save time's digits move every name's key position), and reads
// back to the same tokens.
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameRecord game;
  SaveScratch scratch;
  ReadReport report;
  if (!ParseSaveData(fuzz::Tokens(data, size), fuzz::Master(), game, scratch, report)) return 0;
  fuzz::Check(game.money >= 0);
  const TokenFile file(1);
  // Every length of the seven time fields' digits from 7 to 16 bytes.
  for (int extra = 0; extra < 10; ++extra) {
    game.saveTime = std::tm{};
    game.saveTime.tm_year = extra < 5 ? 1 : 100;
    game.saveTime.tm_sec = extra % 5 < 1 ? 1 : 10;
    game.saveTime.tm_min = extra % 5 < 2 ? 1 : 10;
    game.saveTime.tm_hour = extra % 5 < 3 ? 1 : 10;
    game.saveTime.tm_mday = extra % 5 < 4 ? 1 : 10;
    const TokenList tokens = BuildSaveTokens(game, game.money);
    fuzz::Check(file.CanWrite(tokens));
  }
  GameRecord back;
  SaveScratch s2;
  ReadReport r2;
  const TokenList tokens = BuildSaveTokens(game, game.money);
  fuzz::Check(ParseSaveData(tokens, fuzz::Master(), back, s2, r2));
  fuzz::Check(BuildSaveTokens(back, back.money) == tokens);
  return 0;
}
