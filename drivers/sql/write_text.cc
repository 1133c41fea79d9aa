/*
 * Builds the statement texts of the write path and of table definition by plain concatenation,
 * with no quoting or escaping of its own. Condition and WHERE texts are appended right after "
 * WHERE" with no blank, so they must bring their own leading blank. drop_index_text and index_name
 * choose their form by back end, and type_text chooses its size suffix from the server's
 * creation-parameter text.
 */
#include "drivers/sql/write_text.h"

#include <cstdio>

#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Puts sep between items only, so an empty list adds nothing and one item adds no separator.
void join(std::string* out, const std::vector<std::string>& items, std::string_view sep) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) *out += sep;
    *out += items[i];
  }
}

// Matching is case-insensitive and by substring, so "max. length" counts as mentioning "length".
bool mentions(std::string_view params, std::string_view word) {
  const std::string p = upper(params);
  return p.find(upper(word)) != std::string::npos;
}

// The last part of a possibly qualified, possibly quoted name.
std::string_view last_part(std::string_view table, std::string_view quote) {
  // Only the text after the last dot is kept. For example, `dbo."Vurek"` with quote `"` gives
  // Vurek. Quotes are removed only when the same quote text stands at both ends.
  const size_t dot = table.rfind('.');
  if (dot != std::string_view::npos) table = table.substr(dot + 1);
  if (!quote.empty() && table.size() >= 2 * quote.size() &&
      table.substr(0, quote.size()) == quote && table.substr(table.size() - quote.size()) == quote)
    table = table.substr(quote.size(), table.size() - 2 * quote.size());
  return table;
}

}  // namespace

std::string insert_text(std::string_view table, const std::vector<std::string>& names,
                        const std::vector<std::string>& values, int rows) {
  std::string out = "INSERT INTO ";
  out += table;
  out += " (";
  join(&out, names, ",");
  out += ") VALUES ";
  // Each row repeats the full value list. With rows = 2 and values {?,?} the tail is "VALUES
  // (?,?),(?,?)".
  for (int r = 0; r < rows; ++r) {
    out += r ? ",(" : "(";
    join(&out, values, ",");
    out += ")";
  }
  return out;
}

std::string insert_defaults_text(std::string_view table, std::string_view first_column,
                                 bool default_values) {
  std::string out = "INSERT INTO ";
  out += table;
  // DEFAULT VALUES names no column; otherwise first_column is given NULL explicitly.
  if (default_values) return out + " DEFAULT VALUES";
  out += " (";
  out += first_column;
  out += ") VALUES (NULL)";
  return out;
}

std::string update_text(std::string_view table, const std::vector<SetItem>& items,
                        std::string_view condition) {
  std::string out = "UPDATE ";
  out += table;
  out += " SET";
  for (size_t i = 0; i < items.size(); ++i) {
    // The first item follows "SET" after a single blank, and later items follow ", ".
    out += i ? ", " : " ";
    out += items[i].name;
    if (items[i].null) {
      out += " = NULL";
    } else {
      out += " = ";
      out += items[i].value;
    }
  }
  out += " WHERE";
  out += condition;
  return out;
}

std::string delete_text(std::string_view table, std::string_view condition) {
  std::string out = "DELETE FROM ";
  out += table;
  out += " WHERE";
  out += condition;
  return out;
}

std::string empty_text(std::string_view table) { return "DELETE FROM " + std::string(table); }

std::string create_table_text(std::string_view table, const std::vector<CreateColumn>& columns,
                              const std::vector<CreateKey>& keys, bool temporary) {
  std::string out = temporary ? "CREATE TEMPORARY TABLE " : "CREATE TABLE ";
  out += table;
  out += " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += columns[i].name;
    out += " ";
    out += columns[i].type;
    if (columns[i].not_null) out += " NOT NULL";
  }
  for (const CreateKey& k : keys) {
    out += ", ";
    out += k.primary ? "PRIMARY KEY (" : "UNIQUE (";
    join(&out, k.columns, ",");
    out += ")";
  }
  out += ")";
  return out;
}

std::string create_index_text(bool unique, std::string_view index, std::string_view table,
                              const std::vector<IndexComponent>& components, bool mod,
                              std::string_view where) {
  std::string out = "CREATE";
  if (unique) out += " UNIQUE";
  out += " INDEX ";
  out += index;
  out += " ON ";
  out += table;
  out += " (";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) out += ",";
    out += components[i].name;
    out += " ";
    // Each component ends with a blank, so "a", "b DESC" comes out as "(a ,b DESC )".
    if (mod) out += "MOD ";
    if (components[i].descending) out += "DESC ";
  }
  out += ")";
  if (!where.empty()) {
    out += " WHERE";
    out += where;
  }
  return out;
}

std::string drop_index_text(std::string_view index, std::string_view table, Backend backend) {
  std::string out = "DROP INDEX ";
  // SQL Server needs the table with the index ("table.index"); MySQL "index ON table".
  if (is_mssql(backend) || backend == Backend::Sybase) {
    out += table;
    out += ".";
    out += index;
  } else if (backend == Backend::MySql) {
    out += index;
    out += " ON ";
    out += table;
  } else {
    out += index;
  }
  return out;
}

std::string drop_table_text(std::string_view table) { return "DROP TABLE " + std::string(table); }

std::string index_name(std::string_view table, std::string_view key, Backend backend,
                       std::string_view quote) {
  // These back ends take the key's name unchanged. Elsewhere the table's last part is prefixed, so
  // table VUREK and key PO_DATUMU give "VUREK_PO_DATUMU".
  if (is_mssql(backend) || backend == Backend::Sybase || backend == Backend::MySql)
    return std::string(key);
  std::string out(last_part(table, quote));
  out += "_";
  out += key;
  return out;
}

std::string type_text(std::string_view type_name, std::string_view create_params, uint32_t size,
                      int precision, int scale) {
  std::string out(type_name);
  char buf[48];
  // "scale" is tested first, so "precision,scale" with 9 and 2 gives "DECIMAL(9,2)" rather than
  // "(9)". A type whose parameters mention none of the three words gets no suffix.
  if (mentions(create_params, "scale")) {
    std::snprintf(buf, sizeof buf, "(%d,%d)", precision, scale);
    out += buf;
  } else if (mentions(create_params, "precision")) {
    std::snprintf(buf, sizeof buf, "(%d)", precision);
    out += buf;
  } else if (mentions(create_params, "length")) {
    std::snprintf(buf, sizeof buf, "(%u)", size);
    out += buf;
  }
  return out;
}

}  // namespace vel::sql
