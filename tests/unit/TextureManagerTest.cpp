// The texture manager: which names take the colour key, loading once per
// name, failed loads cached, Unload's lookup, and the media-file search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "engine/MediaFile.h"
#include "engine/ScreenObject.h"
#include "engine/TextureManager.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/headless/RecordingDevice.h"
#include "tests/unit/ImageFiles.h"
#include "tests/unit/TestGameFolder.h"

namespace {

using headless::RecordedTexture;

// Opaque black, nearly black, translucent black, and a colour.
const std::vector<std::uint32_t> kTexels = {0xFF000000u, 0xFF000001u, 0x80000000u, 0xFF336699u};
const std::vector<std::uint32_t> kKeyed = {0x00000000u, 0xFF000001u, 0x80000000u, 0xFF336699u};

class TextureManagerTest : public ::testing::Test {
 protected:
  TextureManagerTest() : folder(false) {
    TextureManager::Init("GameData\\Texture\\", &device);
  }
  ~TextureManagerTest() override { TextureManager::ReleaseAll(); }

  void PutTexture(const std::string& rel, const std::string& bytes) {
    folder.Put("GameData/Texture/" + rel, bytes);
  }
  const RecordedTexture* Get(const std::string& name) {
    gfx::Texture* t = reinterpret_cast<gfx::Texture*>(1);
    TextureManager::Get(&t, name);
    return static_cast<const RecordedTexture*>(t);
  }

