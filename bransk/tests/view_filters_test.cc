// The view filters and joins of the dialect table over the family's tables on each
// back end: the rows the delivery-note browse, the book drop list and the ear-tag
// register show, worked out by hand from a small fixture.
#include <gtest/gtest.h>

#include "bransk/dialect.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "runtime/core/bind.h"
#include "runtime/core/date.h"
#include "runtime/files/view.h"

namespace bransk::test {
namespace {

using Rows = std::vector<std::string>;

const int32_t kDay = vel::make_date(3, 1, 2024);

class ViewFilters : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int16_t k : {1, 2, 99}) {
      KOTPREM.clear();
      KOTPREM->knjiga = k;
      put(KOTPREM->nazivknjige, "Knjiga " + std::to_string(k));
      ASSERT_EQ(KOTPREM.add(), 0) << Vel$FILEERRORMSG();
    }
    for (auto [code, name] : {std::pair{"00001", "Ana Đukić"}, {"00002", "Farma Šumadija"}}) {
      NAZIVI.clear();
      put(NAZIVI->analitika, code);
      put(NAZIVI->naziv1, name);
      ASSERT_EQ(NAZIVI.add(), 0) << Vel$FILEERRORMSG();
    }
    // Notes: number, customer, book. Customer 00003 has no partner row.
    struct Note {
      int32_t broj;
      const char* customer;
      int16_t book;
    } notes[] = {{1, "00002", 1}, {2, "00001", 2}, {3, "00001", 1}, {4, "00003", 1}, {5, "00001", 99}};
    for (const Note& n : notes) {
      NOTP.clear();
      NOTP->broj = n.broj;
      NOTP->datum = kDay + n.broj;
      put(NOTP->analitika, n.customer);
      NOTP->knjiga = n.book;
      ASSERT_EQ(NOTP.add(), 0) << Vel$FILEERRORMSG();
    }
    // Ear tags: tag, note, days after the first, supplier. Note 7 was deleted; its tag
    // keeps its number and its date.
    struct Tag {
      const char* um;
      int32_t broj;
      int days;
      const char* supplier;
    } tags[] = {{"RS10", 1, 1, "00002"}, {"RS11", 1, 1, "00002"}, {"RS20", 3, 3, "00001"},
                {"RS30", 4, 4, "00003"}, {"RS70", 7, 5, "00001"}, {"RS80", 2, 9, "00001"}};
    for (const Tag& t : tags) {
      VUUM.clear();
      put(VUUM->um, t.um);
      VUUM->broj = t.broj;
      VUUM->datum = kDay + t.days;
      put(VUUM->analitika, t.supplier);
      ASSERT_EQ(VUUM.add(), 0) << Vel$FILEERRORMSG();
    }
  }

  static Rows rows(vel::files::View& v, const std::function<std::string()>& show) {
    Rows out;
    if (const int rc = v.set()) return {"set " + std::to_string(rc) + ": " + Vel$FILEERRORMSG()};
    int rc = 0;
    while ((rc = v.next()) == 0) out.push_back(show());
    if (rc != vel::kRecordNotAvailable) out.push_back("next " + std::to_string(rc) + ": " + Vel$FILEERRORMSG());
    return out;
  }

  static const char* text_of(Statement s) { return statement_text(s, Dialect::kMssql); }
};

