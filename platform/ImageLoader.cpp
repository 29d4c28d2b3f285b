#include "platform/ImageLoader.h"

#include <SDL.h>

#include <climits>
#include <cstring>

// Debian's libstb provides the compiled implementation; only the declarations
// are included here.
#include <stb/stb_image.h>

namespace platform {

namespace {

// Larger than any texture the game has; refusing beyond it keeps a lying
// header from asking for gigabytes.
constexpr int kMaxSide = 8192;

bool SideOk(long long v) { return v > 0 && v <= kMaxSide; }

std::uint32_t Le32(const std::string& b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool DecodeWithStb(const std::string& bytes, DecodedImage& out) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return false;
  if (!SideOk(w) || !SideOk(h)) return false;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) return false;
  if (!SideOk(w) || !SideOk(h)) {
    stbi_image_free(pixels);
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  out.argb.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + i * 4;
    out.argb[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                  static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
  stbi_image_free(pixels);
  out.width = w;
  out.height = h;
  return true;
}

// The BMP variants stb_image refuses (RLE4/RLE8, unusual header sizes).
bool DecodeWithSdlBmp(const std::string& bytes, DecodedImage& out) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return false;
  bool ok = SideOk(s->w) && SideOk(s->h);
  if (ok) {
    out.width = s->w;
    out.height = s->h;
    out.argb.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      std::memcpy(out.argb.data() + static_cast<std::size_t>(y) * s->w,
                  static_cast<const unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                  static_cast<std::size_t>(s->w) * 4);
    }
    SDL_UnlockSurface(s);
  }
  SDL_FreeSurface(s);
  return ok;
}

// --- DDS

constexpr std::size_t kDdsHeaderEnd = 128;  // magic + 124-byte header
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfFourCc = 0x4, kPfRgb = 0x40;
constexpr std::uint32_t kCaps2Cubemap = 0x200, kCaps2Volume = 0x200000;

constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The bit position of a whole-byte channel mask, or -1.
int ByteShift(std::uint32_t mask) {
  for (int s = 0; s < 32; s += 8)
    if (mask == 0xFFu << s) return s;
  return -1;
}

// --- DXT decoding

struct Rgb {
  int r, g, b;
};

Rgb Expand565(std::uint32_t c) {
  const int r = static_cast<int>(c >> 11 & 0x1F), g = static_cast<int>(c >> 5 & 0x3F),
            b = static_cast<int>(c & 0x1F);
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

std::uint32_t Pack(int a, const Rgb& c) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

// One 8-byte colour block into 16 texels. Only DXT1 has the three-colour
// mode with transparent black.
void DecodeColourBlock(const unsigned char* p, bool dxt1, std::uint32_t out[16]) {
  const std::uint32_t c0 = p[0] | p[1] << 8, c1 = p[2] | p[3] << 8;
  Rgb pal[4] = {Expand565(c0), Expand565(c1), {}, {}};
  int alpha[4] = {255, 255, 255, 255};
  if (!dxt1 || c0 > c1) {
    pal[2] = {(2 * pal[0].r + pal[1].r) / 3, (2 * pal[0].g + pal[1].g) / 3,
              (2 * pal[0].b + pal[1].b) / 3};
    pal[3] = {(pal[0].r + 2 * pal[1].r) / 3, (pal[0].g + 2 * pal[1].g) / 3,
              (pal[0].b + 2 * pal[1].b) / 3};
  } else {
    pal[2] = {(pal[0].r + pal[1].r) / 2, (pal[0].g + pal[1].g) / 2, (pal[0].b + pal[1].b) / 2};
    pal[3] = {0, 0, 0};
    alpha[3] = 0;
  }
  const std::uint32_t bits = p[4] | p[5] << 8 | p[6] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    const int idx = static_cast<int>(bits >> (2 * i) & 3);
    out[i] = Pack(alpha[idx], pal[idx]);
  }
}

void SetAlpha(std::uint32_t& texel, int a) {
  texel = (texel & 0x00FFFFFFu) | static_cast<std::uint32_t>(a) << 24;
}

}  // namespace

std::size_t CompressedSize(gfx::CompressedFormat format, int width, int height) {
  if (!SideOk(width) || !SideOk(height)) return 0;
  const std::size_t block = format == gfx::CompressedFormat::Dxt1 ? 8 : 16;
  return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) *
         block;
}

