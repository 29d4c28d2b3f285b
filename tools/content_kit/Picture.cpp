/*
 * Paints clipped rectangles and encodes a picture as TGA, BMP or DDS bytes. WritePicture picks the
 * encoder by file extension and hands the result to WriteFile. Put16 and Put32 write
 * little-endian, so a 0xAARRGGBB texel lands in the file as B, G, R, A.
 */
#include "Picture.h"

#include <algorithm>
#include <cstdio>

#include "ContentFiles.h"

namespace content {

void Picture::FillRect(int x0, int y0, int x1, int y1, std::uint32_t c) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) At(x, y) = c;
}

std::string TgaBytes(const Picture& p) {
  // Header bytes left at zero mean no image id, no colour map and an origin of 0, 0.
  std::string b(18, '\0');
  b[2] = 2;  // uncompressed true colour
  b[12] = static_cast<char>(p.width & 0xFF);
  b[13] = static_cast<char>(p.width >> 8);
  b[14] = static_cast<char>(p.height & 0xFF);
  b[15] = static_cast<char>(p.height >> 8);
  b[16] = 32;
  b[17] = 0x28;  // 8 alpha bits, top row first
  for (std::uint32_t c : p.argb) Put32(b, c);  // B, G, R, A
  return b;
}

std::string BmpBytes(const Picture& p) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16, a width
  // of 160 needs exactly 480.
  const std::uint32_t rowBytes = (p.width * 3 + 3) / 4 * 4;
  std::string b = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the pixels.
  Put32(b, 54 + rowBytes * p.height);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, p.width);
  // A positive height declares the rows as bottom-up, which the loop below must match.
  Put32(b, p.height);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, rowBytes * p.height);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      b += static_cast<char>(c & 0xFF);
      b += static_cast<char>((c >> 8) & 0xFF);
      b += static_cast<char>((c >> 16) & 0xFF);
    }
    b.append(rowBytes - p.width * 3, '\0');
  }
  return b;
}

std::string DdsBytes(const Picture& p) {
  std::string b = "DDS ";
  Put32(b, 124);                           // header size
  Put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8);  // caps, height, width, pixel format, pitch
  Put32(b, p.height);
  Put32(b, p.width);
  Put32(b, p.width * 4);  // pitch
  Put32(b, 0);            // depth
  Put32(b, 0);            // mip levels
  b.append(44, '\0');     // reserved
  Put32(b, 32);           // pixel format size
  Put32(b, 0x40 | 0x1);   // RGB with alpha pixels
  Put32(b, 0);            // no FourCC
  Put32(b, 32);
  // The masks for red, green, blue and alpha match the texel layout, so texels are copied
  // unchanged.
  Put32(b, 0x00FF0000);
  Put32(b, 0x0000FF00);
  Put32(b, 0x000000FF);
  Put32(b, 0xFF000000);
  Put32(b, 0x1000);  // caps: texture
  b.append(16, '\0');
  for (std::uint32_t c : p.argb) Put32(b, c);
  return b;
}

bool WritePicture(const std::filesystem::path& path, const Picture& p, const char* tool) {
  std::string ext = path.extension().string();
  // Lower-cased so that .TGA and .tga are treated alike.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".tga") return WriteFile(path, TgaBytes(p), tool);
  if (ext == ".bmp") return WriteFile(path, BmpBytes(p), tool);
  if (ext == ".dds") return WriteFile(path, DdsBytes(p), tool);
  std::fprintf(stderr, "%s: no picture format for %s\n", tool, path.string().c_str());
  return false;
}

}  // namespace content
