// Report pagination: page headers and footers, groups with their breaks and totals.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/error.h"
#include "runtime/ui/report.h"

namespace vel::ui {
namespace {

// Band indexes into the spec's band vector, from kDetail = 0 to kEnd = 6, which fits `resize(7)`.
// Only kDetail is a detail band, so `print(kHeader)` and `print(99)` are refused.
enum { kDetail, kHeader, kFooter, kForm, kGroupHead, kGroupFoot, kEnd };

// Storage that every field control reads through its FieldRef pointer, so the report picks up
// whatever the test last wrote here at each `print`.
struct Vars {
  int32_t day = 0;
  int32_t qty = 0;
  char name[20];
};

// A fixed caption at x, with y 0 inside its band, 400 wide and 40 high; the margin test adds that
// 40 to every non-box item.
ReportControlSpec text(int x, std::string t) {
  ReportControlSpec c;
  c.at = {x, 0, 400, 40};
  c.text = std::move(t);
  return c;
}
// A control that prints the value behind `use` through the picture.
ReportControlSpec field(int x, FieldRef use, std::string pic) {
  ReportControlSpec c;
  c.at = {x, 0, 300, 40};
  c.use = use;
  c.picture = std::move(pic);
  return c;
}
// A field control turned into a total of `use`; it prints with the picture "@n_9".
ReportControlSpec total(int x, FieldRef use, ReportControlSpec::Total kind, bool running = false) {
  ReportControlSpec c = field(x, use, "@n_9");
  c.kind = ReportControlSpec::Kind::Total;
  c.total = kind;
  c.running = running;
  return c;
}

// Every FieldRef points into v, so v must outlive the Report built from this spec. The band
// heights are 50 for detail, 100 for the page header, 60 for the page footer and 50 for group and
// end bands.
ReportSpec spec(Vars& v) {
  FieldRef day{Type::Long, &v.day, 4, 0}, qty{Type::Long, &v.qty, 4, 0},
      name{Type::String, v.name, sizeof v.name, 0};
  ReportSpec s;
  s.bands.resize(7);
  s.bands[kDetail] = {BandKind::Detail, 50, {field(0, day, "@n5"), field(400, name, "@s20"), field(1000, qty, "@n9")}};
  s.bands[kHeader] = {BandKind::PageHeader, 100, {text(0, "EVIDENCIJA čćžšđ ČĆŽŠĐ")}};
  ReportControlSpec pageno;
  pageno.kind = ReportControlSpec::Kind::PageNo;
  pageno.at = {1500, 0, 200, 40};
  // The Sum total is listed after the page number. The first test reads each page's last primitive
  // as this total, and the margin test reads the one before it as the page number.
  s.bands[kFooter] = {BandKind::PageFooter, 60, {text(0, "Strana:"), pageno, total(800, qty, ReportControlSpec::Total::Sum)}};
  ReportControlSpec frame;
  frame.kind = ReportControlSpec::Kind::Box;
  frame.at = {0, 0, 1800, 2670};
  // A zero-height Form band whose box covers the page; the tests expect it as the first primitive
  // on every page.
  s.bands[kForm] = {BandKind::Form, 0, {frame}};
  // The group is keyed on day: the first test counts one group header and one group footer for
  // each of its five days.
  s.bands[kGroupHead] = {BandKind::GroupHeader, 50, {text(0, "Dan:"), field(400, day, "@n5")}, 1, day};
  s.bands[kGroupFoot] = {BandKind::GroupFooter, 50,
                         {text(0, "Ukupno:"), field(400, day, "@n5"),
                          total(1000, qty, ReportControlSpec::Total::Sum),
                          total(1400, qty, ReportControlSpec::Total::Count)},
                         1};
  // The expected results are Sum 125250 and Max 500, for quantities 1..500.
  s.bands[kEnd] = {BandKind::ReportFooter, 50,
                   {text(0, "UKUPNO:"), total(1000, qty, ReportControlSpec::Total::Sum),
                    total(1400, qty, ReportControlSpec::Total::Max)}};
  return s;
}

// Only text primitives, in page order; boxes and other kinds are skipped.
std::vector<std::string> texts(const ReportPage& p) {
  std::vector<std::string> out;
  for (const Primitive& x : p.items)
    if (x.kind == Primitive::Kind::Text) out.push_back(x.text);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(ReportTest, PagesGroupsAndTotals) {
  Vars v;
  Report r(spec(v));
  ASSERT_EQ(r.open(), 0);
  // 5 days of 100 rows each; quantities 1..500
  for (int i = 1; i <= 500; ++i) {
    // With i = 100 the day is 1 and with i = 101 it is 2, so there are five days of 100 rows each.
    v.day = 1 + (i - 1) / 100;
    v.qty = i;
    // The name is space-padded to 20 bytes and starts with "Kupac".
    std::memset(v.name, ' ', sizeof v.name);
    std::memcpy(v.name, "Kupac", 5);
    ASSERT_EQ(r.print(kDetail), 0);
  }
  ASSERT_EQ(r.close(), 0);
  const ReportDocument& d = r.document();
  // Content height 2970 - 300 margins - 100 header - 60 footer = 2510: 50 bands a page.
  // 500 details + 5 group headers + 5 group footers + 1 end = 511 bands.
  ASSERT_EQ(d.pages.size(), 11u);
  // If each page footer sums only its own page, the page sums add up to 1 + ... + 500 = 125250.
  // 511 bands at 50 a page make 11 pages.
  int64_t page_sum_total = 0;
  for (size_t p = 0; p < d.pages.size(); ++p) {
    auto t = texts(d.pages[p]);
    EXPECT_EQ(t.front(), "EVIDENCIJA čćžšđ ČĆŽŠĐ") << p;  // header first, after the form
    EXPECT_TRUE(has(t, std::to_string(p + 1))) << "page number on page " << p + 1;
    EXPECT_EQ(d.pages[p].items.front().kind, Primitive::Kind::Box);  // the form, behind
    // the page footer's total is the sum of this page's quantities
    const Primitive& last = d.pages[p].items.back();
    // `stoll` expects the page footer's Sum total to be the page's last primitive.
    page_sum_total += std::stoll(last.text);
  }
  EXPECT_EQ(page_sum_total, 500 * 501 / 2);
  // Group footers show the day that ended and its own total and count.
  for (const auto& p : d.pages) {
    auto t = texts(p);
    // `i + 3 < size` keeps `t[i+1]` to `t[i+3]` in range.
    for (size_t i = 0; i + 3 < t.size(); ++i)
      if (t[i] == "Ukupno:") {
        const int day = std::stoi(t[i + 1]);
        // For example, day 3 has first = 201 and last = 300, so the sum is (201 + 300) * 100 / 2 =
        // 25050.
        const int64_t first = (day - 1) * 100 + 1, last = day * 100;
        EXPECT_EQ(std::stoll(t[i + 2]), (first + last) * 100 / 2) << "day " << day;
        EXPECT_EQ(t[i + 3], "100");
      }
  }
  auto end = texts(d.pages.back());
  auto it = std::find(end.begin(), end.end(), "UKUPNO:");
  ASSERT_NE(it, end.end());
  EXPECT_EQ(*(it + 1), "125250");
  EXPECT_EQ(*(it + 2), "500");
}

// 120 detail bands span several pages, so every page gets checked against the margins.
TEST(ReportTest, BandsKeepInsideTheMarginsAndFooterAtTheBottom) {
  Vars v;
  ReportSpec s = spec(v);
  Report r(s);
  r.open();
  for (int i = 0; i < 120; ++i) r.print(kDetail);
  r.close();
  for (const ReportPage& p : r.document().pages) {
    for (const Primitive& x : p.items) {
      EXPECT_GE(x.at.y, s.margin_top);
      // Boxes are checked only at their top edge; text adds its 40-high control height.
      EXPECT_LE(x.at.y + (x.kind == Primitive::Kind::Box ? 0 : 40), s.paper_height - s.margin_bottom);
      EXPECT_GE(x.at.x, s.margin_left);
    }
    // the page footer sits at the bottom margin
    const Primitive& pageno = p.items[p.items.size() - 2];
    // The footer's top is the bottom margin minus the footer's band height of 60.
    EXPECT_EQ(pageno.at.y, s.paper_height - s.margin_bottom - 60);
  }
}

TEST(ReportTest, WrongUseIsReportedAndEmptyReportHasOnePage) {
  Vars v;
  Report r(spec(v));
  // `print` before `open` fails with kInvalidParameter.
  EXPECT_EQ(r.print(kDetail), kInvalidParameter);  // not open
  r.open();
  EXPECT_EQ(r.print(kHeader), kInvalidParameter);  // not a detail band
  EXPECT_EQ(r.print(99), kInvalidParameter);
  // The last failure is also recorded in `error_code()`.
  EXPECT_EQ(error_code(), kInvalidParameter);
  EXPECT_EQ(r.close(), 0);
  // A report closed without details still has one page.
  EXPECT_EQ(r.document().pages.size(), 1u);
  EXPECT_EQ(r.close(), kInvalidParameter);
  EXPECT_EQ(render_report(r.take(), {}), kNotSupported);  // headless: nothing renders
}

// The portrait paper of 2100 by 2970 comes out as 2970 wide and 2100 high.
TEST(ReportTest, LandscapeSwapsThePaper) {
  Vars v;
  ReportSpec s = spec(v);
  s.landscape = true;
  Report r(s);
  r.open();
  r.print(kDetail);
  r.close();
  EXPECT_EQ(r.document().paper_width, 2970);
  EXPECT_EQ(r.document().paper_height, 2100);
  EXPECT_TRUE(r.document().landscape);
}

}  // namespace
}  // namespace vel::ui
