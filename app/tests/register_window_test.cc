// The register's windows driven as a user would, headless, on SQLite and PostgreSQL:
// the period dialog, the list filled by the server with its totals line, the work
// table removed on closing, and the dialog's Cancel that makes nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/register.h"
#include "app/register_window.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace zok {
namespace {

namespace ui = vel::ui;
using bransk::test::put;
using bransk::test::put_decimal;

const int32_t kDay = vel::make_date(6, 2, 2025);
const std::string kCaption = vel::utf8_to_cp1250("EVIDENCIJA O KOLIČINI DOPREMLJENIH OTPADAKA");

class RegisterWindow : public bransk::test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui::set_front(&front.screen);
    warehouse("001", "Centralni");
    partner("00001", "Ana");
    article("001", "A1", "1");
    article("001", "A2", "2");
    item(1, "00001", "A1", "2.50", 30);
    item(1, "00001", "A2", "1.25", 30);
    item(2, "00001", "A1", "4.00", 31);
    set_warehouse_lookup(nullptr);
  }
  void TearDown() override {
    ui::set_front(nullptr);
    set_warehouse_lookup(nullptr);
    BackendTest::TearDown();
  }

  void warehouse(const char* code, const char* name) {
    bransk::MAGACINI.clear();
    put(bransk::MAGACINI->sifra, code);
    put(bransk::MAGACINI->naziv, name);
    ASSERT_EQ(bransk::MAGACINI.add(), 0) << Vel$FILEERRORMSG();
  }
  void partner(const char* code, const char* name) {
    bransk::NAZIVI.clear();
    put(bransk::NAZIVI->analitika, code);
    put(bransk::NAZIVI->naziv1, name);
    ASSERT_EQ(bransk::NAZIVI.add(), 0) << Vel$FILEERRORMSG();
  }
  void article(const char* ware, const char* code, const char* category) {
    bransk::ARTIKLI.clear();
    put(bransk::ARTIKLI->siframag, ware);
    put(bransk::ARTIKLI->artikal, code);
    put(bransk::ARTIKLI->shkat, category);
    ASSERT_EQ(bransk::ARTIKLI.add(), 0) << Vel$FILEERRORMSG();
  }
  void item(int day, const char* customer, const char* art, const char* kg, int32_t note) {
    bransk::OTPSTAV.clear();
    bransk::OTPSTAV->datum = kDay + day;
    put(bransk::OTPSTAV->analitika, customer);
    put(bransk::OTPSTAV->siframag, "001");
    put(bransk::OTPSTAV->artikal, art);
    put_decimal(bransk::OTPSTAV->kolicina, kg);
    bransk::OTPSTAV->broj = note;
    ASSERT_EQ(bransk::OTPSTAV.add(), 0) << Vel$FILEERRORMSG();
  }

  // The text of a control in the window's first view.
  std::string control_text(const ui::WindowView& v, int id) {
    for (const auto& c : v.controls)
      if (c.id == id) return std::string(vel::clip(c.text));
    return "<none>";
  }

  // The latest page of the register's list, cells clipped and joined by "|" (called
  // under the front's lock).
  std::vector<std::string> list_rows(uint64_t id) {
    const std::vector<ui::ListPage>* page = nullptr;
    for (const auto& v : front.screen.views)
      if (v.id == id && !v.lists.empty()) page = &v.lists;
    for (const auto& u : front.screen.updates)
      if (u.id == id && !u.lists.empty()) page = &u.lists;
    std::vector<std::string> out;
    if (!page) return out;
    for (const ui::ListPage& p : *page)
      if (p.control == kRegisterList)
        for (const auto& row : p.rows) {
          std::string line;
          for (const auto& cell : row) line += (line.empty() ? "" : "|") + trimmed(cell.text);
          out.push_back(line);
        }
    return out;
  }
  static std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  startup_test::UserFront front;
};

