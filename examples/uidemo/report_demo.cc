// The customers' report: a page header with the title, a detail line per customer,
// a group per city with its total, a page footer with date and page number, and a
// total at the end. 130 rows fill three A4 pages.
#include <algorithm>
#include <cstring>

#include "examples/uidemo/demo.h"
#include "runtime/core/date.h"

namespace uidemo {

using namespace vel::ui;
using vel::Type;
using vel::FieldRef;

namespace {
// Weight defaults to 400 and size to 0; the title label overrides both with 700 and 14.
ReportControlSpec label(const char* text, Rect r, int weight = 400, int size = 0,
                        Align a = Align::Left) {
  ReportControlSpec c;
  c.align = a;
  c.text = t(text);
  c.at = r;
  c.font.weight = weight;
  c.font.size = size;
  return c;
}
ReportControlSpec value(FieldRef use, const char* pic, Rect r, Align a = Align::Left) {
  ReportControlSpec c;
  c.use = use;
  c.picture = pic;
  c.at = r;
  c.align = a;
  return c;
}
// A horizontal line across the full 1800-unit width, at height y within its band.
ReportControlSpec line(int y) {
  ReportControlSpec c;
  c.kind = ReportControlSpec::Kind::Line;
  c.at = {0, y, 1800, 0};
  return c;
}
}  // namespace

std::shared_ptr<ReportDocument> customer_report() {
  Customer buf{};
  // The rows in city order, so that each city is one group.
  auto q = make_customers(&buf, 130);
  // Sorts by field 3 and then field 1, so the rows of each city sit together for the city group.
  int32_t key[] = {3, 1};
  q->sort({key, true});
  int32_t today = vel::today();

  // These refs point at buf and today, so each print reads whatever get last loaded.
  const FieldRef id{Type::Long, &buf.id, 4, 0}, name{Type::String, buf.name, 30, 0},
      city{Type::String, buf.city, 20, 0}, date{Type::Long, &buf.date, 4, 0},
      amount{Type::Real, &buf.amount, 8, 0}, day{Type::Long, &today, 4, 0};
  // Indexes into s.bands; kDetail is the band passed to print.
  enum { kDetail, kHeader, kFooter, kCityHead, kCityFoot, kEnd };
  ReportSpec s;
  s.title = t("Spisak kupaca");
  s.bands.resize(6);
  s.bands[kHeader] = {BandKind::PageHeader, 230,
                      {label("VETERINARSKA HIGIJENA d.o.o.", {0, 0, 1000, 50}, 700),
                       label("SPISAK KUPACA PO MESTIMA - čćžšđ ČĆŽŠĐ", {0, 60, 1800, 70}, 700, 14),
                       label("Šifra", {0, 160, 150, 50}, 700), label("Naziv kupca", {170, 160, 800, 50}, 700),
                       label("Datum", {1000, 160, 250, 50}, 700), label("Iznos", {1400, 160, 400, 50}, 700, 0, Align::Right),
                       line(215)}};
  s.bands[kDetail] = {BandKind::Detail, 45,
                      {value(id, "@n05", {0, 0, 150, 45}), value(name, "@s30", {170, 0, 800, 45}),
                       value(date, "@d06.", {1000, 0, 250, 45}), value(amount, "@n-14.2", {1400, 0, 400, 45}, Align::Right)}};
  // A total of amount for the city footer, copied below for the report's end.
  ReportControlSpec sum = value(amount, "@n-17.2", {1400, 5, 400, 45}, Align::Right);
  sum.kind = ReportControlSpec::Kind::Total;
  sum.font.weight = 700;
  // A count total on id, giving the number of rows in each city.
  ReportControlSpec count = value(id, "@n5", {900, 5, 150, 45}, Align::Right);
  count.kind = ReportControlSpec::Kind::Total;
  count.total = ReportControlSpec::Total::Count;
  // Grouped on city, which matches the sort order above.
  s.bands[kCityHead] = {BandKind::GroupHeader, 70, {label("Mesto:", {0, 15, 150, 50}, 700), value(city, "@s20", {170, 15, 600, 50})}, 1, city};
  s.bands[kCityHead].controls[1].font.weight = 700;
  s.bands[kCityFoot] = {BandKind::GroupFooter, 70,
                        {line(2), label("Ukupno za mesto:", {0, 5, 400, 45}), value(city, "@s20", {400, 5, 450, 45}),
                         count, sum},
                        1};
  ReportControlSpec pageno;
  pageno.kind = ReportControlSpec::Kind::PageNo;
  pageno.at = {1500, 20, 300, 45};
  pageno.align = Align::Right;
  s.bands[kFooter] = {BandKind::PageFooter, 70,
                      {line(5), label("Date:", {0, 20, 100, 45}), value(day, "@d17", {110, 20, 300, 45}),
                       label("Strana:", {1350, 20, 200, 45}), pageno}};
  // A copy of the sum moved down, used in the report footer.
  ReportControlSpec grand = sum;
  grand.at = {1400, 20, 400, 50};
  s.bands[kEnd] = {BandKind::ReportFooter, 80, {line(5), label("UKUPNO:", {0, 20, 400, 50}, 700), grand}};

  Report r(s);
  r.open();
  // Loads rows 1 to records() into buf one at a time, printing a detail line for each.
  for (size_t i = 1; i <= q->records(); ++i) {
    q->get(static_cast<int64_t>(i));
    r.print(kDetail);
  }
  r.close();
  // take hands over the finished document after close.
  return r.take();
}

}  // namespace uidemo
