/*
 * Compiles a view's tables, projection, filter and order into a Vel_VIEW. Each table's non-array
 * fields are registered with a resolver under an id that packs the table index and field index.
 * Key joins resolve their link fields to fields of the parent, and condition joins are parsed into
 * expressions. Names in the projection and the order are looked up across the tables in view
 * order. set_filter and set_order replace one part only after it parses, and refresh() then
 * repoints the Vel_VIEW's arrays and strings at the owned storage, so it has to follow every
 * change to it. Failures come back as null or false with the text in *error.
 */
#include "runtime/files/view_compile.h"

#include "runtime/core/text.h"
#include "runtime/files/table_instance.h"

namespace vel::files {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same(std::string_view a, std::string_view b) {
  // Lengths must match before compare_text decides.
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

// Example: at(12, "unknown name 'X'") gives "position 12: unknown name 'X'".
std::string at(size_t position, const std::string& message) {
  return "position " + std::to_string(position) + ": " + message;
}

}  // namespace

bool ViewCompiled::find_field(std::string_view name, uint16_t* file, uint16_t* field) const {
  // The first match wins, scanning tables in view order, so a name found in two tables resolves to
  // the earlier one. Array fields are not skipped here.
  for (size_t f = 0; f < files_.size(); ++f) {
    const Drv_FCB* fcb = files_[f].file;
    for (uint16_t i = 0; i < fcb->field_count; ++i) {
      if (!same(fcb->fields[i].name, name)) continue;
      *file = static_cast<uint16_t>(f);
      *field = i;
      return true;
    }
  }
  return false;
}

// "+A, -B, UPPER(C), -UPPER(D)"; positions are 1-based characters of the text.
bool ViewCompiled::parse_order(std::string_view text, std::vector<Vel_VIEWORDER>* out,
                               std::string* error) const {
  out->clear();
  size_t start = 0;
  // The <= bound lets the item after the last comma run. A trailing comma therefore yields an
  // empty item and an error.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(start, comma - start);
    const size_t blanks = item.find_first_not_of(" \t");
    // Points at the item's first non-blank character. Example: in "A,  -B" the second item starts
    // at 2 and has 2 blanks, giving position 5, the '-'.
    const size_t position = start + (blanks == std::string_view::npos ? 0 : blanks) + 1;
    item = trim(item);
    if (item.empty()) {
      // Text made only of blanks and commas, empty text included, is accepted as no order. An
      // empty item between real items is an error.
      if (text.find_first_not_of(" \t,") == std::string_view::npos && out->empty()) return true;
      *error = at(position, "empty order component");
      return false;
    }
    Vel_VIEWORDER o{};
    if (item.front() == '-' || item.front() == '+') {
      o.descending = item.front() == '-';
      item = trim(item.substr(1));
    }
    // The length check needs something inside the parentheses: "UPPER()" is not treated as UPPER,
    // so it is looked up as a name and fails. A sign has to come before UPPER.
    if (item.size() > 7 && same(item.substr(0, 6), "UPPER(") && item.back() == ')') {
      o.no_case = 1;
      item = trim(item.substr(6, item.size() - 7));
    }
    if (!find_field(item, &o.file, &o.field)) {
      *error = at(position, "unknown name '" + std::string(item) + "' in the order");
      return false;
    }
    out->push_back(o);
    // When comma equals text.size(), start passes the end and the loop stops.
    start = comma + 1;
  }
  return true;
}

