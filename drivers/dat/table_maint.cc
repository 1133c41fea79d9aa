// Table: EMPTY, BUILD (with the .BLD report) and PACK.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "drivers/dat/bulkbuild.h"
#include "drivers/dat/bytes.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/table.h"

namespace vel::dat {
namespace {

// Bytes asked for in one read of the slot area, so a scan makes few large reads instead of one
// read per slot.
constexpr size_t kReadRun = 256 * 1024;

// Calls fn(recno, status, memo pointer, raw slot bytes after the prefix) for every
// slot, reading the data file in long runs.
template <class Fn>
Status for_each_slot(File& f, const Header& h, Fn fn) {
  // At least one slot per run, so a slot longer than kReadRun is still read one at a time. For
  // example, a slot_length of 100 gives 262144 / 100 = 2621 slots per read.
  const size_t per_run = std::max<size_t>(1, kReadRun / h.slot_length);
  std::vector<uint8_t> buf(per_run * h.slot_length);
  // Record numbers start at 1. A table with no slots runs no reads and returns success.
  for (uint32_t r = 1; r <= h.slots; r += static_cast<uint32_t>(per_run)) {
    // The last run is shorter. With 5000 slots and 2621 per run, the second run starts at r = 2622
    // and reads min(2621, 2379) = 2379 slots.
    const size_t n = std::min<size_t>(per_run, h.slots - r + 1);
    Status st = f.read(h.slot_offset(r), buf.data(), n * h.slot_length);
    // A short read means the file holds fewer slots than the header claims, so it is reported as a
    // damaged data file with detail "slots" rather than as an I/O error.
    if (st.code == kShortRead) return Status(kInvalidDataFile, "slots");
    DAT_TRY(st);
    for (size_t i = 0; i < n; ++i) {
      uint8_t* s = buf.data() + i * h.slot_length;
      // The four bytes after the status byte are passed as the memo pointer. Any error returned by
      // fn, including a cancel, ends the scan and is returned as it is.
      DAT_TRY(fn(static_cast<uint32_t>(r + i), s[0], get32(s + 1), s + kSlotPrefix));
    }
  }
  return {};
}

}  // namespace

// Clears every count, the bounds and the deleted chain, then cuts the data file back to
// data_start. The memo file and each key are then reset. The header goes out before the file is
// cut, so a failure in between leaves a header that claims no slots rather than slots that are
// gone.
Status Table::empty() {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  header_.slots = header_.deleted = header_.chain_head = 0;
  header_.low_live = header_.high_live = 0;
  DAT_TRY(write_header(true));
  DAT_TRY(data_.truncate(header_.data_start));
  if (memo_.is_open()) DAT_TRY(memo_.reset());
  for (int k = 0; k < key_count(); ++k) DAT_TRY(open_key(k, true));
  return {};
}

// With only >= 0, builds just that key, even if it is an index. With only < 0, builds every key
// that is not an index. All selected keys are filled from one scan, each is sorted, and each is
// written bottom-up into a reopened key file. Unique keys whose values clash are listed in the
// .BLD report, and the keys are still written in full before kDuplicateKey is returned.
Status Table::build(int only, const Progress& progress) {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  std::vector<int> keys;
  for (int k = 0; k < key_count(); ++k)
    if (only == k || (only < 0 && !layout_.keys[k].index)) keys.push_back(k);
  // No key is selected, so the progress callback is told the work is complete and nothing is
  // touched.
  if (keys.empty()) {
    if (progress) progress(Phase::kBuild, 1, 1);
    return {};
  }
  // Pending header and data writes go out first, so the file being scanned agrees with the
  // in-memory header the scan is driven by.
  if (header_dirty_) DAT_TRY(write_header(true));
  DAT_TRY(data_.flush());
  // One pass over the slots collects the entries of every key.
  std::vector<std::vector<uint8_t>> entries(keys.size());
  // counts[i] is the number of entries collected for keys[i]. entries[i] is a flat array of
  // entry_length-sized entries, each holding a record number followed by the encoded value.
  std::vector<uint64_t> counts(keys.size(), 0);
  std::vector<uint8_t> rec(schema_.record_length);
  // The work: every slot read, then the keys written (the last step).
  const uint64_t work = static_cast<uint64_t>(header_.slots) + 1;
  DAT_TRY(for_each_slot(data_, header_, [&](uint32_t r, uint8_t status, uint32_t, const uint8_t* raw) -> Status {
    // A cancel can only happen during the scan. No key file has been reopened yet, so the existing
    // keys are left as they were.
    if (progress && !progress(Phase::kBuild, r, work)) return Status(kBuildCancelled);
    if (status & kRecDeleted) return {};
    // raw points into the shared read buffer and is const, while from_disk decodes in place, so
    // the record is decoded in a copy.
    memcpy(rec.data(), raw, rec.size());
    from_disk(rec.data());
    for (size_t i = 0; i < keys.size(); ++i) {
      const KeyLayout& kl = layout_.keys[keys[i]];
      // A record whose value is null for a key that excludes nulls gets no entry in that key.
      if (!keyed(keys[i], rec.data())) continue;
      auto& e = entries[i];
      const size_t at = e.size();
      e.resize(at + kl.entry_length);
      // The record number goes at the start of the entry and the value goes after kRecnoSize
      // bytes. Both comparisons below skip the record number.
      put32(e.data() + at, r);
      encode(keys[i], rec.data(), e.data() + at + kRecnoSize);
      ++counts[i];
    }
    return {};
  }));
  bool duplicates = false;
  FILE* report = nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    const int k = keys[i];
    const KeyLayout& kl = layout_.keys[k];
    const size_t L = kl.entry_length, V = kl.key_length;
    // Slot order is record-number order: a stable sort by value gives (value, recno).
    std::vector<uint32_t> order(counts[i]);
    std::iota(order.begin(), order.end(), 0u);
    const uint8_t* base = entries[i].data();
    // Entries were appended in ascending record number, so the stable sort leaves equal values in
    // record order. For example, values B(1), A(2), B(3) sort to A2, B1, B3.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return memcmp(base + a * L + kRecnoSize, base + b * L + kRecnoSize, V) < 0;
    });
    std::vector<uint8_t> sorted(entries[i].size());
    for (size_t j = 0; j < order.size(); ++j) memcpy(sorted.data() + j * L, base + order[j] * L, L);
    // The unsorted copy is freed at once, keeping peak memory to one extra copy of one key while
    // the other keys' entries are still held.
    entries[i].clear();
    entries[i].shrink_to_fit();
    if (!kl.duplicates) {
      bool header_written = false;
      // j marks the start of a run and end walks past every entry with the same value. For
      // example, values A A A B give one run of three (j = 0, end = 3), then j = 3 ends the loop.
      for (size_t j = 0; j + 1 < order.size();) {
        size_t end = j + 1;
        while (end < order.size() &&
               memcmp(sorted.data() + j * L + kRecnoSize, sorted.data() + end * L + kRecnoSize, V) == 0)
          ++end;
        if (end - j > 1) {
          duplicates = true;
          // The report is opened only on the first duplicate. If fopen fails, duplicates are still
          // flagged, but nothing is written.
          if (!report) report = fopen(with_extension(path_, ".BLD").c_str(), "w");
          const std::string kname = key_file_name(path_, kl.position, kl.index);
          // The key's heading is written once, then each record number of a run on its own line,
          // with a blank line after each run.
          if (report && !header_written) fprintf(report, "Duplicate record numbers for: %s\n", kname.c_str());
          header_written = true;
          for (size_t d = j; d < end && report; ++d)
            fprintf(report, "Record number: %lu\n", static_cast<unsigned long>(get32(sorted.data() + d * L)));
          if (report) fprintf(report, "\n");
        }
        j = end;
      }
    }
    DAT_TRY(open_key(k, true));
    // The sorted entries are written as they are, duplicates included, so the key matches the
    // records even when BUILD reports kDuplicateKey.
    DAT_TRY(write_bottom_up(*keys_[k], sorted, counts[i]));
  }
  if (report) fclose(report);
  // The last unit of work marks the keys as written.
  if (progress) progress(Phase::kBuild, work, work);
  return duplicates ? Status(kDuplicateKey, "BUILD") : Status{};
}

