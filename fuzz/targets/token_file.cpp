// A data file read as the game reads it; whatever can be written back is
// written and read back to the same tokens.
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TokenList tokens = fuzz::Tokens(data, size);
  for (const std::string& t : tokens) fuzz::Check(!t.empty());
  TokenFile file(1);
  if (!file.CanWrite(tokens)) return 0;
  // As WriteTokens stores them: enciphered, one blank and CR LF after each.
  std::string stored;
  for (const std::string& t : TextCipher::Enciphered(tokens, kDataCipherKey)) stored += t + " \r\n";
  TokenList back;
  file.TokensFromBytes(stored, &back);
  TokenList expected = tokens;
  RemoveComments(expected);
  fuzz::Check(back == expected);
  return 0;
}
