/*
 * Checks an open table by reading every slot prefix into a SlotScan, comparing its counts and
 * bounds with the header and walking the deleted chain. It then rebuilds the expected entries of
 * each maintained key from the live records and compares them with the tree contents and the
 * tree's own checks. It also reports memos that fail to read and duplicate values in unique keys.
 * check_keys relies on the statuses check_slots collected, so the two run in that order, and every
 * problem is appended as a line of text.
 */
#include "drivers/dat/tablecheck.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "drivers/dat/bytes.h"
#include "drivers/dat/treecheck.h"

namespace vel::dat {
namespace {

// status and link are indexed by record number minus 1. low and high are the first and last live
// record numbers, 0 if there are none.
struct SlotScan {
  std::vector<uint8_t> status;  // per record number - 1
  std::vector<uint32_t> link;
  uint32_t low = 0, high = 0, deleted = 0;
};

void check_slots(Table& t, SlotScan* s, std::vector<std::string>* out) {
  const Header& h = t.header();
  uint64_t size = 0;
  if (!t.file_size(&size).ok()) return out->push_back("data file size unknown");
  // The subtraction is guarded so a file shorter than data_start does not wrap. For example, a
  // size of 1000, data_start of 200 and slot_length of 40 expect exactly 20 slots.
  const uint64_t area = size >= h.data_start ? size - h.data_start : 0;
  if (size < h.data_start || area % h.slot_length != 0 || area / h.slot_length != h.slots)
    out->push_back("slot count " + std::to_string(h.slots) + " does not match the file size " +
                   std::to_string(size));
  for (uint32_t r = 1; r <= h.slots; ++r) {
    uint8_t st = 0;
    uint32_t link = 0;
    if (!t.read_status(r, &st, &link).ok()) {
      out->push_back("slot " + std::to_string(r) + " unreadable");
      // The scan stops at the first unreadable slot, and later checks see only the slots before
      // it.
      break;
    }
    s->status.push_back(st);
    s->link.push_back(link);
    if (st & kRecDeleted) {
      ++s->deleted;
    } else {
      if (!s->low) s->low = r;
      s->high = r;
    }
  }
  if (s->deleted != h.deleted) out->push_back("deleted count " + std::to_string(h.deleted) +
                                              " but " + std::to_string(s->deleted) + " slots are deleted");
  if (s->low != h.low_live || s->high != h.high_live) out->push_back("wrong live record bounds");
  // The deleted-slot chain: every deleted slot exactly once.
  std::set<uint32_t> seen;
  for (uint32_t r = h.chain_head; r != 0;) {
    // A link past the scanned slots, to a live slot, or to a slot already seen breaks the chain.
    // The seen set is what stops a loop.
    if (r > s->status.size() || !(s->status[r - 1] & kRecDeleted) || !seen.insert(r).second) {
      out->push_back("deleted chain broken at " + std::to_string(r));
      return;
    }
    r = s->link[r - 1];
  }
  // A chain shorter than the deleted count leaves some deleted slots unreachable.
  if (seen.size() != s->deleted) out->push_back("deleted chain holds " + std::to_string(seen.size()) +
                                                " of " + std::to_string(s->deleted) + " deleted slots");
}

void check_keys(Table& t, const SlotScan& s, std::vector<std::string>* out) {
  std::vector<uint8_t> rec(t.schema().record_length);
  std::vector<char> memo(t.schema().has_memo ? t.schema().memo.size : 0);
  std::vector<std::vector<TreeEntry>> want(t.key_count());
  for (uint32_t r = 1; r <= s.status.size(); ++r) {
    if (s.status[r - 1] & kRecDeleted) continue;
    uint8_t st;
    uint32_t first;
    // A record that cannot be read adds no expected entries, which then shows as a mismatch for
    // its keys.
    if (!t.read(r, &st, &first, rec.data()).ok()) continue;
    if (t.schema().has_memo && first && !t.read_memo(first, memo.data()).ok())
      out->push_back("memo of record " + std::to_string(r) + " is damaged");
    for (int k = 0; k < t.key_count(); ++k) {
      if (t.layout().keys[k].index || !t.keyed(k, rec.data())) continue;
      std::string v(t.layout().keys[k].key_length, '\0');
      t.encode(k, rec.data(), reinterpret_cast<uint8_t*>(v.data()));
      want[k].push_back({v, r});
    }
  }
  for (int k = 0; k < t.key_count(); ++k) {
    if (t.layout().keys[k].index) continue;
    const std::string name = "key " + std::to_string(t.layout().keys[k].position) + ": ";
    BTree* tree;
    Status st = t.tree(k, &tree);
    if (!st.ok()) {
      out->push_back(name + "cannot be opened (error " + std::to_string(st.code) + ")");
      continue;
    }
    std::vector<TreeEntry> got;
    for (const auto& p : check_tree(tree->file(), &got)) out->push_back(name + p);
    auto& w = want[k];
    std::sort(w.begin(), w.end(), [](const TreeEntry& a, const TreeEntry& b) {
      return a.value != b.value ? a.value < b.value : a.recno < b.recno;
    });
    bool same = got.size() == w.size();
    // The vectors are compared position by position, so the tree's entries must come back in
    // value-then-record order to match.
    for (size_t i = 0; same && i < w.size(); ++i) same = got[i].value == w[i].value && got[i].recno == w[i].recno;
    if (!same) out->push_back(name + "entries differ from the records (" + std::to_string(got.size()) +
                              " entries, " + std::to_string(w.size()) + " expected)");
    // Only the first clashing pair in sorted order is reported per key.
    if (!t.layout().keys[k].duplicates)
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i].value == w[i - 1].value) {
          out->push_back(name + "duplicate value in records " + std::to_string(w[i - 1].recno) +
                         " and " + std::to_string(w[i].recno));
          break;
        }
  }
}

}  // namespace

std::vector<std::string> check_table(Table& t) {
  std::vector<std::string> out;
  SlotScan s;
  check_slots(t, &s, &out);
  check_keys(t, s, &out);
  return out;
}

}  // namespace vel::dat
