/*
 * Plays whole tank duels step by step and checks that they end, stay finite and repeat exactly.
 * Fight builds the arena and both tanks, runs the step loop and returns a DuelEnd, and calls Steer
 * inside the loop to turn positions into commands. Each test runs Fight twice with the same
 * arguments, so state leaking from one duel into the next shows up as a difference. Within a step
 * the order matters: input, both moves, contacts between the tanks, then damage and removal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "engine/Mesh.h"

namespace {

// The player's tank against one enemy on a walled arena, stepped as the
// battle's fight step steps them: input to commands, Move, hits against the
// ground, the stage edge and the other side, pushing apart, locking, damage,
// destruction and removal. The player's input comes from a fixed rule on
// what it sees (turn toward the enemy, close in, hold both fire keys), so
// the same start gives the same input stream.
struct DuelEnd {
  // Reads 9000 when the duel runs out of steps, so the tests take only a lower count as a decided
  // fight.
  int steps = 0;
  bool playerWon = false;
  // Written only when exactly one tank is left; after a timeout or a double loss this and
  // survivorHp keep their initial values.
  gfx::Vec3 survivor;
  int survivorHp = 0;
  bool sawNan = false;
};

class DuelTest : public BattleTest {
 protected:
  DuelTest() {
    folder.Put("GameData/XFile/Arena.x", battle_fixture::FloorMesh(30, 0, true));
    LoadExplosionMeshes("Bakuhatu1.x");
  }

  static bool Finite(const gfx::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  }

  DuelEnd Fight(const std::string& kind, bool playerFights = true) {
    MeshObject stage;
    stage.SetMesh("Arena.x");
    const Mesh* ground = stage.GetD3DXMesh();
    std::vector<std::unique_ptr<Tank>> tanks;
    tanks.push_back(MakeTank("", "ミサイル砲"));
    tanks.push_back(MakeTank(kind, "ガトリング砲", 25));
    Tank* player = tanks[0].get();
    player->position = {0, 0, -15};
    player->hp = player->maxHp = 300;
    player->defence = 4;
    player->firePower = 8;
    player->homing = 4;
    player->rounds = player->maxRounds = 1000;
    Tank& enemy = *tanks[1];
    // 5 across and 30 along from the player is about 30.4 units, so the duel opens outside the
    // enemy's radius of 25.
    enemy.position = {5, 0, 15};
    enemy.SetRotationDegrees(0, 180, 0);
    enemy.SetRoute({{10, 0, 15}, {-10, 0, 15}, {0, 0, -10}});
    enemy.hp = enemy.maxHp = 700;
    enemy.defence = 2;
    enemy.firePower = playerFights ? 3 : 20;
    for (auto& t : tanks) t->Reset();

    DuelEnd end;
    const Viewport viewport;
    // At 33 ms a step, 9000 steps are 297 seconds of game time.
    for (int step = 1; step <= 9000; ++step) {
      Step();
      end.steps = step;
      if (playerFights) {
        if (!player->HasCommand(CommandKind::kDestroyed)) Steer(*player, tanks[1]->position);
        player->FireAtLockedTargets(player->position, player->orientation, player->velocity,
                                    player->GetLockKeys());
        player->Fire(player->position, player->orientation, player->velocity);
      }

      const std::size_t n = tanks.size();
      std::vector<int> damage(n, -1);
      // Both tanks move before the pair loop, so its contact checks compare positions of the same
      // step. The corrections are cleared first because that loop fills them.
      for (auto& t : tanks) {
        t->correction = {};
        t->targetPoint = player->position;
        t->Move();
      }
      for (std::size_t a = 0; a < n; ++a) {
        Tank& A = *tanks[a];
        A.weapon->HitGround(ground);
        A.weapon->CullOutside(math::Add(stage.boxMin, {}), stage.boxMax);
        for (std::size_t b = 0; b < n; ++b) {
          Tank& B = *tanks[b];
          // The direction is B's shots against A, so the result belongs in A's damage slot.
          if (A.enemyFlag != B.enemyFlag)
            B.weapon->HitTank(A.position, A.WorldBoxMin(), A.WorldBoxMax(), A.correction,
                              &damage[a]);
          if (a == b) continue;
          const gfx::Vec3 bMin = B.WorldBoxMin(), bMax = B.WorldBoxMax();
          A.model.PushBoxOutside(bMin.x, bMin.y, bMin.z, bMax.x, bMax.y, bMax.z, B.correction);
          if (A.playerFlag != B.playerFlag) A.TrackTarget(B, viewport);
        }
        const gfx::Vec3 aMin = A.WorldBoxMin(), aMax = A.WorldBoxMax();
        stage.KeepBoxInside(aMin.x, aMin.y, aMin.z, aMax.x, aMax.y, aMax.z, A.correction);
      }
      for (std::size_t i = 0; i < tanks.size();) {
        Tank& t = *tanks[i];
        t.TakeDamage(damage[i]);
        t.FinishFrame();
        t.Reload();
        // The two command checks let a tank enter destruction once, although its hp stays at or
        // below zero on later steps.
        if (t.hp <= 0 && !t.HasCommand(CommandKind::kDestroyed) && !t.HasCommand(CommandKind::kGone)) {
          t.model.ClearCommands();
          t.PushCommand(CommandKind::kDestroyed, 0, 0, 0);
        }
        // Sampled before removal, so a tank's last step counts too; infinities set the flag as
        // well as NaN.
        end.sawNan = end.sawNan || !Finite(t.position) || !std::isfinite(t.orientation.w);
        for (const Projectile& p : t.weapon->projectiles) end.sawNan = end.sawNan || !Finite(p.position);
        if (t.HasCommand(CommandKind::kGone)) {
          // The pointer does not own the tank, so it is cleared before the erase frees it. Damage
          // is erased alongside to keep both lists on the same index, and i stays put because the
          // next tank slides into this place.
          if (&t == player) player = nullptr;
          tanks.erase(tanks.begin() + static_cast<std::ptrdiff_t>(i));
          damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        ++i;
      }
      // Leaving here guarantees that the next step still has a player and a tanks[1] to steer at.
      if (!player || tanks.size() == 1) break;
    }
    end.playerWon = player != nullptr && tanks.size() == 1;
    if (tanks.size() == 1) {
      end.survivor = tanks[0]->position;
      end.survivorHp = tanks[0]->hp;
    }
    return end;
  }

  // The player's rule: face the enemy, keep 3 to 6 units from it.
  static void Steer(Tank& t, const gfx::Vec3& at) {
    using namespace CommandKind;
    const gfx::Vec3 ahead = math::TransformNormal({0, 0, 1}, t.transform);
    const float dx = at.x - t.position.x, dz = at.z - t.position.z;
    const float cross = ahead.z * dx - ahead.x * dz;  // > 0: the enemy is to the right
    const float distance = std::sqrt(dx * dx + dz * dz);
    // The cross value is the sideways offset in units when ahead has length 1. Facing +z with the
    // enemy at dx 5, dz 30 it is 5, so the tank turns right; within 0.3 it levels the camera
    // instead.
    const bool left = cross < -0.3f, right = cross > 0.3f;
    // Each command is pushed or removed on every step, so none outlives its condition; between 3
    // and 6 units neither drive command is held.
    left ? t.PushCommand(kTurnLeft, 0, 0, 0) : t.model.RemoveCommand(kTurnLeft);
    right ? t.PushCommand(kTurnRight, 0, 0, 0) : t.model.RemoveCommand(kTurnRight);
    !left && !right ? t.PushCommand(kLevelCamera, 0, 0, 0) : t.model.RemoveCommand(kLevelCamera);
    distance > 6 ? t.PushCommand(kForward, 0, 0, 0) : t.model.RemoveCommand(kForward);
    distance < 3 ? t.PushCommand(kBackward, 0, 0, 0) : t.model.RemoveCommand(kBackward);
  }
};

TEST_F(DuelTest, ThePlayerFightsEachKindToTheEndTheSameWayTwice) {
  for (const char* kind : {"RootTracer1", "RootTracer2", "Enemy1", "Enemy2", "Enemy3", "Hornet1",
                           "Hornet2"}) {
    SCOPED_TRACE(kind);
    const DuelEnd first = Fight(kind);
    const DuelEnd second = Fight(kind);
    EXPECT_LT(first.steps, 9000) << "no side was destroyed";
    EXPECT_FALSE(first.sawNan);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_EQ(first.playerWon, second.playerWon);
    // Compares the bytes, with no tolerance: the smallest drift between the two runs fails.
    EXPECT_EQ(std::memcmp(&first.survivor, &second.survivor, sizeof(gfx::Vec3)), 0);
    EXPECT_EQ(first.survivorHp, second.survivorHp);
    std::printf("duel %-12s %5d steps, %s wins, hp %d\n", kind, first.steps,
                first.playerWon ? "player" : "enemy", first.survivorHp);
  }
}

TEST_F(DuelTest, AnEnemyDestroysAPlayerWhoNeverFightsBack) {
  const DuelEnd first = Fight("Enemy1", false);
  const DuelEnd second = Fight("Enemy1", false);
  // Needed beside the next check, since playerWon is also false after a timeout.
  EXPECT_LT(first.steps, 9000);
  EXPECT_FALSE(first.playerWon);
  EXPECT_FALSE(first.sawNan);
  EXPECT_EQ(first.steps, second.steps);
  EXPECT_EQ(std::memcmp(&first.survivor, &second.survivor, sizeof(gfx::Vec3)), 0);
  std::printf("duel idle player against Enemy1: %d steps\n", first.steps);
}

}  // namespace
