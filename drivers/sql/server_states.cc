/*
 * Classifies a server diagnostic as a duplicate key or an existing index, by its SQLSTATE, its
 * native error code and the text of its message.
 */
#include "drivers/sql/server_states.h"

#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Both sides are upper-cased, so the substring match ignores case.
bool says(const DiagState& d, std::string_view text) {
  return upper(d.message).find(upper(text)) != std::string::npos;
}

}  // namespace

bool is_duplicate_key(const DiagState& d, Backend backend) {
  // SQLSTATE 23505 counts on every back end; the SQLite test needs native error 19 as well as one
  // of the two messages.
  if (d.state_is("23505")) return true;
  if (d.state_is("23000") && (d.native == 2627 || d.native == 2601 || d.native == 1062))
    return true;
  if (backend == Backend::Sqlite)
    return d.native == 19 && (says(d, "UNIQUE constraint failed") || says(d, "is not unique"));
  return false;
}

bool is_index_exists(const DiagState& d, Backend backend) {
  if (d.state_is("S0011") || d.state_is("42S11")) return true;
  if (backend == Backend::PostgreSql) return d.state_is("42P07");
  if (backend == Backend::Sqlite) return says(d, "already exists") && says(d, "index");
  return false;
}

}  // namespace vel::sql
