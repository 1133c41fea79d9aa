// The export of a series through the real SQL driver, on SQLite and on the private
// PostgreSQL: the orders are stored in VIRMANI, exported, and the file is compared
// byte for byte with lines written out by hand from the layouts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bransk/globals.h"
#include "bransk/payorder_tables.h"
#include "bransk/tests/backend.h"
#include "modules/payorders/export_series.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace pendra {
namespace {

namespace fs = std::filesystem;
using bransk::test::Backend;

// The text must not be longer than `width`, because the count of blanks is taken as an unsigned
// difference.
std::string F(std::string_view text, size_t width) { return std::string(text) + std::string(width - text.size(), ' '); }
std::string B(size_t n) { return std::string(n, ' '); }
// The records hold their texts in CP1250, so expected lines built from UTF-8 literals must pass
// through this conversion to match byte for byte.
std::string W(std::string_view utf8) { return vel::utf8_to_cp1250(utf8); }

// The arguments are month, day and year, as the day-month-year test in the line tests shows;
// HALCOM lines carry this day as "050325".
const int32_t kMarch5 = vel::make_date(3, 5, 2025);

// One VIRMANI row in source form. Texts are UTF-8 here and `add` converts them. `broj` is the
// series that `request` selects, and `rb` sets the order in which a series' lines are written.
struct Order {
  int16_t broj, rb;
  const char* p1;  // UTF-8
  const char* p3;
  const char* s1;
  int16_t sh;
  double iznos;
  const char* racunp;
  int16_t mo;
  const char* pozivo;
};

// Series 2 holds four orders, stored out of their order; series 1 and 3 hold one each.
const Order kOrders[] = {
    {2, 3, "Đorđe Žižić", "Niš", "Isplata zarade za mesec februar 2025", 240, 99999999999.99, "205-9876543210-11", 0, ""},
    {1, 1, "Drugi Komitent", "Beograd", "Ne sme u izvoz", 289, 10, "160-1-11", 97, "1"},
    {2, 1, "Farma Šumadija", "Kragujevac", "Uplata po računu 12/2025", 289, 1234.5, "160-123456-78", 97, "12-345"},
    {2, 2, "ČĆŽŠĐ čćžšđ", "Sremska Kamenica", "", 0, 0, "1601234567812345678", 97, "97-1234"},
    {3, 1, "Treći Komitent", "Novi Sad", "Ne sme u izvoz", 289, 20, "160-2-22", 97, "2"},
    {2, 4, "Mala uplata", "Subotica", "Taksa", 253, 0.29, "840-742221843-57", 11, "2025-001"},
};

// The lines of series 2, written out from the layouts' tables.
std::string halcom_file() {
  // Account "160-123456-78" becomes 160, then the middle part zero-padded to 13 digits, then 78.
  // The amount 1234.5 is split into 11 dinar digits and "50". Of SH 289 only "89" is written. The
  // line is 183 bytes, ending in "\r".
  const std::string rb1 = "160000000012345678" + F(W("Farma Šumadija"), 35) + "Kragujevac" + "0" + B(25) +
                          F(W("Uplata po računu 12/2025"), 36) + "00000 2" + "89" + B(2) + "00000001234" + "50" +
                          "97" + F("12-345", 23) + "050325" + "01" + "\r";
  // The account has no dash and 19 digits, so HALCOM keeps its first 18. P3 is cut to 10 places,
  // the empty S1 leaves 36 blanks, and SH 0 leaves two blanks.
  const std::string rb2 = "160123456781234567" + F(W("ČĆŽŠĐ čćžšđ"), 35) + "Sremska Ka" + "0" + B(25) + B(36) +
                          "00000 2" + B(2) + B(2) + "00000000000" + "00" + "97" + F("97-1234", 23) + "050325" + "01" +
                          "\r";
  // The 10-digit middle part is padded to 13 (0009876543210). S1 is cut to its first 30 characters
  // and padded to 36. Model 0 becomes "0 ", and the empty reference leaves 23 blanks.
  // 99999999999.99 fills all 11 dinar places.
  const std::string rb3 = "205000987654321011" + F(W("Đorđe Žižić"), 35) + F(W("Niš"), 10) + "0" + B(25) +
                          F("Isplata zarade za mesec februa", 36) + "00000 2" + "40" + B(2) + "99999999999" + "99" +
                          "0 " + B(23) + "050325" + "01" + "\r";
  // The 9-digit middle part gets four zeros. 0.29 still gives cents "29", because the amount is
  // rounded to cents before the split.
  const std::string rb4 = "840000074222184357" + F("Mala uplata", 35) + "Subotica  " + "0" + B(25) + F("Taksa", 36) +
                          "00000 2" + "53" + B(2) + "00000000000" + "29" + "11" + F("2025-001", 23) + "050325" + "01" +
                          "\r";
  // Each line already ends in "\r" and the file adds "\r\n", so every HALCOM order takes 185
  // bytes.
  return rb1 + "\r\n" + rb2 + "\r\n" + rb3 + "\r\n" + rb4 + "\r\n";
}

// Order 2 has no second dash in its account: OFFICE leaves it out.
std::string office_file() {
  // OFFICE writes texts without padding, then 23 blanks and SH in full. Dinars are right-aligned
  // in 11 places, and the line ends with 9 blanks and "31" with no carriage return of its own.
  const std::string rb1 = "160000000012345678" + W("Farma Šumadija") + "Kragujevac" + B(23) + "289" +
                          W("Uplata po računu 12/2025") + "       1234" + "50" + "97" + "12-345" + B(9) + "31";
  // Model 0 is written as "0", and the empty reference writes nothing.
  const std::string rb3 = "205000987654321011" + W("Đorđe Žižić") + W("Niš") + B(23) + "240" +
                          "Isplata zarade za mesec februa" + "99999999999" + "99" + "0" + "" + B(9) + "31";
  // The amount 0.29 gives a lone 0 right-aligned in 11 places, then cents 29.
  const std::string rb4 = "840000074222184357" + std::string("Mala uplata") + "Subotica" + B(23) + "253" + "Taksa" +
                          "          0" + "29" + "11" + "2025-001" + B(9) + "31";
  // The order with `rb` 2 is missing: its account has no second dash, so OFFICE skips it, which
  // the test counts as one skipped.
  return rb1 + "\r\n" + rb3 + "\r\n" + rb4 + "\r\n";
}

// Binary mode keeps every "\r" as it is. A file that is empty or absent reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is flushed and closed at the end of the statement, so the bytes are on disk
// before the export runs.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Parameterised by backend. Each test starts from freshly recreated SERIJE and VIRMANI, with
// VIRMANI holding kOrders, and a new empty folder.
class ExportSeries : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The returned text is the reason the backend cannot be used; the test is then skipped, not
    // failed.
    if (const std::string why = bransk::test::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(bransk::set_owner(bransk::test::owner_for(GetParam())));
    // Both tables are dropped and recreated so that rows added by an earlier test or case cannot
    // reach this one. SERIJE stays empty.
    for (vel::files::File* f : {static_cast<vel::files::File*>(&bransk::SERIJE), static_cast<vel::files::File*>(&bransk::VIRMANI)}) {
      f->close();
      f->remove();
      ASSERT_EQ(f->create(), 0) << f->decl().label() << ": " << Vel$FILEERRORMSG();
    }
    ASSERT_EQ(bransk::VIRMANI.open(0x42), 0) << Vel$FILEERRORMSG();
    // The orders are stored in array order, not `rb` order, so the export has to sort them itself.
    for (const Order& o : kOrders) add(o);
    // VIRMANI is closed again so that `export_series` normally finds it closed. The last test
    // checks the other case.
    ASSERT_EQ(bransk::VIRMANI.close(), 0);
    // The process-wide counter gives every run its own folder, and `remove_all` clears anything
    // left there by an earlier process.
    dir_ = bransk::test::work_dir() + "/export_" + std::to_string(++runs_);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Both tables are closed even if the test left one open, as the progress test does with VIRMANI.
  void TearDown() override {
    bransk::VIRMANI.close();
    bransk::SERIJE.close();
    bransk::set_owner("");
    // `dir_` is still empty when SetUp skipped or failed before it was set.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // VIRMANI must be open. The record buffer is zeroed so that fields not set here hold no data
  // from the previous row.
  static void add(const Order& o) {
    bransk::VirmaniRecord& r = bransk::VIRMANI.rec();
    std::memset(&r, 0, sizeof r);
    r.broj = o.broj;
    r.rb = o.rb;
    vel::set_cstring_field(r.p1, sizeof r.p1, W(o.p1));
    vel::set_cstring_field(r.p3, sizeof r.p3, W(o.p3));
    vel::set_cstring_field(r.s1, sizeof r.s1, W(o.s1));
    vel::set_cstring_field(r.d1, sizeof r.d1, "Platilac");
    vel::set_cstring_field(r.valuta, sizeof r.valuta, "RSD");
    r.sh = o.sh;
    r.iznos = o.iznos;
    vel::set_cstring_field(r.racunp, sizeof r.racunp, o.racunp);
    r.mo = o.mo;
    vel::set_cstring_field(r.pozivo, sizeof r.pozivo, o.pozivo);
    // An ASSERT failing here returns only from `add`; the calling test goes on.
    ASSERT_EQ(bransk::VIRMANI.add(), 0) << Vel$FILEERRORMSG();
  }

  // The export day is fixed so that every line carries "050325". The file goes into the test's own
  // folder.
  ExportRequest request(Layout layout, int16_t series, const std::string& name = "virmani.txt") const {
    ExportRequest r;
    r.layout = layout;
    r.series = series;
    r.path = dir_ + "/" + name;
    r.export_day = kMarch5;
    return r;
  }

  // Files of the folder other than `keep`: no temporary file may stay behind.
  std::vector<std::string> others(const std::string& keep) const {
    std::vector<std::string> out;
    // Entries are compared by file name only, so a leftover temporary file of any name is
    // reported.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != keep) out.push_back(e.path().filename());
    return out;
  }

  std::string dir_;
  // Shared by all tests and both backends in the process.
  static inline int runs_ = 0;
};

TEST_P(ExportSeries, TheSeriesOrdersInTheirOrderByteForByte) {
  struct Case {
    Layout layout;
    std::string bytes;
    int32_t lines, skipped;
  } cases[] = {{Layout::kHalcom, halcom_file(), 4, 0}, {Layout::kOffice, office_file(), 3, 1}};
  // Series 2 in both layouts: HALCOM writes all four orders, and OFFICE writes three and skips
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(layout_name(c.layout));
    const ExportRequest req = request(c.layout, 2);
    const ExportResult r = export_series(req);
    ASSERT_EQ(r.code, ExportCode::kOk) << r.message;
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.skipped, c.skipped);
    // The whole file is compared, so order, padding and line ends must all match.
    EXPECT_EQ(read_file(req.path), c.bytes);
    // No temporary file may remain beside the result.
    EXPECT_TRUE(others("virmani.txt").empty());
  }
}

