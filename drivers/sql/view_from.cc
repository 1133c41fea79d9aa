/*
 * Turns a flat list of join tables into FROM clause text plus the conditions left for the WHERE
 * clause. write() makes each table a root, then moves a joined table under its parent's chained
 * list when the writer chains and the join is outer or USEINNERJOIN is on. Each root is then
 * written after a comma: as its bare reference, or through the syntax-specific group() override
 * when it has chained tables. A root other than the first adds its outside_condition() to the
 * where list. make_join_writer picks the subclass for a JoinSyntax.
 */
#include "drivers/sql/view_from.h"

namespace vel::sql {

// Only chained tables reach this, and an inner table is chained only with use_inner_join on, so in
// practice inner tables get INNER JOIN here.
const char* JoinWriter::Tree::keyword(int t) const {
  return (*tables)[t].inner && use_inner_join ? " INNER JOIN " : " LEFT OUTER JOIN ";
}

// Default WHERE entry for an unchained table is its ON condition as it stands, with no parentheses
// added.
std::string JoinWriter::outside_condition(const JoinTable& t) const { return t.condition; }

FromClause JoinWriter::write(const std::vector<JoinTable>& tables, bool use_inner_join) const {
  // chained starts with one empty list per table, and every table starts as a root.
  Tree tree{&tables, use_inner_join, std::vector<std::vector<int>>(tables.size())};
  std::vector<bool> root(tables.size(), true);
  for (size_t t = 1; t < tables.size(); ++t) {
    const JoinTable& j = tables[t];
    // A parent must come earlier in the list; otherwise the table stays a root and its condition
    // still goes to the where list.
    if (j.parent < 0 || j.parent >= static_cast<int>(t)) continue;  // malformed: a root
    // Example, use_inner_join off: P, J1 outer under P, J2 inner under J1 gives chained[0]={1} and
    // J2 as a root; ODBC 3.0 then yields " {oj P LEFT OUTER JOIN J1 ON c1 } , J2" with where=[c2].
    if (chains() && (!j.inner || use_inner_join)) {
      tree.chained[j.parent].push_back(static_cast<int>(t));
      root[t] = false;
    }
  }
  FromClause out;
  for (size_t t = 0; t < tables.size(); ++t) {
    if (!root[t]) continue;
    if (t) out.text += ",";
    out.text += tree.chained[t].empty() ? " " + tables[t].reference : group(tree, static_cast<int>(t));
    // Table 0 has no join condition of its own, so only later roots contribute one.
    if (t) out.where.push_back(outside_condition(tables[t]));
  }
  return out;
}

namespace {

// ODBC 3.0 and DB2: each joined table followed at once by its own.
class SequenceWriter : public JoinWriter {
 public:
  explicit SequenceWriter(bool braces) : braces_(braces) {}

 protected:
  std::string group(const Tree& tree, int root) const override {
    std::string out = braces_ ? " {oj " : " ";
    out += (*tree.tables)[root].reference;
    chain(tree, root, &out);
    out += braces_ ? " } " : " ";
    return out;
  }

 private:
  // Depth first: each chained table's own chain is written right after its ON condition.
  void chain(const Tree& tree, int t, std::string* out) const {
    for (int c : tree.chained[t]) {
      *out += tree.keyword(c);
      *out += (*tree.tables)[c].reference;
      *out += " ON ";
      *out += (*tree.tables)[c].condition;
      chain(tree, c, out);
    }
  }
  bool braces_;
};

// MICROSOFT: nested, the ON conditions after the joined tables, in reverse.
class NestedWriter : public JoinWriter {
 protected:
  std::string group(const Tree& tree, int root) const override {
    return " {oj " + subtree(tree, root) + " } ";
  }

 private:
  // Example, P with J1 and J2 (no grandchildren): "P LEFT OUTER JOIN J1 LEFT OUTER JOIN J2 ON c2
  // ON c1".
  std::string subtree(const Tree& tree, int t) const {
    std::string out = (*tree.tables)[t].reference;
    const std::vector<int>& kids = tree.chained[t];
    for (int c : kids) {
      out += tree.keyword(c);
      out += subtree(tree, c);
    }
    for (auto c = kids.rbegin(); c != kids.rend(); ++c) {
      out += " ON ";
      out += (*tree.tables)[*c].condition;
    }
    return out;
  }
};

// PARTIAL: every join but the last closed by a parenthesis.
class ParenthesisWriter : public JoinWriter {
 protected:
  std::string group(const Tree& tree, int root) const override {
    return " {oj " + subtree(tree, root) + " } ";
  }

 private:
  std::string subtree(const Tree& tree, int t) const {
    const std::vector<int>& kids = tree.chained[t];
    // n children need n-1 opening parentheses; for P with J1, J2, J3: "((P LOJ J1 ON c1) LOJ J2 ON
    // c2) LOJ J3 ON c3".
    std::string out(kids.empty() ? 0 : kids.size() - 1, '(');
    out += (*tree.tables)[t].reference;
    for (size_t k = 0; k < kids.size(); ++k) {
      const int c = kids[k];
      out += tree.keyword(c);
      // A child that has chained tables of its own is written recursively and wrapped in its own
      // parentheses.
      out += tree.chained[c].empty() ? (*tree.tables)[c].reference : "(" + subtree(tree, c) + ")";
      out += " ON ";
      out += (*tree.tables)[c].condition;
      if (k + 1 < kids.size()) out += ")";
    }
    return out;
  }
};

// INNER: a list of tables, every condition in the WHERE clause.
class ListWriter : public JoinWriter {
 protected:
  std::string group(const Tree& tree, int root) const override {
    return " " + (*tree.tables)[root].reference;
  }
  bool chains() const override { return false; }
  std::string outside_condition(const JoinTable& t) const override {
    // For an outer key join, each key pair becomes "(P.A=J.A OR P.A NOT IN (SELECT A FROM J))".
    // The pairs are ANDed, so a parent row with no match is still kept.
    if (t.inner || t.key_pairs.empty()) return "(" + t.condition + ")";
    std::string out;
    for (const JoinTable::KeyPair& p : t.key_pairs) {
      if (!out.empty()) out += " AND ";
      out += "(" + p.parent + "=" + p.child + " OR " + p.parent + " NOT IN (SELECT " + p.child_name +
             " FROM " + t.table + "))";
    }
    return out;
  }
};

}  // namespace

// Callers must handle null, which comes back for any syntax without a case here.
std::unique_ptr<JoinWriter> make_join_writer(JoinSyntax syntax) {
  switch (syntax) {
    case JoinSyntax::Odbc30: return std::make_unique<SequenceWriter>(true);
    case JoinSyntax::Db2: return std::make_unique<SequenceWriter>(false);
    case JoinSyntax::Microsoft: return std::make_unique<NestedWriter>();
    case JoinSyntax::Partial: return std::make_unique<ParenthesisWriter>();
    case JoinSyntax::Inner: return std::make_unique<ListWriter>();
    default: return nullptr;
  }
}

}  // namespace vel::sql
