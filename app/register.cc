/*
 * Makes, fills, sums and drops the VUREK work table. create_register_table names and creates the
 * table, then opens it, and removes it again if the open fails. fill_register builds a fill
 * statement in the table's SQL dialect and hands it to the driver as a property. Each failure
 * returns a non-zero code. When message is non-null, it also receives a text built by
 * fill_failure_text.
 */
#include "app/register.h"

#include "bransk/dialect.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "drivers/common/drv.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace zok {

char MAGACIN[4] = {};

// The two texts are joined with " #A ". For example, "x" and "y" give "x #A y".
std::string fill_failure_text(std::string_view driver_text, std::string_view runtime_text) {
  std::string out(driver_text);
  out += " #A ";
  out += runtime_text;
  return out;
}

int make_register_table(std::string* message) {
  // A kRegisterTable that does not fit VUREK_DAT stops here, before anything is created.
  if (!bransk::set_global(bransk::VUREK_DAT, kRegisterTable)) {
    if (message) *message = "The work table's name does not fit.";
    return vel::kInvalidFileName;
  }
  if (const int rc = bransk::VUREK.create()) {
    if (message) *message = fill_failure_text(Vel$FILEERRORMSG(), Vel$ERROR());
    return rc;
  }
  return 0;
}

int create_register_table(std::string* message) {
  using bransk::VUREK;
  if (const int rc = make_register_table(message)) return rc;
  if (const int rc = VUREK.open(0x22)) {
    if (message) *message = fill_failure_text(Vel$FILEERRORMSG(), Vel$ERROR());
    VUREK.remove();  // made but not usable: leave nothing on the server
    return rc;
  }
  return 0;
}

int fill_register(int32_t from, int32_t to, std::string_view warehouse, std::string* message) {
  using bransk::VUREK;
  // When VUREK's dialect cannot be determined, the statement is built for MSSQL.
  const bransk::Dialect d = bransk::dialect_of(VUREK).value_or(bransk::Dialect::kMssql);
  const std::string table(vel::clip({bransk::VUREK_DAT, sizeof bransk::VUREK_DAT}));
  const bransk::SqlText sql = bransk::vurek_fill(d, table, from, to, warehouse);
  // The statement could not be built, so nothing is sent to the driver.
  if (!sql.ok) {
    if (message) *message = fill_failure_text(sql.error, vel::error_message(vel::kInvalidFileName));
    return vel::kInvalidFileName;
  }
  if (const int rc = VUREK.set_property(vel::drv::kPropSql, sql.text)) {
    if (message) *message = fill_failure_text(Vel$FILEERRORMSG(), Vel$ERROR());
    return rc;
  }
  return 0;
}

int drop_register_table() {
  // The table is closed first, then removed.
  bransk::VUREK.close();
  return bransk::VUREK.remove();
}

std::vector<RegisterTotals> register_totals(int* rc_out) {
  using bransk::VUREK;
  std::vector<RegisterTotals> out;
  RegisterTotals all;
  const auto add = [](RegisterTotals& t, const bransk::VurekRecord& r) {
    ++t.notes;
    t.k1 = t.k1 + vel::Decimal::from_packed(r.k1, sizeof r.k1, 2);
    t.k2 = t.k2 + vel::Decimal::from_packed(r.k2, sizeof r.k2, 2);
    t.k3 = t.k3 + vel::Decimal::from_packed(r.k3, sizeof r.k3, 2);
  };
  // The loop stops at the first non-zero code, whether it comes from set_key or from next.
  int rc = VUREK.set_key(VUREK.key("PO_DATUMU"));
  while (rc == 0 && (rc = VUREK.next()) == 0) {
    const bransk::VurekRecord& r = VUREK.rec();
    // A new group starts whenever the date differs from the previous row's.
    if (out.empty() || out.back().date != r.datum) {
      out.emplace_back();
      out.back().date = r.datum;
    }
    add(out.back(), r);
    add(all, r);
  }
  // Reaching the end of the table counts as success. Any other code reaches rc_out along with the
  // totals read so far.
  if (rc == vel::kRecordNotAvailable) rc = 0;
  // The grand total always comes last, even on an empty table. For example, rows dated D1, D1 and
  // D2 give three groups with 2, 1 and 3 notes.
  out.push_back(all);
  if (rc_out) *rc_out = rc;
  return out;
}

}  // namespace zok
