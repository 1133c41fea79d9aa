// Table: reading and writing records with key maintenance.
#include <cstring>

#include "drivers/dat/bytes.h"
#include "drivers/dat/keycodec.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/table.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

// Only these four field types go through code-page conversion.
bool is_text(Type t) {
  return t == Type::String || t == Type::CString || t == Type::PString || t == Type::AString;
}

}  // namespace

// Converts each stored text field in place from cp1250 to cp852. A field that would run past the
// record is skipped. For example, offset 30 with size 10 in a 38-byte record gives 40 > 38.
void Table::text_to_oem(uint8_t* rec) const {
  for (int f : layout_.stored) {
    const FieldDef& fd = schema_.fields[f];
    if (is_text(fd.type) && fd.offset + fd.size <= schema_.record_length)
      cp1250_to_cp852(reinterpret_cast<char*>(rec + fd.offset), fd.size);
  }
}

// Conversion comes before scrambling, and from_disk undoes them in reverse order. This is needed
// because scrambling covers the converted bytes.
void Table::to_disk(uint8_t* rec) const {
  if (schema_.oem) text_to_oem(rec);
  if (header_.attributes & kFileEncrypted) scramble(rec, schema_.record_length, key_);
}

void Table::from_disk(uint8_t* rec) const {
  if (header_.attributes & kFileEncrypted) scramble(rec, schema_.record_length, key_);
  if (schema_.oem)
    for (int f : layout_.stored) {
      const FieldDef& fd = schema_.fields[f];
      if (is_text(fd.type) && fd.offset + fd.size <= schema_.record_length)
        cp852_to_cp1250(reinterpret_cast<char*>(rec + fd.offset), fd.size);
    }
}

// Reads only the slot prefix. For a live slot, the four bytes are the memo pointer; remove()
// overwrites them with the next link of the deleted chain.
Status Table::read_status(uint32_t recno, uint8_t* status, uint32_t* link) {
  // Record numbers are 1-based, so 0 or a number past the slot count is not found.
  if (recno == 0 || recno > header_.slots) return Status(kRecordNotFound);
  uint8_t p[kSlotPrefix];
  Status st = data_.read(header_.slot_offset(recno), p, sizeof p);
  if (st.code == kShortRead) return Status(kInvalidDataFile, "slot " + std::to_string(recno));
  DAT_TRY(st);
  *status = p[0];
  *link = get32(p + 1);
  return {};
}

// Reads the whole slot into scratch_, which write_slot also uses. It returns the raw status and
// memo pointer, and the record decoded for the caller.
Status Table::read(uint32_t recno, uint8_t* status, uint32_t* memo, uint8_t* record) {
  if (recno == 0 || recno > header_.slots) return Status(kRecordNotFound);
  scratch_.resize(header_.slot_length);
  Status st = data_.read(header_.slot_offset(recno), scratch_.data(), scratch_.size());
  if (st.code == kShortRead) return Status(kInvalidDataFile, "slot " + std::to_string(recno));
  DAT_TRY(st);
  *status = scratch_[0];
  *memo = get32(scratch_.data() + 1);
  memcpy(record, scratch_.data() + kSlotPrefix, schema_.record_length);
  from_disk(record);
  return {};
}

// With no memo field or no open memo file this succeeds and leaves out unchanged. A text memo of
// an OEM table is converted back after reading.
Status Table::read_memo(uint32_t first, char* out) {
  if (!schema_.has_memo || !memo_.is_open()) return {};
  DAT_TRY(memo_.read(first, out, schema_.memo.size, schema_.memo.binary));
  if (schema_.oem && !schema_.memo.binary) cp852_to_cp1250(out, schema_.memo.size);
  return {};
}

// Builds the whole slot in scratch_ and encodes only that copy, so the caller's record is not
// changed, then writes it in one call.
Status Table::write_slot(uint32_t recno, uint8_t status, uint32_t memo, const uint8_t* record) {
  scratch_.resize(header_.slot_length);
  scratch_[0] = status;
  put32(scratch_.data() + 1, memo);
  memcpy(scratch_.data() + kSlotPrefix, record, schema_.record_length);
  to_disk(scratch_.data() + kSlotPrefix);
  return data_.write(header_.slot_offset(recno), scratch_.data(), scratch_.size());
}

