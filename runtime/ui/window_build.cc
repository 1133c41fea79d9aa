// Building a window's controls from its spec, and finding and walking them.
#include <algorithm>

#include "runtime/ui/window.h"

namespace vel::ui {

void Window::build(const WindowSpec& spec) {
  spec_ = std::make_shared<WindowSpec>(spec);
  caption_ = spec.caption;
  at_ = spec.at;
  timer_ = spec.timer;
  status_.assign(spec.status_widths.size(), std::string());
  alerts_ = spec.alerts;
  int next_id = 1;
  for (ControlSpec& cs : spec_->controls) add_control(cs, &next_id);
  for (ControlSpec& cs : spec_->toolbar) add_control(cs, &next_id, true);
  add_menu(spec_->menubar, &next_id);
  // Sheets show their first tab; options their radio matching the use variable
  // (display() below), else none.
  for (Ctl& c : ctls_) {
    if (c.st.type != ControlType::Sheet) continue;
    for (const Ctl& t : ctls_)
      if (t.st.type == ControlType::Tab && t.st.parent == c.st.id) {
        c.st.selected = t.st.id;
        break;
      }
  }
}

void Window::add_control(ControlSpec& cs, int* next_id, bool on_toolbar) {
  if (cs.id == 0) cs.id = *next_id;
  *next_id = std::max(*next_id, cs.id + 1);
  if (index_.count(cs.id)) return;  // a field number used twice: the first one counts
  Ctl c;
  ControlState& s = c.st;
  s.id = cs.id;
  s.type = cs.type;
  s.parent = cs.parent;
  s.text = cs.text;
  s.at = cs.at;
  s.font = cs.font;
  s.color = cs.color;
  s.background = cs.background;
  s.icon = cs.icon;
  s.tip = cs.tip;
  s.visible = !cs.hidden;
  s.enabled = !cs.disabled;
  s.read_only = cs.read_only;
  s.required = cs.required;
  s.upper = cs.upper;
  s.is_default = cs.is_default;
  s.immediate = cs.immediate;
  s.range_low = cs.range_low;
  s.range_high = cs.range_high;
  s.step = cs.step;
  s.alerts = cs.alerts;
  s.action = cs.action;
  s.line_width = cs.line_width;
  c.checks_required = cs.checks_required;
  c.on_toolbar = on_toolbar;
  c.use = cs.use;
  c.use_column = cs.use_column;
  c.value = cs.value;
  set_picture(c, cs.picture);
  if (cs.type == ControlType::List || cs.type == ControlType::DropList ||
      cs.type == ControlType::Combo || cs.type == ControlType::DropCombo) {
    c.list = std::make_unique<ListModel>();
    // A format that does not parse leaves the list without columns; the property
    // write of a new format reports the error.
    if (!cs.format.empty()) c.list->set_format(cs.format);
    else c.list->set_format("1L");
    s.format = c.list->format_text();
    c.list->set_source(cs.from);
    if (cs.type != ControlType::List) c.list->set_whole_list_limit(10000);
    // A screenful until the front says how many rows fit: about one per 10 units.
    c.list->set_page_rows(cs.at.h > 0 ? std::max(1, cs.at.h / 10) : 10);
  }
  if (cs.type == ControlType::Ole)
    if (OleFactory make = ole_factory()) {
      const OleCreateRecord record{this, cs.id};
      c.ole.reset(make(&record));
    }
  index_[cs.id] = ctls_.size();
  ctls_.push_back(std::move(c));
}

void Window::add_menu(std::vector<MenuSpec>& items, int* next_id) {
  for (MenuSpec& m : items) {
    if (m.is_separator()) continue;
    if (m.id == 0) m.id = *next_id;
    *next_id = std::max(*next_id, m.id + 1);
    if (!index_.count(m.id)) {
      Ctl c;
      c.st.id = m.id;
      c.st.type = m.items.empty() ? ControlType::Item : ControlType::Menu;
      c.st.text = m.text;
      c.st.tip = m.tip;
      c.st.icon = m.icon;
      c.st.checked = m.checked;
      c.st.enabled = !m.disabled;
      c.st.action = m.action;
      index_[m.id] = ctls_.size();
      ctls_.push_back(std::move(c));
    }
    add_menu(m.items, next_id);
  }
}

Window::Ctl* Window::find(int id) {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &ctls_[it->second];
}

const Window::Ctl* Window::find(int id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &ctls_[it->second];
}

const ControlState* Window::control(int id) const {
  const Ctl* c = find(id);
  return c ? &c->st : nullptr;
}

OleControl* Window::ole(int id) const {
  const Ctl* c = find(id);
  return c ? c->ole.get() : nullptr;
}

std::vector<int> Window::control_ids() const {
  std::vector<int> ids;
  for (const Ctl& c : ctls_) ids.push_back(c.st.id);
  return ids;
}

ListModel* Window::list(int control) {
  Ctl* c = find(control);
  return c ? c->list.get() : nullptr;
}

ListPage Window::list_page(int control) {
  Ctl* c = find(control);
  if (!c || !c->list) return {};
  return c->list->page(control);
}

// A control is shown when it and every container it sits in are visible, and the
// tab it sits in is its sheet's chosen one.
bool Window::is_shown(const Ctl& c) const {
  const Ctl* cur = &c;
  for (int depth = 0; cur && depth < 16; ++depth) {
    if (!cur->st.visible) return false;
    if (cur->st.parent == 0) return true;
    const Ctl* parent = find(cur->st.parent);
    if (!parent) return true;
    if (parent->st.type == ControlType::Tab) {
      const Ctl* sheet = find(parent->st.parent);
      if (sheet && sheet->st.selected != parent->st.id) return false;
    }
    cur = parent;
  }
  return true;
}

bool Window::can_focus(const Ctl& c) const {
  if (c.on_toolbar || !takes_focus(c.st.type) || !c.st.enabled || !is_shown(c)) return false;
  // An option's radios take the focus as one: only the chosen one (or the first).
  if (c.st.type == ControlType::Radio) {
    const Ctl* opt = find(c.st.parent);
    if (opt && opt->st.type == ControlType::Option) {
      if (!opt->st.enabled) return false;
      if (opt->st.selected) return opt->st.selected == c.st.id;
      for (const Ctl& r : ctls_)
        if (r.st.type == ControlType::Radio && r.st.parent == opt->st.id) return &r == &c;
    }
  }
  return true;
}

// The next control after `from` (step 1) or before it (step -1) in the window's
// order that can take the focus, going round; 0 when none can.
int Window::next_focus(int from, int step) const {
  const int n = static_cast<int>(ctls_.size());
  if (n == 0) return 0;
  int start = -1;
  if (auto it = index_.find(from); it != index_.end()) start = static_cast<int>(it->second);
  for (int k = 1; k <= n; ++k) {
    int i = start < 0 ? (step > 0 ? k - 1 : n - k) : ((start + step * k) % n + n) % n;
    if (can_focus(ctls_[i])) return ctls_[i].st.id;
  }
  return 0;
}

void Window::range(int first, int last, void (*fn)(Window&, Ctl&)) {
  if (first == 0 && last == 0) {
    for (Ctl& c : ctls_) fn(*this, c);
    return;
  }
  if (last < first) last = first;
  for (Ctl& c : ctls_)
    if (c.st.id >= first && c.st.id <= last) fn(*this, c);
}

void Window::enable(int first, int last) {
  range(first, last, [](Window& w, Ctl& c) { c.st.enabled = true; w.touch(c); });
}
void Window::disable(int first, int last) {
  range(first, last, [](Window& w, Ctl& c) { c.st.enabled = false; w.touch(c); });
}
void Window::hide(int first, int last) {
  range(first, last, [](Window& w, Ctl& c) { c.st.visible = false; w.touch(c); });
}
void Window::unhide(int first, int last) {
  range(first, last, [](Window& w, Ctl& c) { c.st.visible = true; w.touch(c); });
}

void Window::set_alert(int control, int key) {
  std::vector<int>* alerts = &alerts_;
  if (control) {
    Ctl* c = find(control);
    if (!c) return;
    alerts = &c->st.alerts;
    touch(*c);
  }
  if (std::find(alerts->begin(), alerts->end(), key) == alerts->end()) alerts->push_back(key);
}

void Window::clear_alerts(int control, int key) {
  std::vector<int>* alerts = &alerts_;
  if (control) {
    Ctl* c = find(control);
    if (!c) return;
    alerts = &c->st.alerts;
    touch(*c);
  }
  if (key == 0) alerts->clear();
  else alerts->erase(std::remove(alerts->begin(), alerts->end(), key), alerts->end());
}

}  // namespace vel::ui
