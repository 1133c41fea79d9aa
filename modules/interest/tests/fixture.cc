/*
 * Test helpers that rebuild the interest tables for each test and then write and read rows only
 * through the bransk table globals and their shared record buffers. SetUp skips the test when the
 * back end is unavailable, sets the owner and drops and recreates every table, and TearDown closes
 * them again. Each add_ helper zeroes a table's buffer, fills it and adds it; run leaves BROJ in
 * KAMOBR's buffer and calls OBRACUNKAM. The readers position on a key and copy each buffer out,
 * because the next read or any other helper overwrites it. Each helper first calls share(0x42),
 * and the `% 52 == 0` check accepts both results the Obracun tests see: 0 when the table is opened
 * then, and 52 when it is already open.
 */
#include "modules/interest/tests/fixture.h"

#include <algorithm>
#include <cstring>

#include "bransk/globals.h"
#include "modules/interest/obracun.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"

namespace lorvik::test {
namespace {

// Copies the table's current record out of its buffer, so the caller keeps it after the next read
// overwrites the buffer.
template <typename R>
R copy_of(vel::files::Table<R>& t) {
  R r;
  std::memcpy(&r, t.record(), sizeof r);
  return r;
}

}  // namespace

// make_date takes month, day, year, and D only reorders its arguments, so D(1, 3, 2023) is 1 March
// 2023.
int32_t D(int day, int month, int year) { return vel::make_date(month, day, year); }

void InterestDb::SetUp() {
  if (const std::string why = bransk::test::unavailable(backend()); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(bransk::set_owner(bransk::test::owner_for(backend())));
  size_t n = 0;
  const bransk::TableEntry* all = bransk::interest_tables(&n);
  for (size_t i = 0; i < n; ++i) {
    vel::files::File& f = *all[i].file;
    f.close();
    // The result is ignored, because on the first test a table does not exist yet; create must
    // then succeed for every table.
    f.remove();  // 2 when it does not exist yet
    ASSERT_EQ(f.create(), 0) << f.decl().label() << ": " << Vel$FILEERRORMSG();
  }
}

void InterestDb::TearDown() {
  size_t n = 0;
  const bransk::TableEntry* all = bransk::interest_tables(&n);
  for (size_t i = 0; i < n; ++i) all[i].file->close();
  // Closes every table and resets the owner, so the next test's SetUp starts from closed tables.
  bransk::set_owner("");
}

void InterestDb::add_rate(const RateRow& r) {
  ASSERT_EQ(bransk::KSTOPE.share(0x42) % 52, 0);
  std::memset(bransk::KSTOPE.record(), 0, sizeof(bransk::KstopeRecord));
  bransk::KSTOPE->vk = r.vk;
  bransk::KSTOPE->datum = r.datum;
  bransk::KSTOPE->g_stopa = r.g;
  bransk::KSTOPE->m_stopa = r.m;
  bransk::KSTOPE->d_stopa = r.d;
  bransk::KSTOPE->p_stopa = r.p;
  ASSERT_EQ(bransk::KSTOPE.add(), 0) << Vel$FILEERRORMSG();
}

void InterestDb::add_header(int32_t broj, int32_t datum, uint8_t vk, bool compound) {
  ASSERT_EQ(bransk::KAMOBR.share(0x42) % 52, 0);
  std::memset(bransk::KAMOBR.record(), 0, sizeof(bransk::KamobrRecord));
  bransk::KAMOBR->broj = broj;
  bransk::KAMOBR->datum = datum;
  // The due date is set equal to the header's date.
  bransk::KAMOBR->valuta = datum;
  bransk::KAMOBR->vk = vk;
  bransk::KAMOBR->konf = compound ? 1 : 0;
  bransk::KAMOBR->glavnica = -1;  // stale totals the calculation must replace
  bransk::KAMOBR->kamata = -1;
  std::strcpy(bransk::KAMOBR->sintetika, "204");
  std::strcpy(bransk::KAMOBR->analitika, "00042");
  ASSERT_EQ(bransk::KAMOBR.add(), 0) << Vel$FILEERRORMSG();
}

void InterestDb::add_item(const ItemRow& it) {
  ASSERT_EQ(bransk::KAMPRO.share(0x42) % 52, 0);
  std::memset(bransk::KAMPRO.record(), 0, sizeof(bransk::KamproRecord));
  bransk::KAMPRO->broj = it.broj;
  bransk::KAMPRO->datum = it.datum;
  bransk::KAMPRO->valuta = it.valuta;
  bransk::KAMPRO->duguje = it.duguje;
  bransk::KAMPRO->potrazuje = it.potrazuje;
  // The buffer was zeroed just above, so copying at most size - 1 bytes leaves the identity
  // terminated even when it is longer than the field.
  std::strncpy(bransk::KAMPRO->recno, it.recno.c_str(), sizeof bransk::KAMPRO->recno - 1);
  ASSERT_EQ(bransk::KAMPRO.add(), 0) << Vel$FILEERRORMSG();
}

int InterestDb::run(int32_t broj) {
  std::memset(bransk::KAMOBR.record(), 0, sizeof(bransk::KamobrRecord));
  bransk::KAMOBR->broj = broj;
  return OBRACUNKAM();
}

std::vector<bransk::KamstaRecord> InterestDb::rows(int32_t broj) {
  std::vector<bransk::KamstaRecord> out;
  EXPECT_EQ(bransk::KAMSTA.share(0x42) % 52, 0);
  std::memset(bransk::KAMSTA.record(), 0, sizeof(bransk::KamstaRecord));
  bransk::KAMSTA->broj = broj;
  // Reading stops at the first row of another calculation, so only one number's rows are
  // collected; they are then sorted by identity with strcmp.
  EXPECT_EQ(bransk::KAMSTA.set_key_value(bransk::KAMSTA.key("PO_BROJU")), 0);
  while (bransk::KAMSTA.next() == 0 && bransk::KAMSTA->broj == broj) out.push_back(copy_of(bransk::KAMSTA));
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::strcmp(a.recno, b.recno) < 0; });
  return out;
}

