/*
 * Converts between token lists and the bytes of a data file, with or without the cipher. Reading
 * splits at white space, deciphers, then removes comments; writing checks the tokens and the size,
 * enciphers, and joins them with line ends. The same limits hold both ways, so what is written can
 * be read again. Methods return failure and may leave a reason in `problem`.
 */
#include "data/TokenFile.h"

#include "platform/GamePath.h"

// The cipher is created even for plain files and freed by the destructor; `encrypted` alone
// decides whether it is used.
TokenFile::TokenFile(int encrypted) : cipher(new TextCipher()), encrypted(encrypted) {}

TokenFile::~TokenFile() { delete cipher; }

std::string TokenFile::DiskName(const std::string& path) const {
  if (!encrypted) return path;
  // '.' is never a trail byte of CP932, so the first '.' byte is the first dot.
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return std::string();
  // With encryption "Save1.txt" becomes "Save1E.txt" and "a.b.txt" becomes "aE.b.txt". The empty
  // name returned above means there is no usable name, and callers must test for it.
  return path.substr(0, dot) + 'E' + path.substr(dot);
}

std::size_t RemoveComments(TokenList& tokens) {
  // In place: a file's tokens are never held twice.
  std::size_t kept = 0, opened = kNoOpenComment;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (opened != kNoOpenComment) {
      if (tokens[i] == "*/") opened = kNoOpenComment;
    } else if (tokens[i] == "/*") {
      opened = i;
    } else {
      // The test avoids moving a string onto itself, which could lose its text.
      if (kept != i) tokens[kept] = std::move(tokens[i]);
      ++kept;
    }
  }
  tokens.resize(kept);
  return opened;
}

Result TokenFile::ReadTokens(std::string path, TokenList* tokens) {
  problem.clear();
  note.clear();
  if (!tokens) return kFail;
  tokens->clear();
  const std::string name = DiskName(path);
  if (name.empty()) {
    problem = "is no data file name (it has no \".\")";
    return kFail;
  }
  std::string bytes;
  if (platform::ReadGameFileUpTo(name, kMaxFileBytes, bytes, problem) != platform::ReadResult::Ok)
    return kFail;
  return TokensFromBytes(bytes, tokens) ? kOk : kFail;
}

bool TokenFile::TokensFromBytes(const std::string& bytes, TokenList* tokens) {
  tokens->clear();
  problem.clear();
  note.clear();
  // Counted first, so that a file of one-byte tokens is refused before its
  // list is built.
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    while (i < bytes.size() && IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i == bytes.size()) break;
    while (i < bytes.size() && !IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    ++count;
  }
  if (count > kMaxTokens) {
    problem = "holds " + std::to_string(count) + " tokens, more than the " + std::to_string(kMaxTokens) +
              " a file of the game may hold";
    return false;
  }
  tokens->reserve(count);
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    const size_t start = i;
    while (i < bytes.size() && !IsTokenSpace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i > start) tokens->emplace_back(bytes, start, i - start);
  }
  // Splitting comes first because separators are not enciphered. Comments go last: their marks are
  // readable only now, and the key position runs over their bytes too.
  if (encrypted) cipher->Decrypt(tokens, kDataCipherKey);
  // Taken before removal, for the note. With 10 tokens and an opener at index 6, it names token 7
  // and counts 4 tokens.
  const std::size_t total = tokens->size();
  const std::size_t opened = RemoveComments(*tokens);
  if (opened != kNoOpenComment)
    note = "the comment \"/*\" at token " + std::to_string(opened + 1) + " is never closed: the " +
           std::to_string(total - opened) + " tokens from there on are read as a comment";
  return true;
}

bool TokenFile::CanWrite(const TokenList& tokens) const {
  // Checked in the form that reaches the disk, since the reader splits before it deciphers.
  const TokenList stored = encrypted ? TextCipher::Enciphered(tokens, kDataCipherKey) : tokens;
  for (const std::string& token : stored) {
    // An empty token would vanish between two line ends and shift all later tokens by one.
    if (token.empty()) return false;
    for (char c : token)
      if (IsTokenSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

Result TokenFile::WriteTokens(std::string path, TokenList* tokens) {
  problem.clear();
  if (!tokens) return kFail;
  const std::string name = DiskName(path);
  if (name.empty()) return kFail;
  if (!CanWrite(*tokens)) return kFail;
  // What is written must read back: a file the reader refuses would lose
  // what it replaced. Each token gets CR LF, and a blank when enciphered.
  std::size_t size = 0;
  for (const std::string& token : *tokens) size += token.size() + (encrypted ? 3 : 2);
  if (size > kMaxFileBytes || tokens->size() > kMaxTokens) {
    problem = "it would be " + std::to_string(size) + " bytes and " + std::to_string(tokens->size()) +
              " tokens, more than the " + std::to_string(kMaxFileBytes) + " bytes and " +
              std::to_string(kMaxTokens) + " tokens a file of the game may hold";
    return kFail;
  }
  // Enciphers the caller's list in place, so it must not be reused as plain text afterwards.
  if (encrypted) cipher->Encrypt(tokens, kDataCipherKey);
  std::string bytes;
  for (const std::string& token : *tokens) {
    bytes += token;
    bytes += "\r\n";
  }
  return platform::WriteGameFileAtomic(name, bytes) ? kOk : kFail;
}
