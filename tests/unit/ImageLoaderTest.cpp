// The image decoders: DDS by our own reader (checked against libsquish), the
// stb_image formats, and the BMP variants left to SDL.
#include <gtest/gtest.h>
#include <squish.h>
#include <stb/stb_image_write.h>

#include <jpeglib.h>

#include <ctime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ImageLoader.h"
#include "tests/unit/AllocationBudget.h"
#include "tests/unit/ImageFiles.h"

namespace {

using gfx::CompressedFormat;
using platform::DecodedImage;

// A test picture with gradients, a hard edge and varied alpha.
std::vector<std::uint32_t> Picture(int w, int h, bool withAlpha) {
  // Alpha runs from 0 in the first column to 255 in the last, so a width of 5 gives 0, 63, 127,
  // 191 and 255. The division by w - 1 means that a picture with alpha must be at least two pixels
  // wide.
  std::vector<std::uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = withAlpha ? (x * 255 / (w - 1)) : 255;
      const int r = x * 16 % 256, g = y * 20 % 256, b = (x < w / 2) ? 30 : 220;
      // Alpha is made unsigned before the shift, because 255 << 24 does not fit a signed int.
      px.push_back(static_cast<std::uint32_t>(a) << 24 | r << 16 | g << 8 | b);
    }
  return px;
}

// Packed pixels become bytes in the order R, G, B, A, which squish and the stb writers take:
// 0xFF112233 gives 11 22 33 FF.
std::vector<std::uint8_t> ToRgba(const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t p : argb) {
    out.push_back(p >> 16 & 0xFF);
    out.push_back(p >> 8 & 0xFF);
    out.push_back(p & 0xFF);
    out.push_back(p >> 24);
  }
  return out;
}

// Exact inverse of ToRgba. The loop reads four bytes at a time, so the size must be a multiple of
// four.
std::vector<std::uint32_t> FromRgba(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < rgba.size(); i += 4)
    out.push_back(static_cast<std::uint32_t>(rgba[i + 3]) << 24 | rgba[i] << 16 |
                  rgba[i + 1] << 8 | rgba[i + 2]);
  return out;
}

// One compressed file to try. The first three fields must name the same codec, since one goes into
// the header, one drives squish and one is what the reader must report.
struct DxtCase {
  const char* fourCc;
  int squishFlag;
  CompressedFormat format;
  int width, height;
};

class DdsCompressedTest : public ::testing::TestWithParam<DxtCase> {};

// squish encodes, our reader hands the blocks on unchanged, and our decoder
// (used for the colour key and without S3TC) agrees with squish's.
TEST_P(DdsCompressedTest, ReadsTheTopLevelAndDecodesAsSquishDoes) {
  const DxtCase c = GetParam();
  const auto rgba = ToRgba(Picture(c.width, c.height, true));
  // Storage is counted in whole 4 x 4 blocks of 8 bytes for DXT1 and 16 for DXT3 and DXT5. A 6 x 5
  // DXT5 picture therefore takes 2 x 2 blocks, 64 bytes.
  std::string blocks(static_cast<size_t>(squish::GetStorageRequirements(c.width, c.height, c.squishFlag)), '\0');
  squish::CompressImage(rgba.data(), c.width, c.height, blocks.data(), c.squishFlag);
  auto header = imagefiles::CompressedHeader(c.fourCc, c.width, c.height);
  header.mips = 3;  // lower levels follow; only the top one is read
  // The 64 filler bytes stand where the lower levels would be. A reader that took the whole rest
  // of the file as the top level would fail the comparison of the blocks below.
  const std::string file = imagefiles::Dds(header, blocks + std::string(64, '\x55'));

  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(file, img));
  EXPECT_TRUE(img.compressed);
  EXPECT_EQ(img.format, c.format);
  EXPECT_EQ(img.width, c.width);
  EXPECT_EQ(img.height, c.height);
  EXPECT_EQ(img.blocks, blocks);

  // DXT loses detail, so the decoded pixels cannot be compared with the source picture. Both
  // decoders get the same blocks instead and must agree on every pixel.
  std::vector<std::uint8_t> expected(static_cast<size_t>(c.width) * c.height * 4);
  squish::DecompressImage(expected.data(), c.width, c.height, blocks.data(), c.squishFlag);
  std::vector<std::uint32_t> ours;
  ASSERT_TRUE(platform::DecodeCompressed(img.format, img.width, img.height, img.blocks.data(),
                                         img.blocks.size(), ours));
  EXPECT_EQ(ours, FromRgba(expected));
}

