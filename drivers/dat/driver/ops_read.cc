// Reading: SET, NEXT, PREVIOUS, SKIP, GET, REGET, RESET, POSITION, POINTER, BOF, EOF,
// and the saved read states.
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "drivers/common/drv_helpers.h"
#include "drivers/dat/bytes.h"
#include "drivers/dat/driver/ops.h"
#include "drivers/dat/memo.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"

namespace vel::dat {

// A passing status returns value unchanged. A failure sets the file error, turning a short read
// into an invalid data file, and adds the detail text under the same code. Ops 2 and 14 then
// return 1 instead of value, so for example EOF (14) reads as true after an error.
intptr_t report(DrvCall& c, const Status& st, intptr_t value) {
  if (st.ok()) return value;
  const int code = st.code == kShortRead ? kInvalidDataFile : st.code;
  DFSeterror(c.file, code);
  if (!st.detail.empty()) Vel$setfileerror(std::to_string(code).c_str(), st.detail.c_str());
  return (c.op == 2 || c.op == 14) ? 1 : value;
}

// Maps the 1-based declared key c.arg->key to a stored key index. A negative result has already
// been reported as an invalid key file, with the declared number as detail, so callers only need
// to stop.
int stored_key_of(DrvCall& c, DatFile& f) {
  const int k = f.table.stored_key(c.arg->key - 1);
  if (k < 0) report(c, Status(kInvalidKeyFile, std::to_string(c.arg->key)));
  return k;
}

// Finds the buffer of the first memo that is not a blob, or null when every memo is a blob or
// there are none.
char* memo_buffer(DatFile& f) {
  for (int m = 0; m < f.fcb->memo_count; ++m)
    if (!f.fcb->memos[m].is_blob) return f.fcb->memos[m].buffer;
  return nullptr;
}

DatMemoExt* memo_ext(DatFile& f) {
  // The extension array is indexed like f.fcb->memos, so the entry returned belongs to the same
  // text memo that memo_buffer picks.
  auto* ext = static_cast<DatMemoExt*>(f.state->base.memo_ext);
  for (int m = 0; ext && m < f.fcb->memo_count; ++m)
    if (!f.fcb->memos[m].is_blob) return ext + m;
  return nullptr;
}

// Records a CRC-16 of the memo buffer as it now stands, so that changed_memo can skip rewriting an
// unchanged memo on PUT.
void note_memo_crcs(DatFile& f) {
  char* buf = memo_buffer(f);
  DatMemoExt* ext = memo_ext(f);
  if (!buf || !ext || !f.schema.has_memo) return;
  ext->crc = crc16(buf, f.schema.memo.size);
  ext->valid = 1;
}

namespace {

// A holding read met a record held by another program: wait (outside the update
// lock) until it is released, the wait has passed (43), or - with a recover time -
// it stayed held that long by a program that is gone.
Status wait_for_hold(DatFile& f, uint32_t recno, uint8_t* status) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // When the holder is gone, the wait ends without error but status still shows the hold; the
    // caller rereads the record and then takes the hold itself.
    if (!f.table.held_by_live_program(recno)) return {};  // its program stopped
    const auto waited =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // A negative hold_wait waits without limit. With hold_wait 5, the first check after 5 seconds
    // returns kRecordHeld.
    if (f.hold_wait >= 0 && waited >= f.hold_wait) return Status(kRecordHeld);
    // The transaction is ended before each 50 ms sleep so the holder can get in to release the
    // record, and it is reopened for writing before the status is reread.
    f.table.end({});
    sleep_ms(50);
    DAT_TRY(f.table.begin(true));
    uint32_t link;
    DAT_TRY(f.table.read_status(recno, status, &link));
    if (!(*status & kRecHeld)) return {};
  }
}

}  // namespace