// An OEM table's key is encoded from a converted copy of the record, so the caller's record stays
// in cp1250.
void Table::encode(int k, const uint8_t* record, uint8_t* out) const {
  if (!schema_.oem) return encode_key(layout_.keys[k], record, out);
  // An OEM table's keys are made from its text as the file stores it.
  std::vector<uint8_t> stored(record, record + schema_.record_length);
  text_to_oem(stored.data());
  encode_key(layout_.keys[k], stored.data(), out);
}

// A record belongs to every key except one that excludes nulls when its value for that key is
// null.
bool Table::keyed(int k, const uint8_t* record) const {
  const KeyLayout& kl = layout_.keys[k];
  return !(kl.exclude_nulls && key_is_null(kl, record));
}

// Checks each unique, non-index key, or only only_key when that is >= 0, for an entry with the
// same value under another record number. except is the caller's own record, and 0 in add() since
// record numbers start at 1. *key is the first clashing key, or -1 when there is none.
Status Table::duplicate(const uint8_t* record, uint32_t except, int only_key, int* key) {
  *key = -1;
  uint8_t value[kPageSize];
  for (int k = 0; k < key_count(); ++k) {
    const KeyLayout& kl = layout_.keys[k];
    if ((only_key >= 0 && k != only_key) || kl.index || kl.duplicates || !keyed(k, record)) continue;
    BTree* t;
    DAT_TRY(tree(k, &t));
    encode(k, record, value);
    bool dup = false;
    DAT_TRY(t->has_other(value, except, &dup));
    if (dup) {
      *key = k;
      return {};
    }
  }
  return {};
}

// Inserts the record into every non-index key it belongs to, stopping at the first error.
Status Table::insert_keys(uint32_t recno, const uint8_t* record, int failed_upto) {
  uint8_t value[kPageSize];
  for (int k = 0; k < key_count(); ++k) {
    if (layout_.keys[k].index || !keyed(k, record)) continue;
    BTree* t;
    DAT_TRY(tree(k, &t));
    encode(k, record, value);
    DAT_TRY(t->insert(value, recno));
  }
  (void)failed_upto;
  return {};
}

// Uniqueness is checked before anything is written. The slot is then taken from the deleted chain
// when the file reclaims space, or appended. On failure the in-memory header returns to its
// snapshot.
Status Table::add(const uint8_t* record, const char* memo, bool with_keys, uint32_t* recno) {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  if (with_keys) {
    int k;
    DAT_TRY(duplicate(record, 0, -1, &k));
    if (k >= 0) {
      dup_key_ = k;
      return Status(kDuplicateKey, std::to_string(layout_.keys[k].position));
    }
  }
  const Header saved = header_;
  uint32_t r;
  // The head of the chain must be a deleted slot whose link stays within the slot count. For
  // example, with the chain 7→3→0, slot 7 is reused and 3 becomes the head.
  if ((header_.attributes & kFileReclaim) && header_.chain_head != 0) {
    r = header_.chain_head;
    uint8_t status;
    uint32_t link;
    DAT_TRY(read_status(r, &status, &link));
    if (!(status & kRecDeleted) || link > header_.slots)
      return Status(kInvalidDataFile, "deleted chain at " + std::to_string(r));
    header_.chain_head = link;
    --header_.deleted;
  } else {
    // The slot count grows by one and the record goes just past the old last slot.
    r = ++header_.slots;
  }
  Status st;
  uint32_t first = 0;
  if (schema_.has_memo && memo && memo_.is_open()) {
    // A text memo of an OEM table is converted in a copy of memo.size bytes, leaving the caller's
    // buffer unchanged.
    if (schema_.oem && !schema_.memo.binary) {
      std::string conv(memo, schema_.memo.size);
      cp1250_to_cp852(conv.data(), conv.size());
      st = memo_.write(conv.data(), conv.size(), false, &first);
    } else {
      st = memo_.write(memo, schema_.memo.size, schema_.memo.binary, &first);
    }
  }
  if (st.ok()) st = write_slot(r, kRecNew, first, record);
  if (st.ok() && with_keys) st = insert_keys(r, record);
  // Restoring the snapshot puts back the slot count, the chain head and the deleted count.
  if (!st.ok()) {
    header_ = saved;
    return st;
  }
  // The live bounds widen to include r.
  if (header_.high_live < r) header_.high_live = r;
  if (header_.low_live == 0 || header_.low_live > r) header_.low_live = r;
  *recno = r;
  // The header is written at once when keys changed, in flush mode, when shared, or in a
  // transaction. Otherwise it is only marked dirty, and build() writes it before scanning.
  if (with_keys || flush_ || mode_.shared || in_tx_) return write_header(true);
  header_dirty_ = true;
  return {};
}

