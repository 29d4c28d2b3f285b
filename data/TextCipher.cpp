/*
 * Shifts token bytes down to encipher and up to decipher, through one shared loop whose key
 * position carries on from token to token. Both directions therefore need the same tokens in the
 * same order, and the blanks that Encrypt appends must be split off again before Decrypt, since
 * they used up no key position.
 */
#include "data/TextCipher.h"

#include "data/TokenFile.h"

namespace {

std::FILE* g_traceStream = stdout;

void Trace(const char* label, const std::string& token) {
  if (!g_traceStream) return;
  std::fputs(label, g_traceStream);
  std::fwrite(token.data(), 1, token.size(), g_traceStream);
  std::fputc('\n', g_traceStream);
  std::fflush(g_traceStream);
}

// Runs the key over every byte of every token; `sign` -1 enciphers.
void Shift(TokenList& tokens, const std::string& key, int sign,
           void (*after)(std::string& token, const std::string& plain)) {
  size_t position = 0;
  for (std::string& token : tokens) {
    // The callback changes the token, so the text before the shift is copied first; without a
    // callback nothing is copied.
    const std::string plain = after ? token : std::string();
    for (char& c : token) {
      const int k = key.empty() ? 0 : (static_cast<unsigned char>(key[position]) & 3);
      c = static_cast<char>(static_cast<unsigned char>(c) + sign * k);
      if (!key.empty()) position = (position + 1) % key.size();
    }
    if (after) after(token, plain);
  }
}

}  // namespace

void SetCipherTraceStream(std::FILE* stream) { g_traceStream = stream; }

bool CipherKeepsToken(const std::string& token) {
  // Tries all four shifts, so the answer holds at every key position: "#" (0x23) fails because
  // less 3 it is a blank.
  for (char c : token)
    for (int k = 0; k <= 3; ++k)
      if (IsTokenSpace(static_cast<unsigned char>(static_cast<unsigned char>(c) - k))) return false;
  return true;
}

int TextCipher::Encrypt(TokenList* tokens, std::string key) {
  if (!tokens) return 1;
  Shift(*tokens, key, -1, [](std::string& token, const std::string& plain) {
    Trace("元の文字列：", plain);
    token += ' ';
    Trace("暗号後：", token);
  });
  return 1;
}

int TextCipher::Decrypt(TokenList* tokens, std::string key) {
  if (!tokens) return 1;
  Shift(*tokens, key, +1, [](std::string& token, const std::string&) { Trace("復号後：", token); });
  return 1;
}

TokenList TextCipher::Enciphered(const TokenList& tokens, const std::string& key) {
  TokenList out = tokens;
  Shift(out, key, -1, nullptr);
  return out;
}
