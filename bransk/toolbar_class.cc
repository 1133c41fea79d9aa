/*
 * Turns an Accepted event whose field is a toolbar button into an action on the browse set by
 * INIT; TAKEEVENT filters by event kind and TAKETOOLBAR does the work.
 */
#include "bransk/toolbar_class.h"

#include "bransk/globals.h"
#include "runtime/ui/events.h"

namespace bransk {

using vel::ui::ListMove;

bool TOOLBARCLASS::TAKEEVENT(vel::ui::Window& window) {
  if (window.event() != vel::ui::ev::Accepted) return false;
  return TAKETOOLBAR(window, window.field());
}

bool TOOLBARCLASS::TAKETOOLBAR(vel::ui::Window& window, int button) {
  // The range ends at kDelete, so previous value and help return false; before INIT nothing is
  // taken either.
  if (!browse_ || button < kFirst || button > kDelete) return false;
  switch (button) {
    case kFirst: browse_->SCROLL(ListMove::Top); break;
    case kPriorPage: browse_->SCROLL(ListMove::PageUp); break;
    case kPriorRecord: browse_->SCROLL(ListMove::LineUp); break;
    case kNextRecord: browse_->SCROLL(ListMove::LineDown); break;
    case kNextPage: browse_->SCROLL(ListMove::PageDown); break;
    case kLast: browse_->SCROLL(ListMove::Bottom); break;
    case kLocate: {
      const int entry = browse_->LOCATORENTRY();
      // A zero locator entry (the current sort has none) puts the focus on the list control
      // instead.
      window.select(entry ? entry : browse_->control());
      break;
    }
    case kSelect: browse_->SELECT(); break;
    case kInsert: browse_->BUTTON(kInsertRecord); break;
    case kChange: browse_->BUTTON(kChangeRecord); break;
    case kDelete: browse_->BUTTON(kDeleteRecord); break;
  }
  return true;
}

}  // namespace bransk
