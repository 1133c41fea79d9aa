/*
 * Builds the dialect in layers. The build's operators come first (" + " and no power when its
 * table has none). The is_mssql override comes next, then the settings of each back end, and each
 * later layer wins. Example: the MSSQL build on PostgreSQL gets " || ", keeps " ^ " and uses
 * STRPOS.
 */
#include "drivers/sql/view_dialect.h"

namespace vel::sql {

ViewDialect view_dialect(const Variant& variant, Backend backend) {
  ViewDialect d;
  d.concat = variant.concat_operator ? variant.concat_operator : " + ";
  d.power = variant.power_operator ? variant.power_operator : "";
  if (is_mssql(backend)) {
    d.concat = " + ";
    d.power.clear();  // "^" is the exclusive or there
  }
  switch (backend) {
    case Backend::Sqlite:
      d.fn_escapes = false;
      d.exact_case = false;
      d.concat = " || ";
      d.power.clear();
      break;
    case Backend::PostgreSql:
      d.fn_escapes = false;
      d.locate = "STRPOS";
      d.concat = " || ";
      break;
    case Backend::Oracle: case Backend::Oracle8:
      d.concat = " || ";
      d.power.clear();
      break;
    default:
      break;
  }
  return d;
}

}  // namespace vel::sql
