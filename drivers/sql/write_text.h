// Statement texts of the write path and of table definition, as exact strings.
//
//   INSERT   "INSERT INTO t (a,b) VALUES (?,?)"
//            a table without insertable columns: "INSERT INTO t (id) VALUES (NULL)",
//            or "INSERT INTO t DEFAULT VALUES" where the server refuses NULL for an
//            identity column (PostgreSQL)
//   UPDATE   "UPDATE t SET a = ?, b = NULL WHERE" and the row condition
//   DELETE   "DELETE FROM t WHERE" and the row condition; EMPTY "DELETE FROM t"
//   CREATE   "CREATE TABLE t (a INTEGER NOT NULL, b CHAR(20), PRIMARY KEY (a), UNIQUE (b))"
//            ("CREATE TEMPORARY TABLE" for a session table the back end makes temporary)
//   INDEX    "CREATE UNIQUE INDEX i ON t (a ,b DESC )", "DROP INDEX i"; an optional
//            unique key "CREATE UNIQUE INDEX i ON t (a ) WHERE (a <> '')"
//   REMOVE   "DROP TABLE t"
// The row condition is the equality condition of templates.h (" a = ? AND b IS NULL ").
// Names and value texts come in as the server is to see them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sql/backend.h"

namespace vel::sql {

// `rows` > 1 lists the values that many times: "VALUES (?,?),(?,?)".
std::string insert_text(std::string_view table, const std::vector<std::string>& names,
                        const std::vector<std::string>& values, int rows = 1);
// A table whose every column is filled by the server.
std::string insert_defaults_text(std::string_view table, std::string_view first_column,
                                 bool default_values);

// One column of an UPDATE: the value text ("?" or a literal), or null for NULL.
struct SetItem {
  std::string name;
  std::string value;
  bool null = false;
};
std::string update_text(std::string_view table, const std::vector<SetItem>& items,
                        std::string_view condition);
std::string delete_text(std::string_view table, std::string_view condition);
std::string empty_text(std::string_view table);

struct CreateColumn {
  std::string name;
  std::string type;   // "INTEGER", "CHAR(20)", "DECIMAL(9,2)"
  bool not_null = false;
};
struct CreateKey {
  bool primary = false;  // PRIMARY KEY, else UNIQUE
  std::vector<std::string> columns;
};
std::string create_table_text(std::string_view table, const std::vector<CreateColumn>& columns,
                              const std::vector<CreateKey>& keys, bool temporary);

struct IndexComponent {
  std::string name;
  bool descending = false;
};
// `mod` writes "MOD " after each column (Pervasive.SQL, keys other than the primary);
// `where`, when set, makes a partial index: " WHERE" and the text.
std::string create_index_text(bool unique, std::string_view index, std::string_view table,
                              const std::vector<IndexComponent>& components, bool mod,
                              std::string_view where = {});
std::string drop_index_text(std::string_view index, std::string_view table, Backend backend);
std::string drop_table_text(std::string_view table);

// The name of a key's index on the server. SQL Server keeps index names per table and
// takes the key's name as it stands; SQLite, PostgreSQL and most others keep them per
// schema, where two tables with a key of one name would collide: there the index is
// named after its table too ("VUREK_PO_DATUMU"; a qualified or quoted table name
// contributes its last part without quotes).
std::string index_name(std::string_view table, std::string_view key, Backend backend,
                       std::string_view quote);

// The type text of a column in CREATE TABLE: the server's type name and, as its
// creation parameters ask ("length", "max. length", "precision,scale", "precision"),
// "(size)" or "(precision,scale)".
std::string type_text(std::string_view type_name, std::string_view create_params, uint32_t size,
                      int precision, int scale);

}  // namespace vel::sql