// Each entry runs as a test of its own. The 3 x 2 picture is smaller than one block, so its
// storage is a single 8-byte block of which six texels count.
INSTANTIATE_TEST_SUITE_P(
    Formats, DdsCompressedTest,
    ::testing::Values(DxtCase{"DXT1", squish::kDxt1, CompressedFormat::Dxt1, 16, 8},
                      DxtCase{"DXT3", squish::kDxt3, CompressedFormat::Dxt3, 8, 8},
                      DxtCase{"DXT5", squish::kDxt5, CompressedFormat::Dxt5, 16, 12},
                      // Not a multiple of four: the edge blocks are partly used.
                      DxtCase{"DXT5", squish::kDxt5, CompressedFormat::Dxt5, 6, 5},
                      DxtCase{"DXT1", squish::kDxt1, CompressedFormat::Dxt1, 3, 2}));

// The colours are stored low byte first, so the block holds c0 = 0x0000 and c1 = 0xFFFF. The last
// four bytes are all ones, which makes each of the sixteen two-bit indices 3.
TEST(DdsTest, Dxt1ThreeColourModeGivesTransparentBlack) {
  // c0 <= c1 selects the three-colour mode; index 3 is transparent black.
  std::string block = {'\x00', '\x00', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(platform::DecodeCompressed(CompressedFormat::Dxt1, 4, 4, block.data(), 8, px));
  for (std::uint32_t p : px) EXPECT_EQ(p, 0x00000000u);
}

TEST(DdsTest, Uncompressed32BitInEitherChannelOrder) {
  // With abgr set, Dds32 swaps red and blue in the payload as well as in the masks, storing
  // 0xFF112233 as 0xFF332211. Both files describe the same picture, so a reader that ignored the
  // masks would fail the second round.
  const auto px = Picture(5, 3, true);
  for (bool abgr : {false, true}) {
    DecodedImage img;
    ASSERT_TRUE(platform::DecodeImage(imagefiles::Dds32(5, 3, px, abgr), img)) << abgr;
    EXPECT_FALSE(img.compressed);
    EXPECT_EQ(img.argb, px) << abgr;
  }
  // Without the alpha flag the texels are opaque.
  imagefiles::DdsHeader h;
  // The payload has a zero top byte and the header no alpha mask. The expected 0xFF can only come
  // from the reader filling it in.
  h.width = 1;
  h.height = 1;
  h.pfFlags = 0x40;
  h.bitCount = 32;
  h.r = 0xFF0000;
  h.g = 0xFF00;
  h.b = 0xFF;
  std::string payload;
  imagefiles::Put32(payload, 0x00123456);
  DecodedImage img;
  ASSERT_TRUE(platform::ReadDds(imagefiles::Dds(h, payload), img));
  EXPECT_EQ(img.argb, std::vector<std::uint32_t>{0xFF123456u});
}

// Every prefix of a valid file is refused cleanly (the sanitizer build
// watches for reads past the end).
TEST(DdsTest, EveryTruncationIsRefused) {
  // An 8 x 8 DXT5 picture is four blocks, 64 bytes, so the compressed file has 192 bytes with its
  // header. The 4 x 4 uncompressed one has the same length, and the cuts fall in the magic, the
  // header and the pixels of both.
  const auto rgba = ToRgba(Picture(8, 8, true));
  std::string blocks(static_cast<size_t>(squish::GetStorageRequirements(8, 8, squish::kDxt5)), '\0');
  squish::CompressImage(rgba.data(), 8, 8, blocks.data(), squish::kDxt5);
  const std::vector<std::string> files = {
      imagefiles::Dds(imagefiles::CompressedHeader("DXT5", 8, 8), blocks),
      imagefiles::Dds32(4, 4, Picture(4, 4, true))};
  for (const std::string& file : files) {
    DecodedImage img;
    // The whole file must decode first, otherwise the refusals below would prove nothing about the
    // cutting.
    ASSERT_TRUE(platform::DecodeImage(file, img));
    for (size_t n = 0; n < file.size(); ++n) {
      // A copy of exactly n bytes is passed, not a view into the full file, so that a read past
      // the cut leaves the string's own data and the sanitizer can notice it.
      const std::string cut(file.data(), n);
      EXPECT_FALSE(platform::DecodeImage(cut, img)) << n;
    }
  }
}

TEST(DdsTest, LyingOrUnsupportedHeadersAreRefused) {
  // A 16 x 16 DXT1 level needs 16 blocks, 128 bytes, so 4096 bytes are plenty for the unchanged
  // header. Only \"width past the data\" relies on the amount: 1024 x 4 blocks of 8 bytes are
  // 32768.
  const std::string payload(4096, '\0');
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(imagefiles::DdsHeader&);
  };
  const Case cases[] = {
      {"header size", [](imagefiles::DdsHeader& h) { h.size = 100; }},
      {"pixel format size", [](imagefiles::DdsHeader& h) { h.pfSize = 0; }},
      {"zero width", [](imagefiles::DdsHeader& h) { h.width = 0; }},
      {"huge width", [](imagefiles::DdsHeader& h) { h.width = 0x40000000; }},
      {"width past the data", [](imagefiles::DdsHeader& h) { h.width = 4096; }},
      {"negative height", [](imagefiles::DdsHeader& h) { h.height = 0xFFFFFFF0u; }},
      {"premultiplied DXT2", [](imagefiles::DdsHeader& h) { h.fourCc = imagefiles::FourCc("DXT2"); }},
      {"DX10 extension", [](imagefiles::DdsHeader& h) { h.fourCc = imagefiles::FourCc("DX10"); }},
      {"cube map", [](imagefiles::DdsHeader& h) { h.caps2 = 0xFE00; }},
      {"volume", [](imagefiles::DdsHeader& h) { h.caps2 = 0x200000; h.depth = 4; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid header, so a refusal is due to that one change and not
    // to an earlier one.
    auto h = imagefiles::CompressedHeader("DXT1", 16, 16);
    c.change(h);
    DecodedImage img;
    EXPECT_FALSE(platform::DecodeImage(imagefiles::Dds(h, payload), img)) << c.what;
  }
  // Uncompressed layouts other than whole-byte 32-bit channels.
  struct RgbCase {
    const char* what;
    std::uint32_t flags, bits, r, g, b, a;
  };
  const RgbCase rgbCases[] = {
      {"24-bit", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0},
      {"16-bit 565", 0x40, 16, 0xF800, 0x7E0, 0x1F, 0},
      {"10-bit channels", 0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
      {"two channels on one byte", 0x40, 32, 0xFF0000, 0xFF0000, 0xFF, 0},
      {"luminance", 0x20000, 8, 0xFF, 0, 0, 0},
  };
  for (const RgbCase& c : rgbCases) {
    imagefiles::DdsHeader h;
    // At 4 x 4 even 32 bits per pixel need just 64 bytes, so none of these layouts is refused for
    // lack of data.
    h.width = h.height = 4;
    h.pfFlags = c.flags;
    h.bitCount = c.bits;
    h.r = c.r;
    h.g = c.g;
    h.b = c.b;
    h.a = c.a;
    DecodedImage img;
    EXPECT_FALSE(platform::DecodeImage(imagefiles::Dds(h, payload), img)) << c.what;
  }
}

TEST(ImageLoaderTest, TgaEitherRowOrderComesOutTopRowFirst) {
  // Tga() reverses the stored rows and clears the 0x20 bit of the descriptor together. The two
  // rows differ in green, 0 and 20, so a picture left upside down would be noticed.
  const auto px = Picture(3, 2, true);
  for (bool topFirst : {true, false}) {
    DecodedImage img;
    ASSERT_TRUE(platform::DecodeImage(imagefiles::Tga(3, 2, px, topFirst), img));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.argb, px) << topFirst;
  }
}

TEST(ImageLoaderTest, Bmp24IsOpaqueTopRowFirst) {
  // Three pixels take 9 bytes and each row is padded to 12, so a reader that did not skip the
  // padding would get the upper row wrong. The pixels are opaque because 24 bits leave no room for
  // alpha.
  const std::vector<std::uint32_t> px = {0xFF000000u, 0xFF112233u, 0xFFFFFFFFu,
                                         0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(imagefiles::Bmp24(3, 2, px), img));
  EXPECT_EQ(img.argb, px);
}

TEST(ImageLoaderTest, RunLengthBmpIsReadThroughTheSecondDecoder) {
  // BmpRle8 writes the palette with a zero fourth byte, so the 0xFF alpha expected below has to be
  // supplied on reading. The second row of indices mirrors the first, which shows a wrong row
  // order.
  const std::vector<std::uint32_t> palette = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u};
  const std::vector<std::uint8_t> idx = {0, 1, 2, 2, 1, 0};
  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(imagefiles::BmpRle8(3, 2, palette, idx), img));
  ASSERT_EQ(img.width, 3);
  ASSERT_EQ(img.height, 2);
  const std::vector<std::uint32_t> expected = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u,
                                               0xFF00FF00u, 0xFFFF0000u, 0xFF000000u};
  EXPECT_EQ(img.argb, expected);
}

