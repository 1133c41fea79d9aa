/*
 * Backs the in-memory test driver: one process-wide store of tables keyed by upper-cased name,
 * record comparison over a file's declared key components, and the row orderings the driver walks
 * for its sequences.
 */
#include "memtest_store.h"

#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace memtest {

size_t Table::live_count() const { return static_cast<size_t>(std::count(live.begin(), live.end(), 1)); }

Store& store() {
  // Allocated once and never deleted, so the store stays usable even during static destruction.
  static Store* s = new Store;
  return *s;
}

std::string table_key(const char* name) { return vel::upper(name ? name : ""); }

int compare_key(const Drv_FCB* file, int key, const char* a, const char* b, int limit) {
  const Drv_KCB& k = file->keys[key - 1];
  const int n = std::min<int>(k.component_count, limit);
  for (int i = 0; i < n; ++i) {
    const Drv_KCOMP& c = k.components[i];
    const Drv_FLD& f = file->fields[c.field];
    vel::FieldRef ref{static_cast<vel::Type>(f.type), const_cast<char*>(a) + f.offset, f.size, f.places};
    int r = vel::compare_field(ref, b + f.offset, (k.attributes & kKeyNoCase) != 0);
    if (c.flags & kCompDescending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

std::vector<int32_t> ordered_rows(const Drv_FCB* file, const Table& t, int key) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < t.rows.size(); ++i)
    if (t.live[i]) out.push_back(static_cast<int32_t>(i + 1));
  if (key > 0)
    std::stable_sort(out.begin(), out.end(), [&](int32_t x, int32_t y) {
      return compare_key(file, key, t.rows[x - 1].data(), t.rows[y - 1].data()) < 0;
    });
  return out;
}

}  // namespace memtest