TEST_P(RegisterWindow, ListsThePeriodWithItsTotalsAndDropsTheTableOnClose) {
  bransk::ODDATUMA = kDay;
  bransk::DODATUMA = kDay + 9;
  vel::set_cstring_field(MAGACIN, sizeof MAGACIN, "");
  std::string totals;
  std::vector<std::string> rows;
  startup_test::with_user(BrowseVUREK, [&] {
    const uint64_t dialog = front.wait_open("ODREDI PERIOD");
    ASSERT_NE(dialog, 0u);
    ui::input_focus(dialog, kPeriodWarehouse);
    ui::input_text(dialog, kPeriodWarehouse, "1");
    ui::input_key(dialog, ui::key::Tab);  // leaves the entry: "001", found
    ui::input_press(dialog, kPeriodOk);
    const uint64_t list = front.wait_open(kCaption);
    ASSERT_NE(list, 0u) << testing::PrintToString(front.messages());
    totals = control_text(front.last_view(kCaption), kRegisterTotals);
    front.screen.wait([&] {
      rows = list_rows(list);
      return rows.size() == 2;
    });
    ui::input_press(list, kRegisterIspis);  // no report manager yet: message 30
    ASSERT_TRUE(front.wait_messages(1));
    ui::input_press(list, kRegisterClose);
  });
  EXPECT_EQ(std::string(vel::clip({MAGACIN, sizeof MAGACIN})), "001");
  // The progress window went through its three steps and said what it was doing.
  const uint64_t progress = front.last_view("Executing query...").id;
  ASSERT_NE(progress, 0u);
  std::vector<std::string> said;
  int64_t bar = 0;
  {
    std::lock_guard lock(front.screen.mu);
    for (const auto& u : front.screen.updates)
      if (u.id == progress)
        for (const auto& c : u.controls) {
          if (c.id == kProgressText) said.push_back(c.text);
          if (c.id == kProgressBar) bar = c.progress;
        }
    EXPECT_TRUE(front.screen.is_closed(progress));
  }
  EXPECT_EQ(said, (std::vector<std::string>{"Open Files...", "Obrada u toku..."}));
  EXPECT_EQ(bar, 3);
  EXPECT_EQ(totals, "Ukupno: 6.50   1.25   0.00");
  EXPECT_EQ(rows, (std::vector<std::string>{"3.06.2025|00001|Ana|2.50|1.25|0.00|00030",
                                            "4.06.2025|00001|Ana|4.00|0.00|0.00|00031"}));
  ASSERT_EQ(front.messages().size(), 1u);
  EXPECT_NE(front.messages()[0].find("IspisVUREK"), std::string::npos) << front.messages()[0];
  // The work table is gone from the connection: a new one can be made at once.
  std::string message;
  EXPECT_EQ(create_register_table(&message), 0) << message;
  EXPECT_EQ(drop_register_table(), 0);
}

// The server refuses the fill (the customers' table is gone; the window does not open
// it itself): the message with both texts, then the list opens on
// what the table holds (nothing), and closing still removes the table.
TEST_P(RegisterWindow, FailedFillIsShownAndTheListOpensEmpty) {
  bransk::NAZIVI.close();
  ASSERT_EQ(bransk::NAZIVI.remove(), 0) << Vel$FILEERRORMSG();
  bransk::ODDATUMA = kDay;
  bransk::DODATUMA = kDay + 9;
  vel::set_cstring_field(MAGACIN, sizeof MAGACIN, "001");
  std::string totals;
  startup_test::with_user(BrowseVUREK, [&] {
    const uint64_t dialog = front.wait_open("ODREDI PERIOD");
    ASSERT_NE(dialog, 0u);
    ui::input_press(dialog, kPeriodOk);
    const uint64_t list = front.wait_open(kCaption);
    ASSERT_NE(list, 0u);
    totals = control_text(front.last_view(kCaption), kRegisterTotals);
    ui::input_press(list, kRegisterClose);
  });
  const std::vector<std::string> shown = front.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(": ", 0), 0u) << shown[0];  // no caption
  EXPECT_NE(shown[0].find(" #A "), std::string::npos) << shown[0];
  EXPECT_EQ(totals, "Ukupno: 0.00   0.00   0.00");
  std::string message;
  EXPECT_EQ(create_register_table(&message), 0) << message;
  EXPECT_EQ(drop_register_table(), 0);
  ASSERT_EQ(bransk::NAZIVI.create(), 0) << Vel$FILEERRORMSG();
}

