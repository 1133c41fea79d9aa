/*
 * TableBuilder collects fields, groups, keys and memos in pending form and keeps only the first
 * error message. build() moves the declaration out and checks each field against the record
 * struct's offsets and sizes. It then converts the pending entries into the Drv_FLD, Drv_KCB and
 * Drv_MCB tables of the TableDecl. Strings those tables point to are copies owned by the TableDecl
 * through keep(). The name lookups match a declared "PRE:NAME" by its full name or by the part
 * after the colon.
 */
#include "runtime/files/table_decl.h"

#include <utility>

#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"

namespace vel::files {

// A result of 0 means the type has no fixed width: it must be given a length, or it cannot be a
// field at all.
uint32_t fixed_size(Type type) {
  switch (type) {
    case Type::Byte: return 1;
    case Type::Short: case Type::UShort: return 2;
    case Type::Date: case Type::Time: case Type::Long: case Type::ULong: case Type::SReal:
    case Type::BFloat4:
      return 4;
    case Type::Real: case Type::BFloat8: return 8;
    default: return 0;
  }
}

namespace {

bool has_length(Type t) {
  switch (t) {
    case Type::String: case Type::CString: case Type::PString: case Type::AString:
    case Type::Decimal: case Type::PDecimal:
      return true;
    default:
      return false;
  }
}

// Besides compare_text reporting 0, the lengths must match too.
bool same_name(std::string_view a, std::string_view b) { return compare_text(a, b, true) == 0 && a.size() == b.size(); }

// "PRE:NAME" matches "NAME" and "PRE:NAME".
bool names_field(std::string_view declared, std::string_view asked) {
  // Only the first colon splits the declared name. An asked name that carries its own prefix
  // matches only through the direct comparison.
  if (same_name(declared, asked)) return true;
  const size_t colon = declared.find(':');
  return colon != std::string_view::npos && same_name(declared.substr(colon + 1), asked);
}

}  // namespace

TableDecl::TableDecl(TableDecl&&) noexcept = default;
TableDecl& TableDecl::operator=(TableDecl&&) noexcept = default;

// Returns a pointer to a copy owned by the declaration, for the driver tables to reference.
const char* TableDecl::keep(std::string_view s) {
  strings_.emplace_back(s);
  return strings_.back().c_str();
}

// Gives a 0-based index and -1 when absent; File::field adds 1, so there 0 means none. The first
// match wins.
int TableDecl::field_index(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (names_field(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Key numbers are 1-based, in declaration order, and 0 means no such key.
int TableDecl::key_number(std::string_view name) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (names_field(keys_[i].name, name)) return static_cast<int>(i + 1);
  return 0;
}

int TableDecl::memo_number(std::string_view name) const {
  for (size_t i = 0; i < memos_.size(); ++i)
    if (names_field(memos_[i].name, name)) return static_cast<int>(i + 1);
  return 0;
}

// Gives the first key marked kKeyPrimary. Failing that it gives key 1, and 0 when there are no
// keys.
int TableDecl::primary_key() const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].attributes & kKeyPrimary) return static_cast<int>(i + 1);
  return keys_.empty() ? 0 : 1;
}

TableBuilder::TableBuilder(std::string_view label, std::string_view prefix, size_t record_size)
    : record_size_(record_size) {
  decl_.label_ = label;
  decl_.prefix_ = prefix;
}

// Later failures are dropped, so error_ holds the first problem, prefixed with the table label and
// ": ".
void TableBuilder::fail(const std::string& what) {
  if (error_.empty()) error_ = decl_.label_ + ": " + what;
}

// A name that already has a colon, or any name when there is no prefix, is used as is. Otherwise
// prefix "PRE" and name "NAME" give "PRE:NAME".
std::string TableBuilder::qualified(std::string_view name) const {
  if (name.find(':') != std::string_view::npos || decl_.prefix_.empty()) return std::string(name);
  return decl_.prefix_ + ":" + std::string(name);
}

