/*
 * Builds, once per key, the SQL pieces a key walk needs, then fills them per statement.
 * build_key_template turns the components into the two ORDER BY lists, a continuation template
 * with "%s" slots, the optional exclusion text and the column list. continuation() fills that
 * template with slot texts from slots_of, which depend on direction, strictness and NULL start
 * values; equality() writes the exact-match condition. Both fill functions append to params the
 * component index of every "?" they write, in writing order, so the caller can bind values in that
 * order.
 */
#include "drivers/sql/templates.h"

namespace vel::sql {
namespace {

constexpr std::string_view kTriple = "%s %s %s";

const char* inclusive_op(bool forward, bool descending) {
  return forward != descending ? ">=" : "<=";
}
const char* strict_op(bool forward, bool descending) { return forward != descending ? ">" : "<"; }

// For n components the text holds 2n-1 triples: an inclusive and a strict comparison for every
// component but the last. For example, n=1 gives " (%s %s %s )" and n=2 gives " (%s %s %s AND (%s
// %s %s OR (%s %s %s )))".
std::string make_continuation(size_t n) {
  std::string t = " (";
  for (size_t i = 0; i + 1 < n; ++i) {
    t += kTriple;
    t += " AND (";
    t += kTriple;
    t += " OR (";
  }
  t += kTriple;
  t += " ";
  for (size_t i = 0; i + 1 < n; ++i) t += "))";
  t += ")";
  return t;
}

std::string make_order(const std::vector<TemplateComponent>& comps, bool forward) {
  std::string out;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i) out += ",";
    out += comps[i].name;
    // A component is written DESC when its column order agrees with the walk: forward on a
    // descending column, or backward on an ascending one. So the backward list reverses every
    // column of the forward list.
    const bool desc = comps[i].descending == forward;
    if (desc) out += " DESC ";
    if (comps[i].order_nulls) out += desc ? "NULLS LAST" : " NULLS FIRST";
  }
  return out;
}

std::string make_exclusion(const std::vector<TemplateComponent>& comps) {
  std::string out = " AND  (";
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i) out += " OR ";
    out += comps[i].name;
    switch (comps[i].type) {
      case Type::Date: case Type::Time: out += " IS NOT NULL"; break;
      case Type::String: case Type::CString: case Type::PString: out += " <> ''"; break;
      default: out += " <> 0"; break;
    }
  }
  out += ")";
  return out;
}

// The three slot texts of one comparison.
struct Triple {
  std::string_view a, b, c;
};

// A set value gives column, operator and marker; strict picks ">" or "<". The operator flips when
// direction and column order disagree, so a forward walk on a descending column uses "<=" and "<".
Triple slots_of(const TemplateComponent& comp, const SlotValue& v, bool forward, bool strict) {
  if (!v.null) {
    return {comp.name, strict ? strict_op(forward, comp.descending) : inclusive_op(forward, comp.descending),
            v.marker};
  }
  if (forward) return strict ? Triple{comp.name, "IS NOT NULL", ""} : Triple{"1", "=", "1"};
  return strict ? Triple{"1", "=", "0"} : Triple{comp.name, " IS NULL", ""};
}

}  // namespace

KeyTemplate build_key_template(std::vector<TemplateComponent> components, bool optional) {
  KeyTemplate t;
  t.components = std::move(components);
  t.order_forward = make_order(t.components, true);
  t.order_backward = make_order(t.components, false);
  t.continuation_forward = make_continuation(t.components.size());
  // Both directions share one text, because direction lives only in the slot operators.
  t.continuation_backward = t.continuation_forward;
  if (optional) t.exclusion = make_exclusion(t.components);
  for (size_t i = 0; i < t.components.size(); ++i) {
    if (i) t.column_list += ",";
    t.column_list += t.components[i].name;
  }
  return t;
}

std::string continuation(const KeyTemplate& t, bool forward, const std::vector<SlotValue>& values,
                         std::vector<int>* params) {
  const size_t n = t.components.size();
  // A key with no components, or too few start values, gives an empty condition.
  if (n == 0 || values.size() < n) return {};
  // The slot list: (component, strict) per comparison, in template order.
  std::vector<std::string_view> slots;
  slots.reserve(3 * (2 * n - 1));
  for (size_t i = 0; i < n; ++i) {
    // Each component gives an inclusive then a strict comparison, except the last, which gives
    // only the inclusive one, matching the template's order. So a "?" marker is reported twice for
    // every component but the last.
    for (int strict = 0; strict < (i + 1 < n ? 2 : 1); ++strict) {
      const Triple tr = slots_of(t.components[i], values[i], forward, strict != 0);
      slots.insert(slots.end(), {tr.a, tr.b, tr.c});
      if (params && !values[i].null && values[i].marker == "?") params->push_back(static_cast<int>(i));
    }
  }
  const std::string& tmpl = forward ? t.continuation_forward : t.continuation_backward;
  std::string out;
  out.reserve(tmpl.size() + 16 * slots.size());
  size_t next = 0, pos = 0;
  while (true) {
    const size_t s = tmpl.find("%s", pos);
    if (s == std::string::npos) break;
    out.append(tmpl, pos, s - pos);
    // When more "%s" slots remain than slot texts, the surplus slots are dropped rather than left
    // in the text.
    if (next < slots.size()) out.append(slots[next++]);
    pos = s + 2;
  }
  out.append(tmpl, pos, std::string::npos);
  return out;
}

std::string equality(const KeyTemplate& t, const std::vector<SlotValue>& values,
                     std::string_view extra_where, std::vector<int>* params) {
  std::string out;
  for (size_t i = 0; i < t.components.size() && i < values.size(); ++i) {
    if (i) out += "AND";
    out += " ";
    out += t.components[i].name;
    if (values[i].null) {
      out += " IS NULL ";
    } else {
      out += " = ";
      out += values[i].marker;
      out += " ";
      if (params && values[i].marker == "?") params->push_back(static_cast<int>(i));
    }
  }
  if (!extra_where.empty()) {
    out += " AND (";
    out += extra_where;
    out += ")";
  }
  return out;
}

}  // namespace vel::sql
