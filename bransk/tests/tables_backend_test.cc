// Every table of the family made on the server through the driver, filled through its
// declaration and read back by every key, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "runtime/core/date.h"

namespace bransk::test {
namespace {

using Rows = std::vector<std::string>;

// Every date in these tests is an offset from this day, so the checks compare against kDay plus a
// count of days and never against a calendar value.
const int32_t kDay = vel::make_date(1, 1, 2024);

// Adds nothing to BackendTest; the TEST_P cases below run once for each back end that the
// instantiation at the end of the file supplies.
class Tables : public BackendTest {};

// The notes are added in neither key's order, and customer order differs from number order, so the
// two walks give different lists: by number 1, 2, 3; by customer 00001 (note 2), 00002 (note 3),
// 00003 (note 1).
TEST_P(Tables, NotesByNumberAndByCustomer) {
  struct Note {
    int32_t broj;
    const char* analitika;
    int16_t knjiga;
    const char* opis;
    const char* rabat;
  } notes[] = {{3, "00002", 1, "treća", "2.50"}, {1, "00003", 1, "prva", "0"}, {2, "00001", 2, "druga", "10.25"}};
  for (const Note& n : notes) {
    // Cleared before each fill so that no field of the previous note reaches the next add.
    NOTP.clear();
    put(NOTP->siframag, "001");
    NOTP->broj = n.broj;
    // Note n is dated n days after kDay, which is how note 2 is checked for kDay + 2 when it is
    // read back.
    NOTP->datum = kDay + n.broj;
    put(NOTP->analitika, n.analitika);
    put(NOTP->opis, n.opis);
    // The Š and Đ in the plate check that CSTRING fields keep Serbian letters through the
    // Windows-1250 conversion.
    put(NOTP->vozilo, "BG-123-ŠĐ");
    put_decimal(NOTP->rabat, n.rabat);
    NOTP->shrad = 7;
    NOTP->knjiga = n.knjiga;
    // Only note 2 gets an invoice date and number; notes 1 and 3 keep 0 and an empty text, and the
    // raw SQL query below depends on that.
    NOTP->datumf = n.broj == 2 ? kDay + 30 : 0;
    put(NOTP->brojf, n.broj == 2 ? "00042" : "");
    ASSERT_EQ(NOTP.add(), 0) << Vel$FILEERRORMSG();
  }
  auto show = [](const NotpRecord& r) { return std::to_string(r.broj) + "/" + text(r.analitika); };
  // The same `show` serves both walks, so the two expected lists differ only through the key's
  // order.
  EXPECT_EQ(walk<NotpRecord>(NOTP, "PO_BROJU", show), (Rows{"1/00003", "2/00001", "3/00002"}));
  EXPECT_EQ(walk<NotpRecord>(NOTP, "PO_ANALITICI", show), (Rows{"2/00001", "3/00002", "1/00003"}));
  // Every column comes back as written.
  NOTP.clear();
  // Only the key field is set; a successful get by PO_BROJU fills every other field of the buffer
  // from note 2's row.
  NOTP->broj = 2;
  ASSERT_EQ(NOTP.get(NOTP.key("PO_BROJU")), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(text(NOTP->siframag), "001");
  EXPECT_EQ(NOTP->datum, kDay + 2);
  EXPECT_EQ(text(NOTP->opis), "druga");
  EXPECT_EQ(text(NOTP->vozilo), "BG-123-ŠĐ");
  EXPECT_EQ(decimal(NOTP->rabat), "10.25");
  EXPECT_EQ(NOTP->shrad, 7);
  EXPECT_EQ(NOTP->knjiga, 2);
  EXPECT_EQ(NOTP->datumf, kDay + 30);
  EXPECT_EQ(text(NOTP->brojf), "00042");
  // A note without an invoice keeps day 0 on the server, which SQL compares as 0.
  RawDb raw(backend());
  // RawDb queries the server directly, bypassing the table's record layer, and each row's single
  // column comes back as text.
  EXPECT_EQ(raw.rows("SELECT BROJ FROM NOTP WHERE DATUMF = 0 ORDER BY BROJ"), (Rows{"1", "3"}));
  // The note number is unique: a second note 2 is refused.
  NOTP->analitika[0] = '9';
  // The buffer still holds note 2 as read, with its customer changed to "90001", so this add
  // repeats note 2's number but not its customer.
  EXPECT_EQ(NOTP.add(), vel::kDuplicateKey);
}

// Each table is filled out of key order, so each walk shows that the key rather than insertion
// order sorts the rows.
TEST_P(Tables, BooksWarehousesArticlesAndItems) {
  // The books are added as 2, 99, 1 and are expected back as 1, 2, 99.
  for (int16_t k : {2, 99, 1}) {
    KOTPREM.clear();
    KOTPREM->knjiga = k;
    put(KOTPREM->nazivknjige, "Knjiga " + std::to_string(k));
    put(KOTPREM->logofile, "logo" + std::to_string(k) + ".bmp");
    ASSERT_EQ(KOTPREM.add(), 0) << Vel$FILEERRORMSG();
  }
  EXPECT_EQ(walk<KotpremRecord>(KOTPREM, "PO_KNJIZI",
                                [](const KotpremRecord& r) { return text(r.nazivknjige) + "/" + text(r.logofile); }),
            (Rows{"Knjiga 1/logo1.bmp", "Knjiga 2/logo2.bmp", "Knjiga 99/logo99.bmp"}));

  // "002" is added before "001", so the expected list, which puts 001 first, shows sorting by
  // code.
  for (const char* s : {"002", "001"}) {
    MAGACINI.clear();
    MAGACINI->vrsta = 3;
    put(MAGACINI->sifra, s);
    put(MAGACINI->naziv, std::string("Magacin ") + s);
    ASSERT_EQ(MAGACINI.add(), 0) << Vel$FILEERRORMSG();
  }
  EXPECT_EQ(walk<MagaciniRecord>(MAGACINI, "PO_SIFRI",
                                 [](const MagaciniRecord& r) { return std::to_string(r.vrsta) + "/" + text(r.naziv); }),
            (Rows{"3/Magacin 001", "3/Magacin 002"}));
  // The look-up of the period dialog: the warehouse by its code.
  MAGACINI.clear();
  // Only the code is set before the get; a hit fills the name from the stored row.
  put(MAGACINI->sifra, "002");
  ASSERT_EQ(MAGACINI.get(MAGACINI.key("PO_SIFRI")), 0);
  EXPECT_EQ(text(MAGACINI->naziv), "Magacin 002");
  // A code that no row has returns kRecordNotAvailable rather than an error code.
  put(MAGACINI->sifra, "003");
  EXPECT_EQ(MAGACINI.get(MAGACINI.key("PO_SIFRI")), vel::kRecordNotAvailable);

  // Article 000/Z is added last but comes first, and within warehouse 001, A comes before B: the
  // key orders by warehouse, then by article.
  for (auto [mag, art] : {std::pair{"001", "B"}, {"001", "A"}, {"000", "Z"}}) {
    ARTIKLI.clear();
    put(ARTIKLI->siframag, mag);
    put(ARTIKLI->artikal, art);
    put(ARTIKLI->shkat, "1");
    ASSERT_EQ(ARTIKLI.add(), 0) << Vel$FILEERRORMSG();
  }
  EXPECT_EQ(walk<ArtikliRecord>(ARTIKLI, "PO_SIFRI",
                                [](const ArtikliRecord& r) { return text(r.siframag) + "/" + text(r.artikal); }),
            (Rows{"000/Z", "001/A", "001/B"}));

  // Every item has the same date, so the expected order is by warehouse, then by number: 001/1,
  // 001/2, 002/1.
  for (auto [mag, broj] : {std::pair{"002", 1}, {"001", 2}, {"001", 1}}) {
    OTPSTAV.clear();
    OTPSTAV->datum = kDay;
    put(OTPSTAV->siframag, mag);
    OTPSTAV->broj = broj;
    // A seven-digit value with two places checks that no digit is lost in the packed DECIMAL round
    // trip.
    put_decimal(OTPSTAV->kolicina, "1234567.89");
    ASSERT_EQ(OTPSTAV.add(), 0) << Vel$FILEERRORMSG();
  }
  EXPECT_EQ(walk<OtpstavRecord>(OTPSTAV, "PO_BROJU",
                                [](const OtpstavRecord& r) {
                                  return text(r.siframag) + "/" + std::to_string(r.broj) + "/" + decimal(r.kolicina);
                                }),
            (Rows{"001/1/1234567.89", "001/2/1234567.89", "002/1/1234567.89"}));
}

// Each of the three keys gives a different order. By number, 4, 5, 6 gives RS300, RS100, RS200. By
// date, days 1, 2, 3 give RS300, RS200, RS100. By tag, the order is alphabetical.
TEST_P(Tables, EarTagsByNoteDateAndTag) {
  struct Tag {
    int32_t broj;
    int days;
    const char* um;
  } tags[] = {{5, 3, "RS100"}, {4, 1, "RS300"}, {6, 2, "RS200"}};
  for (const Tag& t : tags) {
    VUUM.clear();
    VUUM->broj = t.broj;
    VUUM->datum = kDay + t.days;
    put(VUUM->analitika, "00001");
    put(VUUM->um, t.um);
    put(VUUM->prevoznik, "Kafilerija Čačak,Čačak");
    put(VUUM->broj_i, "I-" + std::to_string(t.broj));
    // Tag RS200 (note 6) gets an empty hid, which the get below expects before changing it.
    put(VUUM->hid, t.broj == 6 ? "" : "RS0123456789");
    ASSERT_EQ(VUUM.add(), 0) << Vel$FILEERRORMSG();
  }
  auto show = [](const VuumRecord& r) { return text(r.um); };
  EXPECT_EQ(walk<VuumRecord>(VUUM, "PO_BROJU", show), (Rows{"RS300", "RS100", "RS200"}));
  EXPECT_EQ(walk<VuumRecord>(VUUM, "PO_DATUMU", show), (Rows{"RS300", "RS200", "RS100"}));
  EXPECT_EQ(walk<VuumRecord>(VUUM, "PO_UM", show), (Rows{"RS100", "RS200", "RS300"}));

  // The form changes a tag found by its number, and deletes one.
  VUUM.clear();
  put(VUUM->um, "RS200");
  // Finding the row by tag fills the buffer; put() then writes the buffer's changed hid back to
  // that same row.
  ASSERT_EQ(VUUM.get(VUUM.key("PO_UM")), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(text(VUUM->prevoznik), "Kafilerija Čačak,Čačak");
  EXPECT_EQ(text(VUUM->hid), "");
  put(VUUM->hid, "RS-ŽĐ-7");
  ASSERT_EQ(VUUM.put(), 0) << Vel$FILEERRORMSG();
  // The buffer is switched to RS100 and fetched so that erase() removes that row; the walk then
  // shows RS200 changed and RS300 untouched.
  put(VUUM->um, "RS100");
  ASSERT_EQ(VUUM.get(VUUM.key("PO_UM")), 0);
  ASSERT_EQ(VUUM.erase(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(walk<VuumRecord>(VUUM, "PO_UM", [](const VuumRecord& r) { return text(r.um) + "/" + text(r.hid); }),
            (Rows{"RS200/RS-ŽĐ-7", "RS300/RS0123456789"}));
  // One row per ear tag.
  VUUM.clear();
  // The note number 9 is new and only the tag RS300 repeats, so the refusal comes from the tag's
  // unique key.
  VUUM->broj = 9;
  put(VUUM->um, "RS300");
  EXPECT_EQ(VUUM.add(), vel::kDuplicateKey);
}

TEST_P(Tables, PartnersAndTheirFurtherData) {
  struct Partner {
    const char* code;
    const char* name;
    const char* seat;
  } partners[] = {{"00003", "Zoran Šušić", "Čačak"}, {"00001", "Ana Đukić", "Niš"}, {"00002", "Boško Žižić", "Šabac"}};
  for (const Partner& p : partners) {
    NAZIVI.clear();
    put(NAZIVI->analitika, p.code);
    put(NAZIVI->naziv1, p.name);
    put(NAZIVI->adresa, "Ulica 1");
    put(NAZIVI->sediste, p.seat);
    put(NAZIVI->ziroracun, "101234567");
    ASSERT_EQ(NAZIVI.add(), 0) << Vel$FILEERRORMSG();
    NAZIVI2.clear();
    put(NAZIVI2->analitika, p.code);
    // ostalo is filled through set_string_field with its size given by sizeof, instead of through
    // put.
    vel::set_string_field(NAZIVI2->ostalo, sizeof NAZIVI2->ostalo, "x");
    put(NAZIVI2->hid, std::string("HID-") + p.code);
    ASSERT_EQ(NAZIVI2.add(), 0) << Vel$FILEERRORMSG();
  }
  auto show = [](const NaziviRecord& r) { return text(r.analitika) + "/" + text(r.naziv1) + "/" + text(r.sediste); };
  EXPECT_EQ(walk<NaziviRecord>(NAZIVI, "PO_KONTU", show),
            (Rows{"00001/Ana Đukić/Niš", "00002/Boško Žižić/Šabac", "00003/Zoran Šušić/Čačak"}));
  EXPECT_EQ(walk<NaziviRecord>(NAZIVI, "PO_NAZIVU", show),
            (Rows{"00001/Ana Đukić/Niš", "00002/Boško Žižić/Šabac", "00003/Zoran Šušić/Čačak"}));
  EXPECT_EQ(walk<Nazivi2Record>(NAZIVI2, "PO_KONTU", [](const Nazivi2Record& r) { return text(r.hid); }),
            (Rows{"HID-00001", "HID-00002", "HID-00003"}));
  // The printout's look-up: the other data of one supplier by its code.
  NAZIVI2.clear();
  put(NAZIVI2->analitika, "00002");
  ASSERT_EQ(NAZIVI2.get(NAZIVI2.key("PO_KONTU")), 0);
  EXPECT_EQ(text(NAZIVI2->hid), "HID-00002");
  // Codes are text: "42" is not "00042".
  NAZIVI.clear();
  // "1" does not match the stored "00001": the code is compared as text, without padding to its
  // width.
  put(NAZIVI->analitika, "1");
  EXPECT_EQ(NAZIVI.get(NAZIVI.key("PO_KONTU")), vel::kRecordNotAvailable);
}

// Serbian letters go to the server as the letters themselves (what psql and sqlite3
// show), come back as the same Windows-1250 bytes, and find their row by key.
TEST_P(Tables, SerbianLettersRoundTrip) {
  // Five small and five capital letters and a space make 11 characters, which take 21 bytes in
  // UTF-8 and 11 in Windows-1250.
  const std::string letters = "čćžšđ ČĆŽŠĐ";
  NAZIVI.clear();
  put(NAZIVI->analitika, "00009");
  put(NAZIVI->naziv1, letters);
  put(NAZIVI->sediste, "Šid");
  ASSERT_EQ(NAZIVI.add(), 0) << Vel$FILEERRORMSG();
  const std::string bytes = vel::utf8_to_cp1250(letters);
  ASSERT_EQ(bytes.size(), 11u);  // one byte a letter in the record

  RawDb raw(backend());
  // RawDb joins a row's columns with "|" and gives them back in UTF-8, the server's own form of
  // the letters.
  EXPECT_EQ(raw.rows("SELECT NAZIV1, SEDISTE FROM NAZIVI WHERE ANALITIKA = '00009'"),
            (Rows{letters + "|Šid"}));

  NAZIVI.clear();
  put(NAZIVI->naziv1, letters);
  // Only the name is set, so finding the row by PO_NAZIVU depends on the converted letters
  // matching the stored ones.
  ASSERT_EQ(NAZIVI.get(NAZIVI.key("PO_NAZIVU")), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(vel::cstring_field(NAZIVI->naziv1, sizeof NAZIVI->naziv1), bytes);
  EXPECT_EQ(text(NAZIVI->analitika), "00009");

  // A row written by another tool comes back in the record's code page.
  ASSERT_TRUE(raw.exec("INSERT INTO NAZIVI (ANALITIKA, NAZIV1, ADRESA, SEDISTE, ZIRORACUN) "
                       "VALUES ('00010', 'Đurđevdan ŽŠČĆ', '', 'Čoka', '')"));
  // The row inserted by raw SQL has no Windows-1250 bytes of its own, and reading it through the
  // driver converts it into the record's code page.
  NAZIVI.clear();
  put(NAZIVI->analitika, "00010");
  ASSERT_EQ(NAZIVI.get(NAZIVI.key("PO_KONTU")), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(text(NAZIVI->naziv1), "Đurđevdan ŽŠČĆ");
  EXPECT_EQ(text(NAZIVI->sediste), "Čoka");
}

// Instantiates the Tables cases over the back ends that BackendTest provides.
BRANSK_BACKEND_TESTS(Tables);

}  // namespace
}  // namespace bransk::test
