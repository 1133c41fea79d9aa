/*
 * Decides whether a view can be served by a single SELECT, and builds that plan. Planner::run
 * calls take_tables, then columns, joins, filter and order, stopping at the first step that
 * returns false. Each step records a PlanFailure and a reason through fail(), and run hands both
 * back to the caller. The return code is nonzero only for a missing view or files, or a table that
 * is not open. take_tables must run first, because it fills plan_.tables and sets db_ and
 * dialect_, which every later step reads. order() gathers its SQL expressions in parts_, which
 * become the key template and the signature.
 */
#include "drivers/sql/view_plan.h"

#include <strings.h>

#include <cstring>
#include <set>

#include "drivers/common/drv_dispatch.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/view_dialect.h"
#include "drivers/sql/view_filter.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// A label prefix equal to one of these words is not used as a correlation name; a generated one
// replaces it.
constexpr const char* kReserved[] = {"ALL",  "AND",   "AS",    "BY",    "CASE",   "CHECK", "DO",
                                     "END",  "FROM",  "GROUP", "IN",    "INDEX",  "INNER", "IS",
                                     "JOIN", "KEY",   "LEFT",  "NOT",   "NULL",   "ON",    "OR",
                                     "ORDER", "OUTER", "SELECT", "TABLE", "TO",  "USER",  "WHERE"};

// Accepts 1 to 30 characters of upper-case letters, digits and underscores, not starting with a
// digit and not reserved. For example "NOTP" passes, while "2X", "A-B" and "ORDER" fail.
bool plain_identifier(std::string_view s) {
  if (s.empty() || s.size() > 30 || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  for (const char* r : kReserved)
    if (s == r) return false;
  return true;
}

// The tables' correlation names: their label prefixes, when usable and distinct.
std::vector<std::string> correlation_names(const Vel_VIEW& v) {
  std::vector<std::string> out;
  std::set<std::string> used;
  for (uint16_t i = 0; i < v.file_count; ++i) {
    const Drv_FCB* fcb = v.files[i].file;
    // A null prefix becomes the empty string, which fails plain_identifier and so gets a generated
    // name.
    std::string name = upper(std::string(fcb->prefix ? fcb->prefix : ""));
    // The fallback is "V" plus the table's 1-based index, with "_" appended while that is still
    // taken. For example, table 0 with prefix "V2" and table 1 with prefix "V2" gives table 1
    // "V2_".
    if (!plain_identifier(name) || used.count(name)) name = "V" + std::to_string(i + 1);
    while (used.count(name)) name += "_";
    used.insert(name);
    out.push_back(name);
  }
  return out;
}

// Linear search of the columns by field number; returns -1 when the field maps to no column.
int column_of_field(const SqlFile& f, int field) {
  const std::vector<Column>& cols = f.columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].field == field) return static_cast<int>(i);
  return -1;
}

// 32-bit FNV-1a with its usual offset basis and prime; it only tags an order text, so two texts
// can share a value.
uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

class Planner {
 public:
  Planner(const Vel_VCBBLK& vcb, const Variant& variant, ViewPlan* plan)
      : v_(*vcb.view), variant_(variant), plan_(*plan) {}
  int run(PlanFailure* failure, std::string* why);

 private:
  // Returns false so that a step can write "return fail(...)".
  bool fail(PlanFailure kind, std::string why) {
    failure_ = kind;
    why_ = std::move(why);
    return false;
  }
  int take_tables();
  bool columns();
  bool joins();
  bool filter();
  bool order();
  std::string column_sql(int table, int column) const;
  bool nullable(int table, int column, int own_table) const;
  SqlFieldLookup lookup(int own_table) const;
  bool add_key(int table, const KeyInfo* key, std::set<std::tuple<int, int, bool>>* seen);
  bool add_part(ViewOrderPart p, std::set<std::tuple<int, int, bool>>* seen);

  const Vel_VIEW& v_;
  const Variant& variant_;
  ViewPlan& plan_;
  ViewDialect dialect_;
  Database* db_ = nullptr;
  PlanFailure failure_ = PlanFailure::None;
  std::string why_;
  std::vector<TemplateComponent> parts_;
};

