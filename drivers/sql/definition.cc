/*
 * Turns the file's keys and columns into CREATE TABLE, CREATE INDEX and DROP statements and runs
 * each one on the file's auxiliary statement. op_create, op_remove and op_build each wrap their
 * work in on_attached, which connects a closed file first and lets the connection go afterwards.
 * create_table uses key_columns to choose the NOT NULL columns and build_index for keys with
 * duplicates and for optional keys. build_dynamic first parses a components string with
 * parse_components, maps its fields to columns, stores them on the key and then calls build_index.
 * A failed statement becomes the file's error code through f.failure().
 */
#include "drivers/sql/definition.h"

#include "drivers/common/drv_helpers.h"
#include "drivers/sql/select_text.h"
#include "drivers/sql/server_states.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/type_info.h"
#include "drivers/sql/write_text.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

constexpr int kGroupComponent = 38;

// Strips only spaces and tabs from both ends, so other whitespace such as a newline stays part of
// the text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The lengths are compared first, so a name never matches a mere prefix of itself; compare_text
// then decides with its flag set.
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

// Runs one definition statement on the auxiliary statement.
bool run(SqlFile& f, const std::string& sql) {
  // The statement is allocated on every call and closed only after a successful execute; on
  // failure the caller reads f.diag.
  Statement& st = f.aux();
  const Caller c = f.caller();
  if (!st.allocate(c) || !st.execute_direct(c, sql)) return false;
  st.close(c);
  return true;
}

std::string key_index_name(SqlFile& f, const KeyInfo& key) {
  const Database& db = *f.db();
  const NameCase nc = db.name_case();
  // Maps the database's name case to the number server_name takes: 1 for upper, 2 for lower, 0 for
  // any other setting.
  const int name_case = nc == NameCase::Upper ? 1 : nc == NameCase::Lower ? 2 : 0;
  return server_name(index_name(f.name(), key.name, db.kind(), db.caps().quote), name_case,
                     db.caps().quote);
}

bool partial_indexes(Backend kind) {
  return kind == Backend::Sqlite || kind == Backend::PostgreSql;
}

// CREATE INDEX for one key; an index that exists already is dropped and made again.
// An optional key without duplicates is unique among its rows with values only:
// a partial index where the server has them, else an ordinary one (two empty values
// must not collide).
int build_index(SqlFile& f, const KeyInfo& key) {
  const Backend kind = f.db()->kind();
  std::vector<IndexComponent> comps;
  for (const KeyComponent& kc : key.components)
    comps.push_back({f.columns()[kc.column].name, kc.descending});
  const std::string name = key_index_name(f, key);
  bool unique = !key.duplicates;
  std::string where;
  // Example: an optional key without duplicates stays unique on PostgreSQL and gets a WHERE built
  // from its key template's exclusion; on a server without partial indexes it becomes a plain
  // index.
  if (unique && key.optional) {
    if (partial_indexes(kind)) where = position_condition("", f.key_template(key.number).exclusion);
    else unique = false;
  }
  const std::string sql = create_index_text(unique, name, f.name(), comps,
                                            kind == Backend::Pervasive && !key.primary, where);
  // A failure is retried only when the server reports that the index exists; the diag is reset so
  // that error is not left behind, then the index is dropped and the same statement runs again.
  if (run(f, sql)) return 0;
  if (!is_index_exists(f.diag, kind)) return f.failure();
  f.diag.reset();
  if (!run(f, drop_index_text(name, f.name(), kind)) || !run(f, sql)) return f.failure();
  return 0;
}

// The columns that take NOT NULL: those of keys, but not of optional or index keys.
std::vector<bool> key_columns(SqlFile& f) {
  // Indexed by column position, the same order as f.columns().
  std::vector<bool> in_key(f.columns().size(), false);
  for (const KeyInfo& k : f.keys()) {
    if (k.optional || k.index) continue;
    for (const KeyComponent& kc : k.components) in_key[kc.column] = true;
  }
  return in_key;
}

int create_table(SqlFile& f) {
  const Database& db = *f.db();
  const bool pervasive = db.kind() == Backend::Pervasive;
  const bool not_null = db.caps().non_nullable != 0 && !pervasive;
  const std::vector<bool> in_key = key_columns(f);
  std::vector<CreateColumn> columns;
  for (size_t i = 0; i < f.columns().size(); ++i) {
    const Column& c = f.columns()[i];
    CreateColumn cc{c.name, "", not_null && in_key[i]};
    if (int rc = column_type(f, c, &cc.type); rc != 0) return rc;
    columns.push_back(std::move(cc));
  }
  std::vector<CreateKey> keys;
  const KeyInfo* ident = f.identifying_key();
  bool primary_done = false;
  for (const KeyInfo& k : f.keys()) {
    // Only keys without duplicates that are neither optional nor index keys become table
    // constraints; on Pervasive.SQL only the identifying key does.
    if (k.duplicates || k.optional || k.index || (pervasive && &k != ident)) continue;
    CreateKey ck;
    // Only the first primary key becomes PRIMARY KEY; primary_done turns any later one into an
    // ordinary key entry.
    ck.primary = k.primary && !primary_done;
    primary_done |= ck.primary;
    for (const KeyComponent& kc : k.components) ck.columns.push_back(f.columns()[kc.column].name);
    keys.push_back(std::move(ck));
  }
  // The table has to exist before the CREATE INDEX statements below can name it.
  if (!run(f, create_table_text(f.name(), columns, keys, f.temp_mapped()))) return f.failure();
  // A session table keeps its connection pinned until op_remove unpins it.
  if (f.session_temp()) f.pin_connection(true);
  // Keys with duplicates, and optional keys, become indexes; index keys wait for BUILD.
  for (const KeyInfo& k : f.keys()) {
    if (k.index || !(k.duplicates || k.optional)) continue;
    if (int rc = build_index(f, k); rc != 0) return rc;
  }
  return 0;
}

