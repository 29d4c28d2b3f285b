// The battle's actors on the real OpenGL device, through the player's own
// chase camera: the player's tank, an enemy locked ahead with its mark and
// HP gauge, a missile in flight, an explosion, a coin, the lock area and the
// CP bar. Writes the picture to battle-actors.png in the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/gl/GlFixture.h"
#include "app/AppFramework.h"
#include "battle/EnemyTanks.h"
#include "battle/EnergyGauge.h"
#include "battle/Explosions.h"
#include "battle/MoneyItems.h"
#include "battle/Tank.h"
#include "engine/Math3D.h"
#include "engine/MeshManager.h"
#include "engine/ScreenObject.h"
#include "engine/TextureManager.h"
#include "platform/Clock.h"
#include "platform/GamePath.h"
#include "platform/ImageWriter.h"

namespace {

class BattleActorsGlTest : public GlFixture {
 public:
  using GlFixture::At;
};

int Count(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1,
          bool (*match)(std::uint32_t)) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(600, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(800, x1); ++x)
      n += match(BattleActorsGlTest::At(px, x, y)) ? 1 : 0;
  return n;
}
bool Lit(std::uint32_t c) { return (c & 0x00FFFFFFu) != 0; }
bool Green(std::uint32_t c) { return ChG(c) > 150 && ChR(c) < 120 && ChB(c) < 140; }
bool Red(std::uint32_t c) { return ChR(c) > 150 && ChG(c) < 90; }
bool Blue(std::uint32_t c) { return ChB(c) > 150 && ChR(c) < 120; }
bool Fiery(std::uint32_t c) { return ChR(c) > 150 && ChG(c) > 60 && ChB(c) < 90; }

TEST_F(BattleActorsGlTest, TankShotExplosionCoinLockMarkAndGauges) {
  OpenDevice();
  platform::ManualClock clock{10000};
  platform::ScopedClock scoped{clock};
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  gfx::GraphicsDevice& d = *device;
  SetDefaultRenderStates(d);
  d.SetLight(0, GameLight0());
  d.LightEnable(0, true);
  TextureManager::Init("GameData\\Texture\\", &d);
  MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &d);
  LoadExplosionMeshes("Bakuhatu1.x");
  LoadBattleResources(nullptr);
  {
    Tank player(10);
    player.SetWeaponKind("ミサイル砲");
    ASSERT_EQ(player.Setup("Nothing"), kOk);
    player.model.SetMesh("Tank2.x");
    ASSERT_NE(player.model.GetD3DXMesh(), nullptr) << "the demo tank did not load";
    player.playerFlag = 1;
    player.rounds = player.maxRounds = 10;
    player.fireRate = 30;
    std::unique_ptr<Tank> enemy = CreateEnemyTank("Enemy1", 10);
    enemy->SetWeaponKind("ガトリング砲");
    ASSERT_EQ(enemy->Setup("Nothing"), kOk);
    enemy->model.SetMesh("Tank3.x");
    enemy->enemyFlag = 1;
    enemy->hp = 60;
    enemy->maxHp = 100;
    enemy->position = {1.5f, 0, 7.5f};
    player.Reset();
    enemy->Reset();
    player.FinishFrame();
    enemy->FinishFrame();
    player.TrackTarget(*enemy, Viewport{});
    ASSERT_EQ(player.lockList.targets.size(), 1u);

    clock.Advance(33);
    // Launched from beside the tank so the camera sees it past the turret.
    ASSERT_EQ(player.Fire({1.4f, 0.4f, 0}, player.orientation, player.velocity), 1);
    for (int i = 0; i < 8; ++i) {
      clock.Advance(33);
      player.FinishFrame();
    }
    player.explosions->Spawn({-2.0f, 0.3f, 5.5f});
    MoneyItems coins;
    coins.seedSource = [] { return 7u; };
    coins.LoadMeshes();
    coins.Drop({2.2f, 0, 5}, 500);
    EnergyGauge gauge;
    gauge.Load();
    gauge.SetValue(10, 10);
    gauge.Place(20, 500, 0.9f, 0, 30, 0, 255, 0);
    player.FinishFrame();  // lock marks follow this frame's camera

    d.Clear(0xFF000000u, 1.0f);
    d.BeginScene();
    player.camera->Apply();
    // The models first and the marks over them, so the picture shows every
    // part whole (the battle draws its lock passes before the models).
    for (Tank* t : {&player, enemy.get()}) t->Draw();
    for (Tank* t : {&player, enemy.get()}) t->DrawWeapon();
    coins.Draw();
    for (Tank* t : {&player, enemy.get()}) t->DrawLockArea();
    for (Tank* t : {&player, enemy.get()}) t->DrawLockGauges();
    gauge.Draw();
    d.EndScene();
    d.Present();
    const auto px = Pixels();

    // The player's tank below the middle, the enemy ahead of it.
    EXPECT_GT(Count(px, 250, 350, 550, 600, Lit), 10000);
    // The lock area's corner brackets.
    EXPECT_GT(Count(px, 225, 80, 265, 90, Green), 100);
    EXPECT_GT(Count(px, 535, 80, 575, 90, Green), 100);
    EXPECT_GT(Count(px, 225, 370, 265, 380, Green), 100);
    // The mark around the enemy and its HP bar 60 above it (60 of 100).
    const gfx::Vec3 s = player.lockList.targets[0].screen;
    const int sx = static_cast<int>(s.x), sy = static_cast<int>(s.y);
    EXPECT_GT(Count(px, sx - 64, sy - 64, sx + 64, sy + 64, Red), 150);
    EXPECT_GT(Count(px, sx + 2, sy - 58, sx + 62, sy - 48, Green), 250);
    EXPECT_EQ(Count(px, sx + 66, sy - 57, sx + 100, sy - 49, Green), 0);
    // The CP bar: 10 CP, 20 pixels from x = 20.
    EXPECT_GT(Count(px, 20, 500, 40, 530, Blue), 500);
    EXPECT_EQ(Count(px, 42, 505, 60, 525, Blue), 0);
    // The fireball to the left, the missile ahead of the tank, the coin.
    EXPECT_GT(Count(px, 0, 150, 400, 450, Fiery), 300);
    const gfx::Vec3 m = math::Project(player.weapon->projectiles[0].position, 0, 0, 800, 600, 0, 1,
                                      player.camera->projection, player.camera->view, gfx::Matrix4{});
    const int mx = static_cast<int>(m.x), my = static_cast<int>(m.y);
    EXPECT_GT(Count(px, mx - 12, my - 12, mx + 12, my + 12, Lit), 60);
    EXPECT_GT(Count(px, 540, 130, 620, 215, [](std::uint32_t c) {
                return ChR(c) > 200 && ChG(c) > 150 && ChB(c) < 140;  // the gold coin
              }), 300);

    const std::filesystem::path out =
        std::filesystem::path(TG_GAMEDATA_PARENT) / "battle-actors.png";
    EXPECT_TRUE(platform::WritePng(out.string(), 800, 600, px));
  }
  ReleaseBattleResources();
  MeshManager::ReleaseAll();
  FreeExplosionMeshes();
  TextureManager::ReleaseAll();
  platform::SetGameRoot(std::filesystem::current_path());
}

}  // namespace
