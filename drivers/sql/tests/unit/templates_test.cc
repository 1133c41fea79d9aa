// Statement texts of the read path, as exact strings.
#include <gtest/gtest.h>

#include "drivers/sql/select_text.h"
#include "drivers/sql/templates.h"

namespace vel::sql {
namespace {

// The key has three Long components a, b and c, with b optionally descending. The false argument
// leaves out the exclusion condition.
KeyTemplate key3(bool desc_b = false) {
  return build_key_template({{"a", false, Type::Long}, {"b", desc_b, Type::Long}, {"c", false, Type::Long}},
                            false);
}

// nullptr stands for a NULL start value; any other string is placed into the SQL text as given.
std::vector<SlotValue> values(std::initializer_list<const char*> v) {
  std::vector<SlotValue> out;
  for (const char* m : v) out.push_back(m ? SlotValue{m, false} : SlotValue{"", true});
  return out;
}

// continuation builds the condition that resumes a walk from a start row. Each component gets >=
// (or <= backward), followed by either a strict comparison or the next component's test, nested
// down to the last component, which gets only >=.
TEST(Templates, ContinuationBothDirections) {
  const KeyTemplate t = key3();
  EXPECT_EQ(continuation(t, true, values({"x", "y", "z"}), nullptr),
            " (a >= x AND (a > x OR (b >= y AND (b > y OR (c >= z )))))");
  EXPECT_EQ(continuation(t, false, values({"x", "y", "z"}), nullptr),
            " (a <= x AND (a < x OR (b <= y AND (b < y OR (c <= z )))))");
  const KeyTemplate one = build_key_template({{"k", false, Type::Long}}, false);
  EXPECT_EQ(continuation(one, true, values({"?"}), nullptr), " (k >= ? )");
}

// params records, for each '?' in text order, which component supplies the value. Every component
// but the last gives two markers, so 0,0,1,1,2. A NULL start value emits no marker, so b's two
// entries vanish.
TEST(Templates, ParametersFollowTheMarkers) {
  std::vector<int> params;
  const KeyTemplate t = key3();
  continuation(t, true, values({"?", "?", "?"}), &params);
  EXPECT_EQ(params, (std::vector<int>{0, 0, 1, 1, 2}));
  params.clear();
  continuation(t, true, values({"?", nullptr, "?"}), &params);
  EXPECT_EQ(params, (std::vector<int>{0, 0, 2}));
}

// Forward, a NULL component gets "1 = 1" in place of its >= test and "IS NOT NULL" in place of its
// strict test. A NULL last component leaves only "1 = 1".
TEST(Templates, NullStartValues) {
  const KeyTemplate two = build_key_template({{"a", false, Type::Long}, {"b", false, Type::Long}}, false);
  EXPECT_EQ(continuation(two, true, values({"5", nullptr}), nullptr), " (a >= 5 AND (a > 5 OR (1 = 1 )))");
  const KeyTemplate t = key3();
  EXPECT_EQ(continuation(t, true, values({"5", nullptr, "7"}), nullptr),
            " (a >= 5 AND (a > 5 OR (1 = 1 AND (b IS NOT NULL  OR (c >= 7 )))))");
  // Backward, nothing lies below NULL: the strict comparison holds for no row.
  EXPECT_EQ(continuation(t, false, values({"5", nullptr, "7"}), nullptr),
            " (a <= 5 AND (a < 5 OR (b  IS NULL  AND (1 = 0 OR (c <= 7 )))))");
}

// A descending component swaps its comparisons and gets DESC in the forward order. order_backward
// reverses the direction of every component.
TEST(Templates, OrderListsAndDescendingComponents) {
  const KeyTemplate t = key3(true);
  EXPECT_EQ(t.order_forward, "a,b DESC ,c");
  EXPECT_EQ(t.order_backward, "a DESC ,b,c DESC ");
  EXPECT_EQ(continuation(t, true, values({"1", "2", "3"}), nullptr),
            " (a >= 1 AND (a > 1 OR (b <= 2 AND (b < 2 OR (c >= 3 )))))");
  EXPECT_EQ(t.column_list, "a,b,c");
}

// The fourth field asks for explicit null placement. It is set for b and c, so forward an
// ascending column gets NULLS FIRST and a descending one NULLS LAST, and backward both are
// swapped.
TEST(Templates, NullOrderForServersThatSortThemLast) {
  const KeyTemplate t = build_key_template(
      {{"a", false, Type::Long, false}, {"b", false, Type::Long, true}, {"c", true, Type::Long, true}},
      false);
  EXPECT_EQ(t.order_forward, "a,b NULLS FIRST,c DESC NULLS LAST");
  EXPECT_EQ(t.order_backward, "a DESC ,b DESC NULLS LAST,c NULLS FIRST");
}

// With true, the exclusion is true unless every component holds its empty value: '' for strings, 0
// for numbers, NULL for dates. position_condition appends it after a nonempty position, or uses it
// alone without the AND.
TEST(Templates, OptionalKeyExclusion) {
  const KeyTemplate t = build_key_template(
      {{"s", false, Type::String}, {"n", false, Type::Long}, {"d", false, Type::Date},
       {"z", false, Type::CString}},
      true);
  EXPECT_EQ(t.exclusion, " AND  (s <> '' OR n <> 0 OR d IS NOT NULL OR z <> '')");
  EXPECT_EQ(position_condition("", t.exclusion), " (s <> '' OR n <> 0 OR d IS NOT NULL OR z <> '')");
  EXPECT_EQ(position_condition(" (s >= ? )", t.exclusion),
            " (s >= ? ) AND  (s <> '' OR n <> 0 OR d IS NOT NULL OR z <> '')");
}

// equality tests each component. A NULL value becomes IS NULL, a '?' records its component in
// params, and a nonempty extra condition is appended in parentheses.
TEST(Templates, EqualityCondition) {
  const KeyTemplate t = key3();
  std::vector<int> params;
  EXPECT_EQ(equality(t, values({"?", nullptr, "'x'"}), "", &params),
            " a = ? AND b IS NULL AND c = 'x' ");
  EXPECT_EQ(params, (std::vector<int>{0}));
  EXPECT_EQ(equality(t, values({"1", "2", "3"}), "DEL = 0", nullptr),
            " a = 1 AND b = 2 AND c = 3  AND (DEL = 0)");
}

// assemble_select wraps the position, or here the filter, and extra_where in parentheses joined by
// AND. With no condition the WHERE is omitted, leaving a double space before ORDER BY. Without
// order_by there is no ORDER BY clause, and a lone extra_where is used bare.
TEST(SelectText, Assembly) {
  SelectSpec s;
  s.columns = "a,b";
  s.table = "T";
  s.order_by = "a";
  EXPECT_EQ(assemble_select(s), "SELECT a,b FROM T  ORDER BY a");
  s.position = " (a >= ? )";
  s.extra_where = "x = 1";
  EXPECT_EQ(assemble_select(s), "SELECT a,b FROM T WHERE (a >= ? ) AND (x = 1 ) ORDER BY a");
  s.position = "";
  s.filter = "b > 2";
  EXPECT_EQ(assemble_select(s), "SELECT a,b FROM T WHERE (b > 2 ) AND (x = 1 ) ORDER BY a");
  SelectSpec count;
  count.columns = "COUNT(*)";
  count.table = "T";
  EXPECT_EQ(assemble_select(count), "SELECT COUNT(*) FROM T ");
  count.extra_where = "x = 1";
  EXPECT_EQ(assemble_select(count), "SELECT COUNT(*) FROM T WHERE x = 1");
  EXPECT_EQ(assemble_get("a,b", "T", " a = ? "), "SELECT a,b FROM T WHERE a = ? ");
  // With one key column, COUNT DISTINCT is used directly. With more, a DISTINCT subquery aliased X
  // is counted.
  EXPECT_EQ(count_key_statement("a", 1, "T"), "SELECT COUNT ( DISTINCT a ) FROM T");
  EXPECT_EQ(count_key_statement("a,b", 2, "T"), "SELECT COUNT(*) FROM (SELECT DISTINCT a,b FROM T) X");
}

TEST(SelectText, HintsByBackEnd) {
  const std::string walk = "SELECT a FROM NOTP WHERE (a >= ? ) ORDER BY a";
  EXPECT_EQ(place_hint(walk, "NOLOCK", Backend::MsSql2005),
            "SELECT a FROM NOTP  WITH (NOLOCK) WHERE (a >= ? ) ORDER BY a");
  EXPECT_EQ(place_hint("SELECT a FROM NOTP  ORDER BY a", "NOLOCK", Backend::MsSql2000),
            "SELECT a FROM NOTP   WITH (NOLOCK) ORDER BY a");
  EXPECT_EQ(place_hint("SELECT a FROM NOTP ", "NOLOCK", Backend::MsSql7),
            "SELECT a FROM NOTP  WITH (NOLOCK) ");
  EXPECT_EQ(place_hint(walk, "TOP 10", Backend::MsSql2005),
            "SELECT TOP 10 a FROM NOTP WHERE (a >= ? ) ORDER BY a");
  EXPECT_EQ(place_hint(walk, "OPTION (FAST 1)", Backend::MsSql2005), walk + " OPTION (FAST 1)");
  EXPECT_EQ(place_hint(walk, "FIRST_ROWS", Backend::Oracle),
            "SELECT /*+ FIRST_ROWS */ a FROM NOTP WHERE (a >= ? ) ORDER BY a");
  EXPECT_EQ(place_hint(walk, "NOLOCK", Backend::Sqlite), walk);
  EXPECT_EQ(place_hint(walk, "NOLOCK", Backend::PostgreSql), walk);
}

}  // namespace
}  // namespace vel::sql
