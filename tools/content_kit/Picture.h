#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace content {

inline std::uint32_t Argb(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}
inline std::uint32_t Rgb(int r, int g, int b) { return Argb(255, r, g, b); }

// A picture in 0xAARRGGBB texels, top row first.
struct Picture {
  Picture(int w, int h) : width(w), height(h), argb(static_cast<size_t>(w) * h, 0) {}
  int width, height;
  std::vector<std::uint32_t> argb;
  std::uint32_t& At(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  void Fill(std::uint32_t c) { argb.assign(argb.size(), c); }
  // Fills the rectangle [x0, x1) x [y0, y1), clipped to the picture.
  void FillRect(int x0, int y0, int x1, int y1, std::uint32_t c);
};

// Uncompressed 32-bit TGA (alpha kept), stored top row first.
std::string TgaBytes(const Picture& p);
// Uncompressed 24-bit BMP (alpha dropped), rows bottom-up and padded.
std::string BmpBytes(const Picture& p);
// Uncompressed 32-bit A8R8G8B8 DDS.
std::string DdsBytes(const Picture& p);

// Writes the picture in the format its file name ends with (.tga, .bmp, .dds).
bool WritePicture(const std::filesystem::path& path, const Picture& p,
                  const char* tool = "content");

}  // namespace content