// The list's query filter narrows the export; a series without orders, or a filter
// that passes none, gives an empty file in place of the old one.
TEST_P(ExportSeries, FilterAndEmptyResults) {
  const std::string h = halcom_file();
  // One HALCOM order is 183 bytes of line plus "\r\n".
  const size_t line = 183 + 2;
  // "IZNOS > 1" keeps orders 1 (1234.5) and 3, the first and third lines. "RB = 4 OR MO = 0" keeps
  // orders 3 and 4. The huge limit passes none, and series 5 has no orders.
  struct Case {
    int16_t series;
    std::string filter;
    std::string bytes;
  } cases[] = {
      {2, "VIR:IZNOS > 1", h.substr(0, line) + h.substr(2 * line, line)},
      {2, "VIR:RB = 4 OR VIR:MO = 0", h.substr(2 * line, 2 * line)},
      {2, "VIR:IZNOS > 100000000000000", ""},
      {5, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter + " series " + std::to_string(c.series));
    ExportRequest req = request(Layout::kHalcom, c.series);
    req.filter = c.filter;
    // An old file is written first, so an empty result must be seen to replace it.
    write_file(req.path, "a file of an earlier export\r\n");
    const ExportResult r = export_series(req);
    ASSERT_EQ(r.code, ExportCode::kOk) << r.message;
    EXPECT_EQ(read_file(req.path), c.bytes);
    // The line count is derived from the file length divided by 185.
    EXPECT_EQ(r.lines, static_cast<int32_t>(c.bytes.size() / line));
  }
}

