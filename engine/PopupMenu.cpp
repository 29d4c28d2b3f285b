/*
 * Keeps a tree of named tables and walks it with two pointers: the open table and the selected
 * item. AddTable and AddItem build the tree, Open and GoBack move between levels, and SelectNext
 * and SelectPrevious move within one. Draw rebuilds the chain of open tables from the current one
 * up to the root on each call, so no list of open tables is stored. Both pointers point into the
 * maps, whose elements stay in place as more are added, until Release empties them.
 */
#include "engine/PopupMenu.h"

#include "engine/ScreenObject.h"

namespace {

const char* const kNothing = "Nothing";
// Items sit this far apart whatever the table's row height; deeper tables
// open this much higher than their parent.
constexpr int kItemSpacing = 24;
constexpr float kChildRise = 28.0f;
// A disabled item is drawn this much fainter (only while the label is
// brighter than that).
constexpr int kDisabledDimming = 90;

// Shared by every menu.
gfx::GraphicsDevice* g_device = nullptr;
std::unique_ptr<Sprite> g_frame;
std::unique_ptr<TextLabel> g_label;
bool g_blinkUp = false;  // the cursor blink starts by fading out

}  // namespace

// --- shared resources

void PopupMenu::CreateSharedResources(gfx::GraphicsDevice* device) {
  g_device = device;
  // Label and frame are made just once, so a repeated call keeps the existing ones along with
  // their current alpha.
  if (!g_label) {
    g_label = std::make_unique<TextLabel>();
    g_label->Create("ＭＳ Ｐゴシック", 14, 1);
  }
  if (!g_frame) {
    g_frame = std::make_unique<Sprite>();
    g_frame->SetTexture("MenuFrame1.tga");
  }
}

// Drawing after this still works but shows no frames or texts, as each use checks for null. The
// cursors belong to the menus and are not touched.
void PopupMenu::ReleaseSharedResources() {
  g_label.reset();
  g_frame.reset();
}

void PopupMenu::SetSharedAlpha(int alpha) {
  if (g_frame) g_frame->SetAlpha(alpha);
  if (g_label) g_label->SetAlpha(alpha);
}

void PopupMenu::AddSharedAlpha(int delta) {
  if (g_frame) g_frame->AddAlpha(delta);
  if (g_label) g_label->AddAlpha(delta);
}

void PopupMenu::SubtractSharedAlpha(int delta) {
  if (g_frame) g_frame->SubtractAlpha(delta);
  if (g_label) g_label->AddAlpha(-delta);
}

// Both pointers are borrowed: null before CreateSharedResources, and dangling once
// ReleaseSharedResources has run.
Sprite* PopupMenu::SharedFrame() { return g_frame.get(); }
TextLabel* PopupMenu::SharedLabel() { return g_label.get(); }

// --- one menu

PopupMenu::PopupMenu() = default;

PopupMenu::~PopupMenu() { Release(); }

void PopupMenu::CreateCursor() {
  cursor_ = std::make_unique<Sprite>();
  cursor_->SetTexture("MenuCursor1.tga");
}

void PopupMenu::SetPosition(float x, float y, float z, int alpha) {
  x_ = x;
  y_ = y;
  z_ = z;
  // The alpha passed in is just remembered for GetMenuAlpha; the sprites and the label go to 255
  // whatever it is. A cursor created after this call misses the colour reset.
  menuAlpha_ = alpha;
  current_ = nullptr;
  selected_ = nullptr;
  if (g_label) g_label->SetColor(255, 255, 255, 255);
  if (g_frame) g_frame->SetColor(255, 255, 255, 255);
  if (cursor_) cursor_->SetColor(255, 255, 255, 255);
}