// missing is the code returned for a deleted record: the sequential reads pass kRecordNotAvailable
// and GET passes kRecordNotFound. The record is read into a local copy first, so the caller's
// buffer is untouched on failure.
Status read_record(DatFile& f, uint32_t recno, int missing) {
  std::vector<uint8_t> rec(f.schema.record_length);
  uint8_t status;
  uint32_t memo;
  DAT_TRY(f.table.read(recno, &status, &memo, rec.data()));
  if ((status & kRecDeleted) && !f.ignore_status) return Status(missing);
  // A hold is only taken when HOLD was requested and the file is not read-only. A record this file
  // already holds (f.held) never waits.
  const bool hold = f.hold_pending && !f.table.mode().read_only;
  if (hold && (status & kRecHeld) && recno != f.held) {
    f.hold_pending = false;  // the request is used up, whatever the outcome
    Status held = wait_for_hold(f, recno, &status);
    if (!held.ok()) return held;
    // The pending request is restored so the hold below is taken, and the record is reread because
    // it may have changed while waiting.
    f.hold_pending = true;
    DAT_TRY(f.table.read(recno, &status, &memo, rec.data()));
  }
  memcpy(f.fcb->record, rec.data(), rec.size());
  char* mb = memo_buffer(f);
  // nomemo_read remembers whether this read skipped the memo, so a later PUT will not write a
  // stale memo buffer. NOMEMO is cleared after every read, so it applies to one read only.
  f.nomemo_read = f.nomemo;
  if (mb && f.schema.has_memo && !f.nomemo) {
    DAT_TRY(f.table.read_memo(memo, mb));
    note_memo_crcs(f);
  }
  f.nomemo = false;
  f.current = recno;
  f.current_status = status;
  if (hold) {
    // One record is held per file: the previous hold is cleared before the new one is set, and the
    // result of clearing that status bit is ignored.
    if (f.held && f.held != recno) {
      f.table.set_status_bits(f.held, 0, kRecHeld);
      f.table.note_hold(f.held, false);
    }
    DAT_TRY(f.table.set_status_bits(recno, kRecHeld, 0));
    f.table.note_hold(recno, true);
    f.held = recno;
    f.hold_pending = false;
  }
  // WATCH copies the record bytes just read; watch_check compares that copy against the file at
  // the next PUT.
  f.watched = f.watch_pending;
  if (f.watched) f.watch_copy = rec;
  f.watch_pending = false;
  return {};
}

namespace {

// The key value of the record buffer for stored key k.
std::vector<uint8_t> buffer_value(DatFile& f, int k) {
  std::vector<uint8_t> v(f.table.layout().keys[k].key_length);
  f.table.encode(k, reinterpret_cast<const uint8_t*>(f.fcb->record), v.data());
  return v;
}

// Changes the sequence to key order. The tree status is returned so that a failure while building
// the index is reported by SET.
Status set_key_start(DatFile& f, int k, int declared) {
  f.seq = SeqKind::kKey;
  f.seq_key = k;
  f.seq_declared = declared;
  BTree* t;
  return f.table.tree(k, &t);  // an index is built on first use
}

// Record-number order: the record number the next (forward) or previous read would
// take from the position, 0 when there is none. Deleted slots are passed unless
// ignore status is on.
Status find_file_step(DatFile& f, bool forward, uint32_t* found) {
  *found = 0;
  const Header& h = f.table.header();
  // With ignore status the range is every slot from 1 to h.slots; otherwise it is the live range.
  // A low bound of 0 means no record is available.
  const uint32_t lo = f.ignore_status ? 1 : h.low_live, hi = f.ignore_status ? h.slots : h.high_live;
  int64_t r = 0;
  switch (f.file_pos) {
    case FilePos::kStart: r = forward ? lo : hi; break;
    // For a pending position, for example SET to record 7 with live records 3..10, both directions
    // start at 7; SET to 1 starts a forward read at 3.
    case FilePos::kPending: r = forward ? std::max<int64_t>(f.file_recno, lo) : std::min<int64_t>(f.file_recno, hi); break;
    case FilePos::kAt: r = static_cast<int64_t>(f.file_recno) + (forward ? 1 : -1); break;
    // From past the end, a forward step starts at hi+1 and finds nothing, while a backward step
    // starts at hi. From before the start, a backward step starts at 0 and finds nothing.
    case FilePos::kPastEnd: r = forward ? hi + 1 : hi; break;
    case FilePos::kBeforeStart: r = forward ? lo : 0; break;
  }
  // r is 64-bit, so stepping below 1 or above hi ends the loop instead of wrapping around.
  for (; lo != 0 && r >= lo && r <= hi; r += forward ? 1 : -1) {
    uint8_t status;
    uint32_t link;
    DAT_TRY(f.table.read_status(static_cast<uint32_t>(r), &status, &link));
    if ((status & kRecDeleted) && !f.ignore_status) continue;
    *found = static_cast<uint32_t>(r);
    return {};
  }
  return {};
}

Status step_file(DatFile& f, bool forward) {
  uint32_t r;
  DAT_TRY(find_file_step(f, forward, &r));
  if (r == 0) {
    // When nothing is found the position moves to that end, so a NEXT that fails at the end
    // followed by a PREVIOUS reads hi. The position only moves to a record after that record was
    // read successfully.
    f.file_pos = forward ? FilePos::kPastEnd : FilePos::kBeforeStart;
    return Status(kRecordNotAvailable);
  }
  DAT_TRY(read_record(f, r, kRecordNotAvailable));
  f.file_pos = FilePos::kAt;
  f.file_recno = r;
  return {};
}

Status step_key(DatFile& f, bool forward) {
  BTree* t;
  DAT_TRY(f.table.tree(f.seq_key, &t));
  // Entries whose record is deleted are skipped. After slots+2 entries the loop gives up and
  // reports the index as bad under the declared key number.
  for (uint32_t guard = 0; guard <= f.table.header().slots + 1; ++guard) {
    const uint8_t* e;
    DAT_TRY(forward ? f.cursor.next(*t, &e) : f.cursor.prev(*t, &e));
    if (!e) return Status(kRecordNotAvailable);
    Status st = read_record(f, get32(e), kRecordNotAvailable);
    if (st.code == kRecordNotAvailable) continue;  // a stale entry: skip it
    return st;
  }
  return Status(kInvalidKeyFile, std::to_string(f.seq_declared));
}

}  // namespace

