/*
 * Lays report bands out into pages of drawing primitives as a program prints detail rows, then
 * hands the finished document to the front to render. open() starts a fresh ReportDocument and
 * clears every total. Each print() first checks the group breaks, then adds the values of Total
 * controls, then puts the detail band below the last one, turning the page when the band would
 * reach into the page footer. close() prints the footers of the open groups, the report footer and
 * the last page's footer. Group breaks compare the raw bytes of each header's break variable with
 * the bytes saved when that header last printed.
 */
#include "runtime/ui/report.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/front.h"
#include "runtime/ui/reply.h"

namespace vel::ui {

// One per Total control. While count is 0, min and max take the next value whatever it is.
struct Report::Accumulator {
  Decimal sum;
  Decimal min, max;
  int64_t count = 0;
};

namespace {

// Drops the leading blanks left in what clip returns, so texts print without surrounding blanks.
std::string trimmed(std::string_view s) {
  s = clip(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

// A null address gives an empty string. Group breaks save and compare these raw bytes.
std::string bytes_of(const FieldRef& f) {
  return f.address ? std::string(static_cast<const char*>(f.address), f.size) : std::string();
}

// The picture is used only when it is non-empty and parses; otherwise the value's own to_string is
// printed.
std::string formatted(const std::string& picture, const Decimal& v) {
  Picture p;
  if (!picture.empty() && Picture::parse(picture, &p)) return trimmed(format(p, v));
  return v.to_string();
}

}  // namespace

// Landscape swaps the sides, so A4 2100x2970 turns into width 2970 and height 2100. totals_[b][i]
// is kept for every control, Total or not, so indexes match bands[b].controls[i].
Report::Report(ReportSpec spec) : spec_(std::move(spec)), doc_(std::make_shared<ReportDocument>()) {
  width_ = spec_.landscape ? spec_.paper_height : spec_.paper_width;
  height_ = spec_.landscape ? spec_.paper_width : spec_.paper_height;
  totals_.resize(spec_.bands.size());
  for (size_t b = 0; b < spec_.bands.size(); ++b) {
    totals_[b].resize(spec_.bands[b].controls.size());
    const BandSpec& band = spec_.bands[b];
    // Only group headers that name a break variable take part in breaks.
    if (band.kind == BandKind::GroupHeader && band.break_on.address)
      breaks_.push_back({band.level, band.break_on, {}});
  }
  // Sorting by level keeps breaks_ outermost first, which check_breaks and the footer order rely
  // on.
  std::sort(breaks_.begin(), breaks_.end(),
            [](const Break& a, const Break& b) { return a.level < b.level; });
}

Report::~Report() = default;

// Level 0 matches a band of any level. The first match wins, and -1 means none.
int Report::find_band(BandKind kind, int level) const {
  for (size_t b = 0; b < spec_.bands.size(); ++b)
    if (spec_.bands[b].kind == kind && (level == 0 || spec_.bands[b].level == level)) return int(b);
  return -1;
}

// Drops any earlier document that was not taken and resets every total, running ones included.
// started_ false makes the next print open all groups.
int Report::open() {
  doc_ = std::make_shared<ReportDocument>();
  doc_->title = spec_.title;
  doc_->paper_width = width_;
  doc_->paper_height = height_;
  doc_->landscape = spec_.landscape;
  for (auto& band : totals_)
    for (auto& acc : band) acc = Accumulator{};
  open_ = true;
  started_ = false;
  return 0;
}

// For example, 2970 - 150 - a 100 high page footer gives 2720.
int Report::content_bottom() const {
  int bottom = height_ - spec_.margin_bottom;
  int f = find_band(BandKind::PageFooter);
  if (f >= 0) bottom -= spec_.bands[f].height;
  return bottom;
}

void Report::new_page() {
  doc_->pages.emplace_back();
  y_ = spec_.margin_top;
  // The form is placed first, so it lies behind the rest, and it does not move y_.
  if (int form = find_band(BandKind::Form); form >= 0) place(form, spec_.margin_top);
  if (int head = find_band(BandKind::PageHeader); head >= 0) {
    place(head, y_);
    y_ += spec_.bands[head].height;
  }
}

void Report::finish_page() {
  // Without a page there is nothing to put a footer on.
  if (doc_->pages.empty()) return;
  if (int foot = find_band(BandKind::PageFooter); foot >= 0) {
    place(foot, height_ - spec_.margin_bottom - spec_.bands[foot].height);
    // Restarts the footer's non-running totals, which makes them per-page totals.
    reset_totals(foot);
  }
}

// Lays a band out on the current page at y.
void Report::place(int band, int y) {
  const BandSpec& b = spec_.bands[band];
  ReportPage& page = doc_->pages.back();
  for (size_t i = 0; i < b.controls.size(); ++i) {
    const ReportControlSpec& c = b.controls[i];
    Primitive p;
    // Control coordinates are relative to the left margin and the band's top.
    p.at = {spec_.margin_left + c.at.x, y + c.at.y, c.at.w, c.at.h};
    p.color = c.color;
    p.fill = c.fill;
    p.pen = c.pen;
    p.align = c.align;
    p.font = c.font;
    if (p.font.name.empty()) p.font.name = spec_.font.name;
    if (p.font.size == 0) p.font.size = spec_.font.size;
    // A zero weight falls back to the report's weight, and to 400 when that is also 0.
    if (p.font.weight == 0) p.font.weight = spec_.font.weight ? spec_.font.weight : 400;
    using K = ReportControlSpec::Kind;
    switch (c.kind) {
      case K::Box: p.kind = Primitive::Kind::Box; break;
      case K::Line: p.kind = Primitive::Kind::Line; break;
      case K::Image: p.kind = Primitive::Kind::Image; p.text = c.text; break;
      case K::Text:
        p.multi_line = true;
        // Text only adds wrapping; it shares the text path with String, PageNo and Total.
        [[fallthrough]];
      default:
        p.kind = Primitive::Kind::Text;
        p.text = control_text(band, i);
        break;
    }
    page.items.push_back(std::move(p));
  }
}

std::string Report::control_text(int band, size_t control) {
  const ReportControlSpec& c = spec_.bands[band].controls[control];
  using K = ReportControlSpec::Kind;
  if (c.kind == K::PageNo)
    return formatted(c.picture.empty() ? "@n3" : c.picture, Decimal::from_long(page()));
  if (c.kind == K::Total) {
    const Accumulator& a = totals_[band][control];
    Decimal v;
    switch (c.total) {
      case ReportControlSpec::Total::Sum: v = a.sum; break;
      case ReportControlSpec::Total::Count: v = Decimal::from_long(a.count); break;
      case ReportControlSpec::Total::Average:
        // A total that has counted nothing averages to an empty Decimal rather than dividing by
        // zero.
        v = a.count ? Decimal::div(a.sum, Decimal::from_long(a.count)) : Decimal();
        break;
      case ReportControlSpec::Total::Min: v = a.min; break;
      case ReportControlSpec::Total::Max: v = a.max; break;
    }
    return formatted(c.picture, v);
  }
  // A control with no variable prints its fixed text.
  if (!c.use.address) return c.text;
  // Multi-line text is loaded without any picture.
  if (c.kind == K::Text) return clipped(load_text(c.use));
  Picture p;
  if (!c.picture.empty() && Picture::parse(c.picture, &p)) return trimmed(format(p, c.use));
  return trimmed(load_text(c.use));
}

// Puts a band below the last one, turning the page first when it does not fit.
void Report::put(int band) {
  const BandSpec& b = spec_.bands[band];
  // The first band of a document opens page 1 with no footer to finish.
  if (doc_->pages.empty()) {
    new_page();
  } else if (b.page_before || y_ + b.height > content_bottom()) {
    finish_page();
    new_page();
  }
  place(band, y_);
  y_ += b.height;
  // A band's non-running totals restart once it has printed, so a group footer shows per-group
  // totals.
  reset_totals(band);
}

// Tallies the Total controls of every band, not only the one being printed. A total with no
// variable adds an empty Decimal.
void Report::tally() {
  for (size_t b = 0; b < spec_.bands.size(); ++b) {
    const auto& controls = spec_.bands[b].controls;
    for (size_t i = 0; i < controls.size(); ++i) {
      const ReportControlSpec& c = controls[i];
      if (c.kind != ReportControlSpec::Kind::Total) continue;
      Accumulator& a = totals_[b][i];
      const Decimal v = c.use.address ? load_decimal(c.use) : Decimal();
      if (a.count == 0 || v < a.min) a.min = v;
      if (a.count == 0 || v > a.max) a.max = v;
      a.sum = a.sum + v;
      ++a.count;
    }
  }
}

void Report::reset_totals(int band) {
  const auto& controls = spec_.bands[band].controls;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind == ReportControlSpec::Kind::Total && !controls[i].running)
      totals_[band][i] = Accumulator{};
}

// Saves each break's current bytes as the new group's value before its header prints.
void Report::print_group_headers(int from_level) {
  for (Break& br : breaks_) {
    if (br.level < from_level) continue;
    br.saved = bytes_of(br.on);
    if (int h = find_band(BandKind::GroupHeader, br.level); h >= 0) put(h);
  }
}

// The footers of the groups from from_level inwards, innermost first, with the break
// variables showing the values of the groups that end.
void Report::print_group_footers(int from_level) {
  // now holds the current bytes, parallel to breaks_, so the new group's values can be restored
  // once the old group's footers have printed.
  std::vector<std::string> now;
  for (Break& br : breaks_) {
    now.push_back(bytes_of(br.on));
    // The size check keeps memcpy inside the field; a break with no saved bytes keeps its current
    // value.
    if (br.on.address && br.saved.size() == br.on.size)
      std::memcpy(br.on.address, br.saved.data(), br.on.size);
  }
  for (auto it = breaks_.rbegin(); it != breaks_.rend(); ++it) {
    if (it->level < from_level) continue;
    if (int f = find_band(BandKind::GroupFooter, it->level); f >= 0) put(f);
  }
  for (size_t i = 0; i < breaks_.size(); ++i)
    if (breaks_[i].on.address && now[i].size() == breaks_[i].on.size)
      std::memcpy(breaks_[i].on.address, now[i].data(), breaks_[i].on.size);
}

void Report::check_breaks() {
  // The first detail opens every group and needs no footers.
  if (!started_) {
    started_ = true;
    print_group_headers(0);
    return;
  }
  // The outermost changed break decides the level. For breaks at levels 1 and 2, a change at level
  // 2 only reprints level 2's footer and header, while a change at level 1 reprints both.
  for (const Break& br : breaks_) {
    if (bytes_of(br.on) != br.saved) {
      print_group_footers(br.level);
      print_group_headers(br.level);
      return;
    }
  }
}

int Report::print(int band) {
  if (!open_ || band < 0 || band >= int(spec_.bands.size()) ||
      spec_.bands[band].kind != BandKind::Detail) {
    set_error(kInvalidParameter);
    return kInvalidParameter;
  }
  // Breaks come before tally so that an ending group's footer does not count the new row. Tally
  // comes before put, so a total on the detail band itself shows this row before put restarts it.
  check_breaks();
  tally();
  put(band);
  return 0;
}

int Report::close() {
  if (!open_) return kInvalidParameter;
  // Without any detail no group was opened, so no group footers print.
  if (started_) print_group_footers(0);
  if (int f = find_band(BandKind::ReportFooter); f >= 0) put(f);
  if (doc_->pages.empty()) new_page();  // an empty report still has its one page
  finish_page();
  open_ = false;
  return 0;
}

std::shared_ptr<ReportDocument> Report::take() {
  auto d = doc_;
  // After take, page() reads 0 until the next open.
  doc_ = std::make_shared<ReportDocument>();
  return d;
}

int render_report(std::shared_ptr<const ReportDocument> doc, const ReportOutput& out) {
  Front* f = front();
  if (!f) {
    set_error(kNotSupported, "No screen or printer to render the report on");
    return kNotSupported;
  }
  using Answer = std::pair<int, std::string>;
  // Shared, so the callback can still set it if the front answers after this function has
  // returned.
  auto reply = std::make_shared<detail::Reply<Answer>>();
  f->render_report(std::move(doc), out,
                   [reply](int code, std::string text) { reply->set({code, std::move(text)}); });
  Answer a;
  // wait gives up when another front, or none, is in use.
  if (!reply->wait(f, &a)) a = {kNotSupported, "The screen ended before the report was rendered"};
  if (a.first) set_error(a.first, a.second);
  else clear_error();
  return a.first;
}

}  // namespace vel::ui

extern "C" {
// A null report is refused with the invalid-parameter code.
int32_t Vel$propen(vel::ui::Report* report) { return report ? report->open() : vel::kInvalidParameter; }
int32_t Vel$PRINTreport(vel::ui::Report* report, int32_t band) {
  return report ? report->print(band) : vel::kInvalidParameter;
}
int32_t Vel$prclose(vel::ui::Report* report) { return report ? report->close() : vel::kInvalidParameter; }
}