TEST(ImageLoaderTest, NonImagesAreRefused) {
  // One image object serves all the inputs and must still be empty after each refusal. The
  // explicit length of 4 keeps the zero byte at the end of the BMP fragment.
  DecodedImage img;
  for (const std::string& bytes : {std::string(), std::string("hello"), std::string("BM\x10\0", 4),
                                  std::string("DDS ")}) {
    EXPECT_FALSE(platform::DecodeImage(bytes, img)) << bytes.size();
    EXPECT_TRUE(img.argb.empty());
  }
}



// --- files that must not cost more than they hold

namespace bad {

using imagefiles::Put16;
using imagefiles::Put32;

// A BMP header alone (54 bytes) claiming a picture of w x h at `bits`.
std::string BmpHeaderOnly(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression = 0) {
  // File size and pixel offset are both 54, which is the 14-byte file header plus the 40-byte info
  // header. The header is consistent with itself and simply has no pixels after it.
  std::string s = "BM";
  Put32(s, 54);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  // The casts keep the bits of a negative number, so a height of -60000 is stored as its two's
  // complement. In a BMP a negative height means that the rows are stored top first.
  Put32(s, static_cast<std::uint32_t>(w));
  Put32(s, static_cast<std::uint32_t>(h));
  Put16(s, 1);
  Put16(s, static_cast<unsigned>(bits));
  Put32(s, compression);
  // These are the image size, the two resolutions and the two colour counts, all left at zero.
  for (int i = 0; i < 5; ++i) Put32(s, 0);
  return s;
}

std::string TgaHeader(int type, int w, int h, int bits) {
  // The result is the 18-byte TGA header without pixels. Type 2 is uncompressed true colour and
  // type 10 its run-length form; the final 0x28 is the same top-first descriptor that Tga()
  // writes.
  std::string s = {0, 0, static_cast<char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(s, static_cast<unsigned>(w));
  Put16(s, static_cast<unsigned>(h));
  s += static_cast<char>(bits);
  s += static_cast<char>(0x28);
  return s;
}

}  // namespace bad

// A 54-byte BMP claiming gigabytes used to have SDL allocate the whole surface
// before anything looked at the size; now the header is refused at once.
TEST(ImageLoaderTest, BmpHeaderClaimingMoreThanItHoldsIsRefusedWithoutDecoding) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first claim, 23170 x 23170 x 4 = 2147395600 bytes, still just fits a signed 32-bit int, so
  // a check for overflow alone would let it pass. The 4096 x 4096 case is within the side limit
  // and must fail for its missing 50331648 bytes. The last case keeps one of two 12-byte rows.
  const Case cases[] = {
      {"2 GB claimed", bad::BmpHeaderOnly(23170, 23170, 32)},
      {"13 GB claimed", bad::BmpHeaderOnly(60000, 60000, 32)},
      {"negative height beyond the limit", bad::BmpHeaderOnly(100, -60000, 24)},
      {"fits the limit but no pixels", bad::BmpHeaderOnly(4096, 4096, 24)},
      {"RLE8 claiming more than its runs can give", bad::BmpHeaderOnly(8192, 8192, 8, 1)},
      {"zero width", bad::BmpHeaderOnly(0, 4, 24)},
      {"one row short", imagefiles::Bmp24(3, 2, std::vector<std::uint32_t>(6, 0xFF112233u))
                            .substr(0, 54 + 12)},
  };
  for (const Case& c : cases) {
    // Half a second of clock time is ample for looking at a header, but is meant to catch a
    // decoder that first allocates and fills the claimed surface.
    const std::clock_t start = std::clock();
    DecodedImage img;
    EXPECT_FALSE(platform::DecodeImage(c.bytes, img)) << c.what;
    EXPECT_TRUE(img.argb.empty()) << c.what;
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 0.5) << c.what;
  }
}

