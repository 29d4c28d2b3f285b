/*
 * Keeps the list of tanks that one tank has locked and draws a mark and an HP bar over each. Add
 * stores a target's key and viewport, Update drops vanished targets and projects the rest to
 * pixels, and the draw calls use the pixels of the last Update, so Update has to come first.
 * Sprites, mark frames and the gauge sit in one set shared by all lists; while it is not loaded,
 * drawing does nothing.
 */
#include "battle/LockList.h"

#include <algorithm>

#include "battle/Tank.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/ScreenObject.h"

namespace {

// The gauge object holds only numbers; the two sprites it moves and resizes are kept beside it
// here, so every LockGauge drives the same pair.
struct LockShared {
  std::unique_ptr<Sprite> area;
  std::unique_ptr<Sprite> mark;
  std::vector<UVRect> frames;
  std::unique_ptr<LockGauge> gauge;
  std::unique_ptr<Sprite> gaugeContainer;
  std::unique_ptr<Sprite> gaugeContents;
};

// Built on first use, so it does not depend on the order in which static objects of different
// files are initialised.
LockShared& Shared() {
  static LockShared shared;
  return shared;
}

constexpr float kMarkInterval = 0.1f;
constexpr LayoutRect kMark{0, 0, 1.0f, 32, 32, 0};  // moved onto each target when drawn

gfx::Vec3 BoxCentre(const gfx::Vec3& min, const gfx::Vec3& max) {
  return {min.x + (max.x - min.x) * 0.5f, min.y + (max.y - min.y) * 0.5f,
          min.z + (max.z - min.z) * 0.5f};
}

gfx::Vec3 ProjectCentre(const Viewport& vp, const gfx::Matrix4& projection,
                        const gfx::Matrix4& view, const gfx::Matrix4& world,
                        const gfx::Vec3& boxMin, const gfx::Vec3& boxMax) {
  return math::Project(BoxCentre(boxMin, boxMax), vp.x, vp.y, vp.width, vp.height, vp.minZ,
                       vp.maxZ, projection, view, world);
}

}  // namespace

void LockList::LoadSharedResources() {
  LockShared& s = Shared();
  s.area = std::make_unique<Sprite>();
  s.mark = std::make_unique<Sprite>();
  s.area->Load("Nothing");
  s.mark->Load("Nothing");
  s.area->SetTexture("Lockon\\LockArea.tga");
  s.mark->SetTexture("Lockon\\LockMark2.tga");
  // Cleared so that a repeated load does not append a second set of frames. The loops go along the
  // top row, then the bottom one: frame 5 covers u 0.25 to 0.5 and v 0.5 to 1.
  s.frames.clear();
  for (float v : {0.0f, 0.5f})
    for (int c = 0; c < 4; ++c) {
      const float u = 0.25f * static_cast<float>(c);
      s.frames.push_back({u, v, u + 0.25f, v + 0.5f});
    }
  LockGauge::Load();
  s.gauge = std::make_unique<LockGauge>();
  s.area->Init(kLockAreaLeft, kLockAreaTop, 1.0f, kLockAreaWidth, kLockAreaHeight, 0, 255, 0);
  InitAt(*s.mark, kMark, 255);
}

// The frame table stays, being plain numbers that the next load rebuilds.
void LockList::FreeSharedResources() {
  LockShared& s = Shared();
  s.area.reset();
  s.mark.reset();
  s.gauge.reset();
  LockGauge::FreeSprites();
}

Sprite* LockList::AreaSprite() { return Shared().area.get(); }
Sprite* LockList::MarkSprite() { return Shared().mark.get(); }
const std::vector<UVRect>& LockList::MarkFrames() { return Shared().frames; }
LockGauge* LockList::Gauge() { return Shared().gauge.get(); }

int LockList::IsInLockArea(const Viewport& viewport, const gfx::Matrix4& projection,
                           const gfx::Matrix4& view, const gfx::Matrix4& world,
                           const gfx::Vec3& boxMin, const gfx::Vec3& boxMax) {
  // Only x and y: a point behind the camera counts where the projection puts it.
  const gfx::Vec3 p = ProjectCentre(viewport, projection, view, world, boxMin, boxMax);
  // The area spans x 225 to 575 and y 80 to 380, so a centre at (575, 380) counts and one at (576,
  // 200) does not.
  return p.x >= kLockAreaLeft && p.x <= kLockAreaLeft + kLockAreaWidth && p.y >= kLockAreaTop &&
                 p.y <= kLockAreaTop + kLockAreaHeight
             ? 1
             : 0;
}

// Locking a tank again changes nothing: the entry keeps its first viewport, its place in the order
// and its mark animation.
void LockList::Add(TargetKey key, const Viewport& viewport) {
  for (const LockTarget& t : targets)
    if (t.key == key) return;
  LockTarget t;
  t.key = key;
  t.viewport = viewport;
  t.timer.Reset();
  targets.push_back(t);
}

void LockList::Remove(TargetKey key) {
  std::erase_if(targets, [key](const LockTarget& t) { return t.key == key; });
}

// Returns a copy, so the caller's keys stay valid while the list itself changes.
std::vector<TargetKey> LockList::GetKeys() const {
  std::vector<TargetKey> keys;
  for (const LockTarget& t : targets) keys.push_back(t.key);
  return keys;
}