  TestGameFolder folder;
  headless::RecordingDevice device;
};

TEST_F(TextureManagerTest, TheNameDecidesTheColourKey) {
  const std::string tga = imagefiles::Tga(4, 1, kTexels);
  struct Case {
    const char* name;      // the texture name (with '\' folders)
    const char* file;      // where it is under GameData/Texture/
    std::string bytes;
    bool keyed;
  };
  const std::vector<Case> cases = {
      {"Button\\YesButton.bmp", "Button/YesButton.bmp", imagefiles::Bmp24(4, 1, kTexels), true},
      {"Skyboard1.bmp", "Skyboard1.bmp", imagefiles::Bmp24(4, 1, kTexels), true},
      {"Number1.tga", "Number1.tga", tga, false},
      {"Icon\\Bullet.dds", "Icon/Bullet.dds", imagefiles::Dds32(4, 1, kTexels), false},
      // A substring test: a BMP with ".tga" before its extension is not keyed.
      {"Odd.tga.bmp", "Odd.tga.bmp", imagefiles::Bmp24(4, 1, kTexels), false},
      {"Odd.dds.bmp", "Odd.dds.bmp", imagefiles::Bmp24(4, 1, kTexels), false},
      // ... and case-sensitive: ".TGA" is keyed like any other name.
      {"Upper.TGA", "Upper.TGA", tga, true},
      {"Upper.DDS", "Upper.DDS", imagefiles::Dds32(4, 1, kTexels), true},
  };
  for (const Case& c : cases) {
    PutTexture(c.file, c.bytes);
    const RecordedTexture* t = Get(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    // A BMP has no alpha: every texel comes out opaque, then the key applies.
    std::vector<std::uint32_t> expected = kTexels;
    if (c.bytes.compare(0, 2, "BM") == 0)
      for (std::uint32_t& p : expected) p |= 0xFF000000u;
    if (c.keyed)
      for (std::uint32_t& p : expected)
        if (p == 0xFF000000u) p = 0;
    EXPECT_EQ(t->pixels, expected) << c.name;
  }
}

TEST_F(TextureManagerTest, AKeyedDxtTextureIsExpandedSoTheKeyApplies) {
  // One DXT1 block, colour 0 black and colour 1 white; texel 0 is colour 0.
  const std::string block = {'\x00', '\x00', '\xFF', '\xFF', '\x04', '\x00', '\x00', '\x00'};
  PutTexture("Block.DDS", imagefiles::Dds(imagefiles::CompressedHeader("DXT1", 4, 4), block));
  PutTexture("Block.dds", imagefiles::Dds(imagefiles::CompressedHeader("DXT1", 4, 4), block));
  const RecordedTexture* keyed = Get("Block.DDS");
  ASSERT_NE(keyed, nullptr);
  EXPECT_FALSE(keyed->compressed);
  EXPECT_EQ(keyed->pixels[0], 0x00000000u);  // black became transparent
  EXPECT_EQ(keyed->pixels[1], 0xFFFFFFFFu);
  const RecordedTexture* plain = Get("Block.dds");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->compressed);  // uploaded as stored
}

TEST_F(TextureManagerTest, ANameIsLoadedOnceAndShared) {
  PutTexture("Number1.tga", imagefiles::Tga(4, 1, kTexels));
  Sprite a, b;
  a.SetTexture("Number1.tga");
  b.SetTexture("Number1.tga");
  ASSERT_NE(a.texture, nullptr);
  EXPECT_EQ(a.texture, b.texture);
  EXPECT_EQ(device.texturesCreated, 1);
  // Another spelling is another entry, loaded again (the file is found
  // whatever the case).
  Sprite c;
  c.SetTexture("number1.tga");
  ASSERT_NE(c.texture, nullptr);
  EXPECT_NE(c.texture, a.texture);
  EXPECT_EQ(device.texturesCreated, 2);
  // Load of a present name reads the file again and keeps the first texture.
  TextureManager::Load("Number1.tga");
  EXPECT_EQ(device.texturesCreated, 3);
  EXPECT_EQ(Get("Number1.tga"), a.texture);
  EXPECT_EQ(TextureManager::EntryCount(), 2u);
}

TEST_F(TextureManagerTest, AFailedLoadIsCachedAndNeverRetried) {
  EXPECT_EQ(Get("Missing.bmp"), nullptr);
  PutTexture("Broken.bmp", "not an image");
  EXPECT_EQ(Get("Broken.bmp"), nullptr);
  EXPECT_EQ(TextureManager::EntryCount(), 2u);
  // The files appear later: the names stay without texture.
  PutTexture("Missing.bmp", imagefiles::Bmp24(4, 1, kTexels));
  PutTexture("Broken.bmp", imagefiles::Bmp24(4, 1, kTexels));
  EXPECT_EQ(Get("Missing.bmp"), nullptr);
  EXPECT_EQ(Get("Broken.bmp"), nullptr);
  EXPECT_EQ(device.texturesCreated, 0);
  // A sprite given such a name draws untextured.
  Sprite s;
  s.SetTexture("Missing.bmp");
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(s.textureName, "Missing.bmp");
}

// A failed load names the file once, with what is wrong with it: a file
// that is there but does not decode is not called missing.
TEST_F(TextureManagerTest, AFailedLoadIsNamedOnceWithItsReason) {
  PutTexture("Broken.bmp", "not an image");
  PutTexture("Cut.bmp", imagefiles::Bmp24(4, 4, std::vector<std::uint32_t>(16, 0xFF112233u)).substr(0, 60));
  struct Case {
    const char* name;
    const char* said;
  };
  const Case cases[] = {
      {"Missing.bmp", "tessarin-grux: GameData\\Texture\\Missing.bmp: is missing; drawn without its picture\n"},
      {"Broken.bmp", "tessarin-grux: GameData\\Texture\\Broken.bmp: cannot be decoded: it is no picture the "
                     "game reads (PNG, JPEG, BMP, TGA, DDS); drawn without its picture\n"},
      {"Cut.bmp", "tessarin-grux: GameData\\Texture\\Cut.bmp: cannot be decoded: its BMP header claims more "
                  "pixels than the file holds; drawn without its picture\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) Get(c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
}

// Every texture counts its texels against the budget while it is held.
TEST_F(TextureManagerTest, HeldTexturesCountAgainstTheBudget) {
  const std::size_t before = TextureBytesHeld();
  PutTexture("Pic.bmp", imagefiles::Bmp24(4, 1, kTexels));
  Get("Pic.bmp");
  Get("Pic.bmp");
  EXPECT_EQ(TextureBytesHeld(), before + 16);
  TextureManager::Load("Pic.bmp");  // read again, not kept: given back
  EXPECT_EQ(TextureBytesHeld(), before + 16);
  {
    auto mesh = LoadTextureFile(device, "GameData\\Texture\\Pic.bmp", false);
    EXPECT_EQ(TextureBytesHeld(), before + 32);
    ReturnTextureBytes(mesh.get());
  }
  EXPECT_EQ(TextureBytesHeld(), before + 16);
  TextureManager::ReleaseAll();
  EXPECT_EQ(TextureBytesHeld(), before);
}

// A device whose textures hold no texels (only their size, which is what the
// budget counts), with a largest texture of its own.
class SizedTextureDevice final : public gfx::GraphicsDevice {
 public:
  explicit SizedTextureDevice(int maxSide) : maxSide_(maxSide) {}
  int MaxTextureSize() const override { return maxSide_; }
  int BackBufferWidth() const override { return 800; }
  int BackBufferHeight() const override { return 600; }
  void Clear(std::uint32_t, float) override {}
  void BeginScene() override {}
  void EndScene() override {}
  void Present() override {}
  std::unique_ptr<gfx::Texture> CreateTexture(int w, int h, const std::uint32_t*) override {
    return std::make_unique<Sized>(w, h);
  }
  std::unique_ptr<gfx::Texture> CreateCompressedTexture(gfx::CompressedFormat, int w, int h,
                                                        const void*, std::size_t) override {
    return std::make_unique<Sized>(w, h);
  }
  void UpdateTexture(gfx::Texture*, int, int, int, int, const std::uint32_t*) override {}
  std::unique_ptr<gfx::MeshBuffer> CreateMeshBuffer(const gfx::MeshVertex*, std::size_t,
                                                    const std::uint32_t*, std::size_t) override {
    return nullptr;
  }
  void DrawScreenQuads(const gfx::ScreenVertex*, int) override {}
  void DrawWorldQuads(const gfx::WorldVertex*, int) override {}
  void DrawWorldTriangles(const gfx::WorldVertex*, int) override {}
  void DrawMesh(gfx::MeshBuffer*, std::uint32_t, std::uint32_t) override {}
  bool ReadBackBuffer(std::vector<std::uint32_t>&) override { return false; }

 private:
  struct Sized final : gfx::Texture {
    Sized(int w, int h) : w(w), h(h) {}
    int Width() const override { return w; }
    int Height() const override { return h; }
    int w, h;
  };
  int maxSide_;
};

// A DXT1 picture of w x h (blocks of 4 x 4 texels, 8 bytes each), all black.
std::string BlackDxt1(int w, int h) {
  return imagefiles::Dds(imagefiles::CompressedHeader("DXT1", w, h),
                         std::string(static_cast<std::size_t>(w / 4) * (h / 4) * 8, '\0'));
}

// A picture larger than the device's own largest texture is refused, though
// it is within the game's 4096.
TEST(TextureLimitsTest, APictureLargerThanTheDevicesLargestTextureIsRefused) {
  TestGameFolder folder(false);
  SizedTextureDevice device(256);
  folder.Put("GameData/Texture/Fits.dds", BlackDxt1(256, 8));
  folder.Put("GameData/Texture/Wide.dds", BlackDxt1(260, 8));
  auto fits = LoadTextureFile(device, "GameData\\Texture\\Fits.dds", false);
  EXPECT_NE(fits, nullptr);
  ReturnTextureBytes(fits.get());
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadTextureFile(device, "GameData\\Texture\\Wide.dds", false), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "it is 260 x 8, larger than the largest texture (256 x 256)"),
            std::string::npos);
}

// Once the textures held leave less than a picture needs, it is refused
// before it is decoded, and the budget is as it was.
TEST(TextureLimitsTest, APictureThatWouldPassTheBudgetIsRefused) {
  TestGameFolder folder(false);
  SizedTextureDevice device(8192);
  constexpr int kSide = 4096;
  constexpr std::size_t kFull = std::size_t{kSide} * kSide * 4;  // 64 MB of texels
  folder.Put("GameData/Texture/Big.dds", BlackDxt1(kSide, kSide));
  std::vector<std::unique_ptr<gfx::Texture>> held;
  while (kTextureBudgetBytes - TextureBytesHeld() >= kFull) {
    held.push_back(LoadTextureFile(device, "GameData\\Texture\\Big.dds", false));
    ASSERT_NE(held.back(), nullptr);
  }
  // One column of blocks more than the budget has left.
  const std::size_t left = kTextureBudgetBytes - TextureBytesHeld();
  const int wide = static_cast<int>(left / (std::size_t{kSide} * 4 * 4) + 1) * 4;
  folder.Put("GameData/Texture/Over.dds", BlackDxt1(wide, kSide));
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadTextureFile(device, "GameData\\Texture\\Over.dds", false), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("would take the textures past their budget"),
            std::string::npos);
  EXPECT_EQ(TextureBytesHeld(), kTextureBudgetBytes - left);
  for (const auto& t : held) ReturnTextureBytes(t.get());
}