// stb_image fills the pixels a TGA lacks with black: a bare header made a
// 8192 x 8192 picture.
TEST(ImageLoaderTest, TgaShorterThanItsHeaderSaysIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The valid file has 18 header bytes and 24 pixel bytes, so the cut below loses just one byte of
  // the last pixel.
  const std::string whole = imagefiles::Tga(3, 2, std::vector<std::uint32_t>(6, 0xFF112233u));
  // In the RLE case 0x7F announces a raw packet of 128 pixels, 512 bytes, of which 39 are there.
  // The 7-bit case has four bytes for its one pixel, so it is the depth that must be refused and
  // not the length.
  const Case cases[] = {
      {"bare 8192 x 8192 header", bad::TgaHeader(2, 8192, 8192, 32)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"RLE with too few packets", bad::TgaHeader(10, 1024, 1024, 32) + std::string(40, '\x7F')},
      {"zero height", bad::TgaHeader(2, 4, 0, 32)},
      {"depth the type cannot have", bad::TgaHeader(2, 1, 1, 7) + std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    DecodedImage img;
    EXPECT_FALSE(platform::DecodeImage(c.bytes, img)) << c.what;
  }
}

// Formats the game never loads are refused by their first bytes, even when
// whole, so no decoder of theirs is ever reached.
TEST(ImageLoaderTest, FormatsTheGameDoesNotLoadAreRefusedByTheirMagic) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Explicit lengths keep the bytes after an embedded zero, where a plain literal would end. The
  // PNM, PPM and HDR entries are one-pixel pictures, while the last two are a signature padded
  // with zeros.
  const Case cases[] = {
      {"GIF", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          36)},
      {"16-bit PNM", std::string("P5\n1 1\n65535\n\x12\x34", 15)},
      {"binary PPM", std::string("P6\n1 1\n255\n\x01\x02\x03", 14)},
      {"Radiance HDR", std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x80")},
      {"Photoshop", std::string("8BPS\x00\x01", 6) + std::string(40, '\0')},
      {"Softimage PIC", std::string("\x53\x80\xF6\x34", 4) + std::string(100, '\0')},
  };
  for (const Case& c : cases) {
    DecodedImage img;
    EXPECT_FALSE(platform::DecodeImage(c.bytes, img)) << c.what;
  }
}