// The note list shows the chosen book's notes, by customer through the filter and by
// number through a range; both ways give the same notes.
TEST_P(ViewFilters, NotesOfTheChosenBook) {
  vel::ScopedBinding book("KOT:Knjiga", vel::FieldRef{vel::Type::Short, &KOTPREM->knjiga, 2});
  ASSERT_EQ(statement_text(Statement::kNotesOfBook, dialect_for(backend())), std::string(text_of(Statement::kNotesOfBook)));
  auto show = [] { return std::to_string(NOTP->broj) + "/" + text(NOTP->analitika) + "/" + text(NAZIVI->naziv1); };
  struct Case {
    int16_t book;
    Rows by_customer, by_number;
  } cases[] = {
      {1, {"3/00001/Ana Đukić", "1/00002/Farma Šumadija", "4/00003/"}, {"1/00002/Farma Šumadija", "3/00001/Ana Đukić", "4/00003/"}},
      {2, {"2/00001/Ana Đukić"}, {"2/00001/Ana Đukić"}},
      {7, {}, {}},
  };
  for (const Case& c : cases) {
    KOTPREM->knjiga = c.book;
    vel::files::View sort1("NOTES1", NOTP);
    sort1.join(NAZIVI, NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
    sort1.filter(text_of(Statement::kNotesOfBook)).order("NOTP:ANALITIKA, NOTP:BROJ");
    ASSERT_EQ(sort1.open(), 0) << Vel$FILEERRORMSG();
    EXPECT_EQ(rows(sort1, show), c.by_customer) << "book " << c.book;
    sort1.close();

    vel::files::View sort2("NOTES2", NOTP);
    sort2.join(NAZIVI, NAZIVI.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
    sort2.range("NOTP:KNJIGA", "KOT:Knjiga", "KOT:Knjiga").order("NOTP:BROJ");
    ASSERT_EQ(sort2.open(), 0) << Vel$FILEERRORMSG();
    EXPECT_EQ(rows(sort2, show), c.by_number) << "book " << c.book;
    sort2.close();
  }
}

TEST_P(ViewFilters, BookNinetyNineIsNeverOffered) {
  vel::files::View books("BOOKS", KOTPREM);
  books.filter(statement_text(Statement::kBooksOffered, dialect_for(backend()))).order("KOT:KNJIGA");
  ASSERT_EQ(books.open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(rows(books, [] { return std::to_string(KOTPREM->knjiga); }), (Rows{"1", "2"}));
  EXPECT_FALSE(books.generic());  // the server takes the filter
}

// The register's list and its printout: the tags received in the period, with their
// suppliers, in date order; a tag whose note is gone is still listed, and one whose
// supplier has no partner row shows a blank name.
TEST_P(ViewFilters, EarTagsOfThePeriodWithTheirSuppliers) {
  vel::ScopedBinding from("OdDatuma", vel::FieldRef{vel::Type::Long, &ODDATUMA, 4});
  vel::ScopedBinding to("DoDatuma", vel::FieldRef{vel::Type::Long, &DODATUMA, 4});
  auto show = [] { return std::to_string(VUUM->datum - kDay) + "/" + text(VUUM->um) + "/" + text(NAZIVI->naziv1); };
  struct Case {
    int from, to;
    Rows expected;
  } cases[] = {
      {1, 5, {"1/RS10/Farma Šumadija", "1/RS11/Farma Šumadija", "3/RS20/Ana Đukić", "4/RS30/", "5/RS70/Ana Đukić"}},
      {4, 4, {"4/RS30/"}},
      {6, 8, {}},
      {5, 1, {}},
  };
  for (Statement filter : {Statement::kTagsInPeriod, Statement::kTagsInPeriodReport}) {
    for (const Case& c : cases) {
      ODDATUMA = kDay + c.from;
      DODATUMA = kDay + c.to;
      vel::files::View v("EVIDENCIJA", VUUM);
      v.join(NAZIVI, statement_text(Statement::kTagsPartnerJoin, dialect_for(backend()))).end();
      v.filter(statement_text(filter, dialect_for(backend()))).order("VUU:DATUM, VUU:UM");
      ASSERT_EQ(v.open(), 0) << Vel$FILEERRORMSG();
      EXPECT_EQ(rows(v, show), c.expected) << dialect_entry(filter).name << " " << c.from << ".." << c.to;
      EXPECT_FALSE(v.generic());
      v.close();
    }
  }
  ODDATUMA = DODATUMA = 0;
}

// The relations as declared: books to their notes, notes to their customers.
TEST_P(ViewFilters, RelationsReachEveryBooksNotesAndTheirCustomers) {
  size_t n = 0;
  const Relation* r = relations(&n);
  ASSERT_EQ(n, 2u);
  vel::files::View v("BOOKNOTES", KOTPREM);
  for (size_t i = 0; i < n; ++i) {
    if (r[i].child_key)
      v.join(*r[i].child, r[i].child->key(r[i].child_key), {r[i].parent_fields});
    else
      v.join(*r[i].child, r[i].condition);
  }
  for (size_t i = 0; i < n; ++i) v.end();
  v.order("KOT:KNJIGA, NOTP:BROJ");
  ASSERT_EQ(v.open(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(rows(v, [] { return std::to_string(KOTPREM->knjiga) + "/" + std::to_string(NOTP->broj) + "/" +
                                text(NAZIVI->naziv1); }),
            (Rows{"1/1/Farma Šumadija", "1/3/Ana Đukić", "1/4/", "2/2/Ana Đukić", "99/5/Ana Đukić"}));
}

BRANSK_BACKEND_TESTS(ViewFilters);

}  // namespace
}  // namespace bransk::test