// Failure kinds still return 0; only a table that is not open returns nonzero. Every table's
// driver is checked before any table is opened, so a foreign driver reports Drivers even when some
// other table is closed.
int Planner::take_tables() {
  for (uint16_t i = 0; i < v_.file_count; ++i) {
    const char* driver = v_.files[i].file ? v_.files[i].file->driver_name : nullptr;
    if (!driver || strcasecmp(driver, variant_.name) != 0) {
      fail(PlanFailure::Drivers, "the view spans multiple file drivers");
      return 0;
    }
  }
  const std::vector<std::string> names = correlation_names(v_);
  for (uint16_t i = 0; i < v_.file_count; ++i) {
    const Vel_VIEWFILE& vf = v_.files[i];
    SqlFile* f = sql_file_of(vf.file, variant_);
    if (!f || !f->is_open()) {
      failure_ = PlanFailure::NotOpen;
      const std::string text = std::string("View ") + (v_.name ? v_.name : "") + ": table " +
                               (vf.file->label ? vf.file->label : "") + " is not open";
      // Raises runtime file error 37 with the view name and the table label.
      Vel$setfileerror("37", text.c_str());
      return kFileNotOpen;
    }
    // The first table sets db_, and every other table must share that same database object.
    if (i == 0) db_ = f->db();
    if (f->db() != db_) {
      fail(PlanFailure::Databases, "the view spans multiple databases");
      return 0;
    }
    ViewTable t;
    t.file = f;
    t.parent = i == 0 ? -1 : vf.parent;
    // The parent index must refer to an earlier table, which lets may_be_absent below read the
    // parent's already computed value.
    if (i > 0 && (t.parent < 0 || t.parent >= i)) {
      fail(PlanFailure::Joins, "a joined table without a parent before it");
      return 0;
    }
    t.inner = i > 0 && vf.inner;
    // Absence propagates downward: with P, J1 outer under P and J2 inner under J1, J1 and J2 are
    // both marked may_be_absent.
    t.may_be_absent = i > 0 && (!vf.inner || plan_.tables[t.parent].may_be_absent);
    // Without server correlation names the bare table name qualifies the columns, so the same
    // table used twice can't be told apart.
    t.qualifier = db_->caps().correlation_names ? names[i] : f->name();
    for (const ViewTable& other : plan_.tables)
      if (other.qualifier == t.qualifier) {  // a table twice, and no correlation names
        fail(PlanFailure::Joins, "the table " + f->name() + " twice without correlation names");
        return 0;
      }
    plan_.tables.push_back(std::move(t));
  }
  // The dialect depends on both the driver variant and the database kind, so it can only be set
  // once all tables have passed.
  dialect_ = view_dialect(variant_, db_->kind());
  return 0;
}

std::string Planner::column_sql(int table, int column) const {
  return plan_.tables[table].qualifier + "." + plan_.tables[table].file->columns()[column].name;
}

// A column of a possibly absent table counts as nullable, except inside that table's own join
// condition (own_table). There its row is the one being matched. Columns with server_type 0 are
// treated as nullable too.
bool Planner::nullable(int table, int column, int own_table) const {
  const Column& c = plan_.tables[table].file->columns()[column];
  if (plan_.tables[table].may_be_absent && table != own_table) return true;
  return c.nullable || c.server_type == 0;
}

// Finds a field by its address. It looks for the table whose record buffer contains the address,
// then a column with the same offset and size. A field that overlaps a column only partly is not
// found, which gives the expression no SQL form.
SqlFieldLookup Planner::lookup(int own_table) const {
  return [this, own_table](const Expr& e, Expr::NodeId id, SqlField* out) {
    const FieldRef& ref = e.field_ref(id);
    const char* address = static_cast<const char*>(ref.address);
    for (size_t t = 0; t < plan_.tables.size(); ++t) {
      SqlFile& f = *plan_.tables[t].file;
      const char* record = f.record();
      if (address < record || address >= record + f.fcb()->record_length) continue;
      const uint32_t offset = static_cast<uint32_t>(address - record);
      const std::vector<Column>& cols = f.columns();
      for (size_t c = 0; c < cols.size(); ++c) {
        if (cols[c].offset != offset || cols[c].size != ref.size) continue;
        out->sql = column_sql(static_cast<int>(t), static_cast<int>(c));
        out->type = cols[c].type;
        out->nullable = nullable(static_cast<int>(t), static_cast<int>(c), own_table);
        out->clipped = db_->clip_strings();
        return true;
      }
    }
    return false;
  };
}

