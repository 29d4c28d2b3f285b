// The battle as the player sees it on the real OpenGL device. Every shipped
// stage's first fight frame: the player's tank stands on drawn ground (not
// over the sky, not sunk inside a wall or a slope) and an enemy is in view;
// the picture goes to the build folder, and to docs/ with TG_UPDATE_DOCS=1.
// And a destroyed tank's explosion: bigger on the screen than the tank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/gl/DemoBattleGl.h"
#include "battle/EnemyTanks.h"
#include "battle/Explosions.h"
#include "engine/Math3D.h"
#include "engine/MeshManager.h"
#include "engine/TextureManager.h"

namespace {

using Picture = std::vector<std::uint32_t>;

std::uint32_t Rgb(const Picture& px, int x, int y) { return px[static_cast<std::size_t>(y) * 800 + x] & 0xFFFFFFu; }

// How many pixels of the square of radius r around (x, y) differ between a and b.
int Differing(const Picture& a, const Picture& b, int x, int y, int r) {
  int n = 0;
  for (int yy = std::max(0, y - r); yy <= std::min(599, y + r); ++yy)
    for (int xx = std::max(0, x - r); xx <= std::min(799, x + r); ++xx) n += Rgb(a, xx, yy) != Rgb(b, xx, yy);
  return n;
}
int Differing(const Picture& a, const Picture& b) { return Differing(a, b, 400, 300, 400); }

struct ScreenPoint {
  int x, y;
  bool inside;
};
ScreenPoint OnScreen(const Tank& viewer, const gfx::Vec3& world) {
  const gfx::Vec3 s =
      math::Project(world, 0, 0, 800, 600, 0, 1, viewer.camera->projection, viewer.camera->view, gfx::Matrix4{});
  const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
  return {x, y, s.z > 0 && s.z < 1 && x >= 2 && x < 798 && y >= 2 && y < 598};
}

// A point of a tank's model box, by fractions of its size, in the world.
gfx::Vec3 BoxPoint(const Tank& tank, float fx, float fy, float fz) {
  const gfx::Vec3& lo = tank.model.boxMin;
  const gfx::Vec3& hi = tank.model.boxMax;
  return math::TransformCoord(
      {lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy, lo.z + (hi.z - lo.z) * fz}, tank.model.objectMatrix);
}

class DemoStageViewGlTest : public DemoBattleGlTest {};

TEST_P(DemoStageViewGlTest, TheTankStandsOnDrawnGroundAndAnEnemyIsInView) {
  const DemoStage& s = GetParam();
  const std::string name = platform::Cp932ToUtf8(s.file);
  Enter(s);
  ASSERT_TRUE(ToFirstFightFrame()) << name;
  const Picture full = Frame();
  KeepPicture(full, s.picture, s.picture);
  const Picture noStage = FrameWithout({app->battle.stageObject.get()});
  const Picture noPlayer = FrameWithout({&Player().model});

  // The model's box: the game turns the file's -z front to the tank's
  // forward, so the box's high z is the tank's rear, toward the camera. The
  // tracks run along both sides (about a sixth of the width each).
  // Their rear faces show: the tank is not sunk inside the stage.
  for (const float fx : {0.08f, 0.92f}) {
    const ScreenPoint p = OnScreen(Player(), BoxPoint(Player(), fx, 0.12f, 0.97f));
    ASSERT_TRUE(p.inside) << name;
    EXPECT_GE(Differing(full, noPlayer, p.x, p.y, 2), 15)
        << name << ": the track at (" << p.x << ", " << p.y << ") is hidden by the stage";
  }
  // Beside the tracks, at their feet, lies the stage, drawn: no sky, no tank.
  struct Around {
    float fx, fz;
    const char* where;
  };
  for (const Around& a : {Around{-0.3f, 0.5f, "beside"}, Around{1.3f, 0.5f, "beside"},
                          Around{-0.3f, 1.0f, "behind and beside"}, Around{1.3f, 1.0f, "behind and beside"}}) {
    const ScreenPoint p = OnScreen(Player(), BoxPoint(Player(), a.fx, 0, a.fz));
    ASSERT_TRUE(p.inside) << name << " " << a.where;
    EXPECT_GE(Differing(full, noStage, p.x, p.y, 2), 20)
        << name << ": no ground " << a.where << " the tank, at (" << p.x << ", " << p.y << ")";
    EXPECT_LE(Differing(full, noPlayer, p.x, p.y, 2), 5) << name << " " << a.where;
  }

  // The enemies in the picture: each one's pixels are those that change
  // when it is left out.
  int seen = 0;
  std::string counts;
  for (std::size_t i = 1; i < app->battle.battleTanks.size(); ++i) {
    const int n = Differing(full, FrameWithout({&app->battle.battleTanks[i]->model}));
    counts += " " + std::to_string(n);
    seen = std::max(seen, n);
  }
  EXPECT_GE(seen, 80) << name << ": no enemy in the opening view (pixels per enemy:" << counts << ")";
  std::printf("%s: enemy pixels%s\n", name.c_str(), counts.c_str());
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoStageViewGlTest, ::testing::ValuesIn(kDemoStages), DemoStageName);

// A destroyed tank's explosion seen from a chase camera 8 units away, beside
// the tank it comes from: it changes more of the picture than the whole
// tank covers, so it is neither smaller than the tank nor hidden in its hull.
class ExplosionGlTest : public GlFixture {};

TEST_F(ExplosionGlTest, ATanksExplosionCoversMoreThanTheTank) {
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
  for (const char* model : {"Tank1.x", "Tank2.x", "Tank3.x"}) {
    SCOPED_TRACE(model);
    Tank viewer(10);
    viewer.SetWeaponKind("ガトリング砲");
    ASSERT_EQ(viewer.Setup("Nothing"), kOk);
    viewer.playerFlag = 1;
    viewer.Reset();
    viewer.FinishFrame();
    Tank tank(10);
    tank.SetWeaponKind("ガトリング砲");
    ASSERT_EQ(tank.Setup("Nothing"), kOk);
    tank.model.SetMesh(model);
    ASSERT_NE(tank.model.GetD3DXMesh(), nullptr);
    tank.position = {0, 0, 8};
    tank.SetRotationDegrees(0, 90, 0);  // side on: its largest outline
    tank.Reset();
    tank.FinishFrame();
    auto draw = [&] {
      d.Clear(0xFF000000u, 1.0f);
      d.BeginScene();
      viewer.camera->Apply();
      tank.Draw();
      d.EndScene();
      d.Present();
      return Pixels();
    };
    const Picture empty = [&] {
      MeshResource* kept = tank.model.resource;
      tank.model.resource = nullptr;
      Picture px = draw();
      tank.model.resource = kept;
      return px;
    }();
    const Picture alone = draw();
    const int tankPixels = Differing(alone, empty);
    ASSERT_GT(tankPixels, 1000);

    tank.hp = 0;
    tank.model.ClearCommands();
    tank.PushCommand(CommandKind::kDestroyed, 0, 0, 0);
    for (int step = 0; step < 200 && tank.explosions->puffs.empty(); ++step) {
      clock.Advance(33);
      tank.Move();
      tank.FinishFrame();
    }
    ASSERT_EQ(tank.explosions->puffs.size(), 1u);
    ASSERT_EQ(tank.model.alpha, 255);  // the tank still shows beside its explosion
    const Picture exploding = draw();
    const int explosionPixels = Differing(exploding, alone);
    EXPECT_GT(explosionPixels, tankPixels) << "the explosion changes " << explosionPixels
                                           << " pixels, the tank covers " << tankPixels;
    std::printf("%s: tank %d pixels, its explosion %d\n", model, tankPixels, explosionPixels);
    if (std::string(model) == "Tank3.x") {
      const std::filesystem::path out = std::filesystem::path(TG_GAMEDATA_PARENT) / "explosion.png";
      EXPECT_TRUE(platform::WritePng(out.string(), 800, 600, exploding));
    }
  }
  ReleaseBattleResources();
  MeshManager::ReleaseAll();
  FreeExplosionMeshes();
  TextureManager::ReleaseAll();
  platform::SetGameRoot(std::filesystem::current_path());
}

}  // namespace
