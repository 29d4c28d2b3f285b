/*
 * Keeps one process-wide set of explosion meshes and ages the puffs that are drawn with them.
 * Loading fills the set; after that a manager's Spawn adds a puff, Update lowers its life and
 * picks its stage, and Draw looks that stage up in the set. A manager is itself the one mesh
 * object that draws all its puffs, taking on each puff's mesh, matrix and alpha in turn.
 */
#include "battle/Explosions.h"

#include <memory>

#include "engine/Math3D.h"
#include "engine/Mesh.h"
#include "engine/MeshManager.h"
#include "platform/GraphicsDevice.h"

namespace {

// Index 0 owns the materials and textures; the scaled copies share them
// through plain copies of the records (textures are borrowed pointers).
struct ExplosionMeshes {
  std::unique_ptr<MeshResource> loaded;
  std::vector<std::unique_ptr<MeshResource>> scaled;
};

ExplosionMeshes& Meshes() {
  static ExplosionMeshes meshes;
  return meshes;
}

constexpr float kScales[] = {0.9f, 0.8f, 0.6f};

}  // namespace

void LoadExplosionMeshes(const std::string& meshFile) {
  // Freeing first lets a second load replace the set; otherwise the scaled list would grow from
  // three to six and its first entries would point at a replaced model.
  FreeExplosionMeshes();
  ExplosionMeshes& m = Meshes();
  m.loaded = std::make_unique<MeshResource>();
  m.loaded->name = meshFile;
  IgnoreFailure(MeshManager::LoadXFile(m.loaded.get(), meshFile),
      "a model that does not load is named on standard error and draws nothing");
  m.loaded->ComputeBoundingBox();
  for (float factor : kScales) {
    auto copy = std::make_unique<MeshResource>();
    copy->name = meshFile;
    copy->materials = m.loaded->materials;
    copy->materialCount = m.loaded->materialCount;
    copy->textureSource = m.loaded.get();
    copy->boundingBoxMin = m.loaded->boundingBoxMin;
    copy->boundingBoxMax = m.loaded->boundingBoxMax;
    // A model that failed to load is not cloned: its copies draw nothing.
    if (m.loaded->mesh) IgnoreFailure(MeshManager::CloneScaledMesh(copy->mesh, m.loaded->mesh.get(), factor),
        "without a source mesh there is nothing to scale");
    m.scaled.push_back(std::move(copy));
  }
}

void FreeExplosionMeshes() {
  ExplosionMeshes& m = Meshes();
  // The copies go first because their textureSource points at the loaded model.
  m.scaled.clear();
  m.loaded.reset();
}

MeshResource* ExplosionMesh(int stage) {
  ExplosionMeshes& m = Meshes();
  if (stage == 0) return m.loaded.get();
  if (stage < 1 || stage > static_cast<int>(m.scaled.size())) return nullptr;
  // Stage 1 is scaled[0], the 0.9 copy, and stage 3 is scaled[2], the 0.6 copy.
  return m.scaled[stage - 1].get();
}

int ExplosionMeshCount() {
  ExplosionMeshes& m = Meshes();
  return m.loaded ? 1 + static_cast<int>(m.scaled.size()) : 0;
}

ExplosionManager::ExplosionManager() { alpha = 255; }

ExplosionManager::~ExplosionManager() { FreePuffs(); }

void ExplosionManager::FreePuffs() {
  puffs.clear();
  puffs.shrink_to_fit();
}

void ExplosionManager::SetLifeStep(int step) {
  lifeStep = step;
}

void ExplosionManager::Spawn(gfx::Vec3 position) {
  ExplosionPuff puff;
  // The matrix is fixed here, so a puff stays where it was spawned even if its tank moves on.
  puff.world = math::AffineTransformation(1.25f, math::Quaternion{}, position);
  puff.timer.Reset();
  puffs.push_back(puff);
}

// A late call still takes only one life step, since the timer restarts from now. With a step of
// 20, life reaches 140 after three steps and 0 after ten, about 2.5 s. With a step of 30 it runs
// 200, 170, 140, 110, 80, so the 0.6 copy never shows.
void ExplosionManager::Update() {
  for (std::size_t i = 0; i < puffs.size();) {
    ExplosionPuff& p = puffs[i];
    if (p.timer.Elapsed() >= 0.25f && p.life > 0) {
      p.life -= lifeStep;
      p.timer.Restart();
    }
    if (p.life <= 0) {
      puffs.erase(puffs.begin() + static_cast<std::ptrdiff_t>(i));
      // The next puff has slid into slot i, so i must not advance, and p no longer refers to the
      // erased puff.
      continue;
    }
    // Only the exact values switch the copy.
    p.stage = 1;
    if (p.life == 140) p.stage = 2;
    if (p.life == 100) p.stage = 3;
    ++i;
  }
}

void ExplosionManager::Draw() {
  gfx::GraphicsDevice* device = MeshManager::Device();
  if (MeshResource* r = ExplosionMesh(0); r && r->mesh) device = r->mesh->Device();
  if (device) device->SetRenderState(gfx::RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
  for (const ExplosionPuff& p : puffs) {
    SetResource(ExplosionMesh(p.stage));
    SetMatrix(p.world);
    alpha = p.life;
    Render();
  }
  if (device) device->SetRenderState(gfx::RenderState::DestBlend, gfx::Blend::InvSrcAlpha);
}
