#pragma once
#include <string>
#include <vector>

#include "engine/ScreenObject.h"

// A non-negative integer shown as five digit quads cut from one texture that
// holds 0-9 side by side in ten equal cells ("Number1.tga"). Five places show
// 0 to 99,999: a larger value shows 99,999 and a negative one 0.
class NumberDisplay : public ScreenObject {
 public:
  struct Digit {
    int digit = 0;    // the cell to show
    int visible = 0;  // 0 or 1
    float x = 0, y = 0, z = 0;
    float w = 0, h = 0, d = 0;
  };

  static constexpr int kPlaces = 5;
  static constexpr int kLargestShown = 99999;

  NumberDisplay() = default;
  ~NumberDisplay() override;

  void Load(const std::string& name) override;
  void Init(float x, float y, float z, float w, float h, float d, int alpha, int flag) override;
  void Render() override;
  void Release() override;
  void SetPosition(float x, float y, float z) override;
  void SetSize(float w, float h, float d) override;
  void SetValue(int value) override;
  virtual Result ReturnZero() { return kOk; }

  int digitCount = 0;
  std::vector<UVRect> cells;
  std::vector<Digit> digits;  // the most significant place first
  int lastValue = -1;
};
