#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "data/DataReaders.h"
#include "data/TextCipher.h"
#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"
#include "platform/Cp932.h"
#include "platform/GamePath.h"
#include "platform/headless/HeadlessHost.h"

namespace {

// The nearest surface straight below a point, in world space; -1000 for none.
float GroundBelow(const Mesh& mesh, const gfx::Vec3& stageAt, float x, float z) {
  std::vector<MeshHit> hits;
  const gfx::Vec3 from{x - stageAt.x, 50 - stageAt.y, z - stageAt.z};
  if (!mesh.Intersect(from, {0, -1, 0}, hits)) return -1000;
  float nearest = 1e9f;
  for (const MeshHit& h : hits) nearest = std::min(nearest, h.distance);
  return 50 - nearest;
}

bool Blocked(const Mesh& mesh, const gfx::Vec3& stageAt, const gfx::Vec3& at, const gfx::Vec3& dir) {
  std::vector<MeshHit> hits;
  return mesh.Intersect({at.x - stageAt.x, 1 - stageAt.y, at.z - stageAt.z}, dir, hits);
}

// Every demo stage's model: the tanks (about 2 x 3) start on flat floor at
// height 0 (the stage's pose included), walls close the arena all round,
// and the models differ from stage to stage.
TEST(DemoStagesTest, EveryTankStartsOnFloorInsideWalls) {
  SetCipherTraceStream(nullptr);
  platform::SetGameRoot(TG_GAMEDATA_PARENT);
  headless::HeadlessHost host;
  App app(host, nullptr);
  ASSERT_EQ(app.Create(), kOk) << app.FailedStep();
  ASSERT_EQ(app.LoadMapItems(), 1);
  app.liveGame = app.gameSlots[0];
  ASSERT_EQ(app.FindSortieTank(), kOk);
  std::set<std::string> models;
  for (auto& [tab, item] : app.mapItems) {
    for (int n = 1; n <= item.maxStages; ++n) {
      const std::string file = item.name + std::to_string(n) + ".stg";
      SCOPED_TRACE(platform::Cp932ToUtf8(file));
      app.stage.Clear();
      ASSERT_EQ(app.LoadStage("GameData\\Stage\\" + file), 1);
      models.insert(app.stage.stageModel);
      MeshObject model;
      model.SetMesh(app.stage.stageModel);
      const Mesh* mesh = model.GetD3DXMesh();
      ASSERT_NE(mesh, nullptr) << app.stage.stageModel;
      std::string why;
      EXPECT_TRUE(StagePositionsCanBeFought(app.stage, model.boxMin, model.boxMax, why)) << why;
      const gfx::Vec3 at = app.stage.stagePosition;

      std::vector<gfx::Vec3> starts = {app.stage.playerPosition};
      for (auto& [pilot, enemy] : app.stage.enemies) {
        starts.push_back(enemy->position);
        starts.insert(starts.end(), enemy->route.begin(), enemy->route.end());
      }
      for (const gfx::Vec3& p : starts) {
        for (float dx : {-1.0f, 0.0f, 1.0f})
          for (float dz : {-1.5f, 0.0f, 1.5f})
            EXPECT_NEAR(GroundBelow(*mesh, at, p.x + dx, p.z + dz), 0.0f, 0.01f) << p.x << " " << p.z;
        for (const gfx::Vec3& dir : {gfx::Vec3{1, 0, 0}, gfx::Vec3{-1, 0, 0}, gfx::Vec3{0, 0, 1},
                                     gfx::Vec3{0, 0, -1}})
          EXPECT_TRUE(Blocked(*mesh, at, p, dir)) << p.x << " " << p.z;
      }
    }
  }
  MeshManager::ReleaseAll();
  EXPECT_EQ(models.size(), 4u);
  platform::SetGameRoot(std::filesystem::current_path());
  SetCipherTraceStream(stdout);
}

}  // namespace
