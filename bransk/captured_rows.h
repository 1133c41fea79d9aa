// Rows read from a view kept as a list's row source: for each row its position and a
// copy of the fields the list shows, field n of a row being the n-th field added,
// with the type and size of the field it was copied from (so the list's pictures
// format it as they would the record buffer).
#pragma once
#include <string>
#include <vector>

#include "bransk/view_manager.h"
#include "runtime/ui/row_source.h"

namespace bransk {

class CapturedRows final : public vel::ui::RowSource {
 public:
  void add_field(vel::FieldRef field);
  size_t field_count() const { return fields_.size(); }
  // Appends the fields' present values (the record buffers) to out.
  void capture(std::string& out) const;
  // A captured field of a row, "" past the ends (clipped text, numbers as text).
  std::string text(size_t row, int field);

  int64_t count() override { return static_cast<int64_t>(rows.size()); }
  vel::FieldRef field(int64_t row, int n) override;

  std::vector<VIEWMANAGER::Row> rows;

 private:
  std::vector<vel::FieldRef> fields_;
  std::vector<uint32_t> offsets_;
  uint32_t row_size_ = 0;
};

// Copies a value between fields, converted when their types or sizes differ.
void copy_field_value(const vel::FieldRef& from, const vel::FieldRef& to);

// The field named "PRE:NAME" in the calling thread's record buffer of one of the
// tables; an address of null when none has it.
vel::FieldRef field_in(const std::vector<vel::files::File*>& files, std::string_view name);

}  // namespace bransk
