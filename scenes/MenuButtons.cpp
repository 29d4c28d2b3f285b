/*
 * Builds, places and draws the menu pieces of a scene: picture buttons, a grid of turning part
 * models and tank entries. The entries hold only data, while one shared sprite or model is set up
 * anew for each of them and drawn, so its state after a call is that of the last entry. The
 * pointer is placed on buttons directly in screen coordinates and on models through the camera.
 */
#include "scenes/MenuButtons.h"

#include "data/Records.h"
#include "engine/Camera.h"
#include "engine/Math3D.h"
#include "engine/MeshManager.h"
#include "engine/MeshObject.h"
#include "engine/ScreenObject.h"

// A button with an id already in the map replaces the earlier one.
void BuildButton(MenuButtonMap& buttons, const std::string& label, int id,
                 const std::string& imagePath, float x, float y) {
  MenuButton button;
  button.position = {x, y, 1.0f};
  button.size = {160, 64, 0};
  button.label = label;
  button.id = id;
  button.imagePath = imagePath;
  buttons[id] = button;
}

void DrawButton(const MenuButton& button, Sprite& buttonSprite) {
  buttonSprite.SetPosition(button.position.x, button.position.y, button.position.z);
  buttonSprite.SetSize(button.size.x, button.size.y, button.size.z);
  buttonSprite.SetTexture(button.imagePath);
  buttonSprite.Render();
}

void DrawButtons(const MenuButtonMap& buttons, Sprite& buttonSprite) {
  for (const auto& [id, button] : buttons) DrawButton(button, buttonSprite);
}

void PointAtButton(Sprite& pointer, const MenuButton& button) {
  // Aims at the centre: a 160 by 64 button at (50, 50) gives (130, 82).
  pointer.SetPosition(button.position.x + 0.5f * button.size.x,
                      button.position.y + 0.5f * button.size.y,
                      button.position.z + 0.5f * button.size.z);
}

void DisplaceSelected(MenuButton& button) { button.position = math::Subtract(button.position, button.selectedOffset); }

void UndoDisplace(MenuButton& button) { button.position = math::Add(button.position, button.selectedOffset); }

// Expects the current button to be displaced already. The shift is undone before the selection
// moves; otherwise the old button would stay out of place.
void MoveDisplaced(MenuButtonMap& buttons, Selection<MenuButtonMap>& current, bool next) {
  if (!current) return;
  UndoDisplace(*current);
  if (next) {
    current.Next(buttons);
  } else {
    current.Previous(buttons);
  }
  DisplaceSelected(*current);
}

// With dataFile "A" and level 2 the name is "Parts\A2.x", so a change of level selects another
// model.
std::string PartModelName(const PartRecord& part) {
  return "Parts\\" + part.dataFile + std::to_string(part.level) + ".x";
}

// Loads each model once to read its box. The grid is keyed by part id, so its order need not be
// that of the parts passed in.
void FillGrid(PartsGrid& grid, MeshObject& partModel, const std::vector<PartRecord*>& parts,
              const GridLayout& layout) {
  grid.clear();
  for (PartRecord* part : parts) {
    PartsGridEntry entry;
    partModel.SetMesh(PartModelName(*part));
    entry.boxMin = partModel.boxMin;
    entry.boxMax = partModel.boxMax;
    entry.part = part;
    grid.emplace(part->id, entry);
  }
  LayOutGrid(grid, layout);
}

void LayOutGrid(PartsGrid& grid, const GridLayout& layout) {
  int i = 0;
  for (auto& [id, entry] : grid) {
    // Fills row by row: with 4 columns, entry 5 lands in column 1 of row 1. layout.columns must
    // not be 0.
    const int column = i % layout.columns;
    const int row = i / layout.columns;
    entry.position = {layout.x0 + layout.dx * static_cast<float>(column),
                      layout.y0 - layout.dy * static_cast<float>(row), 0};
    entry.rotation = {0, 0, 0};
    ++i;
  }
}

void TurnGrid(PartsGrid& grid) {
  for (auto& [id, entry] : grid) entry.rotation.y += 2;
}

void DrawGrid(const PartsGrid& grid, MeshObject& partModel) {
  for (const auto& [id, entry] : grid) {
    partModel.SetPosition(entry.position.x, entry.position.y, entry.position.z);
    partModel.SetOrientation(entry.rotation.x, entry.rotation.y, entry.rotation.z);
    partModel.SetMesh(PartModelName(*entry.part));
    partModel.Render();
  }
}

void PointAtModel(Sprite& pointer, const gfx::Vec3& boxMin, const gfx::Vec3& position,
                  const Camera& camera, int viewportWidth, int viewportHeight) {
  // The world matrix leaves out the rotation, so the pointer rests while the model turns.
  const gfx::Matrix4 world = math::Translation(position.x, position.y, position.z);
  const gfx::Vec3 p = math::Project(boxMin, 0, 0, viewportWidth, viewportHeight, 0.0f, 1.0f,
                                    camera.projection, camera.view, world);
  pointer.SetPosition(p.x, p.y, p.z);
}

void DrawPilotEntry(MeshObject& model, const PilotListEntry& entry) {
  model.SetPosition(entry.position.x, entry.position.y, entry.position.z);
  model.SetOrientation(entry.rotation.x, entry.rotation.y, entry.rotation.z);
  model.SetMesh(entry.tank->modelName);
  model.Render();
}

std::string ModelProblem(const std::string& name) {
  const MeshResource* resource = MeshManager::Find(name);
  // A model without a resource, or with no problem recorded, counts as missing.
  return resource && !resource->problem.empty() ? resource->problem : std::string("is missing");
}

std::vector<std::string> MissingModels(MeshObject& model, const std::vector<std::string>& names) {
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    model.SetMesh(name);
    if (!model.resource || !model.resource->mesh) missing.push_back(name);
  }
  // Keeps the last probed mesh from staying in the shared model.
  model.SetMesh("Nothing");
  return missing;
}
