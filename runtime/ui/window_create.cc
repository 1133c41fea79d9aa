// Controls made and removed while the window is open, their place, and the fonts
// and text sizes they are drawn with.
#include <algorithm>

#include "runtime/ui/window.h"

namespace vel::ui {
namespace {

// Menus, menu items, menu bars and toolbars cannot be made while the window is open; every other
// type can.
bool can_make(ControlType t) {
  switch (t) {
    case ControlType::Menu: case ControlType::Item: case ControlType::MenuBar:
    case ControlType::Toolbar:
      return false;
    default:
      return true;
  }
}

// The only types a made control may name as its parent; create_control refuses any other parent.
bool is_container(ControlType t) {
  switch (t) {
    case ControlType::Group: case ControlType::Option: case ControlType::Sheet:
    case ControlType::Tab: case ControlType::Panel:
      return true;
    default:
      return false;
  }
}

bool contains(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

}  // namespace

// Looks at every control, menu entries and toolbar buttons included, so a field number picked from
// it clashes with none of them; 0 on a window with no controls.
int Window::highest_id() const {
  int top = 0;
  for (const Ctl& c : ctls_) top = std::max(top, c.st.id);
  return top;
}

// Positions in ctls_ shift when controls are erased, so the map from field number to position is
// rebuilt; until then find() would return the wrong control.
void Window::reindex() {
  index_.clear();
  for (size_t i = 0; i < ctls_.size(); ++i) index_[ctls_[i].st.id] = i;
}

int Window::create_control(ControlType type, int parent, int id) {
  // A control made this way starts hidden. For example, on a window whose highest field number is
  // 12, create_control(ControlType::Button) returns 13.
  ControlSpec cs{type, id};
  cs.parent = parent;
  cs.hidden = true;
  return create_control(cs);
}

int Window::create_control(const ControlSpec& spec) {
  if (!open_ || !can_make(spec.type) || spec.id < 0 || (spec.id && find(spec.id))) return 0;
  const Ctl* parent = spec.parent ? find(spec.parent) : nullptr;
  if (spec.parent && (!parent || !is_container(parent->st.type))) return 0;
  const ControlType parent_type = parent ? parent->st.type : ControlType::String;
  if (spec.type == ControlType::Tab && (!parent || parent_type != ControlType::Sheet)) return 0;
  if (spec.type == ControlType::Radio && (!parent || parent_type != ControlType::Option)) return 0;
  // A tab must sit in a sheet and a radio in an option, and a sheet holds nothing but tabs.
  if (parent_type == ControlType::Sheet && spec.type != ControlType::Tab) return 0;

  // The spec is copied because add_control writes the chosen field number back into it; with id 0,
  // next_id is one above the highest in use, so the id is free.
  ControlSpec cs = spec;
  int next_id = highest_id() + 1;
  add_control(cs, &next_id);
  Ctl& c = ctls_.back();
  // The first tab made in a sheet that has no chosen tab becomes the chosen one, so the sheet
  // shows it.
  if (c.st.type == ControlType::Tab) {
    Ctl* sheet = find(c.st.parent);
    if (sheet->st.selected == 0) {
      sheet->st.selected = c.st.id;
      touch(*sheet);
    }
  }
  display_one(c);
  touch(c);
  return cs.id;
}

// Only events already held in pending_ go, and only field events for the listed controls;
// window-wide events stay.
void Window::drop_events_of(const std::vector<int>& ids) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const Event& e) { return ev::is_field_event(e.code) && contains(ids, e.control); }),
                 pending_.end());
}

int Window::destroy_control(int first, int last) {
  if (last < first) last = first;
  // The named range, without menu entries or toolbar buttons. The inner loop walks a vector that
  // grows as it goes, so grandchildren are reached too: removing sheet 5 with tab 6 holding entry
  // 7 gives 5, 6, 7.
  std::vector<int> doomed;
  for (const Ctl& c : ctls_)
    if (c.st.id >= first && c.st.id <= last && c.st.type != ControlType::Menu &&
        c.st.type != ControlType::Item && !c.on_toolbar)
      doomed.push_back(c.st.id);
  // and everything inside them, however deep
  for (size_t i = 0; i < doomed.size(); ++i)
    for (const Ctl& c : ctls_)
      if (c.st.parent == doomed[i] && !contains(doomed, c.st.id)) doomed.push_back(c.st.id);
  if (doomed.empty()) return 0;

  // Where the focus goes if its control goes: the next one that stays.
  int refocus = 0;
  // The new focus is looked for before anything is erased, while the focus order still holds the
  // removed controls; n bounds the walk because next_focus wraps round.
  if (contains(doomed, focus_)) {
    for (int to = next_focus(focus_, 1), n = 0; to && n < int(ctls_.size()); to = next_focus(to, 1), ++n)
      if (!contains(doomed, to)) {
        refocus = to;
        break;
      }
  }
  ctls_.erase(std::remove_if(ctls_.begin(), ctls_.end(), [&](const Ctl& c) { return contains(doomed, c.st.id); }),
              ctls_.end());
  reindex();
  // Kept so the front can be told which controls disappeared.
  destroyed_.insert(destroyed_.end(), doomed.begin(), doomed.end());
  drop_events_of(doomed);
  // A sheet whose chosen tab went shows its first remaining one; an option whose
  // chosen radio went has none chosen.
  for (Ctl& c : ctls_) {
    if ((c.st.type == ControlType::Sheet || c.st.type == ControlType::Option) &&
        contains(doomed, static_cast<int>(c.st.selected))) {
      c.st.selected = 0;
      if (c.st.type == ControlType::Sheet)
        for (const Ctl& t : ctls_)
          if (t.st.type == ControlType::Tab && t.st.parent == c.st.id) {
            c.st.selected = t.st.id;
            break;
          }
      touch(c);
    }
  }
  // With no remaining control that can take the focus, focus_ stays 0.
  if (contains(doomed, focus_)) {
    focus_ = 0;
    focus_dirty_ = true;
    if (refocus) select(refocus);
  }
  return static_cast<int>(doomed.size());
}

bool Window::set_position(int control, int x, int y, int w, int h) {
  Rect* r = nullptr;
  if (control == 0) {
    r = &at_;
    geometry_dirty_ = true;
  } else {
    Ctl* c = find(control);
    if (!c) return false;
    r = &c->st.at;
    touch(*c);
  }
  // kKeep leaves a value unchanged; a negative width or height becomes 0.
  if (x != kKeep) r->x = x;
  if (y != kKeep) r->y = y;
  if (w != kKeep) r->w = std::max(0, w);
  if (h != kKeep) r->h = std::max(0, h);
  return true;
}

Rect Window::position(int control) const {
  if (control == 0) return at_;
  const Ctl* c = find(control);
  return c ? c->st.at : Rect{};
}

int Window::next_field(int from, int step) const { return next_focus(from, step < 0 ? -1 : 1); }

Font Window::font(int control) const {
  const Font window_font = spec_ ? spec_->font : Font{};
  const Ctl* c = control ? find(control) : nullptr;
  return c ? merge_fonts(window_font, c->st.font) : window_font;
}

TextSize Window::text_size(int control, std::string_view text) const {
  return measure_text(font(control), text);
}

bool Window::set_menu_style(const MenuStyle& style) {
  if (!has_menu_bar()) return false;
  // Only a real change marks the style for the front.
  if (!(style == menu_style_)) {
    menu_style_ = style;
    style_dirty_ = true;
  }
  return true;
}

}  // namespace vel::ui
