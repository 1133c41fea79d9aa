// Per-key statement templates: ORDER BY lists, continuation conditions with their
// slots, the exclusion condition of optional keys and the equality condition.
//
// A walk in key order continues from a row's key values with a condition such as,
// for an ascending key (a, b, c) read forward from (x, y, z):
//    (a >= x AND (a > x OR (b >= y AND (b > y OR (c >= z )))))
// The template is built once per key and direction with "%s" slots, three per
// comparison (column, operator, marker); a statement fills them in order. A marker is
// "?" when constants are bound (the component's value then becomes a parameter) or
// the value's literal text. A NULL start value replaces its component's slots so that
// NULLs sort before every other value:
//   forward   inclusive "1 = 1",               strict "col IS NOT NULL "
//   backward  inclusive "col  IS NULL ",        strict "1 = 0"
// (col < NULL holds for no row, so a backward walk from a NULL stays behind it.)
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"

namespace vel::sql {

struct TemplateComponent {
  std::string name;      // the column's SQL name
  bool descending = false;
  Type type = Type::Long;  // for the exclusion condition of optional keys
  // The server sorts NULLs last in ascending order (PostgreSQL) and the column may
  // hold NULLs: the ORDER BY lists say where NULLs go ("NULLS FIRST" ascending,
  // "NULLS LAST" descending), so that NULLs come before every value as the
  // continuation conditions assume.
  bool order_nulls = false;
};

struct KeyTemplate {
  std::vector<TemplateComponent> components;
  std::string order_forward;    // "a,b DESC ,c"
  std::string order_backward;   // "a DESC ,b,c DESC "
  std::string continuation_forward;   // with "%s" slots
  std::string continuation_backward;
  std::string exclusion;        // optional keys: " AND  (a <> '' OR b <> 0)", else ""
  std::string column_list;      // "a,b"
};

KeyTemplate build_key_template(std::vector<TemplateComponent> components, bool optional);

// The value a statement starts from, per key component.
struct SlotValue {
  std::string marker;   // "?" or the literal
  bool null = false;
};

// The continuation condition of a direction filled from the start values. For each
// "?" written, the component's index is appended to *params (when given).
std::string continuation(const KeyTemplate& t, bool forward, const std::vector<SlotValue>& values,
                         std::vector<int>* params);

// The equality condition: for each component " col = marker " or " col IS NULL ",
// joined by "AND"; then " AND (" extra_where ")" when extra_where is set.
std::string equality(const KeyTemplate& t, const std::vector<SlotValue>& values,
                     std::string_view extra_where, std::vector<int>* params);

}  // namespace vel::sql