// Fills the column list table by table. It notes each table's first_column and the owning table of
// every column, and always succeeds.
bool Planner::columns() {
  std::string list;
  for (size_t t = 0; t < plan_.tables.size(); ++t) {
    ViewTable& vt = plan_.tables[t];
    vt.first_column = plan_.columns.size();
    const std::vector<Column>& cols = vt.file->columns();
    for (size_t c = 0; c < cols.size(); ++c) {
      plan_.columns.push_back(cols[c]);
      plan_.column_table.push_back(static_cast<int>(t));
      if (!list.empty()) list += ",";
      list += column_sql(static_cast<int>(t), static_cast<int>(c));
    }
  }
  plan_.select.columns = std::move(list);
  return true;
}

bool Planner::joins() {
  const JoinSyntax syntax = db_->join_syntax();
  // The switch counts as on only when its text is exactly "TRUE".
  const bool use_inner = db_->read_switch(Sw::UseInnerJoin) == "TRUE";
  std::vector<JoinTable> tables(plan_.tables.size());
  bool any_outer = false;
  for (size_t t = 0; t < plan_.tables.size(); ++t) {
    const ViewTable& vt = plan_.tables[t];
    SqlFile& f = *vt.file;
    JoinTable& j = tables[t];
    j.reference = f.name();
    // The correlation name is added to the reference only when it differs from the table name.
    if (vt.qualifier != f.name()) j.reference += " " + vt.qualifier;
    j.table = f.name();
    // A table's own WHERE switch is allowed only in a single-table view, where filter() adds it.
    if (!f.extra_where(0).empty() && plan_.tables.size() > 1)
      return fail(PlanFailure::Joins, "the WHERE switch of table " + f.name() + " in a join");
    if (t == 0) continue;
    j.parent = vt.parent;
    j.inner = vt.inner;
    any_outer |= !vt.inner;
    // An inner join below an outer join keeps the row when the outer join found none;
    // joins written one after the other would drop it.
    const bool chained = !vt.inner || use_inner;
    // Microsoft and PARTIAL pass this when the inner join is chained, because their writers nest
    // its subtree.
    if (vt.inner && plan_.tables[vt.parent].may_be_absent &&
        (syntax == JoinSyntax::Odbc30 || syntax == JoinSyntax::Db2 || syntax == JoinSyntax::Inner || !chained))
      return fail(PlanFailure::Joins, "an inner join below an outer join");
    const Vel_VIEWFILE& vf = v_.files[t];
    // A key join pairs link field i with key component i, and stops at whichever list is shorter.
    const KeyInfo* key = vf.key > 0 ? f.key(vf.key) : nullptr;
    if (key && vf.link_count > 0 && vf.link_fields) {
      SqlFile& parent = *plan_.tables[vt.parent].file;
      for (uint16_t i = 0; i < vf.link_count && i < key->components.size(); ++i) {
        const int pc = column_of_field(parent, vf.link_fields[i]);
        if (pc < 0) return fail(PlanFailure::Joins, "a link field that is no column");
        const int cc = key->components[i].column;
        // Each pair holds the qualified parent column, the qualified key column and its bare name;
        // the ON text becomes e.g. "P.KNR=N.KNR AND ...".
        JoinTable::KeyPair p{column_sql(vt.parent, pc), column_sql(static_cast<int>(t), cc),
                             f.columns()[cc].name};
        if (!j.condition.empty()) j.condition += " AND ";
        j.condition += p.parent + "=" + p.child;
        j.key_pairs.push_back(std::move(p));
      }
    } else if (vf.parsed_condition) {
      std::string why;
      // lookup(t) keeps this table's own columns from being COALESCEd inside its ON condition.
      if (!expr_to_sql(*static_cast<const Expr*>(vf.parsed_condition), dialect_,
                       lookup(static_cast<int>(t)), &j.condition, &why))
        return fail(PlanFailure::Joins, "the join condition of " + f.name() + ": " + why);
    }
    // With neither a key join nor a condition, "1 = 1" gives the ON clause a condition that every
    // row pair meets.
    if (j.condition.empty()) j.condition = "1 = 1";
  }
  // A parent index above 0 means the parent is itself a joined table.
  if (db_->read_switch(Sw::Nesting) == "FALSE")
    for (const ViewTable& vt : plan_.tables)
      if (vt.parent > 0) return fail(PlanFailure::Joins, "a table joined to a joined table (NESTING=FALSE)");
  if (syntax == JoinSyntax::Inner && any_outer)
    return fail(PlanFailure::Joins, "an outer join with the join syntax INNER");
  std::unique_ptr<JoinWriter> writer = make_join_writer(syntax);
  // A view with one table needs no join writer; the Db2 writer then writes just " P".
  if (!writer && plan_.tables.size() > 1)
    return fail(PlanFailure::Joins, std::string("the join syntax ") + join_syntax_word(syntax));
  if (!writer) writer = make_join_writer(JoinSyntax::Db2);
  plan_.select.from = writer->write(tables, use_inner);
  return true;
}

