#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "battle/BattleScene.h"
#include "battle/StageGround.h"
#include "battle/Tank.h"
#include "data/TextCipher.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshObject.h"
#include "platform/Cp932.h"
#include "platform/headless/HeadlessHost.h"
#include "DemoStageEntry.h"
#include "TestGameFolder.h"

// The demo stages' models and placings as the battle meets them: the ground
// rays, the edge box and the shot cull all work on the stage mesh in its own
// space, so what is drawn must be that same space, and what the player first
// sees must hold an enemy.
namespace {

// The nearest hit of a ray against the mesh in its own space; -1 for none.
float NearestHit(const Mesh& mesh, const gfx::Vec3& from, const gfx::Vec3& dir) {
  std::vector<MeshHit> hits;
  if (!mesh.Intersect(from, dir, hits)) return -1;
  float nearest = 1e9f;
  for (const MeshHit& h : hits) nearest = std::min(nearest, h.distance);
  return nearest;
}

// The height of the ground under (x, z) as the rays find it; -1000 for none.
float FoughtGround(const Mesh& mesh, float x, float z) {
  const float d = NearestHit(mesh, {x, 50, z}, {0, -1, 0});
  return d < 0 ? -1000 : 50 - d;
}

// The height of the drawn ground under (x, z): the mesh placed by the stage
// object's matrix, found by casting the world ray into the mesh's space.
float DrawnGround(const Mesh& mesh, const gfx::Matrix4& drawn, float x, float z) {
  gfx::Matrix4 inverse;
  if (!math::Inverse(drawn, inverse)) return -2000;
  const gfx::Vec3 from = math::TransformCoord({x, 50, z}, inverse);
  const gfx::Vec3 dir = math::Normalize(math::TransformNormal({0, -1, 0}, inverse));
  const float d = NearestHit(mesh, from, dir);
  return d < 0 ? -1000 : 50 - d;  // the stage is never scaled
}

// Every shipped stage, entered as the city map enters it, up to the first
// fight frame's pose (nothing moves before the fight).
class DemoStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCipherTraceStream(nullptr);
    host.AttachClock(&clock);
  }
  void TearDown() override {
    if (started) IgnoreFailure(app->ReleaseSceneResources(),
        "tearing down goes on whatever the scene gives back");
    SetCipherTraceStream(stdout);
  }

  void ForEachStage(const std::function<void(App&, const std::string&)>& check) {
    ASSERT_EQ(app->Create(), kOk) << app->FailedStep();
    started = true;
    ASSERT_EQ(app->LoadMapItems(), kOk);
    const auto places = app->mapItems;
    int stages = 0;
    for (const auto& [tab, item] : places) {
      for (int n = 1; n <= item.maxStages; ++n) {
        const std::string file = item.name + std::to_string(n) + ".stg";
        SCOPED_TRACE(platform::Cp932ToUtf8(file));
        app->liveGame = app->gameSlots[0];
        app->liveGame.stages[item.name] = StageProgress{1, 1, 0};
        EnterDemoStage(*app, file);
        ASSERT_NE(app->battle.stageObject->GetD3DXMesh(), nullptr);
        check(*app, file);
        ++stages;
      }
    }
    EXPECT_EQ(stages, 6);
  }

  platform::ManualClock clock{50000};
  platform::ScopedClock scoped{clock};
  TestGameFolder folder;
  headless::HeadlessHost host;
  std::unique_ptr<App> app = std::make_unique<App>(host, nullptr);
  bool started = false;
};

// The drawn ground is the fought ground all over the stage: a stage file
// that moves or turns its model (the stage drawn where the tanks are not)
// fails here.
TEST_F(DemoStagesTest, EveryStageIsDrawnWhereItIsFought) {
  ForEachStage([](App& app, const std::string&) {
    const MeshObject& stage = *app.battle.stageObject;
    const Mesh& mesh = *stage.GetD3DXMesh();
    int ground = 0;
    for (float x = stage.boxMin.x + 1; x < stage.boxMax.x; x += 3.7f)
      for (float z = stage.boxMin.z + 1; z < stage.boxMax.z; z += 3.7f) {
        const float fought = FoughtGround(mesh, x, z);
        ground += fought > -1000;
        ASSERT_NEAR(DrawnGround(mesh, stage.objectMatrix, x, z), fought, 0.01f) << x << " " << z;
      }
    EXPECT_GT(ground, 500);
  });
}

// The tanks (about 2 x 3 around their origin) start on flat floor at height
// 0 and walls close the arena round every start and waypoint; the models
// differ from stage to stage.
TEST_F(DemoStagesTest, EveryTankStartsOnFloorInsideWalls) {
  std::set<std::string> models;
  ForEachStage([&models](App& app, const std::string&) {
    models.insert(app.stage.stageModel);
    const Mesh& mesh = *app.battle.stageObject->GetD3DXMesh();
    std::vector<gfx::Vec3> starts = {app.stage.playerPosition};
    for (auto& [pilot, enemy] : app.stage.enemies) {
      starts.push_back(enemy->position);
      starts.insert(starts.end(), enemy->route.begin(), enemy->route.end());
    }
    for (const gfx::Vec3& p : starts) {
      for (float dx : {-1.0f, 0.0f, 1.0f})
        for (float dz : {-1.5f, 0.0f, 1.5f})
          EXPECT_NEAR(FoughtGround(mesh, p.x + dx, p.z + dz), 0.0f, 0.01f) << p.x << " " << p.z;
      for (const gfx::Vec3& dir : {gfx::Vec3{1, 0, 0}, gfx::Vec3{-1, 0, 0}, gfx::Vec3{0, 0, 1},
                                   gfx::Vec3{0, 0, -1}})
        EXPECT_GT(NearestHit(mesh, {p.x, 0.5f, p.z}, dir), 0.7f) << p.x << " " << p.z;
    }
  });
  EXPECT_EQ(models.size(), 5u);
}