std::unique_ptr<ViewCompiled> ViewCompiled::build(std::string_view name,
                                                  const std::vector<ViewFileInput>& files,
                                                  const std::vector<std::string>& projected,
                                                  std::string_view filter, std::string_view order,
                                                  std::string* error) {
  std::unique_ptr<ViewCompiled> c(new ViewCompiled);
  c->name_ = name;
  for (size_t f = 0; f < files.size(); ++f) {
    Drv_FCB* fcb = files[f].fcb;
    Vel_VIEWFILE vf{};
    vf.file = fcb;
    vf.parent = files[f].parent;
    vf.key = files[f].key;
    vf.inner = files[f].inner ? 1 : 0;
    c->files_.push_back(vf);
    for (uint16_t i = 0; i < fcb->field_count; ++i) {
      const Drv_FLD& fld = fcb->fields[i];
      if (fld.dim_count) continue;  // arrays have no name in expressions
      FieldRef ref{static_cast<Type>(fld.type), fcb->record + fld.offset, fld.size, fld.places};
      // The id packs the table index above the field index. Example: table 2, field 5 gives
      // 0x20005.
      c->resolver_.add(fld.name, ref, (static_cast<uintptr_t>(f) << 16) | i);
    }
  }
  // These are sized per table so that index f matches files_; spec 0 keeps empty entries.
  c->conditions_.resize(files.size());
  c->parsed_conditions_.resize(files.size());
  c->links_.resize(files.size());
  // Starts at 1 because the primary has no join.
  for (size_t f = 1; f < files.size(); ++f) {
    const ViewFileInput& in = files[f];
    if (in.key) {
      // Keys are 1-based, from 1 to key_count.
      if (in.key < 1 || in.key > in.fcb->key_count) {
        *error = "join of " + std::string(in.fcb->label) + ": no key " + std::to_string(in.key);
        return nullptr;
      }
      // A key join needs 1 to the key's component count of link fields, a leading part of the key.
      if (in.links.empty() || in.links.size() > in.fcb->keys[in.key - 1].component_count) {
        *error = "join of " + std::string(in.fcb->label) + ": give 1 to " +
                 std::to_string(in.fcb->keys[in.key - 1].component_count) + " link fields";
        return nullptr;
      }
      for (const std::string& l : in.links) {
        uint16_t file, field;
        // The name is resolved by first match. A name found first in an earlier table fails even
        // if the parent also has a field by that name.
        if (!c->find_field(l, &file, &field) || file != static_cast<uint16_t>(in.parent)) {
          *error = "join of " + std::string(in.fcb->label) + ": '" + l +
                   "' is no field of the parent table";
          return nullptr;
        }
        // Only the field index is kept; the table is the join's parent.
        c->links_[f].push_back(field);
      }
    } else {
      c->conditions_[f] = in.condition;
      auto e = std::make_unique<Expr>();
      ParseError pe;
      if (!parse_expression(in.condition, &c->resolver_, e.get(), &pe)) {
        *error = "join condition of " + std::string(in.fcb->label) + ": " + pe.to_string();
        return nullptr;
      }
      c->parsed_conditions_[f] = std::move(e);
    }
  }
  for (const std::string& p : projected) {
    Vel_VIEWFIELD vf{};
    if (!c->find_field(p, &vf.file, &vf.field)) {
      *error = "projected field '" + p + "' is in none of the view's tables";
      return nullptr;
    }
    c->fields_.push_back(vf);
  }
  // The filter is set before the order, and each one runs refresh().
  if (!c->set_filter(filter, error) || !c->set_order(order, error)) return nullptr;
  return c;
}

bool ViewCompiled::set_filter(std::string_view text, std::string* error) {
  Expr e;
  // Blank text leaves e empty, and refresh() then gives the view a null filter.
  if (!trim(text).empty()) {
    ParseError pe;
    if (!parse_expression(text, &resolver_, &e, &pe)) {
      *error = "filter: " + pe.to_string();
      return false;
    }
  }
  // Replaced only after parsing succeeds, so a failure leaves the old filter.
  filter_ = std::move(e);
  filter_text_ = text;
  refresh();
  return true;
}

bool ViewCompiled::set_order(std::string_view text, std::string* error) {
  std::vector<Vel_VIEWORDER> parsed;
  std::string why;
  if (!parse_order(text, &parsed, &why)) {
    *error = "order: " + why;
    return false;
  }
  order_ = std::move(parsed);
  order_text_ = text;
  refresh();
  return true;
}

void ViewCompiled::refresh() {
  for (size_t f = 0; f < files_.size(); ++f) {
    // The pointers go into storage owned here, so refresh() must run again after any of these
    // vectors or strings changes.
    files_[f].condition = conditions_[f].empty() ? nullptr : conditions_[f].c_str();
    files_[f].parsed_condition = parsed_conditions_[f].get();
    files_[f].link_fields = links_[f].empty() ? nullptr : links_[f].data();
    files_[f].link_count = static_cast<uint16_t>(links_[f].size());
  }
  view_.name = name_.c_str();
  view_.file_count = static_cast<uint16_t>(files_.size());
  view_.field_count = static_cast<uint16_t>(fields_.size());
  view_.order_count = static_cast<uint16_t>(order_.size());
  view_.files = files_.data();
  view_.fields = fields_.empty() ? nullptr : fields_.data();
  view_.order = order_.empty() ? nullptr : order_.data();
  view_.filter_text = filter_text_.c_str();
  view_.filter = filter_.empty() ? nullptr : &filter_;
  view_.order_text = order_text_.c_str();
  // Grouping and having are always empty for a compiled view.
  view_.group_text = "";
  view_.having_text = "";
}

}  // namespace vel::files
