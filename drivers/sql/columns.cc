/*
 * Turns the runtime's field and key descriptors into the column and key lists the SQL driver works
 * from. build_columns walks the fields, skips groups and overlays, rejects types it cannot bind,
 * and splits each field's external name into a column name and attributes. build_keys maps each
 * key component's field number to an index in that column list, so it must be given the columns
 * built from the same descriptor. primary_order and identifying_key then pick a key to order by
 * and to identify rows, and server_name applies the connection's case rule.
 */
#include "drivers/sql/columns.h"

#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Only spaces and tabs are stripped.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The length check makes the match whole-word, so "BIN" never matches "BINARY".
bool is_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() && compare_text(text, word, true) == 0;
}

// An item without "=" is a bare word. A flag word sets its bit even when a value follows it, as in
// "BINARY=x". Unknown words and empty items change nothing.
void apply_attribute(std::string_view item, FieldAttributes* a) {
  std::string_view word = item, value;
  const size_t eq = item.find('=');
  if (eq != std::string_view::npos) {
    word = trim(item.substr(0, eq));
    value = trim(item.substr(eq + 1));
  }
  struct Flag { const char* word; uint16_t flag; };
  static constexpr Flag kFlags[] = {
      {"BINARY", kColBinary},       {"NOWHERE", kColNoWhere},
      {"READONLY", kColReadOnly},   {"WRITABLE", kColWritable},
      {"UNICODE", kColUnicode},     {"ZERONOTNULL", kColZeroNotNull},
      {"CHECKFORNULL", kColCheckForNull}, {"WATCH", kColWatch}};
  for (const Flag& f : kFlags) {
    if (is_word(word, f.word)) {
      a->flags |= f.flag;
      return;
    }
  }
  // A name attribute given without "=" stores an empty value, and build_columns treats an empty
  // value as not given.
  if (is_word(word, "SELECTNAME")) a->select_name = value;
  else if (is_word(word, "INSERTNAME")) a->insert_name = value;
  else if (is_word(word, "UPDATENAME")) a->update_name = value;
  else if (is_word(word, "TYPE")) a->type = value;
}

// "NOTP:BROJ" -> "BROJ".
std::string label_name(const char* name) {
  const std::string_view n = name ? name : "";
  // The last colon counts, so "A:B:C" yields "C"; a null name yields "".
  const size_t colon = n.rfind(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

bool bindable(Type t) {
  switch (t) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Date: case Type::Time:
    case Type::Long: case Type::ULong: case Type::SReal: case Type::Real: case Type::Decimal:
    case Type::PDecimal: case Type::BFloat4: case Type::BFloat8: case Type::String:
    case Type::CString: case Type::PString: case Type::AString:
      return true;
    default:
      return false;
  }
}

}  // namespace