// Defines or redefines an index on a copy of the schema. The parts of the declared key are
// replaced, or def is appended as a new key when declared is out of range. A layout is computed
// for that copy and the matching key is taken from it. The key is then added in memory, or swapped
// in for the stored one, and built alone through build(existing), which accepts an index because
// only names it.
Status Table::build_dynamic(int declared, const KeyDef& def, const Progress& progress) {
  if (def.parts.empty()) return Status(kInvalidIndexString);
  Schema with = schema_;
  // A declared value out of range, such as -1, appends def and takes the new position as declared.
  if (declared >= 0 && declared < static_cast<int>(with.keys.size())) {
    with.keys[declared].parts = def.parts;
    with.keys[declared].index = true;
  } else {
    with.keys.push_back(def);
    with.keys.back().index = true;
    declared = static_cast<int>(with.keys.size()) - 1;
  }
  Layout l;
  // Any layout error is returned before schema_, layout_ or the open keys change.
  DAT_TRY(make_layout(with, &l));
  int k = -1;
  for (size_t i = 0; i < l.keys.size(); ++i)
    if (l.keys[i].declared == declared) k = static_cast<int>(i);
  if (k < 0) return Status(kInvalidIndexString);
  // The dynamic index has no descriptor in the data file: it joins the keys in
  // memory only.
  int existing = stored_key(declared);
  // A new index is appended to layout_, keys_ and trees_ together, so the same position k refers
  // to it in all three. Its BTree is built on the KeyFile just added.
  if (existing < 0) {
    layout_.keys.push_back(l.keys[k]);
    keys_.push_back(std::make_unique<KeyFile>());
    trees_.push_back(std::make_unique<BTree>(*keys_.back()));
    existing = key_count() - 1;
  } else {
    // The open key file is closed before its layout is replaced, so the rebuild starts from a
    // reopened file.
    keys_[existing]->close();
    layout_.keys[existing] = l.keys[k];
  }
  return build(existing, progress);
}