TEST_F(TextureManagerTest, UnloadLooksForTheFolderAndSoKeepsTextures) {
  PutTexture("Pic.bmp", imagefiles::Bmp24(4, 1, kTexels));
  const RecordedTexture* t = Get("Pic.bmp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TextureManager::Unload("Pic.bmp"), kFail);
  EXPECT_EQ(Get("Pic.bmp"), t);  // still there, still the same
  EXPECT_EQ(device.texturesCreated, 1);
  EXPECT_EQ(TextureManager::Unload("Never.bmp"), kFail);
  // The only entry it can find is one stored under the folder's own prefix.
  TextureManager::Load("GameData\\Texture\\Pic.bmp");
  EXPECT_EQ(TextureManager::Unload("Pic.bmp"), kOk);
  EXPECT_EQ(TextureManager::Unload("Pic.bmp"), kFail);
  EXPECT_EQ(Get("Pic.bmp"), t);
}

TEST_F(TextureManagerTest, ReleaseAllEmptiesTheTable) {
  PutTexture("Pic.bmp", imagefiles::Bmp24(4, 1, kTexels));
  Get("Pic.bmp");
  TextureManager::ReleaseAll();
  EXPECT_EQ(TextureManager::EntryCount(), 0u);
  EXPECT_EQ(TextureManager::Device(), nullptr);
}

TEST_F(TextureManagerTest, MeshTexturesTakeNoKey) {
  folder.Put("GameData/Texture/XFile/Tank.bmp", imagefiles::Bmp24(4, 1, kTexels));
  auto t = LoadTextureFile(device, "GameData\\Texture\\XFile\\Tank.bmp", false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(static_cast<RecordedTexture*>(t.get())->pixels[0], 0xFF000000u);
  EXPECT_EQ(LoadTextureFile(device, "GameData\\Texture\\XFile\\None.bmp", false), nullptr);
}

TEST_F(TextureManagerTest, FindMediaFileTriesThePathThenTheBareName) {
  folder.Put("GameData/Texture/Here.tga", "x");
  folder.Put("Loose.tga", "x");
  std::string out;
  EXPECT_EQ(FindMediaFile(out, "GameData\\Texture\\Here.tga"), kOk);
  EXPECT_EQ(out, "GameData\\Texture\\Here.tga");
  EXPECT_EQ(FindMediaFile(out, "GameData\\Texture\\Loose.tga"), kOk);
  EXPECT_EQ(out, "Loose.tga");
  EXPECT_EQ(FindMediaFile(out, "GameData\\Texture\\Nowhere.tga"), kFail);
  EXPECT_EQ(out, "GameData\\Texture\\Nowhere.tga");
  EXPECT_EQ(GetSdkMediaPath(), "");
  // A 0x5C trail byte is not a folder separator: the bare name of
  // "GameData\表.tga" is the whole "表.tga".
  folder.Put(platform::Cp932ToUtf8("表.tga"), "x");
  EXPECT_EQ(FindMediaFile(out, "Sub\\表.tga"), kOk);
  EXPECT_EQ(out, "表.tga");
  EXPECT_EQ(FindMediaFile(out, ""), kInvalidArg);
  // A loose copy serves the manager as well.
  folder.Put("Cursor.tga", imagefiles::Tga(4, 1, kTexels));
  const RecordedTexture* t = Get("Cursor.tga");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixels, kTexels);
}

// The App's wiring: the pointer sprite, the scene sprite and the money
// display on the demo textures.
TEST(AppTexturesTest, SceneObjectsUseTheDemoTextures) {
  TestGameFolder folder;
  headless::HeadlessHost host;
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk);
  ASSERT_TRUE(app.pointerSprite && app.sceneSprite && app.moneyDisplay);
  EXPECT_EQ(app.pointerSprite->textureName, "MouseCursor1.tga");
  EXPECT_NE(app.pointerSprite->texture, nullptr);
  EXPECT_EQ(app.pointerSprite->x, 100);
  EXPECT_EQ(app.pointerSprite->w, 32);
  EXPECT_EQ(app.pointerSprite->h, 48);
  EXPECT_NE(app.moneyDisplay->texture, nullptr);
  EXPECT_EQ(app.moneyDisplay->color, 0x0000FF00u);  // green, invisible
  EXPECT_EQ(app.sceneSprite->GetAlpha(), 0);
  EXPECT_EQ(app.sceneSprite->z, 1.0f);
  const auto* numbers = static_cast<const RecordedTexture*>(app.moneyDisplay->texture);
  EXPECT_EQ(numbers->Width() % 10, 0);  // ten equal cells
  // A scene change makes new per-scene objects; textures stay loaded.
  gfx::Texture* before = app.moneyDisplay->texture;
  app.ChangeScene(SceneId::Title);
  EXPECT_EQ(app.moneyDisplay->texture, before);
  app.ShutdownApp();
  EXPECT_EQ(app.pointerSprite, nullptr);
  EXPECT_EQ(TextureManager::EntryCount(), 0u);
}

}  // namespace
