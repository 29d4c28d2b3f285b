#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "battle/Explosions.h"
#include "battle/LockList.h"
#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "engine/ScreenObject.h"
#include "engine/SoundEffectManager.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessHost.h"
#include "BattleTestSupport.h"
#include "TestGameFolder.h"

namespace {

const char* const kBattleSounds[] = {"爆発", "ヒット", "レーザー", "ミサイル"};

// The App's battle wiring: the explosion meshes live from start-up to
// shut-down, the lock-on sprites and the battle sounds from each scene load
// to its release.
TEST(BattleHooksTest, TheAppLoadsAndFreesTheBattlesSharedResources) {
  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  folder.Put("GameData/XFile/Bakuhatu1.x",
             battle_fixture::BoxMesh({-1, -1, -1}, {1, 1, 1}));
  for (const char* s : {"Explosion.wav", "Hit1.wav", "Laser1.wav", "MissileEx.wav"})
    folder.Put(std::string("GameData/Music/SE/") + s, "RIFF");
  headless::HeadlessHost host;
  headless::HeadlessAudio audio;
  App app(host, &audio);
  ASSERT_EQ(app.Create(), kOk);

  ASSERT_EQ(ExplosionMeshCount(), 4);
  ASSERT_NE(ExplosionMesh(3)->mesh, nullptr);
  EXPECT_FLOAT_EQ(ExplosionMesh(3)->mesh->Vertices()[0].x, -0.6f);
  const auto expectSceneResources = [&](bool present) {
    for (const char* alias : kBattleSounds)
      EXPECT_EQ(app.soundEffects->IsRegistered(alias), present) << alias;
    EXPECT_FALSE(app.soundEffects->IsRegistered("ガトリング"));  // its file serves "ミサイル"
    EXPECT_EQ(LockList::AreaSprite() != nullptr, present);
    EXPECT_EQ(LockGauge::Container() != nullptr, present);
  };
  expectSceneResources(true);  // kept through the scene's sound Init

  // A scene change releases them and makes them again; the explosion meshes
  // stay (the mesh manager's release does not touch them).
  const MeshResource* before = ExplosionMesh(1);
  app.ChangeScene(SceneId::Title);
  expectSceneResources(true);
  EXPECT_EQ(ExplosionMesh(1), before);
  EXPECT_NE(ExplosionMesh(1)->mesh, nullptr);

  IgnoreFailure(app.ReleaseSceneResources(), "a scene change goes on whatever a scene gives back");
  expectSceneResources(false);
  app.ShutdownApp();
  EXPECT_EQ(ExplosionMeshCount(), 0);
}

}  // namespace