intptr_t op_set(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  Status st = f.table.begin(false);
  if (st.ok()) {
    switch (c.op) {
      // 41 starts from the first record in file order. 43 starts from the record number in the
      // argument, and 63 from a 4-byte position string such as POSITION 61 produces. A negative
      // number is clamped to 0, which a forward read treats as the low bound.
      case 41: f.seq = SeqKind::kFile; f.file_pos = FilePos::kStart; break;
      case 43:
      case 63: {
        f.seq = SeqKind::kFile;
        f.file_pos = FilePos::kPending;
        int64_t n = c.op == 43 ? c.arg->number : 0;
        if (c.op == 63) n = c.str[0].size() >= 4 ? get32(reinterpret_cast<const uint8_t*>(c.str[0].data())) : 0;
        f.file_recno = static_cast<uint32_t>(std::max<int64_t>(n, 0));
        break;
      }
      default: {
        const int k = stored_key_of(c, f);
        // The error was already reported by stored_key_of, so the transaction is closed and 0 is
        // returned.
        if (k < 0) return f.table.end({}), 0;
        st = set_key_start(f, k, c.arg->key);
        if (!st.ok()) break;
        const KeyLayout& kl = f.table.layout().keys[k];
        // 44 starts at the first key. 42 and 45 start at the key value of the record buffer with
        // record number 0, and 47 starts there with the argument's record number, raised to at
        // least 1.
        if (c.op == 44) {
          f.cursor.start();
        } else if (c.op == 42 || c.op == 45) {
          auto v = buffer_value(f, k);
          f.cursor.start_at(v.data(), v.size(), 0);
        } else if (c.op == 47) {
          auto v = buffer_value(f, k);
          f.cursor.start_at(v.data(), v.size(), static_cast<uint32_t>(std::max(c.arg->number, 1)));
        } else if (c.op == 46) {
          BTree* t;
          st = f.table.tree(k, &t);
          KeyPos pos;
          bool found = false;
          // 46 uses a 1-based entry number. A number past the last entry puts the cursor at the
          // end, and a number of 0 or less puts it at the start.
          if (st.ok() && c.arg->number > 0) st = t->nth(static_cast<uint64_t>(c.arg->number - 1), &pos, &found);
          const uint8_t* e = nullptr;
          if (st.ok() && found) st = t->entry_at(pos, &e);
          if (e) {
            f.cursor.start_at(e + kRecnoSize, kl.key_length, get32(e));
          } else if (st.ok() && c.arg->number > 0) {
            f.cursor.end();  // past the last entry
          } else {
            f.cursor.start();
          }
        } else {  // 64: RESET in key order from a position
          const std::string_view p = c.str[0];
          // 64 expects the record number followed by the encoded key, as POSITION 62 produces;
          // anything shorter is an invalid parameter.
          if (p.size() < kRecnoSize + kl.key_length) {
            st = Status(kInvalidParameter);
          } else {
            f.cursor.start_at(reinterpret_cast<const uint8_t*>(p.data()) + kRecnoSize, kl.key_length,
                              get32(reinterpret_cast<const uint8_t*>(p.data())));
          }
        }
      }
    }
  }
  return report(c, f.table.end(st));
}