namespace {
// Write callback for the stb encoders, with the output string as its context. It appends because
// an encoder may hand over its file in several pieces.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

// PNG loses nothing, so the pixels are compared exactly. The first column has alpha 0 but blue 30,
// which shows whether the colour under transparent pixels survives. The cuts try every seventh
// length and stop short of the last 12 bytes, the IEND chunk, which carries no pixel data.
TEST(ImageLoaderTest, PngKeepsEveryPixelAndAlpha) {
  const auto px = Picture(5, 3, true);
  const auto rgba = ToRgba(px);
  std::string png;
  ASSERT_TRUE(stbi_write_png_to_func(AppendBytes, &png, 5, 3, 4, rgba.data(), 5 * 4));
  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(png, img));
  EXPECT_EQ(img.width, 5);
  EXPECT_EQ(img.height, 3);
  EXPECT_EQ(img.argb, px);
  // Every truncation fails instead of giving a partial picture.
  for (size_t n = 0; n + 12 < png.size(); n += 7)
    EXPECT_FALSE(platform::DecodeImage(png.substr(0, n), img)) << n;
}

TEST(ImageLoaderTest, JpegDecodesCloseToItsSourceAndOpaque) {
  // A single flat colour keeps the JPEG error small, so a tolerance of 3 per channel is enough.
  // JPEG stores no alpha, hence the exact check for 0xFF.
  std::vector<std::uint32_t> px(16 * 8, 0xFF4080C0u);
  const auto rgba = ToRgba(px);
  std::string jpg;
  ASSERT_TRUE(stbi_write_jpg_to_func(AppendBytes, &jpg, 16, 8, 4, rgba.data(), 95));
  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(jpg, img));
  ASSERT_EQ(img.width, 16);
  ASSERT_EQ(img.height, 8);
  for (std::uint32_t p : img.argb) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 0x40, 3);
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 3);
  }
  // The first cut keeps only the two-byte start marker, the second ends among the headers and the
  // third drops half of the file.
  for (size_t n : {size_t{2}, size_t{20}, jpg.size() / 2}) {
    EXPECT_FALSE(platform::DecodeImage(jpg.substr(0, n), img)) << n;
  }
}

