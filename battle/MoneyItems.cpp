/*
 * Breaks a sum of money into coins, moves and fades them on a timed tick, and hands them over when
 * a box touches them. Drop adds to the shared vector, Update and PickUp erase from it. One model
 * draws the coins in turn and lends PickUp its box, so LoadMeshes has to run before drawing shows
 * a coin.
 */
#include "battle/MoneyItems.h"

#include <cmath>
#include <ctime>

#include "engine/Math3D.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"

namespace {

constexpr float kTickSeconds = 0.025f;
constexpr float kLieSeconds = 5.0f;
constexpr float kBlinkSeconds = 0.25f;
constexpr float kEdgeBand = 0.5f;

}  // namespace

MoneyItems::MoneyItems()
    : seedSource([] { return static_cast<unsigned>(std::time(nullptr)); }),
      denominations{{500, "Money500.x"}, {100, "Money100.x"}, {50, "Money50.x"}} {}

MoneyItems::~MoneyItems() { ReleaseMeshes(); }

void MoneyItems::LoadMeshes() {
  model = std::make_unique<MeshObject>();
  for (const auto& [value, mesh] : denominations) MeshManager::Preload(mesh);
}

void MoneyItems::ReleaseMeshes() {
  model.reset();
}

int MoneyItems::Next() {
  // The product wraps at 32 bits, which the sequence relies on; bits 16 to 30 are returned. From 1
  // the state becomes 2745024 and the result is 41.
  random_ = random_ * 214013u + 2531011u;
  return static_cast<int>((random_ >> 16) & 0x7FFF);
}

void MoneyItems::Drop(const gfx::Vec3& position, int amount) {
  Seed(seedSource());
  for (const auto& [value, mesh] : denominations) {
    // The map runs from high to low, so 780 gives one 500, two 100 and one 50, and 30 is lost.
    // Zero or less gives no coin.
    const int n = amount / value;
    amount %= value;
    for (int i = 0; i < n; ++i) {
      MoneyCoin c;
      c.position = position;
      c.value = value;
      c.mesh = mesh;
      c.tick.Reset();
      c.age.Reset();
      c.blink.Reset();
      c.heading = static_cast<float>(Next() % 101) * 0.01f * 360.0f;
      const float s = static_cast<float>(Next() % 101) * 0.01f * 43.8f - 22.8f;
      // They still count: each coin takes four numbers, so removing these would change the scatter
      // of the coins after it.
      Next();  // two draws the drop makes and never uses
      Next();
      c.velocity = {s, 4.0f, 5.0f};
      coins.push_back(c);
    }
  }
}

void MoneyItems::Update() {
  // Erasing moves the next coin into slot i, so only a kept coin advances the index.
  for (std::size_t i = 0; i < coins.size();) {
    MoneyCoin& c = coins[i];
    if (!(c.tick.Elapsed() >= kTickSeconds && c.alpha > 0)) {
      ++i;
      continue;
    }
    switch (c.phase) {
      case 0:
        if (c.age.Elapsed() >= kLieSeconds) c.phase = 1;
        break;
      case 1:
        if (c.blink.Elapsed() >= kBlinkSeconds) {
          // Dark is 1, not 0, because 0 would erase the coin below.
          c.alpha = c.blinkToggle ? 255 : 1;
          c.blinkToggle = !c.blinkToggle;
          if (c.blinkCount++ >= 5) {
            // From 250, steps of 10 land exactly on 0 after 25 ticks; from 255 they would pass it
            // and the coin would stay in the list.
            c.alpha = 250;
            c.phase = 2;
          }
          c.blink.Restart();
        }
        break;
      case 2: c.alpha -= 10; break;
      default: break;
    }
    if (c.alpha == 0) {
      coins.erase(coins.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    c.rotation.y += 4;
    c.velocity = math::Scale(c.velocity, 0.9f);
    c.heading += 10;
    const float h = c.heading * math::kDegToRad;
    const float t = c.velocity.y * 0.2f;
    c.velocity.x += std::cos(h) * t;
    c.velocity.y += std::sin(h) * t;
    c.position = math::Add(c.position, math::Scale(c.velocity, 0.005f));
    c.tick.Restart();
    ++i;
  }
}

int MoneyItems::PickUp(const gfx::Vec3& pMin, const gfx::Vec3& pMax, int& sum) {
  sum = 0;
  int taken = 0;
  // Every coin model shares the one object: its box is the model drawn last.
  const gfx::Vec3 boxMin = model ? model->boxMin : gfx::Vec3{};
  const gfx::Vec3 boxMax = model ? model->boxMax : gfx::Vec3{};
  for (std::size_t i = 0; i < coins.size();) {
    const gfx::Vec3 cMin = math::Add(coins[i].position, boxMin);
    const gfx::Vec3 cMax = math::Add(coins[i].position, boxMax);
    // Height is ignored, and a side of the box must lie in the outer 0.5 of the coin. With a coin
    // from 1 to 2 on x, a box ending at 1.3 touches it; one from 0 to 4 does not on this axis.
    const bool viaX = cMin.z < pMax.z && cMax.z > pMin.z &&
                      ((cMin.x < pMax.x && pMax.x < cMin.x + kEdgeBand) ||
                       (cMax.x - kEdgeBand < pMin.x && pMin.x < cMax.x));
    const bool viaZ = cMin.x < pMax.x && cMax.x > pMin.x &&
                      ((cMax.z - kEdgeBand < pMin.z && pMin.z < cMax.z) ||
                       (cMin.z < pMax.z && pMax.z < cMin.z + kEdgeBand));
    if (viaX || viaZ) {
      sum += coins[i].value;
      taken = 1;
      coins.erase(coins.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  return taken;
}

void MoneyItems::Draw() {
  if (!model) return;
  for (const MoneyCoin& c : coins) {
    // Written for each coin, so a value from SetAlpha lasts only until the next coin is drawn.
    model->alpha = c.alpha;
    model->SetPosition(c.position.x, c.position.y, c.position.z);
    model->SetRotation(c.rotation.x, c.rotation.y, c.rotation.z);
    model->SetMesh(c.mesh);
    model->Render();
  }
}

void MoneyItems::SetStartAlpha() {
  if (model) model->alpha = 200;
}
void MoneyItems::SetAlpha(int alpha) {
  if (model) model->alpha = alpha;
}
void MoneyItems::AddAlpha(int delta) {
  if (model) model->alpha += delta;
}
