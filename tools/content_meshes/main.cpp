// Writes the demo meshes' textures: uncompressed 24-bit BMP files, drawn from
// a few rules so the content stays readable as source.
//
//   content_meshes tank <out.bmp>   olive armour plates with dark seams

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& b, std::uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// rgb[y][x] from the top row; BMP stores rows bottom-up, padded to 4 bytes.
bool WriteBmp(const char* path, int w, int h, const std::vector<std::uint32_t>& rgb) {
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  std::vector<unsigned char> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + rowBytes * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, rowBytes * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = rgb[y * w + x];
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
    }
    for (int p = w * 3; p < rowBytes; ++p) b.push_back(0);
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

std::uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

std::vector<std::uint32_t> TankPlates(int size) {
  std::vector<std::uint32_t> px(size * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Four plates per side, each a little lighter towards its top-left.
      const int px0 = x % (size / 4), py0 = y % (size / 4);
      const bool seam = px0 == 0 || py0 == 0;
      const bool rivet = (px0 == 2 || px0 == size / 4 - 3) && (py0 == 2 || py0 == size / 4 - 3);
      const int shade = 12 - (px0 + py0) / 3;
      // A faint diagonal wear pattern breaks up the flat colour.
      const int wear = ((x * 7 + y * 13) % 11 == 0) ? -10 : 0;
      int r = 104 + shade + wear, g = 118 + shade + wear, b = 70 + shade / 2 + wear;
      if (seam) r = 52, g = 58, b = 36;
      if (rivet) r = 150, g = 160, b = 120;
      px[y * size + x] = Rgb(r, g, b);
    }
  }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "tank") == 0) {
    const int size = 64;
    if (!WriteBmp(argv[2], size, size, TankPlates(size))) {
      std::fprintf(stderr, "content_meshes: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: content_meshes tank <out.bmp>\n");
  return 2;
}