bool DecodeCompressed(gfx::CompressedFormat format, int width, int height, const void* data,
                      std::size_t size, std::vector<std::uint32_t>& argb) {
  const std::size_t need = CompressedSize(format, width, height);
  if (need == 0 || !data || size < need) return false;
  argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const auto* p = static_cast<const unsigned char*>(data);
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      std::uint32_t texels[16];
      if (format == gfx::CompressedFormat::Dxt1) {
        DecodeColourBlock(p, true, texels);
        p += 8;
      } else if (format == gfx::CompressedFormat::Dxt3) {
        DecodeColourBlock(p + 8, false, texels);
        for (int i = 0; i < 16; ++i) SetAlpha(texels[i], (p[i / 2] >> (4 * (i % 2)) & 0xF) * 17);
        p += 16;
      } else {
        DecodeColourBlock(p + 8, false, texels);
        const int a0 = p[0], a1 = p[1];
        int pal[8] = {a0, a1};
        if (a0 > a1) {
          for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
          for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
          pal[6] = 0;
          pal[7] = 255;
        }
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(p[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) SetAlpha(texels[i], pal[bits >> (3 * i) & 7]);
        p += 16;
      }
      for (int i = 0; i < 16; ++i) {
        const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < width && y < height)
          argb[static_cast<std::size_t>(y) * width + x] = texels[i];
      }
    }
  }
  return true;
}

bool ReadDds(const std::string& bytes, DecodedImage& out) {
  out = DecodedImage{};
  if (bytes.size() < kDdsHeaderEnd || bytes.compare(0, 4, "DDS ") != 0) return false;
  // Header fields by their offsets in the file.
  const std::uint32_t headerSize = Le32(bytes, 4);
  const std::uint32_t height = Le32(bytes, 12), width = Le32(bytes, 16);
  const std::uint32_t depth = Le32(bytes, 24);
  const std::uint32_t pfSize = Le32(bytes, 76), pfFlags = Le32(bytes, 80);
  const std::uint32_t fourCc = Le32(bytes, 84), bitCount = Le32(bytes, 88);
  const std::uint32_t rMask = Le32(bytes, 92), gMask = Le32(bytes, 96), bMask = Le32(bytes, 100),
                      aMask = Le32(bytes, 104);
  const std::uint32_t caps2 = Le32(bytes, 112);
  if (headerSize != 124 || pfSize != 32) return false;
  if (!SideOk(width) || !SideOk(height)) return false;
  if (caps2 & (kCaps2Cubemap | kCaps2Volume) || depth > 1) return false;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const std::size_t available = bytes.size() - kDdsHeaderEnd;

  if (pfFlags & kPfFourCc) {
    gfx::CompressedFormat format;
    if (fourCc == FourCc('D', 'X', 'T', '1')) format = gfx::CompressedFormat::Dxt1;
    else if (fourCc == FourCc('D', 'X', 'T', '3')) format = gfx::CompressedFormat::Dxt3;
    else if (fourCc == FourCc('D', 'X', 'T', '5')) format = gfx::CompressedFormat::Dxt5;
    else return false;  // DXT2/4 (premultiplied), DX10 and the rest
    const std::size_t need = CompressedSize(format, w, h);
    if (need == 0 || available < need) return false;
    out.width = w;
    out.height = h;
    out.compressed = true;
    out.format = format;
    out.blocks.assign(bytes, kDdsHeaderEnd, need);
    return true;
  }
  if (!(pfFlags & kPfRgb) || bitCount != 32) return false;
  const int rs = ByteShift(rMask), gs = ByteShift(gMask), bs = ByteShift(bMask);
  const bool hasAlpha = (pfFlags & kPfAlphaPixels) != 0;
  const int as = hasAlpha ? ByteShift(aMask) : -1;
  if (rs < 0 || gs < 0 || bs < 0 || (hasAlpha && as < 0)) return false;
  if (rs == gs || rs == bs || gs == bs || (hasAlpha && (as == rs || as == gs || as == bs)))
    return false;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (available / 4 < count) return false;
  out.width = w;
  out.height = h;
  out.argb.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = Le32(bytes, kDdsHeaderEnd + i * 4);
    const std::uint32_t a = hasAlpha ? (v >> as & 0xFF) : 0xFF;
    out.argb[i] = a << 24 | (v >> rs & 0xFF) << 16 | (v >> gs & 0xFF) << 8 | (v >> bs & 0xFF);
  }
  return true;
}

bool DecodeImage(const std::string& bytes, DecodedImage& out) {
  out = DecodedImage{};
  if (bytes.size() >= 4 && bytes.compare(0, 4, "DDS ") == 0) return ReadDds(bytes, out);
  if (DecodeWithStb(bytes, out)) return true;
  out = DecodedImage{};
  if (DecodeWithSdlBmp(bytes, out)) return true;
  out = DecodedImage{};
  return false;
}

}  // namespace platform