void LockList::Update() {
  // Must come before the loop below, which uses the result of Tank::Find on each key without a
  // null check.
  std::erase_if(targets, [](const LockTarget& t) { return Tank::Find(t.key) == nullptr; });
  const Tank* self = Tank::Find(owner);
  const Camera* eye = self ? self->camera.get() : nullptr;
  // At least 1, so the modulo below never divides by zero while no frames are loaded.
  const std::size_t frameCount = std::max<std::size_t>(1, Shared().frames.size());
  for (LockTarget& t : targets) {
    if (t.timer.Elapsed() >= kMarkInterval) {
      // One frame per 0.1 s, so eight frames take about 0.8 s; a late call still advances by a
      // single frame.
      t.frame = (t.frame + 1) % frameCount;
      t.timer.Restart();
    }
    if (!eye) continue;  // a released owner has no camera to see through
    const MeshObject& model = Tank::Find(t.key)->model;
    t.screen = ProjectCentre(t.viewport, eye->projection, eye->view, model.objectMatrix,
                             model.boxMin, model.boxMax);
  }
}

void LockList::DrawArea() {
  if (Sprite* area = AreaSprite()) area->Render();
}

void LockList::DrawMarks() {
  Sprite* mark = MarkSprite();
  if (!mark) return;
  const std::vector<UVRect>& frames = Shared().frames;
  for (const LockTarget& t : targets) {
    // The mark is centred on the target: a centre at (400, 200) with a half size of 64 puts its
    // corner at (336, 136) and makes it 128 wide.
    mark->SetPosition(t.screen.x - t.markHalfSize.x, t.screen.y - t.markHalfSize.y, 1.0f);
    mark->SetSize(t.markHalfSize.x * 2, t.markHalfSize.y * 2, 0);
    if (t.frame < frames.size()) mark->SetUVRectFromStruct(frames[t.frame]);
    mark->Render();
  }
}

void LockList::DrawGauges() {
  LockGauge* gauge = Gauge();
  if (!gauge) return;
  for (const LockTarget& t : targets) {
    const Tank* target = Tank::Find(t.key);
    if (!target) continue;  // gone since the last update
    gauge->SetPosition(t.screen.x, t.screen.y - 60, t.screen.z);
    // One gauge serves all targets in turn, and SetValue works out the width from the current
    // maximum. Setting the value first would measure this target's HP against the previous
    // target's maximum.
    gauge->SetMax(target->maxHp);
    gauge->SetValue(target->hp);
    gauge->SetAlpha(255);
    gauge->Draw();
  }
}

void LockList::SetAreaAlpha(int alpha) {
  if (Sprite* area = AreaSprite()) area->SetAlpha(alpha);
}

void LockList::AddAreaAlpha(int delta) {
  if (Sprite* area = AreaSprite()) area->AddAlpha(delta);
}

// --- the lock gauge

void LockGauge::Load() {
  LockShared& s = Shared();
  s.gaugeContainer = std::make_unique<Sprite>();
  s.gaugeContents = std::make_unique<Sprite>();
  s.gaugeContainer->Load("Nothing");
  s.gaugeContents->Load("Nothing");
  s.gaugeContainer->SetTexture("TGauge2\\Container.tga");
  s.gaugeContents->SetTexture("TGauge2\\Contents.tga");
  s.gaugeContainer->SetSize(104, 16, 0);
  s.gaugeContents->SetSize(100, 12, 0);
}

void LockGauge::FreeSprites() {
  Shared().gaugeContainer.reset();
  Shared().gaugeContents.reset();
}

Sprite* LockGauge::Container() { return Shared().gaugeContainer.get(); }
Sprite* LockGauge::Contents() { return Shared().gaugeContents.get(); }

// Leaves the bar's width alone; a new maximum shows only at the next SetValue.
void LockGauge::SetMax(int m) {
  if (m != 0) maximum = m;
}

// The bar is 100 pixels at full HP, so 30 of 120 gives 25. The division is done in float, as
// integers would cut every partial bar to 0.
void LockGauge::SetValue(int v) {
  value = v < 0 ? 0 : v;
  // Without a maximum yet the bar is empty rather than a division by zero.
  const float width =
      maximum == 0 ? 0.0f : static_cast<float>(value) / static_cast<float>(maximum) * 100.0f;
  if (Sprite* c = Contents()) c->SetSize(width, 12, 0);
}

void LockGauge::SetPosition(float x, float y, float z) {
  if (Sprite* c = Container()) c->SetPosition(x, y, z);
  // The offset of 2 leaves an even border of 2 pixels around the full 100 x 12 bar in its 104 x 16
  // frame.
  if (Sprite* c = Contents()) c->SetPosition(x + 2, y + 2, z);
}

void LockGauge::SetAlpha(int alpha) {
  if (Sprite* c = Container()) c->SetAlpha(alpha);
  if (Sprite* c = Contents()) c->SetAlpha(alpha);
}

void LockGauge::Draw() {
  // The frame is rendered first so that the bar is painted over it.
  if (Sprite* c = Container()) c->Render();
  if (Sprite* c = Contents()) c->Render();
}
