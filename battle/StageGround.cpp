#include "battle/StageGround.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "data/DataReaders.h"
#include "data/Records.h"

namespace {

constexpr float kFeetClearance = 0.05f;  // the side rays run this far above the feet, clear of the floor
constexpr float kStandStep = 0.05f;      // a start may stand this far below its ground

// How far the face of `hit` looks along `direction`: above 0 when the ray
// meets it from behind, leaving what it bounds.
float Along(const Mesh* mesh, const MeshHit& hit, const gfx::Vec3& direction) {
  const auto& v = mesh->Vertices();
  const auto& i = mesh->Indices();
  auto along = [&](std::uint32_t corner) {
    const gfx::MeshVertex& p = v[i[hit.faceIndex * 3 + corner]];
    return p.nx * direction.x + p.ny * direction.y + p.nz * direction.z;
  };
  const float n0 = along(0), n1 = along(1), n2 = along(2);
  return n0 + hit.u * (n1 - n0) + hit.v * (n2 - n0);
}

// The faces at the nearest distance above `after` (or at it when `orAt`):
// calls `face` for each; false when there is none.
bool NearestFaces(const HitTable& table, float after, bool orAt,
                  const std::function<void(float, const MeshHit&)>& face) {
  auto it = table.begin();
  while (it != table.end() && !(it->first > after || (orAt && it->first == after))) ++it;
  if (it == table.end()) return false;
  const float nearest = it->first;
  for (; it != table.end() && it->first == nearest; ++it) face(nearest, it->second);
  return true;
}

std::string Text(const gfx::Vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%g %g %g", p.x, p.y, p.z);
  return buf;
}

}  // namespace

HitTable CastRay(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction) {
  std::vector<MeshHit> hits;
  HitTable table;
  if (IntersectMesh(mesh, origin, direction, hits))
    for (const MeshHit& hit : hits) table.emplace(hit.distance, hit);
  return table;
}

bool TopAbove(const Mesh* mesh, const gfx::Vec3& feet, float& distance) {
  const gfx::Vec3 up{0, 1, 0};
  bool top = true;
  float nearest = 0;
  if (!NearestFaces(CastRay(mesh, feet, up), 0, false, [&](float d, const MeshHit& hit) {
        nearest = d;
        if (!(Along(mesh, hit, up) > 0)) top = false;
      }))
    return false;
  if (!top) return false;
  distance = nearest;
  return true;
}

bool InsideGround(const Mesh* mesh, const gfx::Vec3& feet) {
  float d = 0;
  if (!TopAbove(mesh, feet, d)) return false;
  const gfx::Vec3 from{feet.x, feet.y + kFeetClearance, feet.z};
  int walled = 0;
  for (const gfx::Vec3& side : {gfx::Vec3{1, 0, 0}, gfx::Vec3{-1, 0, 0}, gfx::Vec3{0, 0, 1}, gfx::Vec3{0, 0, -1}}) {
    bool behind = false;
    NearestFaces(CastRay(mesh, from, side), 0, true,
                 [&](float, const MeshHit& hit) { behind = behind || Along(mesh, hit, side) > 0; });
    walled += behind ? 1 : 0;
  }
  return walled >= 3;
}

bool StagePointsStandOnGround(const StageRecord& stage, const Mesh* mesh, std::string& why) {
  gfx::Vec3 low, high;
  if (!mesh || !mesh->ComputeBoundingBox(low, high)) {
    why = "the stage model has no ground";
    return false;
  }
  const auto check = [&](const gfx::Vec3& p, const std::string& key) {
    // Down from above the model's top (and the point), so every face of the
    // column is met from above.
    const float from = (p.y > high.y ? p.y : high.y) + 1;
    const HitTable column = CastRay(mesh, {p.x, from, p.z}, {0, -1, 0});
    if (column.empty()) {
      why = key + " " + Text(p) + " has no ground under it in the stage model";
      return false;
    }
    // The ground under the point: the first face at or below it (give or
    // take a small step) must be the top of something.
    bool ground = false;
    NearestFaces(column, from - p.y - kStandStep, true,
                 [&](float, const MeshHit& hit) { ground = ground || Along(mesh, hit, {0, 1, 0}) > 0; });
    char top[64];
    std::snprintf(top, sizeof top, "%g", from - column.begin()->first);
    if (!ground) {
      why = key + " " + Text(p) + " lies under the stage's ground, whose top there is at " + top;
      return false;
    }
    if (InsideGround(mesh, p)) {
      why = key + " " + Text(p) + " lies inside the stage model, whose top there is at " + top;
      return false;
    }
    return true;
  };
  return EveryStagePoint(stage, check);
}
