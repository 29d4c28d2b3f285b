// The image decoders: DDS by our own reader (checked against libsquish), the
// stb_image formats, and the BMP variants left to SDL.
#include <gtest/gtest.h>
#include <squish.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ImageLoader.h"
#include "tests/unit/ImageFiles.h"

namespace {

using gfx::CompressedFormat;
using platform::DecodedImage;

// A test picture with gradients, a hard edge and varied alpha.
std::vector<std::uint32_t> Picture(int w, int h, bool withAlpha) {
  std::vector<std::uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = withAlpha ? (x * 255 / (w - 1)) : 255;
      const int r = x * 16 % 256, g = y * 20 % 256, b = (x < w / 2) ? 30 : 220;
      px.push_back(static_cast<std::uint32_t>(a) << 24 | r << 16 | g << 8 | b);
    }
  return px;
}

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

std::vector<std::uint32_t> FromRgba(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < rgba.size(); i += 4)
    out.push_back(static_cast<std::uint32_t>(rgba[i + 3]) << 24 | rgba[i] << 16 |
                  rgba[i + 1] << 8 | rgba[i + 2]);
  return out;
}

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
  std::string blocks(static_cast<size_t>(squish::GetStorageRequirements(c.width, c.height, c.squishFlag)), '\0');
  squish::CompressImage(rgba.data(), c.width, c.height, blocks.data(), c.squishFlag);
  auto header = imagefiles::CompressedHeader(c.fourCc, c.width, c.height);
  header.mips = 3;  // lower levels follow; only the top one is read
  const std::string file = imagefiles::Dds(header, blocks + std::string(64, '\x55'));

  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(file, img));
  EXPECT_TRUE(img.compressed);
  EXPECT_EQ(img.format, c.format);
  EXPECT_EQ(img.width, c.width);
  EXPECT_EQ(img.height, c.height);
  EXPECT_EQ(img.blocks, blocks);

  std::vector<std::uint8_t> expected(static_cast<size_t>(c.width) * c.height * 4);
  squish::DecompressImage(expected.data(), c.width, c.height, blocks.data(), c.squishFlag);
  std::vector<std::uint32_t> ours;
  ASSERT_TRUE(platform::DecodeCompressed(img.format, img.width, img.height, img.blocks.data(),
                                         img.blocks.size(), ours));
  EXPECT_EQ(ours, FromRgba(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DdsCompressedTest,
    ::testing::Values(DxtCase{"DXT1", squish::kDxt1, CompressedFormat::Dxt1, 16, 8},
                      DxtCase{"DXT3", squish::kDxt3, CompressedFormat::Dxt3, 8, 8},
                      DxtCase{"DXT5", squish::kDxt5, CompressedFormat::Dxt5, 16, 12},
                      // Not a multiple of four: the edge blocks are partly used.
                      DxtCase{"DXT5", squish::kDxt5, CompressedFormat::Dxt5, 6, 5},
                      DxtCase{"DXT1", squish::kDxt1, CompressedFormat::Dxt1, 3, 2}));

TEST(DdsTest, Dxt1ThreeColourModeGivesTransparentBlack) {
  // c0 <= c1 selects the three-colour mode; index 3 is transparent black.
  std::string block = {'\x00', '\x00', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(platform::DecodeCompressed(CompressedFormat::Dxt1, 4, 4, block.data(), 8, px));
  for (std::uint32_t p : px) EXPECT_EQ(p, 0x00000000u);
}

TEST(DdsTest, Uncompressed32BitInEitherChannelOrder) {
  const auto px = Picture(5, 3, true);
  for (bool abgr : {false, true}) {
    DecodedImage img;
    ASSERT_TRUE(platform::DecodeImage(imagefiles::Dds32(5, 3, px, abgr), img)) << abgr;
    EXPECT_FALSE(img.compressed);
    EXPECT_EQ(img.argb, px) << abgr;
  }
  // Without the alpha flag the texels are opaque.
  imagefiles::DdsHeader h;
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
  const auto rgba = ToRgba(Picture(8, 8, true));
  std::string blocks(static_cast<size_t>(squish::GetStorageRequirements(8, 8, squish::kDxt5)), '\0');
  squish::CompressImage(rgba.data(), 8, 8, blocks.data(), squish::kDxt5);
  const std::vector<std::string> files = {
      imagefiles::Dds(imagefiles::CompressedHeader("DXT5", 8, 8), blocks),
      imagefiles::Dds32(4, 4, Picture(4, 4, true))};
  for (const std::string& file : files) {
    DecodedImage img;
    ASSERT_TRUE(platform::DecodeImage(file, img));
    for (size_t n = 0; n < file.size(); ++n) {
      const std::string cut(file.data(), n);
      EXPECT_FALSE(platform::DecodeImage(cut, img)) << n;
    }
  }
}

TEST(DdsTest, LyingOrUnsupportedHeadersAreRefused) {
  const std::string payload(4096, '\0');
  struct Case {
    const char* what;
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
  const std::vector<std::uint32_t> px = {0xFF000000u, 0xFF112233u, 0xFFFFFFFFu,
                                         0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  DecodedImage img;
  ASSERT_TRUE(platform::DecodeImage(imagefiles::Bmp24(3, 2, px), img));
  EXPECT_EQ(img.argb, px);
}

TEST(ImageLoaderTest, RunLengthBmpIsReadThroughTheSecondDecoder) {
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
  DecodedImage img;
  for (const std::string& bytes : {std::string(), std::string("hello"), std::string("BM\x10\0", 4),
                                  std::string("DDS ")}) {
    EXPECT_FALSE(platform::DecodeImage(bytes, img)) << bytes.size();
    EXPECT_TRUE(img.argb.empty());
  }
}

}  // namespace
