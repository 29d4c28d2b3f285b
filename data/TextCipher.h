#pragma once
#include <cstdio>
#include <string>

#include "data/TokenList.h"

// The key every data file of the game is enciphered with. Only the low two
// bits of each byte take part.
inline constexpr const char kDataCipherKey[] = "qolmtz4716";

// The byte-shift cipher of the token files. One key position runs over every
// byte of every token of a list, in list order, and wraps after the key's
// last byte; it is never reset at the start of a token. Each token is traced
// on standard output (the game has no console; it is its diagnostic).
class TextCipher {
 public:
  // byte := byte - (key byte & 3), then one blank (not enciphered, no key
  // position) is appended to each token. Traces "元の文字列：" and "暗号後：".
  int Encrypt(TokenList* tokens, std::string key);
  // byte := byte + (key byte & 3). Traces "復号後：".
  int Decrypt(TokenList* tokens, std::string key);

  // The enciphered form of a list without tracing and without the blanks.
  static TokenList Enciphered(const TokenList& tokens, const std::string& key);
};

// False when some byte of `token` becomes token white space under one of the
// shifts the cipher applies ("!" less 1 is a space): such a token can be
// written at some key positions and not at others, and a name's key position
// moves with the length of the save-time digits before it.
bool CipherKeepsToken(const std::string& token);

// Where the trace lines go: standard output unless redirected (tests);
// nullptr turns the trace off.
void SetCipherTraceStream(std::FILE* stream);
