// Opening, creating, closing; EMPTY; counts; write policy; LOCK; transactions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "drivers/dat/driver/ops.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/lock.h"
#include "drivers/dat/txlog.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

#pragma weak Vel$activate_drv
#pragma weak Vel$addLogoutFile
#pragma weak Vel$deleteLogoutFile
#pragma weak Vel$getLogoutNumber

namespace vel::dat {
namespace {

// The 1-based number of the file's memo among the declared memos and blobs.
int memo_number(const DatFile& f) {
  // Counts memos the same way declaration_of picks the file's memo: the first declared memo that
  // is not a blob.
  for (int m = 0; m < f.fcb->memo_count; ++m)
    if (!f.fcb->memos[m].is_blob) return m + 1;
  return 0;
}

// A file that differs from its declaration: the trace line when the trace log is on,
// and the keyword as the file's (or the memo's) error.
intptr_t report_mismatch(DrvCall& c, DatFile& f, const Status& st) {
  const Mismatch& mm = f.table.mismatch();
  // The mismatch's keyword names what differs; when it has none, the status detail is used
  // instead.
  const std::string keyword = mm.keyword.empty() ? st.detail : mm.keyword;
  if (!mm.message.empty() && tracing(f)) f.trace->Write(mm.message);
  if (mm.memo) DFSetMemoerror(c.file, kInvalidRecordDeclaration, memo_number(f), keyword.c_str());
  else DFSetFileerror(c.file, kInvalidRecordDeclaration, keyword.c_str());
  // Returns 0, because the file or memo error set above carries the failure.
  return 0;
}

}  // namespace

// Leaves the held record's status bit as it is; callers that release a hold clear that bit first,
// as op_close does.
void forget_position(DatFile& f) {
  f.current = 0;
  f.seq = SeqKind::kNone;
  f.cursor.clear();
  f.held = 0;
  f.hold_pending = false;
}

intptr_t op_open(DrvCall& c, DatFile& f) {
  uint32_t mode = static_cast<uint32_t>(c.arg->value);
  // Mode 0 means 0x40. Low two bits of 0 open read-only, and a high nibble of 4 opens shared: 0x42
  // is shared read-write, while 0x12 is read-write but not shared.
  if (mode == 0) mode = 0x40;
  if (!f.schema_status.ok()) return report(c, f.schema_status);
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  // Read again at each OPEN, so a driver string or owner set by a property write takes effect.
  parse_driver_string(f, driver_string_of(f).c_str());
  f.schema.owner = owner_of(f);
  OpenMode m;
  m.read_only = (mode & 3) == 0;
  m.shared = (mode & 0xF0) == 0x40;
  if (m.shared) f.ignore_status = false;  // only for a file the program has to itself
  m.recover_seconds = f.recover;
  m.ignore_corruptions = f.ignore_corruptions;
  Status st = f.table.open(name, f.schema, m);
  // A file that differs from its declaration goes through report_mismatch instead of being
  // reported as a plain error.
  if (st.code == kInvalidRecordDeclaration) return report_mismatch(c, f, st);
  if (!st.ok()) return report(c, st);
  f.table.set_maintain_header_time(f.maintain_time);
  f.opened_name = f.table.path();
  f.stream = false;
  forget_position(f);
  // Weak symbol: the runtime is told about the open only when it provides Vel$activate_drv.
  if (Vel$activate_drv) Vel$activate_drv(c.file, static_cast<int32_t>(mode));
  return 0;
}

intptr_t op_create(DrvCall& c, DatFile& f) {
  // CREATE needs the create attribute and an acceptable declaration; a file that is open is closed
  // first.
  if (!(c.file->attributes & kAttrCreate)) return report(c, Status(kNoCreateAttribute));
  if (!f.schema_status.ok()) return report(c, f.schema_status);
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  f.schema.owner = owner_of(f);
  return report(c, Table::create(name, f.schema));
}

intptr_t op_close(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return 0;
  // The hold is released while the table is still open, since forget_position only drops the
  // record number.
  if (f.held) f.table.set_status_bits(f.held, 0, kRecHeld);
  forget_position(f);
  return report(c, f.table.close());
}

intptr_t op_empty(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (f.table.mode().shared) return report(c, Status(kExclusiveAccessRequired));
  Status st = f.table.begin(true);
  if (st.ok()) st = f.table.empty();
  forget_position(f);
  return report(c, f.table.end(st));
}

intptr_t op_counts(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  // Every count is read between begin and end; end folds the read's outcome into the returned
  // status.
  Status st = f.table.begin(false);
  intptr_t value = 0;
  if (st.ok()) {
    if (c.op == 33) {
      const int k = stored_key_of(c, f);
      BTree* t = nullptr;
      if (k < 0) st = Status(kInvalidKeyFile, std::to_string(c.arg->key));
      if (st.ok()) st = f.table.tree(k, &t);
      if (st.ok()) value = t->file().header().entries;
    } else if (c.op == 52) {
      uint64_t size = 0;
      st = f.table.file_size(&size);
      value = static_cast<intptr_t>(size);
    } else {
      value = f.table.header().live();
      // Operation 95 compares against the live count: with 10 live records, a value of 5 gives 1
      // and a value of 10 gives 0.
      if (c.op == 95) value = c.arg->value < value ? 1 : 0;
    }
  }
  st = f.table.end(st);
  if (!st.ok()) return report(c, st);
  return value;
}

intptr_t op_name(DrvCall& c, DatFile& f) {
  const std::string name = f.is_open() ? f.opened_name : declared_name(f);
  Vel$PushString(name.data(), static_cast<uint32_t>(name.size()));
  return 0;
}

intptr_t op_write_policy(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (c.op == 56) {
    f.stream = true;
    // Stream mode turns flushing off only for a file opened exclusively; for a shared file it just
    // records the setting.
    return report(c, f.table.mode().shared ? Status{} : f.table.set_flush(false));
  }
  f.stream = false;
  return report(c, f.table.flush());
}

intptr_t op_lock(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (c.op == 50) return report(c, f.table.unlock());
  // LOCK waits while another program holds the file; LOCK with a wait gives up after
  // the given seconds, tracing each refusal.
  for (int waited = 0;; ++waited) {
    Status st = f.table.lock();
    if (st.code != vel::kFileLocked) return report(c, st);
    if (c.op == 21 && tracing(f)) f.trace->Write("Locking failed with error " + std::to_string(st.code));
    // For a LOCK that waits 3 seconds, the refusals at waited 0, 1 and 2 sleep, and the fourth
    // refusal returns the lock error. Operation 20 never gives up.
    if (c.op == 21 && waited >= c.arg->number) return report(c, st);
    sleep_ms(1000);
  }
}

intptr_t op_transaction(DrvCall& c, DatFile& f) {
  Transaction& tx = Transaction::instance();
  if (c.op == 8) return report(c, tx.commit());
  if (c.op == 40) {
    Status st = tx.rollback();
    // A rollback also drops the current record and the sequence.
    forget_position(f);
    return report(c, st);
  }
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (!tx.active()) {
    Status st = tx.begin();
    if (!st.ok()) return report(c, st);
  } else if (tx.has(&f.table)) {
    return report(c, Status(kLogoutActive));
  }
  return report(c, f.table.join_transaction());
}

}  // namespace vel::dat