PopupMenuTable* PopupMenu::FindTable(const std::string& name) {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

std::map<int, PopupMenuItem>* PopupMenu::ItemsOf(const std::string& tableName) {
  auto it = items_.find(tableName);
  return it == items_.end() ? nullptr : it->second.get();
}

void PopupMenu::AddTable(const std::string& name, const std::string& parentItemText,
                         const std::string& parentTableName, float insetX, float insetY,
                         float width, float rowHeight) {
  if (tables_.count(name)) return;  // the first table of a name stays
  // Parents come before their children. The walk is bounded by the number of
  // tables, so names that point at each other cannot hang it.
  int depth = 1;
  // Depth is one plus the number of ancestors already added: a table under the root finds the
  // root, then "Nothing", and gets 2. An ancestor not yet added ends the walk early.
  std::string parent = parentTableName;
  for (size_t steps = 0; parent != kNothing && steps < tables_.size(); ++steps) {
    const PopupMenuTable* p = FindTable(parent);
    if (!p) break;
    ++depth;
    parent = p->parentTableName;
  }
  PopupMenuTable t;
  t.name = name;
  t.parentItemText = parentItemText;
  t.parentTableName = parentTableName;
  t.depth = depth;
  t.insetX = insetX;
  t.insetY = insetY;
  t.width = width;
  t.rowHeight = rowHeight;
  tables_.emplace(name, std::move(t));
  // The item map is created together with its table, so ItemsOf finds one for each known table,
  // even an empty one.
  items_.emplace(name, std::make_unique<std::map<int, PopupMenuItem>>());
}

void PopupMenu::AddItem(const std::string& tableName, int index, const std::string& text) {
  std::map<int, PopupMenuItem>* items = ItemsOf(tableName);
  if (!items) return;
  items->emplace(index, PopupMenuItem{text, index, 1});  // the first item of an index stays
}

// Goes by text in index order and stops at the first match; a later item with the same text stays
// enabled.
void PopupMenu::DisableItem(const std::string& itemText, const std::string& tableName) {
  std::map<int, PopupMenuItem>* items = ItemsOf(tableName);
  if (!items) return;
  for (auto& [index, item] : *items) {
    if (item.text == itemText) {
      item.enabled = 0;
      return;
    }
  }
}

// An index the open table does not hold leaves the selection as it was.
void PopupMenu::SelectIndex(int index) {
  if (!current_) return;
  std::map<int, PopupMenuItem>* items = ItemsOf(current_->name);
  if (!items) return;
  auto it = items->find(index);
  if (it != items->end()) selected_ = &it->second;
}

// The result 1 does not tell whether a table opened, since an enabled item that leads nowhere
// gives 1 too; a change in GetDepth does. If several tables name the same opener, the first by
// name wins.
int PopupMenu::Open() {
  if (selected_ && !selected_->enabled) return 0;
  const int oldDepth = current_ ? current_->depth : 0;
  PopupMenuTable* next = nullptr;
  for (auto& [name, table] : tables_) {  // name order
    const bool opens = current_ ? (selected_ && table.parentItemText == selected_->text &&
                                   table.parentTableName == current_->name)
                                : table.parentTableName == kNothing;
    if (opens) {
      next = &table;
      break;
    }
  }
  if (!next) return 1;  // the item opens nothing (or the menu has no root)
  current_ = next;
  // A closed menu counts as depth 0, so the root at depth 1 passes this test as well, and its
  // first item is selected.
  if (current_->depth > oldDepth) {
    SelectIndex(1);
    SetCursorAlpha(255);
  }
  return 1;
}

// Selects the item that opened the current table, so the cursor returns to where the player left
// it. At the root there is no parent, and just the cursor's alpha is restored.
void PopupMenu::GoBack() {
  if (!current_) return;
  PopupMenuTable* parent = FindTable(current_->parentTableName);
  if (parent) {
    std::map<int, PopupMenuItem>* items = ItemsOf(parent->name);
    PopupMenuItem* opener = nullptr;
    if (items) {
      for (auto& [index, item] : *items) {
        if (item.text == current_->parentItemText) {
          opener = &item;
          break;
        }
      }
    }
    if (opener) {
      selected_ = opener;
      current_ = parent;
    }
  }
  SetCursorAlpha(255);
}

// Differs from GoBack at the root, where it closes the menu.
void PopupMenu::Cancel() {
  if (!current_) return;
  if (current_->parentTableName == kNothing) {
    current_ = nullptr;
    selected_ = nullptr;
    return;
  }
  GoBack();
}

void PopupMenu::SelectNext() {
  if (!current_) return;
  const std::map<int, PopupMenuItem>* items = ItemsOf(current_->name);
  const int count = items ? static_cast<int>(items->size()) : 0;
  int n = GetSelectedIndex() + 1;
  // The item count serves as the highest index, so stepping needs indexes that run from 1 without
  // gaps. With three items, 3 goes on to 1; with nothing selected the index is 0 and the step
  // lands on 1.
  if (n > count) n = 1;
  SelectIndex(n);
  SetCursorAlpha(255);
}

void PopupMenu::SelectPrevious() {
  if (!current_) return;
  const std::map<int, PopupMenuItem>* items = ItemsOf(current_->name);
  const int count = items ? static_cast<int>(items->size()) : 0;
  int n = GetSelectedIndex() - 1;
  if (n < 1) n = count;
  SelectIndex(n);
  SetCursorAlpha(255);
}

int PopupMenu::IsSelectedItemEnabled() const { return selected_ ? selected_->enabled : 0; }

// A disabled item reads as empty text, so GetSelection then gives the table name and the separator
// alone.
std::string PopupMenu::GetSelectedItemText() const {
  return selected_ && selected_->enabled ? selected_->text : std::string();
}

std::string PopupMenu::GetSelection() const {
  return (current_ ? current_->name : std::string()) + "：" + GetSelectedItemText();
}

int PopupMenu::GetSelectedIndex() const { return selected_ ? selected_->index : 0; }

int PopupMenu::GetDepth() const { return current_ ? current_->depth : 0; }

Result PopupMenu::Draw() {
  if (!current_) return kFail;
  // Emptied first so that the report describes a single Draw; a closed menu has already returned
  // and leaves the earlier contents.
  if (report_) *report_ = DrawReport{};

  // The open tables, root first.
  std::map<int, PopupMenuTable*> open;
  // The walk goes from the current table upwards, but the map sorts by depth, so the loop below
  // meets the root first and can place each child from its parent's position.
  PopupMenuTable* t = current_;
  for (size_t steps = 0; t && steps <= tables_.size(); ++steps) {
    open.emplace(t->depth, t);
    t = t->parentTableName == kNothing ? nullptr : FindTable(t->parentTableName);
  }

  float x = x_, y = y_, z = z_;
  TextRect kept;
  for (const auto& [depth, table] : open) {
    const std::map<int, PopupMenuItem>* items = ItemsOf(table->name);
    const size_t n = items ? items->size() : 0;
    const float frameHeight = static_cast<float>(n) * table->rowHeight;
    if (g_frame) {
      g_frame->SetPosition(x, y, z);
      g_frame->SetSize(table->width, frameHeight, 0);
      g_frame->Render();
    }
    if (report_) report_->frames.push_back({x, y, z, table->width, frameHeight});

    TextRect inner;
    inner.left = static_cast<int>(x + table->insetX);
    inner.top = static_cast<int>(y + table->insetY);
    inner.right = static_cast<int>(x + table->width - table->insetX);
    inner.bottom = static_cast<int>(y + frameHeight - table->insetY);
    // The cursor is drawn after the loop and needs the inner rectangle of the current table, not
    // of the last one visited by chance.
    if (table == current_) kept = inner;

    if (items && g_label) {
      int i = 0;
      for (const auto& [index, item] : *items) {
        // Rows follow the running count while the cursor below follows the item's index; the two
        // line up as long as indexes run from 1 without gaps.
        const float offset = static_cast<float>(kItemSpacing * i++);
        const int alpha = g_label->GetAlpha();
        int shown = alpha;
        // At label alpha 255 a disabled item is drawn at 165; at 90 or less it looks like the
        // others.
        if (!item.enabled && alpha > kDisabledDimming) shown = alpha - kDisabledDimming;
        g_label->SetText(item.text);
        g_label->SetAlpha(shown);
        TextRect r{inner.left, static_cast<int>(y + table->insetY + offset), inner.right,
                   static_cast<int>(y + frameHeight - table->insetY + offset)};
        g_label->Draw(&r);
        if (report_) report_->texts.push_back({item.text, r, shown});
        // The label is shared, so its alpha is put back after each item; otherwise the dimming
        // would carry over to the next item and build up from frame to frame.
        g_label->SetAlpha(alpha);
      }
    }
    // The next table starts at this one's right edge and 28 higher: after a root at (50, 200) that
    // is 120 wide, its child is at (170, 172).
    x += table->width;
    y -= kChildRise;
    z = 0.9f;
  }

  if (cursor_ && selected_) {
    const float cx = static_cast<float>(kept.left);
    // Index 1 sits on the first row: with an inner top of 110, index 3 gives 110 + 24 * 2 = 158.
    const float cy = static_cast<float>(kept.top + kItemSpacing * (selected_->index - 1));
    const float cw = static_cast<float>(kept.right - kept.left);
    cursor_->SetPosition(cx, cy, 0.9f);
    cursor_->SetSize(cw, static_cast<float>(kItemSpacing), 0);
    cursor_->Render();
    if (report_) {
      report_->cursorDrawn = true;
      report_->cursor = {cx, cy, 0.9f, cw, static_cast<float>(kItemSpacing)};
    }
  }
  return kOk;
}

void PopupMenu::BlinkCursor() {
  if (!cursor_) return;
  const int a = cursor_->GetAlpha();
  // The turning points are tested for equality, so the alpha has to be 255 less a multiple of ten.
  // From 255 it takes 25 calls to reach 5, and as many to climb back.
  if (a == 255) g_blinkUp = false;
  if (a == 5) g_blinkUp = true;
  cursor_->AddAlpha(g_blinkUp ? 10 : -10);
  cursor_->Update(0);
}

// Also overwrites the remembered menu alpha, which AddCursorAlpha and SubtractCursorAlpha leave
// alone.
void PopupMenu::SetCursorAlpha(int alpha) {
  menuAlpha_ = alpha;
  if (cursor_) cursor_->SetAlpha(alpha);
}

int PopupMenu::GetCursorAlpha() const { return cursor_ ? cursor_->GetAlpha() : 0; }

void PopupMenu::AddCursorAlpha(int delta) {
  if (cursor_) cursor_->AddAlpha(delta);
}

void PopupMenu::SubtractCursorAlpha(int delta) {
  if (cursor_) cursor_->SubtractAlpha(delta);
}

void PopupMenu::Release() {
  // Both pointers refer to elements of the maps cleared below and must not outlive them. The
  // cursor goes too, so a menu that is filled again needs CreateCursor.
  current_ = nullptr;
  selected_ = nullptr;
  items_.clear();
  tables_.clear();
  cursor_.reset();
}