bool Planner::filter() {
  // The single table's WHERE switch goes in parenthesized, ahead of the view filter.
  if (plan_.tables.size() == 1) {
    const std::string where = plan_.tables[0].file->extra_where(0);
    if (!where.empty()) plan_.select.from.where.push_back("(" + where + ")");
  }
  if (!v_.filter) return true;
  std::string sql, why;
  // lookup(-1) has no own table, so every column of a possibly absent table is treated as nullable
  // in the filter.
  if (!expr_to_sql(*static_cast<const Expr*>(v_.filter), dialect_, lookup(-1), &sql, &why))
    return fail(PlanFailure::Filter, why);
  plan_.select.filter = std::move(sql);
  return true;
}

bool Planner::add_part(ViewOrderPart p, std::set<std::tuple<int, int, bool>>* seen) {
  // Parts already seen with the same table, column and case flag are skipped, so keys that repeat
  // earlier order components add nothing. The same column with a different case flag is added
  // again.
  if (!seen->insert({p.table, p.column, p.no_case}).second) return true;
  const Column& c = plan_.tables[p.table].file->columns()[p.column];
  std::string sql = column_sql(p.table, p.column);
  p.coalesced = nullable(p.table, p.column, -1);
  if (p.coalesced) {
    switch (c.type) {
      case Type::Date: case Type::Time:
        return fail(PlanFailure::Order, "an order on a DATE or TIME column that may be NULL");
      case Type::String: case Type::CString: case Type::PString: case Type::AString:
        sql = "COALESCE(" + sql + ", '')";
        break;
      default:
        sql = "COALESCE(" + sql + ", 0)";
        break;
    }
  }
  // A case-free part is ordered in upper case, using the ODBC escape when the dialect uses
  // function escapes.
  if (p.no_case) sql = dialect_.fn_escapes ? "{fn UCASE(" + sql + ")}" : "UPPER(" + sql + ")";
  plan_.order.push_back(p);
  parts_.push_back({sql, p.descending, c.type, false});
  return true;
}

bool Planner::add_key(int table, const KeyInfo* key, std::set<std::tuple<int, int, bool>>* seen) {
  if (!key) return true;
  for (const KeyComponent& kc : key->components)
    if (!add_part({table, kc.column, kc.descending, false, false}, seen)) return false;
  return true;
}