bransk::KamobrRecord InterestDb::header(int32_t broj) {
  EXPECT_EQ(bransk::KAMOBR.share(0x42) % 52, 0);
  std::memset(bransk::KAMOBR.record(), 0, sizeof(bransk::KamobrRecord));
  bransk::KAMOBR->broj = broj;
  EXPECT_EQ(bransk::KAMOBR.get(bransk::KAMOBR.key("PO_BROJU")), 0) << Vel$FILEERRORMSG();
  return copy_of(bransk::KAMOBR);
}

std::vector<bransk::KstopeRecord> InterestDb::rates_of(uint8_t vk) {
  std::vector<bransk::KstopeRecord> out;
  EXPECT_EQ(bransk::KSTOPE.share(0x42) % 52, 0);
  std::memset(bransk::KSTOPE.record(), 0, sizeof(bransk::KstopeRecord));
  bransk::KSTOPE->vk = vk;
  // Starts at the first row of this kind on PO_DATUMU and keeps the key's order; the boundary test
  // relies on this order to find the first and last rows.
  EXPECT_EQ(bransk::KSTOPE.set_key_value(bransk::KSTOPE.key("PO_DATUMU")), 0);
  while (bransk::KSTOPE.next() == 0 && bransk::KSTOPE->vk == vk) out.push_back(copy_of(bransk::KSTOPE));
  return out;
}

int64_t InterestDb::count(const std::string& table) {
  // Any name other than KAMSTA or KSTOPE counts KAMPRO.
  vel::files::File& f = table == "KAMSTA"   ? static_cast<vel::files::File&>(bransk::KAMSTA)
                        : table == "KSTOPE" ? static_cast<vel::files::File&>(bransk::KSTOPE)
                                            : static_cast<vel::files::File&>(bransk::KAMPRO);
  EXPECT_EQ(f.share(0x42) % 52, 0);
  return f.records();
}

}  // namespace lorvik::test
