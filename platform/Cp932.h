#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Game text is CP932 (Shift-JIS as Windows code page 932). These convert it
// at the edges where a library wants UTF-8: captions, message boxes, fonts and
// file names.

// Lead bytes of a double-byte character: 0x81-0x9F and 0xE0-0xFC.
inline bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Invalid sequences become U+FFFD (never an exception, never a crash).
std::string Cp932ToUtf8(const std::string& cp932);
// Characters CP932 cannot hold become '?'.
std::string Utf8ToCp932(const std::string& utf8);
// CP932 text for a message on standard error: UTF-8, with every control
// character (C0, DEL, C1) shown as \xNN, so that a name read from a data file
// cannot move the terminal's cursor or change its colours. Every message that
// prints a name from data goes through it.
std::string Cp932ToMessage(const std::string& cp932);
// Decodes to code points, one per character (a lead byte takes its trail).
std::u32string Cp932ToCodePoints(const std::string& cp932);

}  // namespace platform
