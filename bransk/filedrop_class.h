// A drop list over a table (a view with its own order and filter): the rows offered
// are read when it opens, and choosing one copies its values into record fields.
//
//   vel::files::View books("KNJIGE", KOTPREM);
//   VIEWMANAGER books_vm;
//   books_vm.INIT(books, &errors);
//   books_vm.ADDSORTORDER(KOTPREM, KOTPREM.key("PO_KNJIZI"));
//   books_vm.SETFILTER("KOT:Knjiga<>99");
//   FILEDROPCLASS drop;
//   drop.INIT(*window(), kBooks, books_vm);
//   drop.ADDFIELD(KOTPREM, "KOT:KNJIGA");                 // the list's field 1
//   drop.ADDFIELD(KOTPREM, "KOT:NAZIVKNJIGE");            // field 2
//   drop.ADDUPDATEFIELD(KOTPREM, "KOT:KNJIGA", notp_knjiga);  // copied on a choice
//   drop.OPEN();
//   ... TAKEEVENT: if (drop.TAKEEVENT()) brw.RESETFROMVIEW();   // a book was chosen
//
// What a caller may rely on:
//   - Only rows that pass the view's filter are offered, in its order; at most
//     kMaxRows of them (a drop list is for small tables).
//   - A choice copies each update pair (source field of the chosen row into the
//     target, converted when their types differ) and TAKEEVENT returns true; the
//     record buffers of the drop's tables are left as they were.
//   - OPEN (and RESETQUEUE) selects the row whose source values equal the targets'.
#pragma once
#include <string_view>
#include <vector>

#include "bransk/captured_rows.h"
#include "bransk/view_manager.h"
#include "runtime/ui/window.h"

namespace bransk {

class FILEDROPCLASS {
 public:
  static constexpr int kMaxRows = 5000;

  void INIT(vel::ui::Window& window, int control, VIEWMANAGER& view);
  void ADDFIELD(vel::files::File& file, std::string_view name);
  void ADDUPDATEFIELD(vel::files::File& file, std::string_view source, vel::FieldRef target);
  int OPEN();           // 0 or the view's error (shown by the view manager)
  int RESETQUEUE();     // reads the rows again
  void KILL();
  // Accepted (or a new selection) of the drop list: true when values were copied.
  bool TAKEEVENT();
  // Copies the values of row `row` (1-based) of the list; false without such a row.
  bool TAKEROW(int64_t row);
  int64_t ROWS() const { return static_cast<int64_t>(rows_.rows.size()); }

 private:
  struct Update {
    int field;  // in rows_ (1-based)
    vel::FieldRef target;
  };
  void select_current();

  vel::ui::Window* window_ = nullptr;
  VIEWMANAGER* view_ = nullptr;
  int control_ = 0;
  std::vector<vel::files::File*> files_;
  std::vector<std::string> names_;  // fields of rows_, in order
  std::vector<Update> updates_;
  CapturedRows rows_;
};

}  // namespace bransk
