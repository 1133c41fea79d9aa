/*
 * Reads the working year and company folder from a directory path, builds the day-number period
 * for that year, and makes the database name; the year parse and database_name share one
 * four-digit picture, parsed once on first use.
 */
#include "app/working_dir.h"

#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"

namespace zok {
namespace {

const vel::Picture& four_digits() {
  static const vel::Picture p = [] {
    vel::Picture out;
    vel::Picture::parse("@n04", &out);
    return out;
  }();
  return p;
}

}  // namespace

WorkingDir parse_working_dir(std::string_view path) {
  WorkingDir d;
  // A path shorter than four characters is read whole; "/data/ABC_2023" gives "2023" and so year
  // 2023.
  const std::string_view last4 = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  vel::Decimal year;
  if (vel::deformat(four_digits(), last4, &year) == vel::PictureStatus::Ok)
    d.year = static_cast<int32_t>(year.to_long());
  // Positions L-5 .. L-35 (1-based, as the program counts) for a separator.
  const size_t len = path.size();
  d.folder = kNoFolder;
  // For "/data/ABC_2024" (length 14), n = 8 finds the '/' at index 5, so the folder is the 3
  // characters from index 6, "ABC".
  for (size_t n = 5; n <= 35 && n < len; ++n) {
    const char c = path[len - n - 1];
    if (c == '/' || c == '\\') {
      d.folder = vel::upper(path.substr(len - n, n - 5));
      break;
    }
  }
  return d;
}

Period working_period(int32_t year, int32_t today) {
  Period p;
  p.from = vel::make_date(1, 1, year);
  const vel::CivilDate now = vel::civil_from_day(today);
  // A year later than today's still ends today, not on its 31 December.
  p.to = now.year > year ? vel::make_date(12, 31, year) : today;
  return p;
}

std::string database_name(std::string_view folder, int32_t year) {
  return std::string(folder) + "_" + vel::format(four_digits(), year);
}

}  // namespace zok
