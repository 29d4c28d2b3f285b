// Writes the demo meshes' textures: uncompressed 24-bit BMP files, drawn from
// a few rules so the content stays readable as source.
//
//   content_meshes tank <out.bmp>   olive armour plates with dark seams

#include "Picture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using content::Rgb;

content::Picture TankPlates(int size) {
  content::Picture px(size, size);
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
      px.At(x, y) = Rgb(r, g, b);
    }
  }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "tank") == 0) {
    const int size = 64;
    return content::WritePicture(argv[2], TankPlates(size), "content_meshes") ? 0 : 1;
  }
  std::fprintf(stderr, "usage: content_meshes tank <out.bmp>\n");
  return 2;
}
