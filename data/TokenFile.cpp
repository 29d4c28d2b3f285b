#include "data/TokenFile.h"

#include "platform/GamePath.h"

TokenFile::TokenFile(int encrypted) : cipher(new TextCipher()), encrypted(encrypted) {}

TokenFile::~TokenFile() { delete cipher; }

std::string TokenFile::DiskName(const std::string& path) const {
  if (!encrypted) return path;
  // '.' is never a trail byte of CP932, so the first '.' byte is the first dot.
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return std::string();
  return path.substr(0, dot) + 'E' + path.substr(dot);
}

void RemoveComments(TokenList& tokens) {
  TokenList kept;
  kept.reserve(tokens.size());
  bool inComment = false;
  for (std::string& token : tokens) {
    if (inComment) {
      if (token == "*/") inComment = false;
    } else if (token == "/*") {
      inComment = true;
    } else {
      kept.push_back(std::move(token));
    }
  }
  tokens = std::move(kept);
}

Result TokenFile::ReadTokens(std::string path, TokenList* tokens) {
  if (!tokens) return kFail;
  tokens->clear();
  const std::string name = DiskName(path);
  if (name.empty()) return kFail;
  std::string bytes;
  if (!platform::ReadGameFile(name, bytes)) return kFail;
  TokensFromBytes(bytes, tokens);
  return kOk;
}

void TokenFile::TokensFromBytes(const std::string& bytes, TokenList* tokens) {
  tokens->clear();
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    const size_t start = i;
    while (i < bytes.size() && !IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i > start) tokens->emplace_back(bytes, start, i - start);
  }
  if (encrypted) cipher->Decrypt(tokens, kDataCipherKey);
  RemoveComments(*tokens);
}

bool TokenFile::CanWrite(const TokenList& tokens) const {
  const TokenList stored = encrypted ? TextCipher::Enciphered(tokens, kDataCipherKey) : tokens;
  for (const std::string& token : stored) {
    if (token.empty()) return false;
    for (char c : token)
      if (IsTokenSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

Result TokenFile::WriteTokens(std::string path, TokenList* tokens) {
  if (!tokens) return kFail;
  const std::string name = DiskName(path);
  if (name.empty()) return kFail;
  if (!CanWrite(*tokens)) return kFail;
  if (encrypted) cipher->Encrypt(tokens, kDataCipherKey);
  std::string bytes;
  for (const std::string& token : *tokens) {
    bytes += token;
    bytes += "\r\n";
  }
  return platform::WriteGameFileAtomic(name, bytes) ? kOk : kFail;
}
