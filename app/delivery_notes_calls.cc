// The procedures the delivery-note browse calls, as seams: the sibling module's note
// form and print, and the ear-tag list, each answering "procedure not available" until
// the real one is set.
#include <mutex>
#include <string_view>

#include "app/delivery_notes.h"
#include "app/program.h"
#include "bransk/globals.h"

namespace zok {

namespace {

std::function<void()> not_available(std::string_view name) {
  return [name] {
    GlobalErrors.THROWMESSAGE(bransk::kMsgProcedureNotAvailable, name);
    bransk::GLOBALRESPONSE() = bransk::kRequestCancelled;
  };
}

struct Calls {
  std::mutex mu;
  NoteCalls calls{not_available("UPDATENALOZIOTP"), not_available("ISPISOTPREMNICE"),
                  not_available("BrowseVUUM")};
};

Calls& calls() {
  static Calls c;
  return c;
}

}  // namespace

NoteCalls set_note_calls(NoteCalls next) {
  Calls& c = calls();
  std::lock_guard<std::mutex> lock(c.mu);
  NoteCalls before = c.calls;
  if (next.update) c.calls.update = std::move(next.update);
  if (next.print) c.calls.print = std::move(next.print);
  if (next.ear_tags) c.calls.ear_tags = std::move(next.ear_tags);
  return before;
}

NoteCalls note_calls() {
  Calls& c = calls();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.calls;
}

}  // namespace zok
