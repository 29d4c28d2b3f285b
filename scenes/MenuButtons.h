#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Stopwatch.h"
#include "platform/GfxTypes.h"

class Camera;
class MeshObject;
class Sprite;
struct PartRecord;
struct TankRecord;

// The picture buttons and the grid of turning part models that the garage
// and the two shops share, with the rules for drawing, pointing at and
// moving through them.

// The garage and the shops look at their keys at most once per 0.1 s and
// clear each flag they act on, so a held key acts once per press.
inline constexpr float kMenuKeyInterval = 0.1f;
inline bool KeysDue(Stopwatch& timer) { return timer.Elapsed() >= kMenuKeyInterval; }
inline bool TakeKey(int& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}
// The same for an action of the App's input flags (a template only so that
// this header need not include the App).
template <class AppT>
bool Take(AppT& app, int action) {
  return TakeKey(app.InputState[action]);
}

// One on-screen button. `label` is the choice it stands for (not drawn).
struct MenuButton {
  gfx::Vec3 position;  // x, y in pixels, depth
  gfx::Vec3 size;
  std::string label;
  int id = 0;
  std::string imagePath;  // under the texture folder
  gfx::Vec3 selectedOffset{-2, -2, 0};
};

using MenuButtonMap = std::map<int, MenuButton>;

// One model of the parts grid; `part` belongs to an owned-part table or the
// parts master.
struct PartsGridEntry {
  gfx::Vec3 position;
  gfx::Vec3 rotation;  // degrees
  gfx::Vec3 boxMin, boxMax;
  PartRecord* part = nullptr;
};

// Keyed by the part's id; equal ids keep their insertion order.
using PartsGrid = std::multimap<int, PartsGridEntry>;

// One tank model of the garage's pilot lists.
struct PilotListEntry {
  gfx::Vec3 position;
  gfx::Vec3 rotation;
  gfx::Vec3 boxMin, boxMax;
  TankRecord* tank = nullptr;
};

using PilotList = std::map<int, PilotListEntry>;

// The selected entry of a map, or none. Moving wraps around; with nothing
// selected (or an empty map) moving does nothing, so an empty list can never
// be dereferenced.
template <class Map>
class Selection {
 public:
  using Iterator = typename Map::iterator;

  void Clear() { set_ = false; }
  void Select(Map& map, Iterator it) {
    it_ = it;
    set_ = it != map.end();
  }
  void SelectFirst(Map& map) { Select(map, map.begin()); }
  void Next(Map& map) {
    if (!set_) return;
    if (++it_ == map.end()) it_ = map.begin();
  }
  void Previous(Map& map) {
    if (!set_) return;
    if (it_ == map.begin()) it_ = map.end();
    --it_;
  }
  explicit operator bool() const { return set_; }
  Iterator Get() const { return it_; }
  typename Map::mapped_type& operator*() const { return it_->second; }
  typename Map::mapped_type* operator->() const { return &it_->second; }

 private:
  Iterator it_{};
  bool set_ = false;
};

// A 160 x 64 button at (x, y, 1.0), filed under its id.
void BuildButton(MenuButtonMap& buttons, const std::string& label, int id,
                 const std::string& imagePath, float x, float y);
void DrawButton(const MenuButton& button, Sprite& buttonSprite);
void DrawButtons(const MenuButtonMap& buttons, Sprite& buttonSprite);
// The pointer at the centre of the button's picture.
void PointAtButton(Sprite& pointer, const MenuButton& button);

// The shops' category buttons show the selected one 2 pixels right and down
// of where it was built.
void DisplaceSelected(MenuButton& button);
void UndoDisplace(MenuButton& button);
void MoveDisplaced(MenuButtonMap& buttons, Selection<MenuButtonMap>& current, bool next);

// Where the grid's models stand: C to a row from (x0, y0), rows going down.
struct GridLayout {
  int columns = 3;
  float x0 = 0, dx = 0, y0 = 0, dy = 0;
};
inline constexpr GridLayout kCustomizeShopGrid{3, 0.9f, 0.6f, 1.0f, 0.4f};
inline constexpr GridLayout kPartsShopGrid{4, 0.55f, 0.6f, 1.0f, 0.6f};
inline constexpr GridLayout kGarageGrid{3, 0.9f, 0.6f, 1.0f, 0.4f};

// "Parts\" + data file + level + ".x", under the mesh folder.
std::string PartModelName(const PartRecord& part);
// Empties the grid and fills it with the parts in their order, each with its
// model's box (loading the model through `partModel`), then lays it out.
void FillGrid(PartsGrid& grid, MeshObject& partModel, const std::vector<PartRecord*>& parts,
              const GridLayout& layout);
void LayOutGrid(PartsGrid& grid, const GridLayout& layout);
// Once per step while the grid shows: 2 degrees more about y.
void TurnGrid(PartsGrid& grid);
// Each model at its current level, so a customized part shows its new model.
void DrawGrid(const PartsGrid& grid, MeshObject& partModel);

// The pointer at a model's box corner, projected through the camera onto the
// back buffer.
void PointAtModel(Sprite& pointer, const gfx::Vec3& boxMin, const gfx::Vec3& position,
                  const Camera& camera, int viewportWidth, int viewportHeight);

// A tank model at its entry's position and rotation.
void DrawPilotEntry(MeshObject& model, const PilotListEntry& entry);

// Loads every model name through `model` and returns those that did not load.
std::vector<std::string> MissingModels(MeshObject& model, const std::vector<std::string>& names);
// Why a model MissingModels gave cannot be shown ("is missing", "cannot be
// decoded: ..."), while the scene that asked for it is loaded.
std::string ModelProblem(const std::string& name);
