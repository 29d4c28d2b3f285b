#pragma once
// What the stage model is around a point, found by rays in the model's own
// space (the battle's ground rays are cast the same way). A face's side
// comes from its vertex normals: a face looks out of what it bounds.
#include <map>
#include <string>

#include "engine/Mesh.h"
#include "platform/GfxTypes.h"

struct StageRecord;

// Every hit of one ray, nearest first.
using HitTable = std::multimap<float, MeshHit>;
HitTable CastRay(const Mesh* mesh, const gfx::Vec3& origin, const gfx::Vec3& direction);

// The nearest face straight above `feet`, when it looks up: the top of
// something the point is inside of, or under (a floor seen from below, a
// slope, a block, a deck). A face that looks down is a ceiling's underside,
// with free room under it; of faces at the same height (a deck of two faces
// back to back) that one wins.
bool TopAbove(const Mesh* mesh, const gfx::Vec3& feet, float& distance);

// Whether `feet` lies inside closed ground: under the top of something and,
// just above the feet, walled in by its faces, seen from behind, on at least
// three of the four sides. A deck of one face or two has no sides, so the
// room under it is free.
bool InsideGround(const Mesh* mesh, const gfx::Vec3& feet);

// Whether every tank's start and route point of the stage stands on or above
// the model's ground: ground under it (a face looking up, at most a small
// step above it) and not inside closed ground. A point above the ground is
// fine: the tank falls onto it. False, with `why` naming the tank and the
// point, for the first that does not.
bool StagePointsStandOnGround(const StageRecord& stage, const Mesh* mesh, std::string& why);
