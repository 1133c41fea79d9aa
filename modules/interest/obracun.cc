/*
 * Calculates interest for the header in KAMOBR: it opens its tables, makes sure the kind's
 * boundary rate rows exist, deletes the old KAMSTA rows, builds the Schedule from the items and
 * cuts its entries into pieces against the rates. Each kept piece becomes a KAMSTA row, and the
 * header's totals are written back with a PUT. Any failing step returns its error at once, and the
 * local WaitWindow and OpenTables close what this call opened on every return.
 */
#include "modules/interest/obracun.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "modules/interest/pieces.h"
#include "modules/interest/schedule.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace lorvik {

int32_t first_boundary_date() { return vel::make_date(1, 1, 1910); }
int32_t last_boundary_date() { return vel::make_date(12, 31, 2039); }

namespace {

constexpr int kNotFound = 35;
constexpr int kAlreadyOpen = 52;
constexpr int kEnd = 33;
constexpr int kDuplicateKey = 40;

// Opens the tables the calculation needs and closes, when it goes, those it opened.
class OpenTables {
 public:
  ~OpenTables() {
    // Closes in the reverse order of opening, and only the tables this object opened.
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) (*it)->close();
  }
  int open(vel::files::File& f) {
    const int rc = f.share(0x42);
    if (rc == 0) opened_.push_back(&f);
    // A table the caller already opened counts as success and is not recorded, so it stays open.
    return rc == kAlreadyOpen ? 0 : rc;
  }

 private:
  std::vector<vel::files::File*> opened_;
};

template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  // At most N - 1 bytes are copied, so the field always ends in a zero byte.
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Adds the rate row of `kind` dated `day` with all rates 0 unless the key exists.
int add_boundary(uint8_t kind, int32_t day) {
  std::memset(bransk::KSTOPE.record(), 0, sizeof(bransk::KstopeRecord));
  bransk::KSTOPE->vk = kind;
  bransk::KSTOPE->datum = day;
  const int found = bransk::KSTOPE.get(bransk::KSTOPE.key("PO_DATUMU"));
  if (found == 0) return 0;
  // Not found and end of file both mean the row is absent; any other error stops the calculation.
  if (found != kNotFound && found != kEnd) return found;
  // Cleared again so the added row carries only kind and date, whatever the failed get left in the
  // buffer.
  std::memset(bransk::KSTOPE.record(), 0, sizeof(bransk::KstopeRecord));
  bransk::KSTOPE->vk = kind;
  bransk::KSTOPE->datum = day;
  const int rc = bransk::KSTOPE.add();
  return rc == kDuplicateKey ? 0 : rc;  // another user added it meanwhile
}

// Walks `table` by `key` from the values `start` puts into a cleared buffer, handing
// each record to `take` while `same` says it belongs to the walk. 0 or the error.
template <typename R, typename Start, typename Same, typename Take>
int walk(vel::files::Table<R>& table, const char* key, Start start, Same same, Take take) {
  std::memset(table.record(), 0, sizeof(R));
  start(*table.operator->());
  if (int rc = table.set_key_value(table.key(key))) return rc;
  while (true) {
    const int rc = table.next();
    if (rc == kEnd) return 0;
    if (rc) return rc;
    const R& r = *table.operator->();
    if (!same(r)) return 0;
    take(r);
  }
}

int read_items(int32_t broj, std::vector<Item>* out) {
  return walk(
      bransk::KAMPRO, "PO_BROJU", [&](bransk::KamproRecord& r) { r.broj = broj; },
      [&](const bransk::KamproRecord& r) { return r.broj == broj; },
      [&](const bransk::KamproRecord& r) {
        // RECNO need not be zero-terminated, so its length is bounded by the field size before
        // trailing blanks are clipped.
        const std::string_view recno(r.recno, strnlen(r.recno, sizeof r.recno));
        out->push_back(Item{r.datum, r.valuta, r.duguje, r.potrazuje, std::string(vel::clip(recno))});
      });
}

