/*
 * Builds a whole B+-tree from entries already in key order, one level at a time from the leaves
 * up. Each page written at a level adds a branch entry (its page number and its last value) to the
 * entries of the level above, so page numbers, links and parents follow from the level sizes
 * alone. Pages are gathered in a buffer and written in runs of consecutive page numbers. The
 * header is set and flushed only after every level is on disk.
 */
#include "drivers/dat/bulkbuild.h"

#include <cstring>

#include "drivers/dat/bytes.h"

namespace vel::dat {

Status write_bottom_up(KeyFile& f, const std::vector<uint8_t>& entries, uint64_t count) {
  const KeyHeader h0 = f.header();
  const size_t L = h0.entry_length, P = h0.per_page;
  // Level sizes, leaves first.
  std::vector<uint64_t> sizes{std::max<uint64_t>(1, (count + P - 1) / P)};
  while (sizes.back() > 1) sizes.push_back((sizes.back() + P - 1) / P);
  // Example: 10 entries at 4 per page give sizes {3, 1} and base {1, 4}, so the leaves are pages 1
  // to 3 and the root is page 4, which is total. An empty key still gets one empty leaf, and that
  // leaf is the root.
  std::vector<uint64_t> base{1};
  for (size_t i = 1; i < sizes.size(); ++i) base.push_back(base[i - 1] + sizes[i - 1]);
  const uint64_t total = base.back() + sizes.back() - 1;
  // Page numbers must fit the header's 32-bit fields; the error carries the key file's number.
  if (total > 0xFFFFFFF0ull) return Status(kInvalidKeyFile, std::to_string(f.number()));

  std::vector<uint8_t> out;  // pages written in runs
  std::vector<uint8_t> below = entries;  // entries of the level being written
  uint64_t below_count = count;
  for (size_t lv = 0; lv < sizes.size(); ++lv) {
    std::vector<uint8_t> above;
    above.reserve(static_cast<size_t>(sizes[lv]) * L);
    uint8_t page[kPageSize];
    for (uint64_t e = 0; e < sizes[lv]; ++e) {
      memset(page, 0, sizeof page);
      PageRef pg{page};
      // The last page of a level takes the rest, e.g. 2 of the 10 entries on leaf 3. from can pass
      // below_count only on an empty key's single leaf, where n is then 0.
      const uint64_t from = e * P, n = std::min<uint64_t>(P, below_count - std::min(below_count, from));
      if (n) memcpy(pg.entry(0, L), below.data() + from * L, n * L);
      pg.set_count(static_cast<uint8_t>(n));
      const uint64_t no = base[lv] + e;
      pg.set_prev(e ? static_cast<uint32_t>(no - 1) : 0);
      pg.set_next(e + 1 < sizes[lv] ? static_cast<uint32_t>(no + 1) : 0);
      pg.set_parent(lv + 1 < sizes.size() ? static_cast<uint32_t>(base[lv + 1] + e / P) : 0);
      out.insert(out.end(), page, page + kPageSize);
      if (lv + 1 < sizes.size()) {
        uint8_t up[kPageSize];
        // Branch entry: the record-number slot holds the child's page number, followed by the
        // child's highest value.
        put32(up, static_cast<uint32_t>(no));
        memcpy(up + kRecnoSize, pg.entry(n - 1, L) + kRecnoSize, L - kRecnoSize);
        above.insert(above.end(), up, up + L);
      }
      if (out.size() >= 256 * kPageSize) {
        // The buffer ends with page no, so its first page number is no + 1 minus the number of
        // buffered pages.
        const uint64_t first = no + 1 - out.size() / kPageSize;
        DAT_TRY(f.file().write(first * kPageSize, out.data(), out.size()));
        out.clear();
      }
    }
    if (!out.empty()) {
      const uint64_t first = base[lv] + sizes[lv] - out.size() / kPageSize;
      DAT_TRY(f.file().write(first * kPageSize, out.data(), out.size()));
      out.clear();
    }
    below.swap(above);
    below_count = sizes[lv];
  }
  // Cuts the file to pages 0 to total, so pages past the new root from a larger tree written
  // before are dropped.
  DAT_TRY(f.file().truncate((total + 1) * kPageSize));
  KeyHeader& h = f.mutable_header();
  h.root = static_cast<uint32_t>(total);
  h.depth = static_cast<uint16_t>(sizes.size());
  h.entries = static_cast<uint32_t>(count);
  h.pages = static_cast<uint32_t>(total);
  // Leaves are pages 1 to sizes[0], so the last leaf is sizes[0]; the free chain is empty because
  // every page up to total is in use.
  h.last_leaf = static_cast<uint32_t>(sizes[0]);
  h.free_head = 0;
  h.first_record = count ? get32(entries.data()) : 0;
  h.last_record = count ? get32(entries.data() + (count - 1) * L) : 0;
  DAT_TRY(f.flush());
  return f.refresh();
}

}  // namespace vel::dat
