// Vel$OLEDIRECTORY: the classes of the class registry into a program's queue.
#include "ole/registry.h"
#include "ole/velole.h"
#include "runtime/core/queue.h"
#include "runtime/core/value.h"

using namespace vel::ole;

namespace {

// Without controls, the insertable classes qualify. With controls, only control classes qualify,
// and server_kind bit 1 selects in-process servers and bit 2 selects 32-bit ones; 3 accepts
// either.
bool qualifies(const ClassEntry& c, bool controls, int32_t server_kind) {
  if (!controls) return c.insertable;
  if (!c.control) return false;
  return ((server_kind & 1) && c.inproc_server) || ((server_kind & 2) && c.inproc_server32);
}

void set_field(vel::Queue* q, int number, const std::string& text) {
  const vel::FieldRef f = q->field(number);
  // A queue without that field simply does not receive the text.
  if (f.address) vel::store_text(f, text);
}

}  // namespace

extern "C" void Vel$OLEDIRECTORY(vel::Queue* queue, int32_t controls, int32_t server_kind) {
  if (!queue) return;
  // Zero means 32-bit in-process servers only.
  if (server_kind == 0) server_kind = 2;
  ClassRegistry r;
  // When the registry cannot be loaded, the queue is left unchanged.
  if (!load_class_registry(class_registry_path(), &r)) return;
  for (const ClassEntry& c : r.classes) {
    if (!qualifies(c, controls != 0, server_kind)) continue;
    set_field(queue, 1, c.name);
    set_field(queue, 2, c.clsid);
    set_field(queue, 3, c.progid);
    queue->add();
  }
}
