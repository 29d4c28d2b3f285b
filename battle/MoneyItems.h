#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

class MeshObject;

struct MoneyCoin {
  gfx::Vec3 position;
  gfx::Vec3 rotation;  // degrees; y grows by 4 a tick
  float heading = 0;   // degrees; grows by 10 a tick
  gfx::Vec3 velocity;
  int alpha = 255;
  int value = 0;       // 500, 100 or 50
  std::string mesh;    // the denomination's model
  int blinkCount = 0;
  int phase = 0;       // 0 lying, 1 blinking, 2 fading
  int blinkToggle = 0;
  Stopwatch tick, age, blink;
};

// The coins a destroyed enemy drops: they scatter, spin, lie for 5 s, blink,
// fade and vanish; the player's tank takes one by touching its edge.
class MoneyItems {
 public:
  MoneyItems();
  ~MoneyItems();

  void LoadMeshes();
  void ReleaseMeshes();
  // Coins of 500, 100 and 50 for the amount; a remainder below 50 is lost.
  void Drop(const gfx::Vec3& position, int amount);
  void Update();
  // Takes every coin the box touches; 1 when any was taken.
  int PickUp(const gfx::Vec3& boxMin, const gfx::Vec3& boxMax, int& sum);
  void Draw();
  void SetStartAlpha();
  void SetAlpha(int alpha);
  void AddAlpha(int delta);
  std::size_t Count() const { return coins.size(); }

  // Where a drop takes its random seed; the calendar time unless a test
  // fixes it.
  std::function<unsigned()> seedSource;

  std::map<int, std::string, std::greater<int>> denominations;
  std::vector<MoneyCoin> coins;  // in order of dropping
  std::unique_ptr<MeshObject> model;  // draws every coin

 private:
  // The C runtime's generator as the drop uses it: srand at every drop,
  // values 0..32767.
  void Seed(unsigned seed) { random_ = seed; }
  int Next();
  std::uint32_t random_ = 1;
};