int read_rates(uint8_t kind, std::vector<Rate>* out) {
  return walk(
      bransk::KSTOPE, "PO_DATUMU",
      [&](bransk::KstopeRecord& r) {
        r.vk = kind;
        // The lowest date, so the walk starts at the kind's earliest row.
        r.datum = INT32_MIN;
      },
      [&](const bransk::KstopeRecord& r) { return r.vk == kind; },
      [&](const bransk::KstopeRecord& r) { out->push_back(Rate{r.datum, r.g_stopa, r.m_stopa, r.d_stopa, r.p_stopa}); });
}

int delete_rows(int32_t broj) {
  char number[16];
  // Five digits with leading zeros: broj 12 gives BROJ=00012; a wider number keeps all its digits.
  std::snprintf(number, sizeof number, "%05d", static_cast<int>(broj));
  return bransk::KAMSTA.set_property(vel::drv::kPropSql, std::string("DELETE FROM KAMSTA WHERE BROJ=") + number);
}

int write_row(int32_t broj, const Piece& p) {
  std::memset(bransk::KAMSTA.record(), 0, sizeof(bransk::KamstaRecord));
  bransk::KamstaRecord& r = *bransk::KAMSTA.operator->();
  r.broj = broj;
  r.dugpot[0] = p.dugpot;
  r.oddana = p.oddana;
  r.dodana = p.dodana;
  r.d_stopa = p.rates.d;
  r.m_stopa = p.rates.m;
  r.g_stopa = p.rates.g;
  r.iznos = p.iznos;
  r.kamata = p.kamata;
  // broj 12 and counter 3 give 000120003.
  put_text(r.recno, piece_recno(broj, p.counter));
  return bransk::KAMSTA.add();
}


// The wait window shown while the calculation runs; it closes when it goes.
class WaitWindow {
 public:
  WaitWindow() : window_(spec()) {
    window_.display();
    window_.sync_screen();  // shown now: the calculation waits for no event
  }

 private:
  static vel::ui::WindowSpec spec() {
    vel::ui::WindowSpec s;
    s.caption = kWaitCaption;
    return s;
  }
  vel::ui::Window window_;
};

}  // namespace

const char kWaitCaption[] = "OBRA\xc8UN KAMATE U TOKU...";

int OBRACUNKAM() {
  // Declared first so it is destroyed last, after OpenTables has closed the tables.
  WaitWindow wait;
  OpenTables open;
  vel::files::File* const tables[] = {&bransk::KAMOBR, &bransk::KSTOPE, &bransk::KAMPRO, &bransk::VKAM,
                                      &bransk::KAMSTA};
  for (vel::files::File* f : tables)
    if (int rc = open.open(*f)) return rc;

  // The header as stored: its current row is what the PUT at the end updates.
  if (int rc = bransk::KAMOBR.get(bransk::KAMOBR.key("PO_BROJU"))) return rc;
  const int32_t broj = bransk::KAMOBR->broj;
  const int32_t calc_date = bransk::KAMOBR->datum;
  const uint8_t kind = bransk::KAMOBR->vk;
  const bool compound = bransk::KAMOBR->konf != 0;

  // Boundary rows are added before the rates are read, so the series read below includes them.
  if (int rc = add_boundary(kind, first_boundary_date())) return rc;
  if (int rc = add_boundary(kind, last_boundary_date())) return rc;
  // Deleted before any row is written, so a rerun replaces the rows instead of adding to them.
  if (int rc = delete_rows(broj)) return rc;

  std::vector<Item> items;
  if (int rc = read_items(broj, &items)) return rc;
  Schedule tab;
  if (int rc = tab.build(std::move(items), calc_date)) return rc;
  std::vector<Rate> rows;
  if (int rc = read_rates(kind, &rows)) return rc;
  const std::vector<Piece> pieces = compute_pieces(tab.entries(), RateSeries(std::move(rows)), compound);
  tab.free();

  double total = 0;
  for (const Piece& p : pieces) {
    if (int rc = write_row(broj, p)) return rc;
    total += p.kamata;
  }
  // GLAVNICA is the base of the first kept piece: 0 when no piece bore interest.
  bransk::KAMOBR->glavnica = pieces.empty() ? 0 : pieces.front().iznos;
  bransk::KAMOBR->kamata = total;
  // Updates the header row fetched at the start, whose buffer now holds the new totals.
  return bransk::KAMOBR.put();
}

}  // namespace lorvik