TableBuilder& TableBuilder::name(std::string_view n) { decl_.name_ = n; return *this; }
TableBuilder& TableBuilder::driver(std::string_view n) { decl_.driver_ = n; return *this; }
TableBuilder& TableBuilder::driver_string(std::string_view t) { decl_.driver_string_ = t; return *this; }
TableBuilder& TableBuilder::owner(std::string_view t) { decl_.owner_ = t; return *this; }
TableBuilder& TableBuilder::name_from(std::function<std::string()> f) { decl_.name_from_ = std::move(f); return *this; }
TableBuilder& TableBuilder::owner_from(std::function<std::string()> f) { decl_.owner_from_ = std::move(f); return *this; }
TableBuilder& TableBuilder::create() { decl_.attributes_ |= kAttrCreate; return *this; }
TableBuilder& TableBuilder::reclaim() { decl_.attributes_ |= kAttrReclaim; return *this; }
TableBuilder& TableBuilder::encrypt() { decl_.attributes_ |= kAttrEncrypt; return *this; }
TableBuilder& TableBuilder::oem() { decl_.attributes_ |= kAttrOem; return *this; }
TableBuilder& TableBuilder::thread() { decl_.attributes_ |= kAttrThread; return *this; }

// The width comes from fixed_size. A type without one fails and the field is not added, so a
// following places() or picture() lands on the previous field; build() then stops at the recorded
// error.
TableBuilder& TableBuilder::field(std::string_view n, Type type, Member m) {
  const uint32_t size = fixed_size(type);
  if (size == 0) {
    fail("field " + qualified(n) + ": " + drv_GetTypeName(static_cast<int>(type)) +
         " needs a declared length");
    return *this;
  }
  return field(n, type, size, m);
}

// This overload adds the field even when a check fails. The error keeps build() from checking
// layout. The field belongs to the innermost open group, or -1 at top level.
TableBuilder& TableBuilder::field(std::string_view n, Type type, uint32_t length, Member m) {
  PendingField f;
  f.name = qualified(n);
  f.type = type;
  f.length = length;
  f.member = m;
  f.group = open_groups_.empty() ? -1 : open_groups_.back();
  // Only the first failing check is reported. For example, a Long declared with length 8 gives "is
  // 4 bytes, not 8".
  if (fixed_size(type) == 0 && !has_length(type))
    fail("field " + f.name + ": type " + drv_GetTypeName(static_cast<int>(type)) +
         " cannot be declared as a field");
  else if (fixed_size(type) != 0 && length != fixed_size(type))
    fail("field " + f.name + ": " + drv_GetTypeName(static_cast<int>(type)) + " is " +
         std::to_string(fixed_size(type)) + " bytes, not " + std::to_string(length));
  else if ((type == Type::Decimal || type == Type::PDecimal) && (length < 1 || length > 16))
    fail("field " + f.name + ": DECIMAL of " + std::to_string(length) + " bytes (1 to 16)");
  else if (length == 0)
    fail("field " + f.name + ": length 0");
  fields_.push_back(std::move(f));
  return *this;
}

// The group's length is its struct member's size. Its index is pushed so that later fields nest in
// it until end_group().
TableBuilder& TableBuilder::group(std::string_view n, Member m) {
  PendingField f;
  f.name = qualified(n);
  f.type = Type::Group;
  f.length = m.size;
  f.member = m;
  f.is_group = true;
  f.group = open_groups_.empty() ? -1 : open_groups_.back();
  fields_.push_back(std::move(f));
  open_groups_.push_back(static_cast<int>(fields_.size() - 1));
  return *this;
}

TableBuilder& TableBuilder::end_group() {
  if (open_groups_.empty()) fail("end_group() without group()");
  else open_groups_.pop_back();
  return *this;
}

// Declares f as a reference to the last pending field. With no field yet, it records the error and
// returns the builder.
#define LAST_FIELD_OR_FAIL(what)                   \
  if (fields_.empty()) {                           \
    fail(std::string(what) + " before any field"); \
    return *this;                                  \
  }                                                \
  PendingField& f = fields_.back()

TableBuilder& TableBuilder::places(int digits) {
  LAST_FIELD_OR_FAIL("places()");
  if (f.type != Type::Decimal && f.type != Type::PDecimal) fail("field " + f.name + ": places of a non-DECIMAL");
  else if (digits < 0 || digits > static_cast<int>(2 * f.length - 1)) fail("field " + f.name + ": " + std::to_string(digits) + " places do not fit");
  f.places = digits;
  return *this;
}
TableBuilder& TableBuilder::picture(std::string_view p) { LAST_FIELD_OR_FAIL("picture()"); f.picture = p; return *this; }
TableBuilder& TableBuilder::external(std::string_view e) { LAST_FIELD_OR_FAIL("external()"); f.external = e; return *this; }
TableBuilder& TableBuilder::binary() { LAST_FIELD_OR_FAIL("binary()"); f.binary = true; return *this; }
TableBuilder& TableBuilder::over(std::string_view other) { LAST_FIELD_OR_FAIL("over()"); f.over = qualified(other); return *this; }
// check_layout multiplies the extents into the element count, for example {3, 2} gives 6.
TableBuilder& TableBuilder::dim(std::initializer_list<uint16_t> extents) {
  LAST_FIELD_OR_FAIL("dim()");
  if (extents.size() == 0 || extents.size() > 4) fail("field " + f.name + ": 1 to 4 dimensions");
  for (uint16_t e : extents)
    if (e == 0) fail("field " + f.name + ": a dimension of 0");
  f.dims.assign(extents.begin(), extents.end());
  return *this;
}
#undef LAST_FIELD_OR_FAIL

