// A browse over the delivery notes on the real back ends, shared by the browse tests:
// 1,200 notes in three books over 50 customers, the list window open on the test's
// thread, and helpers that play the user and read what the list shows.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bransk/browse_class.h"
#include "bransk/error_class.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/ui_answers.h"
#include "bransk/view_manager.h"
#include "runtime/files/view.h"
#include "runtime/ui/window.h"

namespace bransk::test {

inline constexpr int kNotes = 1200;
inline constexpr int kCustomers = 50;

// Makes the notes and customers with one statement each (note n: book 1 + n % 3,
// customer 1 + 7n % 50 as five digits, date 80000 + n, description "Opis n").
void fill_notes(Backend b, int notes = kNotes);

class BrowseTest : public BackendTest {
 protected:
  enum { kList = 1, kLocatorEntry, kInsert, kChange, kDelete, kSelect, kBooks };
  static constexpr int kPage = 10;

  void SetUp() override;
  void TearDown() override;

  // The browse's sort orders: 1 by number (a locator typed on the list), 2 by
  // customer (an entry locator and a text step), 3 by number within the book in book_.
  void open_browse();
  // Plays input through the window's accept loop, handing each event to the browse.
  void pump();
  // Numbers of the notes on screen, top to bottom; the selected one.
  std::vector<int> shown();
  int selected();
  std::vector<std::string> customers_shown();

  UiAnswers answers;
  ERRORSTATUSCLASS status;
  ERRORCLASS errors;
  int16_t book_ = 2;
  char locator_text_[6] = {};  // the entry locator's use variable
  STEPSTRINGCLASS customer_step;
  LOCATORCLASS number_locator, customer_locator;
  std::unique_ptr<vel::files::View> view;
  VIEWMANAGER vm;
  BROWSECLASS brw;
  std::unique_ptr<vel::ui::Window> window;
};

}  // namespace bransk::test
