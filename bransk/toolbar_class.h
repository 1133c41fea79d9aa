// The frame's toolbar as a browse window takes it: the frame posts Accepted for its
// button (3001 to 3013) to the thread of the active child window (runtime/ui/mdi.h);
// the child's procedure hands the event to its TOOLBARCLASS, which acts on the browse
// it was given.
//
//   TOOLBARCLASS toolbar;
//   toolbar.INIT(brw);                         // after the browse's INIT
//   ... TAKEEVENT: if (toolbar.TAKEEVENT(*window())) return Level::Benign;
//
// What a caller may rely on: first/prior page, prior/next record, next/last page
// scroll the list as its keys do; select, insert, change and delete act as the
// browse's buttons would (nothing when the browse has no such button); "locate"
// puts the focus on the current sort's locator entry (or the list); previous value
// (3012) and help (3013) are not taken, so the window manager and the procedure see
// them.
#pragma once
#include "bransk/browse_class.h"
#include "runtime/ui/window.h"

namespace bransk {

class TOOLBARCLASS {
 public:
  enum Button : int {
    kFirst = 3001, kPriorPage, kPriorRecord, kLocate, kNextRecord, kNextPage, kLast,
    kSelect, kInsert, kChange, kDelete, kPreviousValue, kHelp,
  };
  void INIT(BROWSECLASS& browse) { browse_ = &browse; }
  // True when the event was a toolbar press this class carried out.
  bool TAKEEVENT(vel::ui::Window& window);
  // The same for a button number (a procedure's own menu may call it).
  bool TAKETOOLBAR(vel::ui::Window& window, int button);

 private:
  BROWSECLASS* browse_ = nullptr;
};

}  // namespace bransk
