// The copies dialog: OK saves both counts in range, Cancel keeps them unsaved.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/copies.h"
#include "app/program.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "runtime/core/ini.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace zok::startup_test {
namespace {

namespace ui = vel::ui;

class CopiesTest : public StartupTest {
 protected:
  // Hands SetBrojKopija and the caption "Broj kopija" to the fixture's run_window along with the
  // scripted input; the callback gets the window's id, and the returned response is checked
  // against the request constants.
  int run(const std::function<void(uint64_t)>& user) { return run_window(SetBrojKopija, "Broj kopija", user); }
};

TEST_F(CopiesTest, OkForcesTheRangeAndSaves) {
  struct Case {
    const char *documents, *notes;
    int want_documents, want_notes;
  } cases[] = {{"3", "4", 3, 4}, {"7", "0", 1, 1}, {"5", "1", 5, 1}};
  for (const Case& c : cases) {
    // Reset before each case so the previous case's saved counts cannot be what the assertions
    // see.
    BrojKopijaD = 1;
    BrojKopOtp = 2;
    const int response = run([&](uint64_t id) {
      ui::input_text(id, kCopiesDocuments, c.documents);
      ui::input_text(id, kCopiesNotes, c.notes);
      ui::input_press(id, kCopiesOk);
    });
    EXPECT_EQ(response, bransk::kRequestCompleted);
    EXPECT_EQ(BrojKopijaD, c.want_documents) << c.documents;
    EXPECT_EQ(BrojKopOtp, c.want_notes) << c.notes;
    // Each count is saved in kCopiesFile under a section and key that both carry the variable's
    // name.
    EXPECT_EQ(vel::get_ini("BrojKopijaD", "BrojKopijaD", "", kCopiesFile), std::to_string(c.want_documents));
    EXPECT_EQ(vel::get_ini("BrojKopOtp", "BrojKopOtp", "", kCopiesFile), std::to_string(c.want_notes));
  }
}

TEST_F(CopiesTest, CancelKeepsTheValuesButWritesNothing) {
  BrojKopijaD = 9;  // out of range from before
  BrojKopOtp = 2;
  const int response = run([](uint64_t id) {
    ui::input_focus(id, kCopiesNotes);
    ui::input_text(id, kCopiesNotes, "4");
    ui::input_key(id, ui::key::Tab);  // leaves the entry: its variable changes
    ui::input_press(id, kCopiesCancel);
  });
  EXPECT_EQ(response, bransk::kRequestCancelled);
  // 9 comes back as 1 even though Cancel was pressed and that entry was not touched, so the range
  // is forced on this path too.
  EXPECT_EQ(BrojKopijaD, 1);
  EXPECT_EQ(BrojKopOtp, 4);  // the edited value stays in effect
  // Cancel writes no settings file at all, not even the unchanged values.
  EXPECT_FALSE(std::filesystem::exists(file(kCopiesFile)));
}

}  // namespace
}  // namespace zok::startup_test