// A push from another tank can carry a tank past a wall's inner face; there,
// all through the ring's thickness, it stands inside closed ground, so the
// step keeps it where it stood. Walked from the player's start in 16 ways at
// a height only the walls reach (decks and cover are 0.7 high, hills 2.5).
TEST_F(DemoStagesTest, PastAWallsInnerFaceIsClosedGround) {
  ForEachStage([](App& app, const std::string&) {
    const Mesh& mesh = *app.battle.stageObject->GetD3DXMesh();
    const gfx::Vec3 start = app.stage.playerPosition;
    for (int i = 0; i < 16; ++i) {
      const float a = static_cast<float>(i) * 3.14159265f / 8;
      const gfx::Vec3 dir{std::sin(a), 0, std::cos(a)};
      const float wall = NearestHit(mesh, {start.x, 4, start.z}, dir);
      ASSERT_GT(wall, 0) << i;
      // The ring is 2 thick across, so at least that along any way out.
      for (const float past : {0.05f, 1.0f, 1.95f}) {
        const gfx::Vec3 feet{start.x + dir.x * (wall + past), 0, start.z + dir.z * (wall + past)};
        EXPECT_TRUE(InsideGround(&mesh, feet)) << "way " << i << ", " << past << " past the wall at "
                                               << feet.x << " " << feet.z;
      }
    }
  });
}

// What the chase camera shows when the fight begins holds at least one enemy:
// its middle projects inside the 800 x 600 screen in front of the camera,
// below the HUD's row of numbers (which reaches down to y 70; the lock
// frame's top is at 80), and the stage does not stand between it and the eye.
TEST_F(DemoStagesTest, AnEnemyIsInTheOpeningView) {
  ForEachStage([](App& app, const std::string&) {
    const auto& tanks = app.battle.battleTanks;
    ASSERT_GE(tanks.size(), 2u);
    const Tank& player = *tanks[0];
    ASSERT_TRUE(player.playerFlag);
    const Mesh& stage = *app.battle.stageObject->GetD3DXMesh();
    gfx::Matrix4 cameraWorld;
    ASSERT_TRUE(math::Inverse(player.camera->view, cameraWorld));
    const gfx::Vec3 eye{cameraWorld.m[3][0], cameraWorld.m[3][1], cameraWorld.m[3][2]};
    int seen = 0;
    for (size_t i = 1; i < tanks.size(); ++i) {
      const Tank& enemy = *tanks[i];
      const gfx::Vec3 middle{enemy.position.x, enemy.position.y + (enemy.model.boxMax.y - enemy.model.boxMin.y) * 0.625f,
                             enemy.position.z};
      const gfx::Vec3 p = math::Project(middle, 0, 0, 800, 600, 0, 1, player.camera->projection,
                                        player.camera->view, math::Identity());
      const bool onScreen = p.x >= 0 && p.x <= 800 && p.y >= 80 && p.y <= 600 && p.z > 0 && p.z < 1;
      const gfx::Vec3 toEnemy = math::Subtract(middle, eye);
      const float wall = NearestHit(stage, eye, math::Normalize(toEnemy));
      const bool clear = wall < 0 || wall > math::Length(toEnemy);
      seen += onScreen && clear;
    }
    EXPECT_GE(seen, 1);
  });
}

// The enemies never look like the player's team: no enemy tank is drawn with
// a model that a tank the player can assemble (from bodies on sale, or owned
// when a game starts) is drawn with.
TEST_F(DemoStagesTest, NoEnemyLooksLikeAPlayersTank) {
  std::set<std::string> ours;
  ForEachStage([&ours](App& app, const std::string&) {
    if (ours.empty()) {
      std::set<std::string> bodies;
      for (auto& [name, part] : app.masterBodiesByName)
        if (!part->notForSale) bodies.insert(name);
      for (auto& [pilot, tank] : app.gameSlots[0].tanksByPilot)
        if (tank->body) bodies.insert(tank->body->name);
      for (auto& [key, model] : app.combinationTable)
        if (bodies.count(key.bodyName)) ours.insert(model);
      ASSERT_FALSE(ours.empty());
    }
    const auto& tanks = app.battle.battleTanks;
    EXPECT_TRUE(ours.count(tanks[0]->model.meshName));
    for (size_t i = 1; i < tanks.size(); ++i) EXPECT_FALSE(ours.count(tanks[i]->model.meshName)) << tanks[i]->model.meshName;
  });
}

}  // namespace
