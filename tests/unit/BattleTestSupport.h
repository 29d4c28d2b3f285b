#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/EnemyTanks.h"
#include "battle/Tank.h"
#include "engine/MeshManager.h"
#include "engine/SoundEffectManager.h"
#include "engine/TextureManager.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/RecordingDevice.h"
#include "TestGameFolder.h"

// Small text .x meshes for the battle's tests.
namespace battle_fixture {

// An axis-aligned box, one material.
inline std::string BoxMesh(gfx::Vec3 a, gfx::Vec3 b) {
  char buf[4096];
  std::snprintf(buf, sizeof buf,
                "xof 0303txt 0032\nMesh box {\n 8;\n"
                " %f;%f;%f;, %f;%f;%f;, %f;%f;%f;, %f;%f;%f;,\n"
                " %f;%f;%f;, %f;%f;%f;, %f;%f;%f;, %f;%f;%f;;\n"
                " 12; 3;0,1,2;, 3;0,2,3;, 3;4,6,5;, 3;4,7,6;, 3;0,4,5;, 3;0,5,1;,\n"
                " 3;1,5,6;, 3;1,6,2;, 3;2,6,7;, 3;2,7,3;, 3;3,7,4;, 3;3,4,0;;\n"
                " MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;;\n"
                "  Material { 0.8;0.8;0.8;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n}\n",
                a.x, a.y, a.z, a.x, b.y, a.z, b.x, b.y, a.z, b.x, a.y, a.z,  //
                a.x, a.y, b.z, a.x, b.y, b.z, b.x, b.y, b.z, b.x, a.y, b.z);
  return buf;
}

// A flat floor y = 0 over -half..half in x and z, and walls of height 5 on
// all four sides when `walls` (one at z = wallZ across the whole floor when
// wallZ is not 0).
inline std::string FloorMesh(float half, float wallZ, bool walls) {
  std::vector<gfx::Vec3> v;
  std::vector<int> f;
  auto quad = [&](gfx::Vec3 a, gfx::Vec3 b, gfx::Vec3 c, gfx::Vec3 d) {
    const int n = static_cast<int>(v.size());
    v.insert(v.end(), {a, b, c, d});
    f.insert(f.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
  };
  const float h = half;
  quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h});
  if (wallZ != 0) quad({-h, 0, wallZ}, {-h, 5, wallZ}, {h, 5, wallZ}, {h, 0, wallZ});
  if (walls) {
    quad({-h, 0, h}, {-h, 5, h}, {h, 5, h}, {h, 0, h});
    quad({-h, 0, -h}, {h, 0, -h}, {h, 5, -h}, {-h, 5, -h});
    quad({h, 0, -h}, {h, 0, h}, {h, 5, h}, {h, 5, -h});
    quad({-h, 0, -h}, {-h, 5, -h}, {-h, 5, h}, {-h, 0, h});
  }
  std::string s = "xof 0303txt 0032\nMesh floor {\n " + std::to_string(v.size()) + ";\n";
  for (std::size_t i = 0; i < v.size(); ++i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " %f;%f;%f;%s\n", v[i].x, v[i].y, v[i].z,
                  i + 1 == v.size() ? ";" : ",");
    s += buf;
  }
  const std::size_t faces = f.size() / 3;
  s += " " + std::to_string(faces) + ";\n";
  for (std::size_t i = 0; i < faces; ++i)
    s += " 3;" + std::to_string(f[3 * i]) + "," + std::to_string(f[3 * i + 1]) + "," +
         std::to_string(f[3 * i + 2]) + ";" + (i + 1 == faces ? ";\n" : ",\n");
  s += "}\n";
  return s;
}

}  // namespace battle_fixture

// The battle's actors on the headless device and audio, a manual clock that
// a step advances by 33 ms, and a game folder holding the fixture models:
// "Tank.x" (2 x 1.2 x 3), the three projectile models (0.2 x 0.2 x 0.5),
// the coin models (1 x 0.2 x 1) and the sounds.
class BattleTest : public ::testing::Test {
 protected:
  BattleTest() : folder(false) {
    using battle_fixture::BoxMesh;
    folder.Put("GameData/XFile/Tank.x", BoxMesh({-1, 0, -1.5f}, {1, 1.2f, 1.5f}));
    for (const char* m : {"Missile1.x", "GatlingMissile1.x", "Lazer1.x"})
      folder.Put(std::string("GameData/XFile/") + m, BoxMesh({-0.1f, -0.1f, -0.25f}, {0.1f, 0.1f, 0.25f}));
    for (const char* m : {"Money500.x", "Money100.x", "Money50.x", "Bakuhatu1.x"})
      folder.Put(std::string("GameData/XFile/") + m, BoxMesh({-0.5f, -0.1f, -0.5f}, {0.5f, 0.1f, 0.5f}));
    for (const char* s : {"Explosion.wav", "Hit1.wav", "Laser1.wav", "MissileEx.wav",
                          "AppearMoney.wav", "GetMoney.wav"})
      folder.Put(std::string("GameData/Music/SE/") + s, "RIFF");
    MeshManager::Init("GameData\\XFile\\", "GameData\\Texture\\XFile\\", &device);
    TextureManager::Init("GameData\\Texture\\", &device);
    sounds.Init(&audio);
    LoadBattleResources(&sounds);
  }
  ~BattleTest() override {
    ReleaseBattleResources();
    IgnoreFailure(sounds.ReleaseAll(), "nothing is held before Init");
    MeshManager::ReleaseAll();
    FreeExplosionMeshes();
    TextureManager::ReleaseAll();
  }

  void Advance(int ms) { clock.Advance(static_cast<std::uint64_t>(ms)); }
  void Step() { Advance(33); }

  // A tank of the kind ("" for the player's) on "Tank.x" with the weapon,
  // placed by Reset, magazine full.
  std::unique_ptr<Tank> MakeTank(const std::string& kind = "",
                                 const std::string& weapon = "ガトリング砲",
                                 float radius = 10.0f) {
    std::unique_ptr<Tank> t =
        kind.empty() ? std::make_unique<Tank>(radius) : CreateEnemyTank(kind, radius);
    t->SetWeaponKind(weapon);
    EXPECT_EQ(t->Setup("Nothing"), kOk);
    t->model.SetMesh("Tank.x");
    t->rounds = t->maxRounds = 100;
    t->hp = t->maxHp = 100;
    t->fireRate = 10;
    t->firePower = 5;
    t->homing = 3;
    if (kind.empty())
      t->playerFlag = 1;
    else
      t->enemyFlag = 1;
    t->Reset();
    return t;
  }

  // How often a sound file was played.
  int Plays(const std::string& file) const {
    int n = 0;
    for (const auto& p : audio.plays) n += p.file == file ? 1 : 0;
    return n;
  }

  // The commands of a tank as "0 203 201".
  static std::string Commands(const Tank& t) {
    std::string s;
    for (const Command& c : t.model.commands) s += (s.empty() ? "" : " ") + std::to_string(c.kind);
    return s;
  }

  platform::ManualClock clock{100000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::RecordingDevice device;
  headless::HeadlessAudio audio;
  SoundEffectManager sounds;
};
