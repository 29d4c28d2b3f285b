#pragma once
#include <memory>
#include <string>

#include "battle/Tank.h"

// The seven enemy behaviours. Each step, before its commands run, an enemy
// turns a little toward a point, adds or removes drive commands on a timed
// cycle and fires at what it has locked. Timers act once their elapsed
// seconds are strictly greater than the step's time; commands are never
// tidied when a tank changes branch or phase.

class RootTracer1Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
  void Reset() override { ResetWithRoute(); }
};

class RootTracer2Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
  void Reset() override { ResetWithRoute(); }
};

class Enemy1Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
};

class Enemy2Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
};

class Enemy3Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
};

class Hornet1Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
  void Reset() override { ResetWithRoute(); }
};

class Hornet2Tank : public Tank {
 public:
  using Tank::Tank;
  void Think() override;
};

// The tank an enemy record's kind word selects; any other word gives a
// plain Tank, which never moves or fires on its own.
std::unique_ptr<Tank> CreateEnemyTank(const std::string& kind, float dangerRadius);