// A Huffman table whose sixteen counts sum past 256 codes (stb_image wrote
// past its table for this).
TEST(ImageLoaderTest, JpegWithOverlongHuffmanTableIsRefused) {
  // Start-of-image marker, followed by the marker of a Huffman table segment.
  std::string jpg("\xFF\xD8\xFF\xC4", 4);
  std::string table;
  table += '\x13';  // AC table 3
  // Sixteen counts of 255 announce 4080 codes, and the same number of symbol bytes follows.
  for (int i = 0; i < 16; ++i) table += '\xFF';
  table += std::string(16 * 255, '\x01');
  // The length counts its own two bytes: 1 + 16 + 4080 + 2 = 4099, stored high byte first as 10
  // 03. It agrees with the data, so the segment is not cut short and the counts are what is wrong
  // with it.
  const unsigned len = static_cast<unsigned>(table.size() + 2);
  jpg += static_cast<char>(len >> 8);
  jpg += static_cast<char>(len & 0xFF);
  jpg += table;
  jpg += std::string("\xFF\xD9", 2);
  DecodedImage img;
  EXPECT_FALSE(platform::DecodeImage(jpg, img));
}

// A PNG or JPEG header claiming a side beyond the limit is refused before its
// pixels are decoded.
TEST(ImageLoaderTest, PngAndJpegBeyondTheSizeLimitAreRefused) {
  // One row of 9000 pixels is past the side limit while the files stay small and whole, so neither
  // can be refused as truncated.
  std::vector<std::uint8_t> row(9000 * 4, 0x80);
  std::string png, jpg;
  ASSERT_TRUE(stbi_write_png_to_func(AppendBytes, &png, 9000, 1, 4, row.data(), 9000 * 4));
  ASSERT_TRUE(stbi_write_jpg_to_func(AppendBytes, &jpg, 9000, 1, 4, row.data(), 50));
  DecodedImage img;
  EXPECT_FALSE(platform::DecodeImage(png, img));
  EXPECT_FALSE(platform::DecodeImage(jpg, img));
}