// Overwrites record recno, reviving it when it is deleted and revive is set. Only keys whose
// membership or value changed are updated.
Status Table::put(uint32_t recno, const uint8_t* record, const char* memo, bool revive) {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  std::vector<uint8_t> old(schema_.record_length);
  uint8_t status;
  uint32_t first;
  DAT_TRY(read(recno, &status, &first, old.data()));
  const bool was_deleted = status & kRecDeleted;
  if (was_deleted && !revive) return Status(kRecordNotAvailable);
  int dk;
  // The record's own entries are excluded, so rewriting an unchanged unique value is not a clash.
  DAT_TRY(duplicate(record, recno, -1, &dk));
  if (dk >= 0) {
    dup_key_ = dk;
    return Status(kDuplicateKey, std::to_string(layout_.keys[dk].position));
  }
  const Header saved = header_;
  if (was_deleted) {
    // Out of the deleted-slot chain.
    uint32_t prev = 0, cur = header_.chain_head;
    for (uint32_t guard = 0; cur != 0 && cur != recno; ++guard) {
      uint8_t s;
      uint32_t link;
      if (guard > header_.deleted) return Status(kInvalidDataFile, "deleted chain");
      DAT_TRY(read_status(cur, &s, &link));
      prev = cur;
      cur = link;
    }
    uint8_t s;
    uint32_t next;
    DAT_TRY(read_status(recno, &s, &next));
    // prev is 0 when recno is the head, so the head moves to recno's successor.
    if (prev == 0) {
      header_.chain_head = next;
    } else {
      uint8_t ps;
      uint32_t plink;
      DAT_TRY(read_status(prev, &ps, &plink));
      // The predecessor keeps its status byte and now links past recno.
      uint8_t p[kSlotPrefix] = {ps};
      put32(p + 1, next);
      DAT_TRY(data_.write(header_.slot_offset(prev), p, sizeof p));
    }
    --header_.deleted;
    // The link field of a deleted slot held its chain link, not a memo pointer, so no memo is
    // owned.
    first = 0;
  }
  Status st;
  if (memo && schema_.has_memo && memo_.is_open()) {
    st = memo_.release(first);
    if (st.ok()) {
      std::string conv(memo, schema_.memo.size);
      if (schema_.oem && !schema_.memo.binary) cp1250_to_cp852(conv.data(), conv.size());
      st = memo_.write(conv.data(), conv.size(), schema_.memo.binary, &first);
    }
  }
  // Sets the changed bit and clears the deleted bit; the new and held bits are kept.
  const uint8_t new_status = static_cast<uint8_t>((status | kRecChanged) & ~kRecDeleted);
  if (st.ok()) st = write_slot(recno, new_status, first, record);
  bool key_changed = false;
  uint8_t a[kPageSize], b[kPageSize];
  for (int k = 0; st.ok() && k < key_count(); ++k) {
    if (layout_.keys[k].index) continue;
    // A revived slot had no entries, so old_in is false and nothing is erased.
    const bool old_in = !was_deleted && keyed(k, old.data()), new_in = keyed(k, record);
    encode(k, old.data(), a);
    encode(k, record, b);
    // A key is skipped when membership and the first key_length bytes of the value are both
    // unchanged.
    if (old_in == new_in && (!old_in || memcmp(a, b, layout_.keys[k].key_length) == 0)) continue;
    key_changed = true;
    BTree* t;
    st = tree(k, &t);
    bool found;
    if (st.ok() && old_in) st = t->erase(a, recno, &found);
    if (st.ok() && new_in) st = t->insert(b, recno);
  }
  if (!st.ok()) {
    header_ = saved;
    return st;
  }
  if (header_.high_live < recno) header_.high_live = recno;
  if (header_.low_live == 0 || header_.low_live > recno) header_.low_live = recno;
  // The header is written only when something it tracks or a key changed, or when the file keeps
  // times.
  if (key_changed || was_deleted || maintain_time_ || !(header_ == saved)) return write_header(true);
  return {};
}

