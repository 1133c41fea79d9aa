/*
 * Holds the installed OLE factory in an atomic: the release store in Vel$SetOleHook pairs with the
 * acquire load in ole_factory().
 */
#include "runtime/ui/ole_hook.h"

#include <atomic>

namespace vel::ui {
namespace {
std::atomic<OleFactory> g_factory{nullptr};
}

OleFactory ole_factory() { return g_factory.load(std::memory_order_acquire); }

}  // namespace vel::ui

extern "C" int32_t Vel$SetOleHook(vel::ui::OleFactory factory) {
  vel::ui::g_factory.store(factory, std::memory_order_release);
  return factory ? 1 : 0;
}