intptr_t op_sequential(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (f.seq == SeqKind::kNone) return report(c, Status(kRecordNotAvailable));
  int64_t count = 1;
  // 24 steps forward and any other op steps backward, except 49 (SKIP), where the sign of the
  // value picks the direction and its size the count. SKIP -3 makes three backward steps, and SKIP
  // 0 makes none. The loop stops at the first error.
  bool forward = c.op == 24;
  if (c.op == 49) {
    count = c.arg->value;
    forward = count > 0;
    count = count < 0 ? -count : count;
  }
  // The transaction is a write transaction only when a hold is pending, because read_record then
  // sets status bits.
  Status st = f.table.begin(f.hold_pending && !f.table.mode().read_only);
  for (int64_t i = 0; st.ok() && i < count; ++i)
    st = f.seq == SeqKind::kFile ? step_file(f, forward) : step_key(f, forward);
  return report(c, f.table.end(st));
}

intptr_t op_get(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  // GET with record 0 reads nothing: it clears the current record and releases any hold.
  if (c.op == 16 && c.arg->value == 0) {
    if (f.held) f.table.set_status_bits(f.held, 0, kRecHeld), f.table.note_hold(f.held, false);
    f.held = 0;
    f.current = 0;
    return 0;
  }
  Status st = f.table.begin(f.hold_pending && !f.table.mode().read_only);
  if (st.ok()) {
    if (c.op == 16 || c.op == 66 || c.op == 67) {
      int64_t r = c.arg->value;
      if (c.op != 16) r = c.str[0].size() >= 4 ? get32(reinterpret_cast<const uint8_t*>(c.str[0].data())) : 0;
      // Record numbers outside 1..slots are rejected as not found without reading.
      st = r < 1 || r > f.table.header().slots ? Status(kRecordNotFound)
                                                 : read_record(f, static_cast<uint32_t>(r), kRecordNotFound);
    } else {
      const int k = stored_key_of(c, f);
      BTree* t = nullptr;
      if (k < 0) st = Status(kInvalidKeyFile, std::to_string(c.arg->key));
      if (st.ok()) st = f.table.tree(k, &t);
      const uint8_t* e = nullptr;
      KeyPos pos;
      if (st.ok() && c.op == 15) {
        auto v = buffer_value(f, k);
        // 15 seeks to the first entry at or after the buffer's key value and accepts it only when
        // the key bytes match exactly. Other key ops fetch the 1-based entry number in the
        // argument.
        st = t->seek(v.data(), 0, false, &pos);
        if (st.ok()) st = t->entry_at(pos, &e);
        if (e && memcmp(e + kRecnoSize, v.data(), v.size()) != 0) e = nullptr;
      } else if (st.ok()) {
        bool found = false;
        if (c.arg->number > 0) st = t->nth(static_cast<uint64_t>(c.arg->number - 1), &pos, &found);
        if (st.ok() && found) st = t->entry_at(pos, &e);
      }
      if (st.ok()) st = e ? read_record(f, get32(e), kRecordNotFound) : Status(kRecordNotFound);
    }
  }
  return report(c, f.table.end(st));
}

intptr_t op_position(DrvCall& c, DatFile& f) {
  // Only 61 and 62 push a reply; the other ops return their result directly.
  const bool pushes = c.op == 61 || c.op == 62;
  auto push = [&](const std::string& s) { if (pushes) Vel$PushString(s.data(), static_cast<uint32_t>(s.size())); };
  // 73 returns the declared key number of a key-order sequence, or 0 in file order.
  if (c.op == 73) return f.seq == SeqKind::kKey ? f.seq_declared : 0;
  if (!f.is_open() || f.current == 0) {
    push("");
    // With no current record, the reply is empty, and only 61 on a closed file raises an error.
    return f.is_open() || c.op != 61 ? 0 : report(c, Status(kFileNotOpen));
  }
  if (c.op == 27) return f.current;
  if (c.op == 61) {  // file order: the record number alone, whatever key is current
    std::string recno(kRecnoSize, '\0');
    put32(reinterpret_cast<uint8_t*>(recno.data()), f.current);
    push(recno);
    return 0;
  }
  const int k = stored_key_of(c, f);
  if (k < 0) return push(""), 0;
  const KeyLayout& kl = f.table.layout().keys[k];
  // The entry is the record number followed by the encoded key, the same layout that RESET 64
  // reads back.
  std::string entry(kRecnoSize + kl.key_length, '\0');
  put32(reinterpret_cast<uint8_t*>(entry.data()), f.current);
  f.table.encode(k, reinterpret_cast<const uint8_t*>(f.fcb->record),
                 reinterpret_cast<uint8_t*>(entry.data()) + kRecnoSize);
  if (c.op == 62) {
    push(entry);
    return 0;
  }
  // 28: the 1-based place of the current record in the key's order.
  Status st = f.table.begin(false);
  BTree* t = nullptr;
  if (st.ok()) st = f.table.tree(k, &t);
  KeyPos pos;
  bool found = false;
  uint64_t rank = 0;
  if (st.ok()) st = t->find(reinterpret_cast<const uint8_t*>(entry.data()) + kRecnoSize, f.current, &pos, &found);
  if (st.ok() && found) st = t->rank(pos, &rank);
  st = f.table.end(st);
  if (!st.ok()) return report(c, st);
  // A record not found in the index gives 0; otherwise its rank is made 1-based.
  return found ? static_cast<intptr_t>(rank + 1) : 0;
}

