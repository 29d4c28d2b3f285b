#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"
#include "engine/TextureManager.h"
#include "platform/GamePath.h"
#include "platform/headless/RecordingDevice.h"

namespace {

// The demo battle content as the game reads it from the built GameData/.
class BattleContentTest : public ::testing::Test {
 protected:
  BattleContentTest() {
    platform::SetGameRoot(TG_GAMEDATA_PARENT);
    MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &device);
    TextureManager::Init("GameData\\Texture\\", &device);
  }
  ~BattleContentTest() override {
    MeshManager::ReleaseAll();
    TextureManager::ReleaseAll();
    platform::SetGameRoot(std::filesystem::current_path());
  }
  headless::RecordingDevice device;
};

TEST_F(BattleContentTest, EveryTankModelLoadsFacingMinusZAtAHitBoxSize) {
  // The combination master's models, light to heavy.
  float lastWidth = 0;
  for (const char* name : {"Tank1.x", "Tank2.x", "Tank3.x"}) {
    MeshObject tank;
    tank.SetMesh(name);
    ASSERT_NE(tank.GetD3DXMesh(), nullptr) << name;
    const gfx::Vec3 size{tank.boxMax.x - tank.boxMin.x, tank.boxMax.y - tank.boxMin.y,
                         tank.boxMax.z - tank.boxMin.z};
    // About a unit long, and low enough for the garage's column of models,
    // 0.75 apart.
    EXPECT_GT(size.x, 0.5f) << name;
    EXPECT_LT(size.x, 1.0f) << name;
    EXPECT_GT(size.z, 0.9f) << name;
    EXPECT_LT(size.z, 1.4f) << name;
    EXPECT_GT(size.y, 0.3f) << name;
    EXPECT_LT(size.y, 0.7f) << name;
    EXPECT_EQ(tank.boxMin.y, 0.0f) << name;     // standing on the ground
    EXPECT_LT(tank.boxMin.z, -tank.boxMax.z) << name;  // the barrel reaches out at -z
    EXPECT_GT(size.x, lastWidth) << name;
    lastWidth = size.x;
    EXPECT_GE(tank.resource->materialCount, 4u);
  }
}

TEST_F(BattleContentTest, ProjectilesExplosionAndCoinsLoad) {
  for (const char* name : {"Missile1.x", "GatlingMissile1.x", "Lazer1.x", "Bakuhatu1.x",
                           "Money500.x", "Money100.x", "Money50.x"}) {
    MeshObject o;
    o.SetMesh(name);
    ASSERT_NE(o.GetD3DXMesh(), nullptr) << name;
    EXPECT_GT(o.boxMax.z - o.boxMin.z, 0.03f) << name;
  }
  MeshObject missile;
  missile.SetMesh("Missile1.x");
  EXPECT_GT(missile.boxMax.z, -missile.boxMin.z);  // the nose leads along +z
}

// A destroyed tank's explosion is spawned at the tank's origin on the ground
// and drawn at the tank's own scale (1.25) times 0.9 in its first stage: it
// must stand out all round the largest hull, most of it above the ground.
TEST_F(BattleContentTest, TheExplosionCoversEveryTankItComesFrom) {
  MeshObject burst;
  burst.SetMesh("Bakuhatu1.x");
  ASSERT_NE(burst.GetD3DXMesh(), nullptr);
  const gfx::Vec3 lo = math::Scale(burst.boxMin, 0.9f), hi = math::Scale(burst.boxMax, 0.9f);
  for (const char* name : {"Tank1.x", "Tank2.x", "Tank3.x"}) {
    MeshObject tank;
    tank.SetMesh(name);
    ASSERT_NE(tank.GetD3DXMesh(), nullptr) << name;
    // The model is turned half round before it is placed: either end may lead.
    const float reach = std::max(-tank.boxMin.z, tank.boxMax.z);
    EXPECT_LT(lo.x, tank.boxMin.x - 0.1f) << name;
    EXPECT_GT(hi.x, tank.boxMax.x + 0.1f) << name;
    EXPECT_LT(lo.z, -reach) << name;
    EXPECT_GT(hi.z, reach) << name;
    EXPECT_GT(hi.y, tank.boxMax.y + 0.3f) << name;
  }
  EXPECT_GT(lo.y + hi.y, 0.0f);  // its middle is above the ground
}

TEST_F(BattleContentTest, HudTexturesAndSoundsAreThere) {
  for (const char* name : {"Lockon\\LockArea.tga", "Lockon\\LockMark2.tga", "TGauge2\\Container.tga",
                           "TGauge2\\Contents.tga", "TessarinGauge\\Contents2.bmp", "Icon\\Bullet.dds"})
  {
    gfx::Texture* texture = nullptr;
    TextureManager::Get(&texture, name);
    EXPECT_NE(texture, nullptr) << name;
  }
  for (const char* name : {"Explosion.wav", "Hit1.wav", "Laser1.wav", "MissileEx.wav",
                           "AppearMoney.wav", "GetMoney.wav"})
    EXPECT_TRUE(platform::ResolveExisting(std::string("GameData\\Music\\SE\\") + name)) << name;
}

}  // namespace