// What a picture may cost is read from its header, before any pixel is
// decoded: the largest side, and the texels the texture budget has left.
TEST(ImageLoaderTest, TheSizeLimitsAtTheirEdgeAndOnePast) {
  struct Case {
    const char* what;
    int w, h;
    platform::ImageLimits limits;
    const char* refusal;  // empty: decoded
  };
  const platform::ImageLimits standard;
  // The budget cases allow 64 * 4 * 4 = 1024 bytes at four bytes a texel. A 64 x 4 picture uses
  // exactly that and passes; 65 x 4 needs 1040 and is refused. The side cases also try the width
  // and the height separately.
  const Case cases[] = {
      {"the largest side", platform::kMaxImageSide, 1, standard, ""},
      {"one past it", platform::kMaxImageSide + 1, 1, standard,
       "it is 4097 x 1, larger than the largest texture (4096 x 4096)"},
      {"a device's smaller largest side", 16, 1, {16, standard.maxBytes}, ""},
      {"one past the device's", 1, 17, {16, standard.maxBytes}, "it is 1 x 17, larger than the largest texture (16 x 16)"},
      {"what the budget has left", 64, 4, {4096, 64 * 4 * 4}, ""},
      {"one texel more", 65, 4, {4096, 64 * 4 * 4}, "its 65 x 4 texels (0 MB) would take the textures past their budget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> px(static_cast<std::size_t>(c.w) * c.h, 0xFF102030u);
    DecodedImage img;
    std::string why;
    // An empty refusal text makes !*c.refusal true, so the same line expects success for those
    // cases and failure for the others.
    EXPECT_EQ(platform::DecodeImage(imagefiles::Dds32(c.w, c.h, px), img, c.limits, &why), !*c.refusal);
    // Only the start of the message is compared. For a case that decodes this compares two empty
    // strings and says nothing about the message.
    EXPECT_EQ(why.substr(0, std::string(c.refusal).size()), c.refusal);
    EXPECT_EQ(img.argb.size(), *c.refusal ? 0u : px.size());
  }
}

// Every picture that cannot be decoded says why, so that a campaign author
// can tell a damaged file from a missing one.
TEST(ImageLoaderTest, EveryRefusalSaysWhy) {
  const auto px = Picture(8, 4, true);
  const auto rgba = ToRgba(px);
  std::string png, jpg;
  ASSERT_TRUE(stbi_write_png_to_func(AppendBytes, &png, 8, 4, 4, rgba.data(), 8 * 4));
  ASSERT_TRUE(stbi_write_jpg_to_func(AppendBytes, &jpg, 8, 4, 4, rgba.data(), 90));
  std::vector<std::uint8_t> row(9000 * 4, 0x80);
  std::string widePng;
  ASSERT_TRUE(stbi_write_png_to_func(AppendBytes, &widePng, 9000, 1, 4, row.data(), 9000 * 4));
  std::string flipped = png;
  // The last 12 bytes of the file are the IEND chunk and the 4 before them the checksum of the
  // IDAT chunk, so this byte still belongs to the compressed data.
  flipped[png.size() - 20] ^= 0x10;  // inside the pixel data
  std::string random;
  // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps by definition,
  // and the top byte is taken because the low bits of such a generator repeat quickly.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 8192; ++i) random += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  // Damage, size, unknown format and missing data each have their own wording, so the expected
  // text shows which check refused the file. The cut DXT1, for example, needs 4 blocks or 32 bytes
  // and has 8, and the cut TGA has 22 of its 64 pixel bytes.
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"random bytes", random, "it is no picture the game reads (PNG, JPEG, BMP, TGA, DDS)"},
      {"a GIF", "GIF89a" + std::string(40, '\0'), "it is in a picture format the game does not read"},
      {"a PNG cut short", png.substr(0, png.size() / 2), "its PNG data is damaged"},
      {"a PNG with a bit flipped", flipped, "its PNG data is damaged"},
      {"a PNG wider than a texture", widePng, "it is 9000 x 1, larger than the largest texture"},
      {"a JPEG cut short", jpg.substr(0, jpg.size() / 2), "its JPEG data is damaged"},
      {"a BMP claiming 60000 x 60000", bad::BmpHeaderOnly(60000, 60000, 32), "it is 60000 x 60000, larger"},
      {"a BMP a row short", imagefiles::Bmp24(3, 2, std::vector<std::uint32_t>(6, 0xFF112233u)).substr(0, 54 + 6),
       "its BMP header claims more pixels than the file holds"},
      {"a TGA cut short", imagefiles::Tga(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u)).substr(0, 40),
       "the file is cut short"},
      {"a DXT1 cut short", imagefiles::Dds(imagefiles::CompressedHeader("DXT1", 8, 8), std::string(8, '\0')),
       "the file is cut short"},
      {"a DXT2", imagefiles::Dds(imagefiles::CompressedHeader("DXT2", 4, 4), std::string(16, '\0')),
       "its compression is none the game reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedImage img;
    std::string why;
    EXPECT_FALSE(platform::DecodeImage(c.bytes, img, {}, &why));
    // Comparing the beginning leaves the rest of a message free to change; the full text is
    // printed when the check fails.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << why;
  }
}

}  // namespace

namespace {

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A 2 x 2 PNG with `chunk` put between its header and its pixels.
std::string PngWithChunk(const std::string& chunk) {
  const std::vector<std::uint8_t> rgba(2 * 2 * 4, 0x80);
  std::string png;
  EXPECT_TRUE(stbi_write_png_to_func(AppendBytes, &png, 2, 2, 4, rgba.data(), 2 * 4));
  constexpr std::size_t kAfterHeader = 8 + 25;
  return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

std::string Chunk(const std::string& type, const std::string& body) {
  return Be32(static_cast<std::uint32_t>(body.size())) + type + body + Be32(Crc32(type + body));
}

// What DecodeImage says of `bytes`, run where the address space may grow by
// 64 MB only (directly where that cannot be measured).
std::string RefusalWithin64Mb(const std::string& bytes) {
  const auto decode = [&bytes] {
    DecodedImage img;
    std::string why;
    return platform::DecodeImage(bytes, img, {}, &why) ? std::string("decoded") : why;
  };
  if (!budget::kMeasurable) return decode();
  return budget::RunWithin(std::size_t{64} << 20, decode).value_or("ran out of its 64 MB");
}

}  // namespace

// A chunk's length is taken from the file before libpng sees it: a header
// that claims 2 GB (libpng allocates a text, sPLT or eXIf chunk at its claimed
// length) or a chunk past the 8 MB chunk limit is refused by its length.
TEST(ImageLoaderTest, PngChunkClaimingMoreThanTheFileIsRefusedWithinABudget) {
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "eXIf", "iCCP", "vpAg", "IDAT"}) {
    SCOPED_TRACE(type);
    const std::string png = PngWithChunk(Be32(2120121893u) + type + "Title" + std::string(1, '\0') + "x");
    ASSERT_LT(png.size(), 200u);
    EXPECT_EQ(RefusalWithin64Mb(png),
              std::string("its PNG data is damaged (its ") + type +
                  " chunk claims 2120121893 bytes, more than the " +
                  std::to_string(png.size() - 8 - 25 - 8) + " left in the file)");
  }
  const std::string longText = PngWithChunk(Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(9 << 20, 'a')));
  EXPECT_EQ(RefusalWithin64Mb(longText), "its tEXt chunk is 9437192 bytes, more than 8 MB");
}

