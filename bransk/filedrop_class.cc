/*
 * Fills a list control from a VIEWMANAGER's rows and copies the chosen row's values into target
 * fields. INIT binds the list to rows_, and ADDFIELD and ADDUPDATEFIELD describe the captured
 * fields before OPEN. RESETQUEUE reads the rows, puts the tables' record buffers back afterwards,
 * and selects the row that matches the targets. TAKEEVENT and TAKEROW copy one row's update fields
 * into their targets.
 */
#include "bransk/filedrop_class.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/text.h"
#include "runtime/ui/events.h"
#include "runtime/ui/properties.h"

namespace bransk {

namespace ev = vel::ui::ev;

void FILEDROPCLASS::INIT(vel::ui::Window& window, int control, VIEWMANAGER& view) {
  window_ = &window;
  control_ = control;
  view_ = &view;
  if (vel::ui::ListModel* m = window.list(control)) {
    m->set_source(&rows_);
    m->set_whole_list_limit(kMaxRows);
  }
}

void FILEDROPCLASS::ADDFIELD(vel::files::File& file, std::string_view name) {
  // Each table is listed once, however many of its fields are added.
  if (std::find(files_.begin(), files_.end(), &file) == files_.end()) files_.push_back(&file);
  rows_.add_field(field_in(files_, name));
  names_.emplace_back(name);
}

void FILEDROPCLASS::ADDUPDATEFIELD(vel::files::File& file, std::string_view source, vel::FieldRef target) {
  ADDFIELD(file, source);  // carried as the row's last field, whether shown or not
  // field_count after the add is the 1-based number of the field just added: after two ADDFIELDs,
  // the update reads field 3.
  updates_.push_back({static_cast<int>(rows_.field_count()), target});
}

int FILEDROPCLASS::OPEN() {
  // An error from the view's OPEN is returned only when the view is still not open afterwards.
  if (!view_->opened())
    if (int rc = view_->OPEN(); rc != 0 && !view_->opened()) return rc;
  return RESETQUEUE();
}

int FILEDROPCLASS::RESETQUEUE() {
  // The drop's buffers are the same tables' buffers a browse may be showing: kept.
  std::vector<std::string> saved;
  for (vel::files::File* f : files_) saved.emplace_back(f->record(), f->decl().record_length());
  const int rc = view_->READ(VIEWMANAGER::From::Start, "", kMaxRows,
                             [this](std::string& out) { rows_.capture(out); }, &rows_.rows);
  // Restores every buffer byte for byte, because reading the view passes the records through those
  // same buffers.
  for (size_t i = 0; i < files_.size(); ++i) std::memcpy(files_[i]->record(), saved[i].data(), saved[i].size());
  select_current();
  return rc;
}

void FILEDROPCLASS::select_current() {
  int64_t found = 0;
  // The first row whose update fields all equal their targets wins. With no update fields, or no
  // matching row, the selection is 0.
  for (int64_t r = 1; r <= ROWS() && !found && !updates_.empty(); ++r) {
    bool all = true;
    for (const Update& u : updates_) {
      const vel::FieldRef f = rows_.field(r, u.field);
      const bool same = vel::is_numeric_type(f.type)
                            ? vel::load_decimal(f) == vel::load_decimal(u.target)
                            : vel::clipped(vel::load_text(f)) == vel::clipped(vel::load_text(u.target));
      all = all && same;
    }
    if (all) found = r;
  }
  window_->set_prop(control_, vel::ui::Prop::Selected, std::to_string(found));
}

void FILEDROPCLASS::KILL() {
  if (window_)
    if (vel::ui::ListModel* m = window_->list(control_)) m->set_source(nullptr);
  rows_.rows.clear();
  view_->CLOSE();
}

bool FILEDROPCLASS::TAKEROW(int64_t row) {
  if (row < 1 || row > ROWS()) return false;
  for (const Update& u : updates_) copy_field_value(rows_.field(row, u.field), u.target);
  return true;
}

bool FILEDROPCLASS::TAKEEVENT() {
  if (!window_ || window_->field() != control_ || window_->event() != ev::Accepted) return false;
  // The Selected property gives a 1-based row, and TAKEROW checks it against the bounds.
  return TAKEROW(window_->prop_int(control_, vel::ui::Prop::Selected));
}

}  // namespace bransk