// A source table that cannot be opened: its message, no list, and the work table
// made for the run is removed again.
TEST_P(RegisterWindow, UnopenableSourceKeepsTheListShutAndRemovesTheWorkTable) {
  bransk::ARTIKLI.close();
  ASSERT_EQ(bransk::ARTIKLI.remove(), 0) << Vel$FILEERRORMSG();
  startup_test::with_user(BrowseVUREK, [&] {
    const uint64_t dialog = front.wait_open("ODREDI PERIOD");
    ASSERT_NE(dialog, 0u);
    ui::input_press(dialog, kPeriodOk);
    ASSERT_TRUE(front.wait_messages(1));
  });
  EXPECT_EQ(front.last_view(kCaption).id, 0u);
  ASSERT_EQ(front.messages().size(), 1u);
  EXPECT_NE(front.messages()[0].find("ARTIKLI"), std::string::npos) << front.messages()[0];
  std::string message;
  EXPECT_EQ(create_register_table(&message), 0) << message;
  EXPECT_EQ(drop_register_table(), 0);
  ASSERT_EQ(bransk::ARTIKLI.create(), 0) << Vel$FILEERRORMSG();
}

TEST_P(RegisterWindow, CancelledPeriodOpensNothingAndMakesNothing) {
  startup_test::with_user(BrowseVUREK, [&] {
    const uint64_t dialog = front.wait_open("ODREDI PERIOD");
    ASSERT_NE(dialog, 0u);
    ui::input_press(dialog, kPeriodCancel);
  });
  EXPECT_EQ(front.last_view(kCaption).id, 0u);
  EXPECT_EQ(front.last_view("Executing query...").id, 0u);
  std::string message;
  EXPECT_EQ(create_register_table(&message), 0) << message;  // no table was left
  EXPECT_EQ(drop_register_table(), 0);
}

// A warehouse that does not exist runs the look-up; a cancelled look-up keeps the
// dialog open on the entry, a completed one puts the chosen code in.
int lookup_response = bransk::kRequestCancelled;
int lookup_calls = 0;
int test_lookup() {
  ++lookup_calls;
  EXPECT_EQ(bransk::GLOBALREQUEST(), bransk::kSelectRecord);
  if (lookup_response == bransk::kRequestCompleted)
    vel::set_cstring_field(bransk::MAGACINI->sifra, sizeof bransk::MAGACINI->sifra, "001");
  return lookup_response;
}

TEST_P(RegisterWindow, UnknownWarehouseGoesToTheLookUp) {
  set_warehouse_lookup(test_lookup);
  const struct {
    int response;
    const char* want;
    int want_result;
  } cases[] = {{bransk::kRequestCancelled, "999", bransk::kRequestCancelled},
               {bransk::kRequestCompleted, "001", bransk::kRequestCompleted}};
  for (const auto& c : cases) {
    lookup_response = c.response;
    lookup_calls = 0;
    int result = 0;
    startup_test::with_user([&] { result = OdrediPeriodMag(); }, [&] {
      const uint64_t dialog = front.wait_open("ODREDI PERIOD");
      ASSERT_NE(dialog, 0u);
      ui::input_focus(dialog, kPeriodWarehouse);
      ui::input_text(dialog, kPeriodWarehouse, "999");
      ui::input_key(dialog, ui::key::Tab);
      ui::input_press(dialog, c.response == bransk::kRequestCompleted ? kPeriodOk : kPeriodCancel);
    });
    EXPECT_EQ(lookup_calls, 1);
    EXPECT_EQ(result, c.want_result);
    EXPECT_EQ(std::string(vel::clip({MAGACIN, sizeof MAGACIN})), c.want);
  }
}

TEST(RegisterWarehouseCode, TypedCodesBecomeThreeDigits) {
  const struct {
    const char* typed;
    const char* want;
  } cases[] = {{"", ""}, {"   ", ""}, {"1", "001"}, {" 12", "012"}, {"123", "123"},
               {"0", "000"}, {"007", "007"}, {"A1", "A1"}};
  for (const auto& c : cases) EXPECT_EQ(normalised_warehouse(c.typed), c.want) << "'" << c.typed << "'";
}

BRANSK_BACKEND_TESTS(RegisterWindow);

}  // namespace
}  // namespace zok
