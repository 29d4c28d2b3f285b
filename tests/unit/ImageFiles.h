#pragma once
// Small image files written by the tests themselves: TGA, BMP (plain and
// RLE8) and DDS, from packed ARGB pixels listed top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace imagefiles {

inline void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// 32-bit uncompressed TGA; `topFirst` false stores the rows bottom-up.
inline std::string Tga(int w, int h, const std::vector<std::uint32_t>& argb, bool topFirst = true) {
  std::string s = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(s, w);
  Put16(s, h);
  s += static_cast<char>(32);
  s += static_cast<char>(topFirst ? 0x28 : 0x08);
  for (int row = 0; row < h; ++row) {
    const int y = topFirst ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) Put32(s, argb[static_cast<size_t>(y) * w + x]);  // B G R A
  }
  return s;
}

// 24-bit BMP, rows bottom-up and padded to four bytes.
inline std::string Bmp24(int w, int h, const std::vector<std::uint32_t>& argb) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string s = "BM";
  Put32(s, 54 + stride * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, stride * h);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = argb[static_cast<size_t>(y) * w + x];
      s += static_cast<char>(p & 0xFF);
      s += static_cast<char>(p >> 8 & 0xFF);
      s += static_cast<char>(p >> 16 & 0xFF);
    }
    s.append(static_cast<size_t>(stride - w * 3), '\0');
  }
  return s;
}

// 8-bit run-length BMP (which stb_image does not read) of a palette image:
// each row one run per pixel, then end of line; end of bitmap at the end.
inline std::string BmpRle8(int w, int h, const std::vector<std::uint32_t>& palette,
                           const std::vector<std::uint8_t>& indices) {
  std::string bits;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      bits += static_cast<char>(1);
      bits += static_cast<char>(indices[static_cast<size_t>(y) * w + x]);
    }
    bits += std::string("\0\0", 2);
  }
  bits += std::string("\0\1", 2);
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(palette.size());
  std::string s = "BM";
  Put32(s, offset + static_cast<std::uint32_t>(bits.size()));
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 8);
  Put32(s, 1);  // BI_RLE8
  Put32(s, static_cast<std::uint32_t>(bits.size()));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, static_cast<std::uint32_t>(palette.size()));
  Put32(s, 0);
  for (std::uint32_t c : palette) Put32(s, c & 0x00FFFFFFu);  // B G R 0
  return s + bits;
}

// A DDS header (128 bytes with the magic) followed by `payload`.
struct DdsHeader {
  std::uint32_t size = 124, flags = 0x1007, height = 0, width = 0, pitch = 0, depth = 0,
                mips = 1;
  std::uint32_t pfSize = 32, pfFlags = 0, fourCc = 0, bitCount = 0, r = 0, g = 0, b = 0, a = 0;
  std::uint32_t caps = 0x1000, caps2 = 0;
};

inline std::string Dds(const DdsHeader& h, const std::string& payload) {
  std::string s = "DDS ";
  for (std::uint32_t v : {h.size, h.flags, h.height, h.width, h.pitch, h.depth, h.mips}) Put32(s, v);
  for (int i = 0; i < 11; ++i) Put32(s, 0);
  for (std::uint32_t v : {h.pfSize, h.pfFlags, h.fourCc, h.bitCount, h.r, h.g, h.b, h.a}) Put32(s, v);
  for (std::uint32_t v : {h.caps, h.caps2, 0u, 0u, 0u}) Put32(s, v);
  return s + payload;
}

inline std::uint32_t FourCc(const char* c) {
  return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
         static_cast<std::uint32_t>(c[2]) << 16 | static_cast<std::uint32_t>(c[3]) << 24;
}

inline DdsHeader CompressedHeader(const char* fourCc, int w, int h) {
  DdsHeader d;
  d.width = static_cast<std::uint32_t>(w);
  d.height = static_cast<std::uint32_t>(h);
  d.pfFlags = 0x4;
  d.fourCc = FourCc(fourCc);
  return d;
}

// 32-bit A8R8G8B8 (or, with `abgr`, A8B8G8R8) with alpha.
inline std::string Dds32(int w, int h, const std::vector<std::uint32_t>& argb, bool abgr = false) {
  DdsHeader d;
  d.width = static_cast<std::uint32_t>(w);
  d.height = static_cast<std::uint32_t>(h);
  d.pitch = static_cast<std::uint32_t>(w * 4);
  d.pfFlags = 0x41;
  d.bitCount = 32;
  d.a = 0xFF000000u;
  d.g = 0x0000FF00u;
  d.r = abgr ? 0x000000FFu : 0x00FF0000u;
  d.b = abgr ? 0x00FF0000u : 0x000000FFu;
  std::string payload;
  for (std::uint32_t p : argb) {
    if (abgr) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    Put32(payload, p);
  }
  return Dds(d, payload);
}

}  // namespace imagefiles
