#pragma once
#include <memory>

#include "platform/Result.h"

class Sprite;

// The bar of the player's CP: a stretched sprite value x 2 pixels wide,
// growing to the right from its left edge.
class EnergyGauge {
 public:
  EnergyGauge();
  ~EnergyGauge();

  void Load();
  // The given width is replaced by value x 2.
  void Place(float x, float y, float z, float width, float height, float depth, int alpha,
             int depthTest);
  // A maximum of 0 keeps the previous one; the bar does not depend on it.
  void SetValue(int maximum, int value);
  void Draw();
  void SetColor(int alpha, int red, int green, int blue);
  void SetAlpha(int alpha);
  void AddAlpha(int delta);
  void Release();

  std::unique_ptr<Sprite> sprite;
  int value = 10;
  int maximum = 10;

 private:
  void Resize();
};