// Whatever goes wrong, the file under the chosen name keeps what it held, and no
// temporary file stays behind.
TEST_P(ExportSeries, FailuresLeaveTheOldFileAsItWas) {
  const std::string old = "a file of an earlier export\r\n";
  // Four cases add a bad order with `rb` 9 to series 2. The others fail on the target: a missing
  // folder, a folder under the target name ("DIR"), a filter that does not compile, or a name of
  // one blank.
  struct Case {
    const char* what;
    std::string path;      // "" for the test's own file
    std::string filter;
    // A case written as `{}` has `rb` 0, and then no order is added.
    Order bad;             // an order added to series 2 first (rb 0: none)
    ExportCode code;
    const char* message;   // a part of the message
  } cases[] = {
      {"amount too large", "", "", {2, 9, "X", "Y", "Z", 289, 100000000000.0, "160-1-11", 0, ""},
       ExportCode::kRefusedOrders, "Virman 2/9: iznos 100000000000.00"},
      {"negative amount", "", "", {2, 9, "X", "Y", "Z", 289, -1.5, "160-1-11", 0, ""},
       ExportCode::kRefusedOrders, "Virman 2/9: negativan iznos -1.50"},
      {"account of 19 digits", "", "", {2, 9, "X", "Y", "Z", 289, 1, "160-12345678901234-5", 0, ""},
       ExportCode::kRefusedOrders, "Virman 2/9: racun primaoca \"160-12345678901234-5\""},
      {"reference too long", "", "", {2, 9, "X", "Y", "Z", 289, 1, "160-1-11", 97, "123456789012345678901234"},
       ExportCode::kRefusedOrders, "Virman 2/9: poziv na broj"},
      {"folder missing", "/no/such/folder/virmani.txt", "", {}, ExportCode::kWriteError, "/no/such/folder/virmani.txt"},
      {"a folder's name", "DIR", "", {}, ExportCode::kWriteError, "Izvoz nije uradjen"},
      {"filter that does not compile", "", "VIR:NEPOSTOJI = 1", {}, ExportCode::kReadError, "NEPOSTOJI"},
      {"no file name", " ", "", {}, ExportCode::kNoFileName, "Nije zadato ime datoteke."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad order joins series 2, so the whole series must be refused.
    if (c.bad.rb != 0) {
      ASSERT_EQ(bransk::VIRMANI.open(0x42), 0);
      add(c.bad);
      bransk::VIRMANI.close();
    }
    ExportRequest req = request(Layout::kHalcom, 2);
    // A folder is made under the target's name, so the final replace cannot succeed.
    if (c.path == "DIR") {
      req.path = dir_ + "/folder";
      fs::create_directories(req.path);
    } else if (!c.path.empty()) {
      req.path = c.path;
    }
    req.filter = c.filter;
    // Rewritten in every case. Even when the export aims elsewhere, this file must come out
    // unchanged.
    write_file(dir_ + "/virmani.txt", old);
    // Both layouts must fail with the same code and message part.
    for (Layout layout : {Layout::kHalcom, Layout::kOffice}) {
      req.layout = layout;
      const ExportResult r = export_series(req);
      EXPECT_EQ(r.code, c.code) << r.message;
      EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
      EXPECT_EQ(read_file(dir_ + "/virmani.txt"), old);
    }
    std::vector<std::string> left = others("virmani.txt");
    // The "DIR" case leaves "folder" behind on purpose, and it stays for later cases.
    std::erase(left, "folder");
    // The streamed message is evaluated only on failure, so `front` is never taken on an empty
    // vector.
    EXPECT_TRUE(left.empty()) << left.front();
    // The bad order is found by key PO_BROJU through `broj` and `rb` and erased, so series 2 is as
    // SetUp made it for the next case.
    if (c.bad.rb != 0) {
      ASSERT_EQ(bransk::VIRMANI.open(0x42), 0);
      bransk::VIRMANI->broj = 2;
      bransk::VIRMANI->rb = 9;
      ASSERT_EQ(bransk::VIRMANI.get(bransk::VIRMANI.key("PO_BROJU")), 0);
      ASSERT_EQ(bransk::VIRMANI.erase(), 0) << Vel$FILEERRORMSG();
      bransk::VIRMANI.close();
    }
  }
}

// Every refused order is named, so that all can be corrected before the next try.
TEST_P(ExportSeries, EveryRefusedOrderIsNamed) {
  ASSERT_EQ(bransk::VIRMANI.open(0x42), 0);
  // 1e12 has 13 dinar digits, more than the 11 places.
  add({2, 7, "X", "Y", "Z", 289, 1e12, "160-1-11", 0, ""});
  // The account has a single check digit, so the parts cannot make 18 characters.
  add({2, 8, "X", "Y", "Z", 289, 1, "160-123456-7", 0, ""});
  bransk::VIRMANI.close();
  const ExportResult r = export_series(request(Layout::kOffice, 2));
  EXPECT_EQ(r.code, ExportCode::kRefusedOrders);
  // All refused orders are listed in `rb` order under one heading, one per line, with no line
  // after the last.
  EXPECT_EQ(r.message,
            "Izvoz nije uradjen, ovi virmani ne mogu da se izvezu:\n"
            "Virman 2/7: iznos 1000000000000.00 ima vise od 11 cifara dinara\n"
            "Virman 2/8: racun primaoca \"160-123456-7\" ne daje 18 cifara");
  // Nothing at all is written when orders are refused.
  EXPECT_FALSE(fs::exists(dir_ + "/virmani.txt"));
}

// The progress call sees the orders counted as they are read, and a cancel writes
// nothing; a VIRMANI the caller has open stays open.
TEST_P(ExportSeries, ProgressCancelAndTheCallersOpenTable) {
  ExportRequest req = request(Layout::kHalcom, 2);
  std::vector<int32_t> seen;
  // Called with the number of orders read so far, starting at 0. Returning false at 2 cancels
  // after the second order.
  req.keep_going = [&seen](int32_t read) {
    seen.push_back(read);
    return read < 2;
  };
  const ExportResult cancelled = export_series(req);
  EXPECT_EQ(cancelled.code, ExportCode::kCancelled);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
  // A cancelled export leaves no file.
  EXPECT_FALSE(fs::exists(req.path));

  // Opened by the test, so the export must work with the open table and leave it open.
  ASSERT_EQ(bransk::VIRMANI.open(0x42), 0);
  req.keep_going = nullptr;
  const ExportResult done = export_series(req);
  ASSERT_EQ(done.code, ExportCode::kOk) << done.message;
  EXPECT_EQ(done.message, "HALCOM: izvezeno naloga 4.");
  EXPECT_EQ(read_file(req.path), halcom_file());
  // The second open reports kFileAlreadyOpen; TearDown closes the table.
  EXPECT_EQ(bransk::VIRMANI.open(0x42), vel::kFileAlreadyOpen);  // still open
}

// Every test runs once per backend, named by `backend_test_name`.
INSTANTIATE_TEST_SUITE_P(Backends, ExportSeries,
                         testing::Values(Backend::kSqlite, Backend::kPostgresql),
                         bransk::test::backend_test_name);

}  // namespace
}  // namespace pendra