Status Table::pack(const Progress& progress) {
  if (mode_.read_only) return Status(kAccessDenied, path_);
  // The new files replace the old ones: a program that has them open would go on
  // with the old, deleted files and lose what it writes.
  if (mode_.shared && open_elsewhere()) return Status(kExclusiveAccessRequired, path_);
  // With no deleted slots the record numbers would not change, so only the keys are rebuilt.
  if (header_.deleted == 0) return build(-1, progress);
  if (header_dirty_) DAT_TRY(write_header(true));
  DAT_TRY(data_.flush());
  const std::string t00 = with_extension(path_, ".T00"), m00 = with_extension(path_, ".M00");
  // The memo file is only compacted when it has a free list; otherwise the memo pointers are
  // copied unchanged.
  const bool rewrite_memo = memo_.is_open() && memo_.free_head() != 0;
  File out;
  DAT_TRY(out.create(t00));
  DAT_TRY(out.set_buffered(true));
  // The bytes before data_start are copied as they are. The header at the start is overwritten
  // once the slot count is known.
  std::string area(header_.data_start, '\0');
  DAT_TRY(data_.read(0, area.data(), area.size()));
  DAT_TRY(out.write(0, area.data(), area.size()));
  MemoFile nm;
  if (rewrite_memo) {
    DAT_TRY(nm.create(m00));
    // The new memo file is scrambled with the same key as the table when the table is encrypted.
    nm.set_scramble(header_.attributes & kFileEncrypted, key_);
  }
  Header h = header_;
  uint32_t live = 0;
  const uint64_t work = static_cast<uint64_t>(header_.slots) + 1;
  // The buffer holds one whole memo of the schema's fixed memo size.
  std::vector<char> text(schema_.has_memo ? schema_.memo.size : 0);
  Status st = for_each_slot(data_, header_, [&](uint32_t r, uint8_t status, uint32_t memo, const uint8_t* raw) -> Status {
    if (progress && !progress(Phase::kPackCopy, r, work)) return Status(kBuildCancelled);
    if (status & kRecDeleted) return {};
    uint32_t first = memo;
    if (rewrite_memo && memo) {
      // The memo is read whole and written to the new file, and first becomes the start of its new
      // chain.
      DAT_TRY(memo_.read(memo, text.data(), text.size(), schema_.memo.binary));
      DAT_TRY(nm.write(text.data(), text.size(), schema_.memo.binary, &first));
    }
    uint8_t prefix[kSlotPrefix];
    // The held bit is cleared, so no copied record stays held; the other status bits are kept.
    prefix[0] = static_cast<uint8_t>(status & ~kRecHeld);
    put32(prefix + 1, first);
    ++live;
    // live is the new record number. For example, slots 1..5 with 2 and 4 deleted become 1→1, 3→2
    // and 5→3.
    DAT_TRY(out.write(h.slot_offset(live), prefix, sizeof prefix));
    return out.write(h.slot_offset(live) + kSlotPrefix, raw, schema_.record_length);
  });
  if (st.ok()) {
    h.slots = live;
    h.deleted = 0;
    h.chain_head = 0;
    h.high_live = live;
    // Bounds become 1..live, or 0..0 when no record survived.
    h.low_live = live ? 1 : 0;
    h.time = header_.time;
    uint8_t b[kHeaderSize];
    seal_header(h, h.attributes & kFileOwned, key_, b);
    // The sealed header replaces the first kHeaderSize bytes of the copied area.
    st = out.write(0, b, sizeof b);
  }
  if (st.ok()) st = out.sync();
  out.close();
  if (rewrite_memo) nm.close();
  // On any failure the temporary files are removed and the original files are left as they were,
  // with the table still open.
  if (!st.ok()) {
    ::remove(t00.c_str());
    if (rewrite_memo) ::remove(m00.c_str());
    return st;
  }
  // Path, schema, mode and flush setting are kept in locals so the table can be reopened with them
  // after close().
  const std::string path = path_, memo_path = memo_file_name(path_);
  const Schema schema = schema_;
  OpenMode mode = mode_;
  const bool flush = flush_;
  close();
  if (::rename(t00.c_str(), path.c_str()) != 0) return errno_status(path);
  if (rewrite_memo && ::rename(m00.c_str(), memo_path.c_str()) != 0) return errno_status(memo_path);
  // The key files still describe the old numbering, so the reopen has to accept them. Both flags
  // are cleared again on mode_ once it succeeds.
  mode.ignore_corruptions = true;  // the keys are rebuilt next
  mode.for_build = true;
  DAT_TRY(open(path, schema, mode));
  mode_.ignore_corruptions = false;
  mode_.for_build = false;
  DAT_TRY(set_flush(flush));
  if (!progress) return build(-1);
  // The slots are renumbered: the keys must be built now, a cancel is too late.
  progress(Phase::kPackCopy, work, work);
  // The wrapper reports progress but always returns true, so the caller cannot stop the rebuild.
  return build(-1, [&](Phase p, uint64_t done, uint64_t total) {
    progress(p, done, total);
    return true;
  });
}

}  // namespace vel::dat