// "COL | BINARY | TYPE=int" gives column "COL", the BINARY flag and type "int". Without a "|", the
// whole trimmed text is the column name.
FieldAttributes parse_field_attributes(std::string_view external) {
  FieldAttributes a;
  const size_t bar = external.find('|');
  a.column = std::string(trim(external.substr(0, bar)));
  if (bar == std::string_view::npos) return a;
  std::string_view rest = external.substr(bar + 1);
  while (true) {
    const size_t next = rest.find('|');
    apply_attribute(trim(rest.substr(0, next)), &a);
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return a;
}

bool build_columns(const Drv_FCB* fcb, std::vector<Column>* out, std::string* why) {
  out->clear();
  for (uint16_t i = 0; i < fcb->field_count; ++i) {
    const Drv_FLD& f = fcb->fields[i];
    const Type type = static_cast<Type>(f.type);
    // Skipped fields still advance `i`, so a column's `field` is its index among all fields, and
    // column field numbers can have gaps.
    if (type == Type::Group || (f.attributes & kFldOverlay)) continue;
    if (!bindable(type)) {
      *why = std::string(f.name ? f.name : "?") + ": a field of this type cannot be a column";
      return false;
    }
    Column c;
    c.field = i;
    c.type = type;
    c.offset = f.offset;
    c.size = f.size;
    c.places = f.places;
    const FieldAttributes a = parse_field_attributes(f.external ? f.external : "");
    // The select, insert and update names each fall back to the base name. The base name is the
    // external column name, or else the label after its last colon.
    const std::string base = a.column.empty() ? label_name(f.name) : a.column;
    c.name = a.select_name.empty() ? base : a.select_name;
    c.insert_name = a.insert_name.empty() ? base : a.insert_name;
    c.update_name = a.update_name.empty() ? base : a.update_name;
    c.create_type = a.type;
    // The field's own binary attribute sets the same flag as the BINARY attribute.
    c.flags = a.flags | ((f.attributes & kFldBinary) ? kColBinary : 0);
    out->push_back(std::move(c));
  }
  // A record made only of groups and overlays has no column and is refused.
  if (out->empty()) {
    *why = "the record has no column";
    return false;
  }
  return true;
}

// On failure, `keys` keeps the keys completed before the bad one. Numbers stored in KeyInfo and in
// the error outputs are 1-based.
int build_keys(const Drv_FCB* fcb, const std::vector<Column>& columns, const Variant& variant,
               std::vector<KeyInfo>* keys, int* bad_key, int* bad_component) {
  keys->clear();
  for (uint16_t k = 0; k < fcb->key_count; ++k) {
    const Drv_KCB& kcb = fcb->keys[k];
    KeyInfo key;
    key.number = k + 1;
    key.duplicates = (kcb.attributes & kKeyDuplicates) != 0;
    key.primary = (kcb.attributes & kKeyPrimary) != 0;
    key.optional = (kcb.attributes & kKeyOptional) != 0;
    key.index = (kcb.attributes & (kKeyIndex | kKeyDynamic)) != 0;
    const std::string_view external = kcb.external ? kcb.external : "";
    const size_t slash = external.find('/');
    key.name = std::string(trim(external.substr(0, slash)));
    if (key.name.empty()) key.name = label_name(kcb.name);
    // The switch parser receives the text from the "/" onward, slash included.
    if (slash != std::string_view::npos) key.switches.parse(external.substr(slash), variant);
    for (uint16_t c = 0; c < kcb.component_count; ++c) {
      const Drv_KCOMP& comp = kcb.components[c];
      int column = -1;
      for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field == comp.field) column = static_cast<int>(i);
      // A component whose field has no column, such as a group or overlay field, fails with 38.
      if (column < 0) {
        *bad_key = k + 1;
        *bad_component = c + 1;
        return 38;
      }
      key.components.push_back({column, (comp.flags & kCompDescending) != 0});
    }
    keys->push_back(std::move(key));
  }
  return 0;
}

// A declared primary key is copied with number 0. Without one, the order is every column
// ascending, named "All".
KeyInfo primary_order(const std::vector<KeyInfo>& keys, const std::vector<Column>& columns) {
  for (const KeyInfo& k : keys) {
    if (k.primary) {
      KeyInfo all = k;
      all.number = 0;
      return all;
    }
  }
  KeyInfo all;
  all.number = 0;
  all.name = "All";
  for (size_t i = 0; i < columns.size(); ++i)
    all.components.push_back({static_cast<int>(i), false});
  return all;
}

// With keys [duplicates, primary, unique], the default result is 1. no_primary gives 2.
// use_primary gives 1, or -1 when no key is primary.
int identifying_key(const std::vector<KeyInfo>& keys, bool no_primary, bool use_primary) {
  if (!no_primary) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].primary) return static_cast<int>(i);
  }
  if (use_primary) return -1;
  for (size_t i = 0; i < keys.size(); ++i)
    if (!keys[i].duplicates && !(no_primary && keys[i].primary)) return static_cast<int>(i);
  return -1;
}

std::string server_name(std::string_view name, int name_case, std::string_view quote) {
  // A name starting with the quote string is sent unchanged. An empty quote matches nothing.
  if (!quote.empty() && name.substr(0, quote.size()) == quote) return std::string(name);
  switch (name_case) {
    case 1: return upper(name);
    case 2: return lower(name);
    default: return std::string(name);
  }
}

}  // namespace vel::sql
