#pragma once
#include <string>
#include <vector>

#include "engine/MeshObject.h"
#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

struct MeshResource;

// The four shared copies of the explosion model, loaded once at start-up and
// kept until shut-down: as loaded, then scaled by 0.9, 0.8 and 0.6. A puff
// draws copy 1, 2 or 3 (its stage).
void LoadExplosionMeshes(const std::string& meshFile);
void FreeExplosionMeshes();
// The copy for a stage (0..3); nullptr before the load or past the list.
MeshResource* ExplosionMesh(int stage);
int ExplosionMeshCount();

struct ExplosionPuff {
  int life = 200;  // removed at 0 or below
  int stage = 1;   // which copy is drawn
  gfx::Matrix4 world;
  Stopwatch timer;  // paces the life steps
};

// The explosions of one tank or one weapon. Every 0.25 s each puff loses
// `lifeStep` of its life; it is drawn with its life as alpha, shows the 0.8
// copy while its life is exactly 140 and the 0.6 copy while exactly 100.
class ExplosionManager : public MeshObject {
 public:
  ExplosionManager();
  ~ExplosionManager();

  void FreePuffs();
  void SetLifeStep(int step);
  void Spawn(gfx::Vec3 position);
  void Update();
  void Draw();

  int lifeStep = 20;
  std::vector<ExplosionPuff> puffs;  // in order of spawning
};
