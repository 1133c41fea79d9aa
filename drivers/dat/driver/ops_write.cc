// Writing: ADD, APPEND, PUT, DELETE, DUPLICATE; HOLD, RELEASE, WATCH, NOMEMO; CLEAR.
#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "drivers/dat/driver/ops.h"
#include "drivers/dat/memo.h"

#pragma weak Vel$CLEAR

namespace vel::dat {
namespace {

// The memo to write for a PUT: null when it is unchanged since it was read, or when
// the record was read with NOMEMO.
const char* changed_memo(DatFile& f) {
  // A memo is written only when its CRC-16 differs from the one noted at the last read or write.
  char* buf = memo_buffer(f);
  if (!buf || !f.schema.has_memo || f.nomemo_read) return nullptr;
  DatMemoExt* ext = memo_ext(f);
  if (ext && ext->valid && ext->crc == crc16(buf, f.schema.memo.size)) return nullptr;
  return buf;
}

// A duplicate on a known key is reported here with the 1-based declared key number. The status -1
// tells op_write that the error has been reported and must not be reported again.
Status duplicate_error(DrvCall& c, DatFile& f, const Status& st) {
  if (st.code != kDuplicateKey) return st;
  const int k = f.table.last_duplicate_key();
  if (k >= 0) {
    const int declared = f.table.layout().keys[k].declared;
    DFSetKeyerror(c.file, kDuplicateKey, declared + 1, "DUP");
    return Status(-1);  // reported
  }
  return st;
}

// A hold by another program blocks the write only while that program is alive. Ignore status
// bypasses both the hold check and the deleted check.
Status check_current(DatFile& f) {
  if (f.current == 0) return Status(kRecordNotAvailable);
  uint8_t status;
  uint32_t link;
  DAT_TRY(f.table.read_status(f.current, &status, &link));
  if ((status & kRecHeld) && f.current != f.held && !f.ignore_status &&
      f.table.held_by_live_program(f.current))
    return Status(kAccessDenied, "held");
  if ((status & kRecDeleted) && !f.ignore_status) return Status(kRecordNotAvailable);
  return {};
}

// Compares the full record bytes now in the file with the copy taken by the watched read; the memo
// is not compared.
Status watch_check(DatFile& f) {
  if (!f.watched) return {};
  std::vector<uint8_t> now(f.schema.record_length);
  uint8_t status;
  uint32_t memo;
  DAT_TRY(f.table.read(f.current, &status, &memo, now.data()));
  return now == f.watch_copy ? Status{} : Status(kRecordChanged);
}

}  // namespace

intptr_t op_write(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  Status st = f.table.begin(true);
  const auto* rec = reinterpret_cast<const uint8_t*>(c.file->record);
  if (st.ok()) {
    switch (c.op) {
      // 1 and 51 add the record with its keys, and 4 and 59 add it without them. The new record's
      // memo was just written, so nomemo_read is cleared and the CRC noted.
      case 1: case 51: case 4: case 59: {
        uint32_t r = 0;
        const bool keys = c.op == 1 || c.op == 51;
        st = duplicate_error(c, f, f.table.add(rec, memo_buffer(f), keys, &r));
        if (st.ok()) {
          f.current = r;
          f.nomemo_read = false;
          note_memo_crcs(f);
        }
        break;
      }
      case 30: case 55: case 54: {
        // 54 takes the record number from the argument and makes it the current record before the
        // checks.
        if (c.op == 54) f.current = static_cast<uint32_t>(c.arg->value);
        st = check_current(f);
        if (st.ok()) st = watch_check(f);
        if (st.ok()) st = duplicate_error(c, f, f.table.put(f.current, rec, changed_memo(f), f.ignore_status));
        if (st.ok()) {
          note_memo_crcs(f);
          // The watch is used up by one successful PUT, so a second PUT is not checked.
          f.watched = false;
        }
        break;
      }
      case 11: {
        st = check_current(f);
        if (st.ok()) st = f.table.remove(f.current);
        // Deleting the held record also forgets the hold.
        if (st.ok() && f.held == f.current) {
          f.table.note_hold(f.held, false);
          f.held = 0;
        }
        break;
      }
    }
  }
  st = f.table.end(st);
  if (st.code == -1) return 0;  // already reported
  return report(c, st);
}

intptr_t op_duplicate(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  int only = -1;
  // 57 checks a single key; if that key is invalid, the error is already reported and 0 is
  // returned. The reply is 1 when the record would duplicate a key.
  if (c.op == 57 && (only = stored_key_of(c, f)) < 0) return 0;
  Status st = f.table.begin(false);
  int k = -1;
  if (st.ok()) st = f.table.duplicate(reinterpret_cast<const uint8_t*>(c.file->record), f.current, only, &k);
  st = f.table.end(st);
  if (!st.ok()) return report(c, st);
  return k >= 0 ? 1 : 0;
}

intptr_t op_hold(DrvCall& c, DatFile& f) {
  switch (c.op) {
    case 18: case 19:
      f.hold_pending = true;
      // 18 waits for a held record without limit (-1), while 19 waits the argument's number of
      // seconds, clamped at 0.
      f.hold_wait = c.op == 19 ? std::max(c.arg->number, 0) : -1;
      return 0;
    case 58:
      // WATCH is only armed for a file open in shared mode.
      f.watch_pending = f.is_open() && f.table.mode().shared;
      return 0;
    case 65:
      f.nomemo = true;
      return 0;
    default: {  // 36 RELEASE
      f.hold_pending = false;
      if (!f.is_open() || f.held == 0) return 0;
      Status st = f.table.begin(true);
      if (st.ok()) st = f.table.set_status_bits(f.held, 0, kRecHeld);
      // The hold is forgotten even when clearing the status bit fails, and that failure is then
      // reported.
      f.table.note_hold(f.held, false);
      f.held = 0;
      return report(c, f.table.end(st));
    }
  }
}

// CLEAR: the record buffer by the runtime (its declaration knows every field), the
// memo buffers here: blanks, and zero bytes for a binary memo cleared with 0.
intptr_t op_clear(DrvCall& c, DatFile& f) {
  const auto how = static_cast<int32_t>(c.arg->value);
  if (Vel$CLEAR) {
    Vel$CLEAR(c.file, how);
  } else {  // without the runtime: numbers 0, text blank
    // Without the runtime, the fallback zeroes the buffer and then blanks each string field that
    // fits inside the record.
    memset(c.file->record, 0, c.file->record_length);
    for (const FieldDef& fd : f.schema.fields)
      if (fd.type == Type::String && fd.offset + fd.size <= c.file->record_length)
        memset(c.file->record + fd.offset, ' ', fd.size);
  }
  for (int m = 0; m < c.file->memo_count; ++m) {
    const Drv_MCB& mcb = c.file->memos[m];
    if (mcb.is_blob || !mcb.buffer) continue;
    // A binary memo cleared with 0 is zero-filled, and every other memo is blank-filled.
    memset(mcb.buffer, (mcb.attributes & kFldBinary) && how == 0 ? 0 : ' ', mcb.size);
  }
  return 0;
}

}  // namespace vel::dat