// Erases the record's key entries, releases its memo, and marks the slot deleted. Its link becomes
// the old chain head, so the slot becomes the new head. The header snapshot is restored if any
// step fails.
Status Table::remove(uint32_t recno) {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  std::vector<uint8_t> old(schema_.record_length);
  uint8_t status;
  uint32_t first;
  DAT_TRY(read(recno, &status, &first, old.data()));
  if (status & kRecDeleted) return Status(kRecordNotAvailable);
  const Header saved = header_;
  uint8_t value[kPageSize];
  Status st;
  for (int k = 0; st.ok() && k < key_count(); ++k) {
    if (layout_.keys[k].index || !keyed(k, old.data())) continue;
    BTree* t;
    st = tree(k, &t);
    encode(k, old.data(), value);
    bool found;
    if (st.ok()) st = t->erase(value, recno, &found);
  }
  if (st.ok() && first && memo_.is_open()) st = memo_.release(first);
  if (st.ok()) {
    uint8_t p[kSlotPrefix];
    p[0] = static_cast<uint8_t>((status | kRecDeleted) & ~kRecHeld);
    put32(p + 1, header_.chain_head);
    st = data_.write(header_.slot_offset(recno), p, sizeof p);
  }
  if (!st.ok()) {
    header_ = saved;
    return st;
  }
  // The chain head and count change only after the slot prefix was written.
  header_.chain_head = recno;
  ++header_.deleted;
  DAT_TRY(adjust_bounds_after_delete(recno));
  return write_header(true);
}

// When the removed record was a bound, scans toward the other end for the nearest live slot. For
// example, with live slots 3, 5 and 8, removing 8 checks 7, 6 and 5, so high becomes 5.
Status Table::adjust_bounds_after_delete(uint32_t recno) {
  if (header_.live() == 0) {
    header_.low_live = header_.high_live = 0;
    return {};
  }
  auto live = [&](uint32_t r, bool* out) -> Status {
    uint8_t s;
    uint32_t link;
    DAT_TRY(read_status(r, &s, &link));
    *out = !(s & kRecDeleted);
    return {};
  };
  if (recno == header_.high_live) {
    uint32_t r = recno;
    bool ok = false;
    while (!ok && r > 1) DAT_TRY(live(--r, &ok));
    header_.high_live = ok ? r : 0;
  }
  if (recno == header_.low_live) {
    uint32_t r = recno;
    bool ok = false;
    while (!ok && r < header_.slots) DAT_TRY(live(++r, &ok));
    header_.low_live = ok ? r : 0;
  }
  return {};
}

// Sets the set bits, then clears the clear bits. When the status would not change, or the table is
// read-only, this returns success without writing.
Status Table::set_status_bits(uint32_t recno, uint8_t set, uint8_t clear) {
  uint8_t status;
  uint32_t link;
  DAT_TRY(read_status(recno, &status, &link));
  const uint8_t s = static_cast<uint8_t>((status | set) & ~clear);
  if (s == status || mode_.read_only) return {};
  return data_.write(header_.slot_offset(recno), &s, 1);
}

}  // namespace vel::dat