// Runs a definition on a file that may be closed: it connects for it and lets the
// connection go afterwards.
template <class Fn>
int on_attached(SqlFile& f, Fn&& fn) {
  // detach_if_idle runs whatever fn returns, so a failed definition also lets the connection go.
  if (int rc = f.attach(); rc != 0) return rc;
  const int rc = fn();
  f.detach_if_idle();
  return rc;
}

int build_dynamic(SqlFile& f, int key_number, std::string_view text) {
  const KeyInfo* key = f.key(key_number);
  if (key_number < 1 || !key) return kInvalidParameter;
  std::vector<int> fields;
  std::vector<bool> descending;
  int bad = 0;
  const int rc = parse_components(f.fcb(), text, &fields, &descending, &bad);
  if (rc == kGroupComponent) {
    DFSetComponentError(f.fcb(), rc, key_number, bad, "TYPE", "GROUP is not a valid key component");
    return rc;
  }
  if (rc != 0) {
    Vel$setfileerror("76", "The components string names no field of the table");
    return rc;
  }
  std::vector<KeyComponent> comps;
  // Maps each parsed field to the column holding it, in the order of the string. Example: fields
  // {3,5} give the columns whose field is 3, then 5. A field with no column leaves comps short, a
  // field with two columns makes it long, and either case gives kInvalidIndexString.
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t c = 0; c < f.columns().size(); ++c)
      if (f.columns()[c].field == fields[i]) comps.push_back({static_cast<int>(c), descending[i]});
  }
  if (comps.size() != fields.size()) return kInvalidIndexString;
  // The components are stored on the key before the index is built, so the key keeps them even if
  // build_index fails.
  f.set_key_components(key_number, std::move(comps));
  return build_index(f, *f.key(key_number));
}

}  // namespace

int parse_components(const Drv_FCB* fcb, std::string_view text, std::vector<int>* fields,
                     std::vector<bool>* descending, int* bad) {
  fields->clear();
  descending->clear();
  // The 1-based place of the current part, which is reported through bad.
  int place = 0;
  while (true) {
    const size_t comma = text.find(',');
    // Example: "+WLK:NAME, -DAY" gives "+WLK:NAME" on the first pass and "-DAY" on the second. An
    // empty text or a trailing comma yields an empty part and kInvalidIndexString.
    std::string_view part = trim(text.substr(0, comma));
    ++place;
    bool desc = false;
    if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
      desc = part.front() == '-';
      part = trim(part.substr(1));
    }
    if (part.empty()) return kInvalidIndexString;
    int found = -1;
    // The first field whose full name, or label after the last ':', matches wins; a field without
    // a name can only match as an empty label, which part never is.
    for (uint16_t i = 0; i < fcb->field_count && found < 0; ++i) {
      const std::string_view name = fcb->fields[i].name ? fcb->fields[i].name : "";
      const size_t colon = name.rfind(':');
      const std::string_view label = colon == std::string_view::npos ? name : name.substr(colon + 1);
      if (same_word(name, part) || same_word(label, part)) found = i;
    }
    if (found < 0) return kInvalidIndexString;
    if (fcb->fields[found].type == static_cast<uint8_t>(Type::Group)) {
      *bad = place;
      return kGroupComponent;
    }
    fields->push_back(found);
    descending->push_back(desc);
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return 0;
}

int op_create(SqlFile& f) {
  return on_attached(f, [&] { return create_table(f); });
}

int op_remove(SqlFile& f) {
  if (!f.base()->name || !*f.base()->name) return kInvalidFileName;
  return on_attached(f, [&] {
    // The file's own statements must not keep the table in use (PostgreSQL refuses).
    f.close_walk();
    if (!run(f, drop_table_text(f.name()))) return f.failure();
    if (f.session_temp()) f.pin_connection(false);
    return 0;
  });
}

int op_build(SqlFile& f, int op, Drv_ARG* arg, std::string_view components) {
  // An empty components string is refused before any connection is made.
  if (op == vel::drv::kBuildDynamic && trim(components).empty()) return kInvalidIndexString;
  return on_attached(f, [&]() -> int {
    if (op == vel::drv::kBuildDynamic) return build_dynamic(f, arg->key, components);
    if (op == vel::drv::kBuildKey) {
      const KeyInfo* key = f.key(arg->key);
      if (arg->key < 1 || !key) return kInvalidParameter;
      return build_index(f, *key);
    }
    // Stops at the first key whose index fails, and indexes already built stay.
    for (const KeyInfo& k : f.keys()) {
      if (k.components.empty()) continue;  // a dynamic index not built yet
      if (int rc = build_index(f, k); rc != 0) return rc;
    }
    return 0;
  });
}

}  // namespace vel::sql
