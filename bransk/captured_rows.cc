/*
 * Keeps rows as flat byte copies of the list's fields. add_field records each field with its
 * offset in a row, and capture appends the fields' current buffer bytes in the same order. field()
 * gives back a FieldRef of the original type pointing into a stored row, and text() formats it.
 */
#include "bransk/captured_rows.h"

#include <cstring>

#include "runtime/core/decimal.h"
#include "runtime/core/text.h"

namespace bransk {

void CapturedRows::add_field(vel::FieldRef field) {
  fields_.push_back(field);
  // Offsets accumulate: fields of sizes 4, 30 and 8 sit at 0, 4 and 34, making a 42-byte row.
  offsets_.push_back(row_size_);
  row_size_ += field.size;
}

void CapturedRows::capture(std::string& out) const {
  out.reserve(out.size() + row_size_);
  for (const vel::FieldRef& f : fields_) {
    // A field without an address is stored as zeros so that the later offsets still line up.
    if (f.address) out.append(static_cast<const char*>(f.address), f.size);
    else out.append(f.size, '\0');
  }
}

vel::FieldRef CapturedRows::field(int64_t row, int n) {
  if (row < 1 || row > count() || n < 1 || n > static_cast<int>(fields_.size())) return {};
  vel::FieldRef f = fields_[static_cast<size_t>(n - 1)];
  if (f.size == 0) return {};
  // The address points into rows, so it is good only until rows changes.
  f.address = &rows[static_cast<size_t>(row - 1)].data[offsets_[static_cast<size_t>(n - 1)]];
  return f;
}

std::string CapturedRows::text(size_t row, int n) {
  const vel::FieldRef f = field(static_cast<int64_t>(row) + 1, n);
  if (!f.address) return "";
  if (vel::is_numeric_type(f.type)) return vel::load_decimal(f).to_string();
  return vel::clipped(vel::load_text(f));
}

void copy_field_value(const vel::FieldRef& from, const vel::FieldRef& to) {
  if (!from.address || !to.address) return;
  // Same type, size and places copy raw bytes. Otherwise the value goes through a decimal when the
  // target is numeric, and through text when it is not.
  if (from.type == to.type && from.size == to.size && from.places == to.places) {
    std::memcpy(to.address, from.address, from.size);
  } else if (vel::is_numeric_type(to.type)) {
    vel::store_decimal(to, vel::load_decimal(from));
  } else {
    vel::store_text(to, vel::load_text(from));
  }
}

vel::FieldRef field_in(const std::vector<vel::files::File*>& files, std::string_view name) {
  for (vel::files::File* f : files) {
    const int n = f->field(name);
    if (n == 0) continue;
    // A field number of 0 means the table lacks the name. The address is the field's place in that
    // table's record buffer.
    const Drv_FLD& d = f->decl().field(static_cast<size_t>(n - 1));
    return {static_cast<vel::Type>(d.type), f->record() + d.offset, d.size, d.places};
  }
  return {};
}

}  // namespace bransk
