// A report of 500 detail rows written to PDF and read back with pdftotext: the page
// header on every page, the page numbers, the totals and the Serbian letters.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdio>
#include <cstring>
#include <regex>

#include "runtime/core/text.h"
#include "runtime/qt/report_render.h"
#include "runtime/qt/tests/qt_test_util.h"
#include "runtime/ui/report.h"

namespace vel::qt {
namespace {

// Runs a shell command and returns everything it wrote to standard output. When popen fails it
// returns an empty string, which later shows up as zero pages.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Splits on sep and keeps empty pieces in the middle; only an empty last piece is dropped, so the
// form feed after the last page adds no page. Example: "a\fb\f" gives {"a","b"}, and "" gives no
// pieces.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back().push_back(c);
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

TEST(ReportPdfTest, FiveHundredRowsWithHeadersPageNumbersAndTotals) {
  testing::app();
  int32_t n = 0;
  double amount = 0;
  char name[30];
  using ui::ReportControlSpec;
  auto text = [](const char* utf8, ui::Rect at) {
    ReportControlSpec c;
    c.text = utf8_to_cp1250(utf8);
    c.at = at;
    return c;
  };
  // Every field is right aligned here; the name column is set back to left after the band is
  // built.
  auto field = [](FieldRef use, const char* pic, ui::Rect at) {
    ReportControlSpec c;
    c.use = use;
    c.picture = pic;
    c.at = at;
    c.align = ui::Align::Right;
    return c;
  };
  ui::ReportSpec s;
  s.title = "PDF test";
  s.bands.resize(4);
  s.bands[0] = {ui::BandKind::Detail, 45,
                {field({Type::Long, &n, 4, 0}, "@n05", {0, 0, 150, 45}),
                 field({Type::String, name, sizeof name, 0}, "@s30", {200, 0, 700, 45}),
                 field({Type::Real, &amount, 8, 0}, "@n-12.2", {1000, 0, 400, 45})}};
  s.bands[0].controls[1].align = ui::Align::Left;
  s.bands[1] = {ui::BandKind::PageHeader, 120, {text("ZAGLAVLJE STRANE čćžšđ ČĆŽŠĐ", {0, 0, 1500, 60})}};
  ReportControlSpec page;
  page.kind = ReportControlSpec::Kind::PageNo;
  page.picture = "@n3";
  page.at = {1500, 10, 200, 45};
  // The footer puts "Strana" before the page number, and the page check below looks for that pair
  // at the end of each page's text.
  s.bands[2] = {ui::BandKind::PageFooter, 60, {text("Strana", {1200, 10, 250, 45}), page}};
  ReportControlSpec sum = field({Type::Real, &amount, 8, 0}, "@n-14.2", {1000, 10, 400, 45});
  sum.kind = ReportControlSpec::Kind::Total;
  // A Count total over n counts the printed rows, so the footer shows 500 rather than the sum of
  // n.
  ReportControlSpec count = field({Type::Long, &n, 4, 0}, "@n5", {600, 10, 200, 45});
  count.kind = ReportControlSpec::Kind::Total;
  count.total = ReportControlSpec::Total::Count;
  s.bands[3] = {ui::BandKind::ReportFooter, 60, {text("UKUPNO:", {0, 10, 300, 45}), count, sum}};

  ui::Report r(s);
  r.open();
  for (n = 1; n <= 500; ++n) {
    amount = n * 1.5;
    set_string_field(name, sizeof name, utf8_to_cp1250("Kupac Đurđević " + std::to_string(n)));
    // The fields are read through their pointers when a row prints, so n, amount and name must be
    // set before each call.
    ASSERT_EQ(r.print(0), 0);
  }
  r.close();
  auto doc = r.take();
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("report_500.pdf");
  QString err;
  ASSERT_TRUE(write_pdf(*doc, QString::fromStdString(path), &err)) << err.toStdString();
  // A successful write must leave no file of the same name with .part added.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
  if (!testing::screenshot_dir().empty())  // kept for a person, with the screenshots
    QFile::copy(QString::fromStdString(path), QString::fromStdString(testing::screenshot_dir() + "/report_500.pdf"));

  // -layout keeps columns on their lines, and '-' sends the text to standard output, with a form
  // feed ending each page.
  const std::string txt = run("pdftotext -layout '" + path + "' -");
  const auto pages = split(txt, '\f');
  ASSERT_EQ(pages.size(), doc->pages.size());
  ASSERT_GE(pages.size(), 9u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_NE(pages[i].find("ZAGLAVLJE STRANE čćžšđ ČĆŽŠĐ"), std::string::npos) << "page " << i + 1;
    // Without multiline, $ matches only at the end of the page's text, so the page number must be
    // the last thing printed on the page, allowing trailing whitespace.
    const std::regex page_no("Strana\\s+" + std::to_string(i + 1) + "\\s*$");
    EXPECT_TRUE(std::regex_search(pages[i], page_no)) << "page " << i + 1;
  }
  EXPECT_NE(pages[0].find("Kupac Đurđević 1"), std::string::npos);
  EXPECT_NE(pages.back().find("Kupac Đurđević 500"), std::string::npos);
  // 1.5 * (1 + ... + 500) = 187,875.00 over 500 rows
  EXPECT_NE(pages.back().find("UKUPNO:"), std::string::npos);
  EXPECT_NE(pages.back().find("187,875.00"), std::string::npos);
  EXPECT_NE(pages.back().find("500"), std::string::npos);
}

// One empty page is enough here; a folder that doesn't exist must give false and a nonempty error
// text.
TEST(ReportPdfTest, UnwritablePathFailsCleanly) {
  testing::app();
  ui::ReportDocument doc;
  doc.pages.resize(1);
  QString err;
  EXPECT_FALSE(write_pdf(doc, "/nonexistent-dir/x.pdf", &err));
  EXPECT_FALSE(err.isEmpty());
}

}  // namespace
}  // namespace vel::qt