// BOF and EOF: whether a PREVIOUS (BOF) or NEXT (EOF) from the position of the
// sequence would find no record. Nothing moves.
intptr_t op_bof_eof(DrvCall& c, DatFile& f) {
  // A closed file or a file with no sequence counts as being at both ends.
  if (!f.is_open() || f.seq == SeqKind::kNone) return 1;
  const bool forward = c.op == 14;
  Status st = f.table.begin(false);
  bool any = false;
  if (st.ok() && f.seq == SeqKind::kKey) {
    // The cursor is copied so the probe leaves the real position untouched.
    KeyCursor probe = f.cursor;
    BTree* t;
    st = f.table.tree(f.seq_key, &t);
    const uint8_t* e = nullptr;
    if (st.ok()) st = forward ? probe.next(*t, &e) : probe.prev(*t, &e);
    any = e != nullptr;
  } else if (st.ok()) {
    uint32_t r = 0;
    st = find_file_step(f, forward, &r);
    any = r != 0;
  }
  st = f.table.end(st);
  if (!st.ok()) return report(c, st);
  return any ? 0 : 1;
}

namespace {

// A saved read state (98). Handles are checked against the live ones, so a stale or
// foreign handle is an error, never a dangling pointer.
struct SavedState {
  DatFile* owner;
  SeqKind seq;
  int seq_key, seq_declared;
  FilePos file_pos;
  uint32_t file_recno, current;
  KeyCursor cursor;
};

std::mutex& states_mutex() {
  // The mutex and the set are allocated once and never deleted, so no destructor runs at program
  // exit.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_set<SavedState*>& live_states() {
  static auto* s = new std::unordered_set<SavedState*>;
  return *s;
}

// The live state of a handle: 78 when there is none, 47 when it is another file's.
Status find_state(intptr_t handle, const DatFile& f, SavedState** out) {
  // The handle is only dereferenced after it is found in the live set.
  auto* s = reinterpret_cast<SavedState*>(handle);
  std::lock_guard lock(states_mutex());
  if (!live_states().count(s)) return Status(kInvalidParameter);
  if (s->owner != &f) return Status(kInvalidRecordDeclaration);
  *out = s;
  return {};
}

}  // namespace

// Deletes every saved state owned by f; erase returns the next iterator, so the loop stays valid
// while removing.
void free_saved_states(DatFile& f) {
  std::lock_guard lock(states_mutex());
  auto& live = live_states();
  for (auto it = live.begin(); it != live.end();) {
    if ((*it)->owner == &f) {
      delete *it;
      it = live.erase(it);
    } else {
      ++it;
    }
  }
}

intptr_t op_state(DrvCall& c, DatFile& f) {
  if (c.op == 98) {
    // 98 copies the position fields and the key cursor into a new state, and the state's address
    // is the handle returned.
    auto* s = new SavedState{&f, f.seq, f.seq_key, f.seq_declared, f.file_pos, f.file_recno, f.current, f.cursor};
    std::lock_guard lock(states_mutex());
    live_states().insert(s);
    return reinterpret_cast<intptr_t>(s);
  }
  SavedState* s = nullptr;
  Status st = find_state(c.arg->value, f, &s);
  if (!st.ok()) return report(c, st);
  if (c.op == 102) {
    std::lock_guard lock(states_mutex());
    live_states().erase(s);
    delete s;
    return 0;
  }
  // Restoring brings back the position fields only; the record buffer, the held record and the
  // hold and watch requests keep their current values.
  f.seq = s->seq;
  f.seq_key = s->seq_key;
  f.seq_declared = s->seq_declared;
  f.file_pos = s->file_pos;
  f.file_recno = s->file_recno;
  f.current = s->current;
  f.cursor = s->cursor;
  return 0;
}

}  // namespace vel::dat