// A leading '-' marks a component descending and a leading '+' ascending; the sign is stripped.
// Component names are not prefixed here: make_keys resolves them through field_index, which also
// matches the part after a colon.
TableBuilder& TableBuilder::key(std::string_view n, std::initializer_list<std::string_view> comps) {
  PendingKey k;
  k.name = qualified(n);
  for (std::string_view c : comps) {
    bool desc = false;
    if (!c.empty() && (c.front() == '-' || c.front() == '+')) {
      desc = c.front() == '-';
      c.remove_prefix(1);
    }
    k.components.emplace_back(std::string(c), desc);
  }
  if (k.components.empty()) fail("key " + k.name + " without components");
  keys_.push_back(std::move(k));
  return *this;
}

// Each generated method ORs its bit into the most recently declared key.
#define KEY_FLAG(fn, bit)                                   \
  TableBuilder& TableBuilder::fn() {                        \
    if (keys_.empty()) fail(#fn "() before any key");       \
    else keys_.back().attributes |= bit;                    \
    return *this;                                           \
  }
KEY_FLAG(dup, kKeyDuplicates)
KEY_FLAG(primary, kKeyPrimary)
KEY_FLAG(nocase, kKeyNoCase)
KEY_FLAG(opt, kKeyOptional)
KEY_FLAG(index, kKeyIndex)
#undef KEY_FLAG

TableBuilder& TableBuilder::key_external(std::string_view e) {
  if (keys_.empty()) fail("key_external() before any key");
  else keys_.back().external = e;
  return *this;
}

// A memo has a positive size. A blob is stored with size 0 and its blob flag set.
TableBuilder& TableBuilder::memo(std::string_view n, uint32_t size) {
  if (size == 0) fail("memo " + qualified(n) + " of size 0");
  memos_.push_back({qualified(n), "", size, false});
  return *this;
}
TableBuilder& TableBuilder::blob(std::string_view n) {
  memos_.push_back({qualified(n), "", 0, true});
  return *this;
}
TableBuilder& TableBuilder::memo_external(std::string_view e) {
  if (memos_.empty()) fail("memo_external() before any memo");
  else memos_.back().external = e;
  return *this;
}

// Each field must sit where the declaration puts it: right after the field before it
// (inside its group: after the group's previous member, the first one at the group's
// start), or over the field it overlays; and the fields must end where the record
// ends.
void TableBuilder::check_layout(TableDecl& d) {
  std::vector<uint32_t> next(fields_.size() + 1, 0);  // next free offset per group (last: top)
  const size_t top = fields_.size();
  for (size_t i = 0; i < fields_.size(); ++i) {
    const PendingField& f = fields_[i];
    uint32_t elements = 1;
    for (uint16_t e : f.dims) elements *= e;
    // A group takes its size from its struct member. Other fields use length times elements, for
    // example length 4 with dims {3, 2} gives 24 bytes.
    const uint32_t size = f.is_group ? f.member.size : f.length * elements;
    const size_t level = f.group < 0 ? top : static_cast<size_t>(f.group);
    uint32_t expected = next[level];
    int over_index = -1;
    // An overlay is expected at the offset of the field it names. Since d.fields_ grows as the
    // loop runs, only earlier fields can be found. Overlays never advance next, so the following
    // field still starts after the overlaid one.
    if (!f.over.empty()) {
      over_index = d.field_index(f.over);
      if (over_index < 0) {
        fail("field " + f.name + ": OVER names no earlier field " + f.over);
        return;
      }
      expected = d.fields_[over_index].offset;
      if (size > d.fields_[over_index].size)
        fail("field " + f.name + " is larger than the field it overlays");
    }
    if (f.member.offset != expected) {
      fail("field " + f.name + " is declared at offset " + std::to_string(expected) +
           " but the record struct has it at " + std::to_string(f.member.offset));
      return;
    }
    if (f.member.size != size) {
      fail("field " + f.name + " is declared " + std::to_string(size) +
           " bytes but the record struct member has " + std::to_string(f.member.size));
      return;
    }
    if (f.over.empty()) next[level] = expected + size;
    // A group's own slot starts at the group's offset, so its first member is expected there.
    if (f.is_group) next[i] = f.member.offset;
    Drv_FLD fld{};
    fld.name = d.keep(f.name);
    fld.external = d.keep(f.external);
    fld.picture = d.keep(f.picture);
    fld.type = static_cast<uint8_t>(f.type);
    fld.places = static_cast<uint8_t>(f.places);
    fld.dim_count = static_cast<uint8_t>(f.dims.size());
    fld.attributes = (f.over.empty() ? 0 : kFldOverlay) | (f.binary ? kFldBinary : 0) |
                     (f.group >= 0 ? kFldGroupMember : 0);
    fld.offset = f.member.offset;
    fld.size = size;
    fld.elements = elements;
    for (size_t k = 0; k < f.dims.size(); ++k) fld.dims[k] = f.dims[k];
    fld.over = over_index;
    fld.group = f.group;
    // Duplicates are checked against the fields already emitted, using the same name matching as
    // lookups.
    if (d.field_index(f.name) >= 0) {
      fail("field " + f.name + " declared twice");
      return;
    }
    d.fields_.push_back(fld);
  }
  // Each group's members must end exactly at its end. For example, a group at offset 8 of size 12
  // needs its members to reach 20.
  for (size_t g = 0; g < fields_.size(); ++g) {
    if (!fields_[g].is_group) continue;
    if (next[g] != fields_[g].member.offset + fields_[g].member.size)
      fail("group " + fields_[g].name + ": its fields cover " +
           std::to_string(next[g] - fields_[g].member.offset) + " of its " +
           std::to_string(fields_[g].member.size) + " bytes");
  }
  // The top-level fields must cover the whole record struct, no more and no less.
  if (next[top] != record_size_)
    fail("the fields cover " + std::to_string(next[top]) + " bytes of a " +
         std::to_string(record_size_) + "-byte record struct");
}

void TableBuilder::make_keys(TableDecl& d) {
  size_t total = 0;
  for (const PendingKey& k : keys_) total += k.components.size();
  d.components_.reserve(total);  // the keys point into it: no reallocation after this
  for (const PendingKey& k : keys_) {
    const size_t first = d.components_.size();
    for (const auto& [name, desc] : k.components) {
      const int idx = d.field_index(name);
      if (idx < 0) {
        fail("key " + k.name + ": no field " + name);
        return;
      }
      // Components store field indexes. Because they go through field_index, an unprefixed name
      // finds a prefixed field.
      d.components_.push_back({static_cast<uint16_t>(idx),
                               static_cast<uint8_t>(desc ? kCompDescending : 0), 0});
    }
    Drv_KCB kcb{};
    kcb.name = d.keep(k.name);
    kcb.external = d.keep(k.external);
    kcb.component_count = static_cast<uint16_t>(k.components.size());
    kcb.attributes = k.attributes;
    kcb.components = d.components_.data() + first;
    if (d.key_number(k.name) != 0) {
      fail("key " + k.name + " declared twice");
      return;
    }
    d.keys_.push_back(kcb);
  }
}

// Once an error exists, check_layout and make_keys are skipped, but the memos are still added. The
// declaration is returned either way, and the first message travels in error_.
TableDecl TableBuilder::build() {
  TableDecl d = std::move(decl_);
  d.record_length_ = static_cast<uint32_t>(record_size_);
  if (!open_groups_.empty()) fail("group() without end_group()");
  if (d.driver_.empty()) fail("no driver named");
  // Field indexes are stored as uint16_t in key components, which sets the limit on fields. Keys
  // and memos are capped at 255 each.
  if (fields_.size() > 0xFFFF || keys_.size() > 255 || memos_.size() > 255)
    fail("too many fields, keys or memos");
  // Reserves room for every pending field before check_layout pushes them.
  d.fields_.reserve(fields_.size());
  if (error_.empty()) check_layout(d);
  if (error_.empty()) make_keys(d);
  for (const PendingMemo& m : memos_) {
    Drv_MCB mcb{};
    mcb.name = d.keep(m.name);
    mcb.external = d.keep(m.external);
    mcb.size = m.size;
    mcb.is_blob = m.blob ? 1 : 0;
    d.memos_.push_back(mcb);
  }
  d.error_ = error_;
  return d;
}

}  // namespace vel::files
