// The FROM clause of a view's SELECT, in each join syntax (JOINTYPE).
//
// A view is a tree of tables: the primary table, the tables joined to it, the tables
// joined to those, each list in declaration order. A joined table takes part in the
// join chain when its join is outer, or when USEINNERJOIN is on; otherwise (an inner
// join with USEINNERJOIN off) its reference follows after ", " and its condition goes
// into the WHERE clause. The keyword is " INNER JOIN " for an inner join when
// USEINNERJOIN is on, else " LEFT OUTER JOIN ". For a primary P with joined tables
// J1 ... Jn (each Ji with its condition ci):
//
//   ODBC 3.0   " {oj P LEFT OUTER JOIN J1 ON c1 ... LEFT OUTER JOIN Jn ON cn } "; a
//              joined table's own joined tables follow it at once (depth first)
//   DB2        the same without " {oj " and " } ": " P LEFT OUTER JOIN J1 ON c1 ... "
//   MICROSOFT  " {oj P LEFT OUTER JOIN J1 ... LEFT OUTER JOIN Jn ON cn ... ON c1 } ":
//              each joined table's subtree written the same way (its reference alone
//              without joined tables), the ON conditions after all of them in reverse
//   PARTIAL    " {oj ((P LEFT OUTER JOIN J1 ON c1) LEFT OUTER JOIN J2 ON c2) ... } ":
//              n - 1 opening parentheses and ")" after each of the first n - 1 joins;
//              a joined table with joined tables of its own is written the same way
//              inside parentheses
//   INNER      " P, J1, ..., Jn" (each table followed by its subtree) with every join
//              condition in the WHERE clause: a key pair of an outer join as
//              "(" parent "=" child " OR " parent " NOT IN (SELECT " key column " FROM "
//              table "))", an inner join's condition in parentheses
// A table that takes no part in any join chain is written as its reference alone
// (" P" for a view without joins). Conditions for the WHERE clause are returned apart;
// the caller writes " WHERE " before the first and " AND " before the others.
// The syntaxes NONE (joins on the client) and FIRSTSQL have no writer: such views go to
// the runtime's view engine.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "drivers/sql/options.h"

namespace vel::sql {

// One table of the view's tree, as the FROM clause needs it.
struct JoinTable {
  std::string reference;    // "NOTP" or "NOTP N" (with its correlation name)
  int parent = -1;          // index of the parent in the list; -1 for the primary
  bool inner = false;
  std::string condition;    // the ON condition: key pairs "P.A=J.A AND ..." or written
  // A join by key, for the INNER syntax's WHERE form: per linked component the
  // parent's column, the joined column (qualified) and its bare name; and the joined
  // table's name.
  struct KeyPair {
    std::string parent, child, child_name;
  };
  std::vector<KeyPair> key_pairs;
  std::string table;
};

struct FromClause {
  std::string text;                 // begins with a blank
  std::vector<std::string> where;   // conditions for the WHERE clause, in order
};

class JoinWriter {
 public:
  virtual ~JoinWriter() = default;
  // The tables in declaration order (a parent before its joined tables, depth first).
  FromClause write(const std::vector<JoinTable>& tables, bool use_inner_join) const;

 protected:
  struct Tree {
    const std::vector<JoinTable>* tables;
    bool use_inner_join;
    std::vector<std::vector<int>> chained;  // per table: its joined tables in the chain
    const char* keyword(int t) const;
  };
  // Writes the group whose root is `root` (a table that starts the FROM clause or
  // follows a ", ") when it has joins in its chain.
  virtual std::string group(const Tree& tree, int root) const = 0;
  // The WHERE condition of a table that is not in a join chain.
  virtual std::string outside_condition(const JoinTable& t) const;
  // False for the INNER syntax: no table is chained.
  virtual bool chains() const { return true; }
};

// The writer of a join syntax; null for NONE and FIRSTSQL.
std::unique_ptr<JoinWriter> make_join_writer(JoinSyntax syntax);

}  // namespace vel::sql