// The chunks the game has no use for are skipped, and the picture still reads.
TEST(ImageLoaderTest, PngWithTextAndUnknownChunksKeepsItsPixels) {
  const std::string png = PngWithChunk(Chunk("tEXt", "Title" + std::string(1, '\0') + "a tank") +
                                       Chunk("zTXt", "Note" + std::string(2, '\0') + "garbage") +
                                       Chunk("vpAg", std::string(9, '\0')));
  DecodedImage img;
  std::string why;
  ASSERT_TRUE(platform::DecodeImage(png, img, {}, &why)) << why;
  EXPECT_EQ(img.argb, std::vector<std::uint32_t>(4, 0x80808080u));
}

namespace {

// A progressive JPEG's header up to its first scan: `components` colour
// components at full resolution, no tables, no data.
std::string ProgressiveJpegHeader(int side, int components) {
  std::string j("\xFF\xD8\xFF\xC2", 4);
  const int sofLength = 8 + 3 * components;
  j += {static_cast<char>(sofLength >> 8), static_cast<char>(sofLength), 8, static_cast<char>(side >> 8),
        static_cast<char>(side), static_cast<char>(side >> 8), static_cast<char>(side),
        static_cast<char>(components)};
  for (int c = 0; c < components; ++c) j += {static_cast<char>(c + 1), 0x11, 0};
  j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10);
  return j + std::string(16, '\0') + "\xFF\xD9";
}

// A grey progressive JPEG of three components at full resolution (4:4:4),
// written by libjpeg.
std::string ProgressiveJpeg(int side) {
  jpeg_compress_struct ci;
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&ci, &out, &size);
  ci.image_width = ci.image_height = static_cast<JDIMENSION>(side);
  ci.input_components = 3;
  ci.in_color_space = JCS_RGB;
  jpeg_set_defaults(&ci);
  ci.comp_info[0].h_samp_factor = ci.comp_info[0].v_samp_factor = 1;
  jpeg_simple_progression(&ci);
  jpeg_set_quality(&ci, 10, TRUE);
  jpeg_start_compress(&ci, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(side) * 3, 0x80);
  while (ci.next_scanline < ci.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&ci, &r, 1);
  }
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

}  // namespace

// A progressive JPEG holds every coefficient of the picture while it decodes:
// sized from its header, bounded before libjpeg allocates it, and enough for
// the largest picture.
TEST(ImageLoaderTest, ProgressiveJpegCoefficientsAreBoundedByThePicture) {
  const std::string tenComponents = ProgressiveJpegHeader(4096, 10);
  ASSERT_LT(tenComponents.size(), 100u);
  EXPECT_EQ(RefusalWithin64Mb(tenComponents),
            "its 10 colour components would take 320 MB to decode, more than twice its texels");

  // 96 MB of coefficients for the largest side: decoded (libjpeg's own
  // memory limit had refused it as wanting a backing store).
  DecodedImage img;
  std::string why;
  ASSERT_TRUE(platform::DecodeImage(ProgressiveJpeg(platform::kMaxImageSide), img, {}, &why)) << why;
  EXPECT_EQ(img.width, platform::kMaxImageSide);
  EXPECT_EQ(img.argb[12345] >> 24, 0xFFu);
}
