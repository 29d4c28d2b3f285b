#pragma once
#include <cstddef>
#include <string>

#include "data/TextCipher.h"
#include "data/TokenList.h"
#include "platform/Result.h"

// Reads and writes the game's token files: white-space separated tokens,
// stored enciphered (when `encrypted` is on) under the enciphered name, with
// "/*" ... "*/" comments removed on reading. Paths are game paths ('\'
// separators) resolved by platform/GamePath.h.
class TokenFile {
 public:
  explicit TokenFile(int encrypted);
  ~TokenFile();
  TokenFile(const TokenFile&) = delete;
  TokenFile& operator=(const TokenFile&) = delete;

  // Empties `tokens`, then reads the file. kOk when it was read (an empty
  // file gives an empty list); kFail, with the list empty, when it is missing,
  // cannot be read or passes the limits below. Problem() then says why
  // (empty when it is missing).
  Result ReadTokens(std::string path, TokenList* tokens);
  // What ReadTokens does with the file's bytes: split at white space,
  // decipher, drop the comments. False, with the list empty, for more than
  // kMaxTokens tokens (counted before any is kept).
  bool TokensFromBytes(const std::string& bytes, TokenList* tokens);

  // Why the last read or write failed (empty when it did not, or when the
  // file is missing; a write says only what the limits refuse), and what the last read that worked could not use as written
  // (a comment never closed; empty when there was nothing).
  const std::string& Problem() const { return problem; }
  const std::string& Note() const { return note; }

  // Writes `tokens` one per line (enciphered token, one blank, CR LF; plain:
  // token, CR LF). The file is replaced atomically: on any failure the old
  // file is left as it was and kFail is returned. A list holding a token that
  // would not read back as itself (empty, or a byte that is or enciphers to
  // white space), or a file that ReadTokens would refuse as too large, is
  // refused before anything is written. When `encrypted` is
  // on and the write goes ahead, the caller's list holds the enciphered
  // tokens, each with its blank, afterwards.
  Result WriteTokens(std::string path, TokenList* tokens);

  // The name a path is stored under: with the cipher on, "E" before the first
  // "." of the game path ("GameData\Data\PartsMaster.Dat" -> ...PartsMasterE.Dat);
  // empty when the path has no "." (not a valid data file name).
  std::string DiskName(const std::string& path) const;

  // Whether every token of the list would read back as itself.
  bool CanWrite(const TokenList& tokens) const;

  // What a token file may cost. The game's largest file is a few KB and a
  // long campaign's parts master some hundred KB; past these a file is
  // damaged, and would only take memory (a token costs some 40 bytes).
  static constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
  static constexpr std::size_t kMaxTokens = std::size_t{1} << 20;

 private:
  TextCipher* cipher;
  int encrypted;
  std::string problem;
  std::string note;
};

// Removes "/*" ... "*/" comments (whole tokens, not nested; an unclosed
// comment runs to the end of the list). Returns the index the unclosed
// comment's "/*" had, or kNoOpenComment when every comment closes.
inline constexpr std::size_t kNoOpenComment = static_cast<std::size_t>(-1);
std::size_t RemoveComments(TokenList& tokens);

// The reader's white space: blank, tab, line feed, vertical tab, form feed,
// carriage return.
inline bool IsTokenSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
