// V21$DrvReg, the entry VELMORA and the dispatch of operations.
#include <cstdlib>
#include <cstring>
#include <new>

#include "drivers/common/drv_caps.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/dat/driver/ops.h"

extern "C" intptr_t VELMORA(int operation, Drv_FCB* file, void* argument);

namespace vel::dat {
namespace {

// Runs when the dispatcher gives a control block its state. It makes the DatFile, builds the
// declaration and maps declared fields and keys to stored ones. A declaration that fails still
// yields a DatFile: its status waits in schema_status for OPEN or CREATE, every field's stored
// number stays 0 and the key extensions are left untouched.
int activate(Drv_FCB* fcb, vel::drv::DrvFileBase* base) {
  auto* st = reinterpret_cast<DatState*>(base);
  auto* f = new (std::nothrow) DatFile;
  if (!f) return kNoMemory;
  f->fcb = fcb;
  f->state = st;
  f->trace = std::make_unique<TraceFile>("V21", fcb);
  f->schema_status = declaration_of(fcb, &f->schema);
  f->field_ext.resize(fcb->field_count);
  Layout l;
  if (f->schema_status.ok() && make_layout(f->schema, &l).ok()) {
    for (size_t i = 0; i < f->field_ext.size() && i < l.field_no.size(); ++i)
      f->field_ext[i].stored_no = static_cast<uint16_t>(l.field_no[i]);
    auto* keys = static_cast<DatKeyExt*>(base->key_ext);
    // Each declared key starts as not stored (-1). It then takes the index of the layout key whose
    // declared number matches it.
    for (int k = 0; keys && k < fcb->key_count; ++k) {
      keys[k].stored = -1;
      for (size_t s = 0; s < l.keys.size(); ++s)
        if (l.keys[s].declared == k) keys[k].stored = static_cast<int32_t>(s);
    }
  }
  // The switches are read here and again at OPEN, so they already apply to operations before the
  // first OPEN.
  parse_driver_string(*f, base->driver_string);
  st->file = f;
  return 0;
}

void release(Drv_FCB*, vel::drv::DrvFileBase* base) {
  auto* st = reinterpret_cast<DatState*>(base);
  if (!st->file) return;
  // The held record's held bit is cleared while the table is still open.
  if (st->file->held) st->file->table.set_status_bits(st->file->held, 0, kRecHeld);
  st->file->table.close();
  free_saved_states(*st->file);
  delete st->file;
  st->file = nullptr;
}

intptr_t run(vel::drv::DrvCall& c) {
  DatFile* f = dat_of(c.state);
  // A state without a DatFile, which happens when activation ran out of memory, fails every
  // operation with kNoMemory.
  if (!f) return vel::drv::fail(*vel::dat::driver(), kNoMemory);
  switch (c.op) {
    case 25: case 48: return op_open(c, *f);
    case 10: return op_create(c, *f);
    case 7: return op_close(c, *f);
    case 37: return op_remove(c, *f);
    case 38: return op_rename(c, *f);
    case 9: return op_copy(c, *f);
    case 13: return op_empty(c, *f);
    case 3: case 5: case 6: case 26: case 84: return op_build(c, *f);
    case 32: case 33: case 52: case 95: return op_counts(c, *f);
    case 23: return op_name(c, *f);
    case 29: case 56: return op_write_policy(c, *f);
    case 20: case 21: case 50: return op_lock(c, *f);
    case 8: case 22: case 40: return op_transaction(c, *f);
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 63: case 64:
      return op_set(c, *f);
    case 24: case 31: case 49: return op_sequential(c, *f);
    case 15: case 16: case 17: case 66: case 67: return op_get(c, *f);
    case 27: case 28: case 61: case 62: case 73: return op_position(c, *f);
    case 2: case 14: return op_bof_eof(c, *f);
    case 98: case 99: case 102: return op_state(c, *f);
    case 1: case 4: case 11: case 30: case 51: case 54: case 55: case 59: return op_write(c, *f);
    case 12: case 57: return op_duplicate(c, *f);
    case 18: case 19: case 36: case 58: case 65: return op_hold(c, *f);
    case 82: return op_clear(c, *f);
    case 60: return op_send(c, *f);
    case 71: case 109: return op_property_write(c, *f);
    case 72: case 110: case 86: case 112: return op_property_read(c, *f);
    // These operations are accepted and do nothing.
    case 85: case 111: case 92: case 93: case 104: case 107: return 0;
    // Operation 91 returns the address of the entry function itself.
    case 91: return reinterpret_cast<intptr_t>(&VELMORA);
    default: return vel::drv::fail(*vel::dat::driver(), kNotSupported);
  }
}

}  // namespace

const vel::drv::DrvDriver* driver() {
  // Built once, on the first call; it pairs the registration with the dispatch, activation and
  // release functions.
  static const vel::drv::DrvDriver d{&V21$DrvReg, run, activate, release, nullptr};
  return &d;
}

}  // namespace vel::dat

namespace {

template <size_t N>
constexpr void copy_text(char (&out)[N], const char* text) {
  // Copies at most N characters. The registration is zero-initialised, so a shorter text stays
  // terminated by the zero bytes after it.
  for (size_t i = 0; i < N && text[i]; ++i) out[i] = text[i];
}

DrvReg make_registration() {
  DrvReg r{};
  copy_text(r.name, "Velmora");
  copy_text(r.companion, "VelDATX.DLL");
  copy_text(r.notice, "VelDAT flat-file driver");
  copy_text(r.description, "Velmora 2.1");
  r.entry = &VELMORA;
  r.flags = vel::drv::kDatCapFlags;
  memcpy(r.caps, vel::drv::kDatCapBytes, sizeof r.caps);
  // These sizes tell the dispatcher how much to allocate per field, key, memo and file for the
  // structures declared in dat_file.h.
  r.field_ext_size = sizeof(vel::dat::DatFieldExt);
  r.key_ext_size = sizeof(vel::dat::DatKeyExt);
  r.memo_ext_size = sizeof(vel::dat::DatMemoExt);
  r.state_size = sizeof(vel::dat::DatState);
  r.operations = vel::drv::kDatOperations;
  copy_text(r.setup, "VelDATS.DLL");
  r.factory = nullptr;
  return r;
}

}  // namespace

extern "C" {

// Filled in by make_registration when the library is loaded.
__attribute__((visibility("default"))) DrvReg V21$DrvReg = make_registration();

__attribute__((visibility("default"))) intptr_t VELMORA(int operation, Drv_FCB* file, void* argument) {
  // Hands each call to the common dispatcher, together with this driver's description.
  return vel::drv::dispatch(*vel::dat::driver(), operation, file, argument);
}

// The list-format files of the browses ("Tirrano") are served by the same code.
__attribute__((visibility("default"))) intptr_t TIRRANO(int operation, Drv_FCB* file, void* argument) {
  return VELMORA(operation, file, argument);
}

}  // extern "C"