bool Planner::order() {
  std::set<std::tuple<int, int, bool>> seen;
  for (uint16_t i = 0; i < v_.order_count; ++i) {
    const Vel_VIEWORDER& o = v_.order[i];
    if (o.file >= plan_.tables.size()) return fail(PlanFailure::Order, "an order field of no table");
    const int column = column_of_field(*plan_.tables[o.file].file, o.field);
    if (column < 0) return fail(PlanFailure::Order, "an order field that is no column");
    const Type type = plan_.tables[o.file].file->columns()[column].type;
    const bool text = type == Type::String || type == Type::CString || type == Type::PString ||
                      type == Type::AString;
    // Ignoring case is refused only for text columns whose server case rules differ; for non-text
    // columns the flag is dropped at the add_part call below.
    if (o.no_case && text && !dialect_.exact_case)
      return fail(PlanFailure::Order, "an order without case on a server with other case rules");
    if (!add_part({o.file, column, o.descending != 0, o.no_case != 0 && text, false}, &seen)) return false;
  }
  SqlFile& primary = *plan_.tables[0].file;
  if (v_.order_count == 0) {  // the engine's walk: the primary key, else the first key
    bool has_primary = false;
    // Scans keys 1, 2, ... until key(k) is null. If any of them is flagged primary, or there is no
    // key 1, key(0) is used; otherwise key(1).
    for (int k = 1; primary.key(k); ++k) has_primary |= primary.key(k)->primary;
    if (!add_key(0, has_primary || !primary.key(1) ? primary.key(0) : primary.key(1), &seen)) return false;
  }
  // The primary table's key 0 and identifying key always follow; components already added fall
  // away through seen.
  if (!add_key(0, primary.key(0), &seen) || !add_key(0, primary.identifying_key(), &seen)) return false;
  for (size_t t = 1; t < plan_.tables.size(); ++t) {
    SqlFile& f = *plan_.tables[t].file;
    // A joined table is ordered by its join key when it has a valid one, else by key 0, and then
    // by its identifying key.
    const int k = v_.files[t].key;
    if (!add_key(static_cast<int>(t), k > 0 && f.key(k) ? f.key(k) : f.key(0), &seen) ||
        !add_key(static_cast<int>(t), f.identifying_key(), &seen))
      return false;
  }
  // parts_ is moved out here, so order() can run only once per Planner; the signature hashes the
  // template's forward order text.
  plan_.order_template = build_key_template(std::move(parts_), false);
  plan_.signature = fnv1a(plan_.order_template.order_forward);
  return true;
}

int Planner::run(PlanFailure* failure, std::string* why) {
  // A view with no files is rejected as an invalid parameter before any step runs.
  int rc = v_.file_count ? take_tables() : kInvalidParameter;
  if (rc == 0 && failure_ == PlanFailure::None) {
    // GROUP BY and HAVING are copied only when every step succeeded; grouped follows from a
    // non-empty GROUP BY text.
    if (columns() && joins() && filter() && order()) {
      plan_.select.group_by = v_.group_text ? v_.group_text : "";
      plan_.select.having = v_.having_text ? v_.having_text : "";
      plan_.grouped = !plan_.select.group_by.empty();
    }
  }
  *failure = failure_;
  *why = why_;
  return rc;
}

}  // namespace

SqlFile* sql_file_of(Drv_FCB* fcb, const Variant& variant) {
  // The driver name is checked, ignoring case, before the state is read as SqlState, so only this
  // driver's control blocks are cast.
  if (!fcb || !fcb->driver_name || strcasecmp(fcb->driver_name, variant.name) != 0) return nullptr;
  vel::drv::DrvFileBase* base = vel::drv::file_state(fcb);
  return base ? reinterpret_cast<SqlState*>(base)->file : nullptr;
}

int plan_view(const Vel_VCBBLK& vcb, const Variant& variant, ViewPlan* plan, PlanFailure* failure,
              std::string* why) {
  *plan = ViewPlan{};
  *failure = PlanFailure::None;
  why->clear();
  if (!vcb.view) return kInvalidParameter;
  Planner p(vcb, variant, plan);
  return p.run(failure, why);
}

}  // namespace vel::sql
