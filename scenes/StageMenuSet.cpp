/*
 * Keeps a board of captioned popup menus in a map ordered by id. Menus are created first, then
 * filled by menu name, and SelectMenu points current_ at one of the map's entries; until then
 * opening, cancelling and stepping do nothing. One label and one arrow serve the whole board, so
 * Draw moves them to where they are needed. Fades cover the arrow, the label, each menu's own
 * cursor and the alpha that all popup menus share.
 */
#include "scenes/StageMenuSet.h"

#include "engine/PopupMenu.h"
#include "engine/ScreenObject.h"
#include "engine/TextLabel.h"

namespace {

// The arrow's blink direction, shared by every board (the popup menus keep
// their own).
bool g_blinkUp = false;

constexpr float kCursorSize = 28;

}  // namespace

// Defined here because the header only declares PopupMenu, and destroying the unique_ptr to it
// needs the complete type.
StageMenuEntry::StageMenuEntry() = default;
StageMenuEntry::~StageMenuEntry() = default;

StageMenuSet::StageMenuSet()
    : caption_(std::make_unique<TextLabel>()), cursor_(std::make_unique<Sprite>()) {}

StageMenuSet::~StageMenuSet() { Release(); }

void StageMenuSet::Init(gfx::GraphicsDevice* device) {
  device_ = device;
  if (caption_) caption_->Create("ＭＳ ゴシック", 14, 3);
  if (cursor_) cursor_->SetTexture("Cursor1.tga");
  PopupMenu::CreateSharedResources(device);
}

void StageMenuSet::CreateMenu(const std::string& name, float x, float y, float z, int id) {
  if (menus_.count(id)) return;
  auto entry = std::make_unique<StageMenuEntry>();
  entry->name = name;
  entry->captionX = x;
  entry->captionY = y;
  entry->captionZ = z;
  // With x 100 and y 50 the arrow stands at 70, 44 and the popup's frame at 100, 70, while the
  // caption stays at 100, 50.
  entry->cursorX = x - 30;
  entry->cursorY = y - 6;
  entry->cursorZ = z;
  entry->id = id;
  entry->menu = std::make_unique<PopupMenu>();
  entry->menu->CreateCursor();
  entry->menu->SetPosition(x, y + 20, z, 0);
  menus_.emplace(id, std::move(entry));
}

StageMenuEntry* StageMenuSet::FindByName(const std::string& name) {
  for (auto& [id, entry] : menus_)
    if (entry->name == name) return entry.get();
  return nullptr;
}

void StageMenuSet::AddTable(const std::string& menuName, const std::string& tableName,
                            const std::string& parentItemText, const std::string& parentTableName,
                            float insetX, float insetY, float width, float rowHeight) {
  if (StageMenuEntry* entry = FindByName(menuName))
    entry->menu->AddTable(tableName, parentItemText, parentTableName, insetX, insetY, width,
                          rowHeight);
}

void StageMenuSet::AddItem(const std::string& menuName, const std::string& tableName, int index,
                           const std::string& text) {
  if (StageMenuEntry* entry = FindByName(menuName)) entry->menu->AddItem(tableName, index, text);
}

void StageMenuSet::SelectMenu(int id) {
  const auto it = menus_.find(id);
  if (it != menus_.end()) current_ = it->second.get();
}

// Leaves caption and arrow invisible, ready for a fade-in. The arrow's position here is
// provisional, since Draw places it at the current entry.
void StageMenuSet::ResetCursor(int) {
  if (caption_) {
    caption_->SetColor(255, 255, 255, 255);
    caption_->SetAlpha(0);
  }
  if (cursor_) {
    cursor_->Init(0, 0, 0.9f, kCursorSize, kCursorSize, 0, 255, 0);
    cursor_->SetAlpha(0);
  }
}

void StageMenuSet::BlinkCursor() {
  if (cursor_) {
    // The direction turns only on exactly 255 and 5. From 255, steps of 10 land on 5 after 25
    // calls, so another step size needs turning points that it still meets exactly.
    const int a = cursor_->GetAlpha();
    if (a == 255) g_blinkUp = false;
    if (a == 5) g_blinkUp = true;
    cursor_->AddAlpha(g_blinkUp ? 10 : -10);
  }
  for (auto& [id, entry] : menus_) entry->menu->BlinkCursor();
}

void StageMenuSet::Draw() {
  if (caption_) {
    for (auto& [id, entry] : menus_) {
      caption_->SetText(entry->name);
      caption_->x = entry->captionX;
      caption_->y = entry->captionY;
      caption_->z = entry->captionZ;
      caption_->Draw(nullptr);
    }
  }
  if (current_) {
    IgnoreFailure(current_->menu->Draw(), "a closed menu draws nothing");  // draws nothing while closed
    if (cursor_) {
      cursor_->SetPosition(current_->cursorX, current_->cursorY, current_->cursorZ);
      cursor_->Render();
    }
  }
}

void StageMenuSet::SetAlpha(int alpha) {
  if (cursor_) cursor_->SetAlpha(alpha);
  if (caption_) caption_->SetColor(alpha, 255, 255, 255);
  for (auto& [id, entry] : menus_) entry->menu->SetCursorAlpha(alpha);
  PopupMenu::SetSharedAlpha(alpha);
}

void StageMenuSet::AddAlpha(int delta) {
  if (cursor_) cursor_->AddAlpha(delta);
  if (caption_) caption_->AddAlpha(delta);
  for (auto& [id, entry] : menus_) entry->menu->AddCursorAlpha(delta);
  // Outside the loop because the value is shared: with three menus, a call per menu would add the
  // delta three times.
  PopupMenu::AddSharedAlpha(delta);
}

int StageMenuSet::GetAlpha() const { return cursor_ ? cursor_->GetAlpha() : 0; }

std::string StageMenuSet::GetSelection() const {
  if (!current_) return std::string();
  return current_->name + "：" + current_->menu->GetSelectedItemText();
}

void StageMenuSet::Open() {
  if (current_) current_->menu->Open();
}

void StageMenuSet::Cancel() {
  if (current_) current_->menu->Cancel();
}

// Moving between menus steps through the entries themselves: a search over
// the ids 1..largest would never end on a board without such an id.
void StageMenuSet::SelectNext() {
  if (!current_) return;
  if (current_->menu->GetDepth() != 0) {
    current_->menu->SelectNext();
    return;
  }
  // The first id above the current one, else the smallest: with ids 1, 3 and 7, 3 leads to 7 and 7
  // to 1. A set current_ means the map is not empty.
  auto it = menus_.upper_bound(current_->id);
  if (it == menus_.end()) it = menus_.begin();
  current_ = it->second.get();
}

void StageMenuSet::SelectPrevious() {
  if (!current_) return;
  if (current_->menu->GetDepth() != 0) {
    current_->menu->SelectPrevious();
    return;
  }
  // lower_bound finds the current entry itself. Stepping back gives the one before it, or, from
  // the first entry by way of end(), the last.
  auto it = menus_.lower_bound(current_->id);
  if (it == menus_.begin()) it = menus_.end();
  --it;
  current_ = it->second.get();
}

void StageMenuSet::Release() {
  PopupMenu::ReleaseSharedResources();
  // Cleared before the entries it points into are destroyed. The null checks on cursor_ and
  // caption_ in the other methods cover calls made after a release.
  current_ = nullptr;
  menus_.clear();
  cursor_.reset();
  caption_.reset();
}
