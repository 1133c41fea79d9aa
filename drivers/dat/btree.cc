/*
 * Keeps one index as a B+tree of fixed-length entries in the pages f_ hands out. Each entry is a
 * 4-byte number followed by value_length() bytes of key value, ordered by value and then by
 * number. In a leaf the number is a record number. In a branch it is a child page, and the value
 * copies the last value in that child, so descend can choose a child by binary search on values
 * alone. Pages on each level are linked through prev and next and point back to their parent.
 * Insertion splits full pages upward, while erasure removes emptied pages, corrects branch values
 * with fix_max_up and lifts single-child roots with collapse_root; each stored change ends in
 * update_bounds, and walks over links are bounded by header counts so damage is reported instead
 * of looping.
 */
#include "drivers/dat/btree.h"

#include <cstring>

#include "drivers/dat/bytes.h"

namespace vel::dat {
namespace {
inline uint32_t ptr_of(const uint8_t* entry) { return get32(entry); }
}  // namespace

// Orders by the value bytes first and the record number second, so entries with equal values sit
// in record-number order.
int BTree::compare(const uint8_t* entry, const uint8_t* value, uint32_t recno) const {
  int c = memcmp(entry + kRecnoSize, value, value_length());
  if (c != 0) return c;
  const uint32_t r = get32(entry);
  return r < recno ? -1 : r > recno ? 1 : 0;
}

// With strict it picks the first child whose last value is greater than value, else the first
// whose last value is at least value; when no child qualifies the last child is taken, which is
// where a value above every stored one belongs.
Status BTree::descend(const uint8_t* value, bool strict, uint32_t* leaf) {
  const KeyHeader& h = f_.header();
  const size_t L = h.entry_length, V = value_length();
  uint32_t p = h.root;
  for (int level = h.depth; level > 1; --level) {
    uint8_t* d;
    DAT_TRY(f_.page(p, &d));
    PageRef pg{d};
    const int n = pg.count();
    if (n == 0) return f_.damaged("empty branch");
    int lo = 0, hi = n;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = memcmp(pg.entry(mid, L) + kRecnoSize, value, V);
      if (strict ? c > 0 : c >= 0) hi = mid; else lo = mid + 1;
    }
    if (lo == n) lo = n - 1;
    p = ptr_of(pg.entry(lo, L));
  }
  *leaf = p;
  return {};
}

Status BTree::normalize(KeyPos* pos) {
  // One step more than there are pages: a longer walk means the next links form a loop.
  const uint32_t limit = f_.header().pages + 1;
  for (uint32_t guard = 0;; ++guard) {
    if (guard > limit) return f_.damaged("leaf chain loop");
    uint8_t* d;
    DAT_TRY(f_.page(pos->page, &d));
    PageRef pg{d};
    // The position only moves on when its index is past the page's end and a next page exists; at
    // the end of the last leaf it stays one past the last entry.
    if (pos->index < pg.count() || pg.next() == 0) return {};
    pos->page = pg.next();
    pos->index = 0;
  }
}

Status BTree::entry_at(const KeyPos& pos, const uint8_t** entry) {
  uint8_t* d;
  DAT_TRY(f_.page(pos.page, &d));
  PageRef pg{d};
  *entry = pos.index < pg.count() ? pg.entry(pos.index, f_.header().entry_length) : nullptr;
  return {};
}

Status BTree::seek(const uint8_t* value, uint32_t recno, bool after, KeyPos* pos) {
  // Strict means after every entry with this value, asked for by passing kAnyRecord together with
  // after.
  const bool strict = after && recno == kAnyRecord;
  const size_t L = f_.header().entry_length, V = value_length();
  uint32_t leaf;
  DAT_TRY(descend(value, strict, &leaf));
  uint8_t* d;
  DAT_TRY(f_.page(leaf, &d));
  PageRef pg{d};
  int lo = 0, hi = pg.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int c = memcmp(pg.entry(mid, L) + kRecnoSize, value, V);
    if (strict ? c > 0 : c >= 0) hi = mid; else lo = mid + 1;
  }
  *pos = {leaf, lo};
  DAT_TRY(normalize(pos));
  if (strict) return {};
  // Among equal values, pass the entries with a lower (or not higher) record number.
  const uint64_t limit = static_cast<uint64_t>(f_.header().entries) + 1;
  // Example: a leaf holds (v,3),(v,7),(w,1); seek(v,7,false) passes (v,3) and stops at (v,7),
  // while with after set it also passes (v,7) and stops at (w,1).
  for (uint64_t guard = 0;; ++guard) {
    if (guard > limit) return f_.damaged("duplicate walk");
    const uint8_t* e;
    DAT_TRY(entry_at(*pos, &e));
    if (!e || memcmp(e + kRecnoSize, value, V) != 0) return {};
    const uint32_t r = get32(e);
    if (after ? r > recno : r >= recno) return {};
    ++pos->index;
    DAT_TRY(normalize(pos));
  }
}

Status BTree::find(const uint8_t* value, uint32_t recno, KeyPos* pos, bool* found) {
  DAT_TRY(seek(value, recno, false, pos));
  const uint8_t* e;
  DAT_TRY(entry_at(*pos, &e));
  *found = e && compare(e, value, recno) == 0;
  return {};
}

Status BTree::has_other(const uint8_t* value, uint32_t except, bool* dup) {
  *dup = false;
  KeyPos pos;
  // Number 0 stops at the first entry with this value; insert never stores the same value and
  // number twice, so at most one entry carries except and two entries are enough to look at.
  DAT_TRY(seek(value, 0, false, &pos));
  for (int i = 0; i < 2; ++i) {
    const uint8_t* e;
    DAT_TRY(entry_at(pos, &e));
    if (!e || memcmp(e + kRecnoSize, value, value_length()) != 0) return {};
    if (get32(e) != except) {
      *dup = true;
      return {};
    }
    ++pos.index;
    DAT_TRY(normalize(&pos));
  }
  return {};
}

Status BTree::set_parent(uint32_t child, uint32_t parent) {
  uint8_t* d;
  DAT_TRY(f_.page(child, &d));
  // The page is only taken through modify when its parent really changes.
  if (PageRef{d}.parent() == parent) return {};
  DAT_TRY(f_.modify(child, &d));
  PageRef{d}.set_parent(parent);
  return {};
}

Status BTree::child_index(uint32_t parent, uint32_t child, int* idx) {
  uint8_t* d;
  DAT_TRY(f_.page(parent, &d));
  PageRef pg{d};
  const size_t L = f_.header().entry_length;
  for (int i = pg.count() - 1; i >= 0; --i)
    if (ptr_of(pg.entry(i, L)) == child) {
      *idx = i;
      return {};
    }
  return f_.damaged("parent link");
}

// Called after the last entry of pno changed: copies that value into the parent's entry for pno,
// and climbs further only while pno is its parent's last child, since only then does the parent's
// own last value change; it stops at the root (parent 0), at an empty page or when the entry
// already matches.
Status BTree::fix_max_up(uint32_t pno) {
  const size_t L = f_.header().entry_length, V = value_length();
  for (int guard = 0; guard <= f_.header().depth; ++guard) {
    uint8_t* d;
    DAT_TRY(f_.page(pno, &d));
    PageRef pg{d};
    const uint32_t parent = pg.parent();
    if (pg.count() == 0 || parent == 0) return {};
    int i;
    DAT_TRY(child_index(parent, pno, &i));
    uint8_t* q;
    DAT_TRY(f_.page(parent, &q));
    PageRef qp{q};
    const uint8_t* mx = pg.entry(pg.count() - 1, L) + kRecnoSize;
    if (memcmp(qp.entry(i, L) + kRecnoSize, mx, V) == 0) return {};
    DAT_TRY(f_.modify(parent, &q));
    memcpy(qp.entry(i, L) + kRecnoSize, mx, V);
    if (i != qp.count() - 1) return {};
    pno = parent;
  }
  return f_.damaged("depth");
}

Status BTree::insert_at(uint32_t pno, int idx, const uint8_t* entry, int level) {
  const KeyHeader& h = f_.header();
  const size_t L = h.entry_length;
  uint8_t* d;
  DAT_TRY(f_.modify(pno, &d));
  PageRef pg{d};
  const int n = pg.count();
  // A full page goes to split, which places the entry itself.
  if (n >= h.per_page) return split(pno, idx, entry, level);
  memmove(pg.entry(idx + 1, L), pg.entry(idx, L), (n - idx) * L);
  memcpy(pg.entry(idx, L), entry, L);
  pg.set_count(static_cast<uint8_t>(n + 1));
  // In a branch the entry names a child page, which now has pno as its parent.
  if (level > 1) DAT_TRY(set_parent(ptr_of(entry), pno));
  // Inserting at the end changes the page's last value, which its parent entry must copy.
  if (idx == n) DAT_TRY(fix_max_up(pno));
  return {};
}

Status BTree::split(uint32_t pno, int idx, const uint8_t* entry, int level) {
  const size_t L = f_.header().entry_length, V = value_length();
  uint8_t* d;
  DAT_TRY(f_.modify(pno, &d));
  PageRef pg{d};
  const int n = pg.count(), total = n + 1;
  // Holds the n + 1 entries in order before they are shared between the two pages.
  uint8_t tmp[2 * kPageSize];
  memcpy(tmp, pg.entry(0, L), idx * L);
  memcpy(tmp + idx * L, entry, L);
  memcpy(tmp + (idx + 1) * L, pg.entry(idx, L), (n - idx) * L);
  // Appending past the end of the rightmost page keeps the old page full and moves only the new
  // entry, so ascending inserts leave full pages; otherwise the old page keeps half, rounded up.
  // With 4 per page, inserting at index 2 gives 5 entries, 3 kept and 2 moved; appending gives 4
  // kept and 1 moved.
  const int keep = (pg.next() == 0 && idx == n) ? n : (total + 1) / 2;

  uint32_t nno;
  uint8_t* nd;
  DAT_TRY(f_.allocate(&nno, &nd));
  PageRef np{nd};
  memcpy(pg.entry(0, L), tmp, keep * L);
  pg.set_count(static_cast<uint8_t>(keep));
  memset(pg.entry(keep, L), 0, kPageRoom - keep * L);
  memcpy(np.entry(0, L), tmp + keep * L, (total - keep) * L);
  np.set_count(static_cast<uint8_t>(total - keep));
  // Link the new page after the old one on its level.
  np.set_prev(pno);
  np.set_next(pg.next());
  np.set_parent(pg.parent());
  if (pg.next() != 0) {
    uint8_t* nx;
    DAT_TRY(f_.modify(pg.next(), &nx));
    PageRef{nx}.set_prev(nno);
  }
  pg.set_next(nno);
  if (level == 1 && f_.header().last_leaf == pno) f_.mutable_header().last_leaf = nno;
  if (level > 1) {
    for (int i = 0; i < np.count(); ++i) DAT_TRY(set_parent(ptr_of(np.entry(i, L)), nno));
    // Children moved to the new page get it as parent; when the new entry stayed in the old page
    // its child is pointed at pno here, because entries placed by split don't pass through
    // insert_at.
    if (idx < keep) DAT_TRY(set_parent(ptr_of(entry), pno));
  }
  uint8_t up[kPageSize];
  // The entry for the level above: the new page's number with the new page's last value.
  put32(up, nno);
  memcpy(up + kRecnoSize, np.entry(np.count() - 1, L) + kRecnoSize, V);
  // Splitting the root makes a new root with two entries, the old page with its new last value and
  // the new page, and the tree gains one level.
  if (pg.parent() == 0) {
    uint32_t rno;
    uint8_t* rd;
    DAT_TRY(f_.allocate(&rno, &rd));
    PageRef rp{rd};
    put32(rp.entry(0, L), pno);
    memcpy(rp.entry(0, L) + kRecnoSize, pg.entry(keep - 1, L) + kRecnoSize, V);
    memcpy(rp.entry(1, L), up, L);
    rp.set_count(2);
    pg.set_parent(rno);
    np.set_parent(rno);
    KeyHeader& h = f_.mutable_header();
    h.root = rno;
    ++h.depth;
    return {};
  }
  const uint32_t parent = pg.parent();
  int i;
  DAT_TRY(child_index(parent, pno, &i));
  uint8_t* q;
  DAT_TRY(f_.modify(parent, &q));
  // The old page lost its upper entries, so its parent entry takes the old page's new last value
  // before the new page's entry goes in just after it, which may split the parent in turn.
  memcpy(PageRef{q}.entry(i, L) + kRecnoSize, pg.entry(keep - 1, L) + kRecnoSize, V);
  return insert_at(parent, i + 1, up, level + 1);
}

Status BTree::insert(const uint8_t* value, uint32_t recno) {
  KeyPos pos;
  DAT_TRY(seek(value, recno, false, &pos));
  const uint8_t* e;
  DAT_TRY(entry_at(pos, &e));
  // Inserting a value and number already present changes nothing, and the entry count is not
  // raised.
  if (e && compare(e, value, recno) == 0) return {};  // already there
  uint8_t entry[kPageSize];
  put32(entry, recno);
  memcpy(entry + kRecnoSize, value, value_length());
  DAT_TRY(insert_at(pos.page, pos.index, entry, 1));
  ++f_.mutable_header().entries;
  return update_bounds();
}

Status BTree::remove_page(uint32_t pno, int level) {
  const size_t L = f_.header().entry_length;
  uint8_t* d;
  DAT_TRY(f_.page(pno, &d));
  const PageRef pg{d};
  const uint32_t prev = pg.prev(), next = pg.next(), parent = pg.parent();
  if (prev) {
    uint8_t* pd;
    DAT_TRY(f_.modify(prev, &pd));
    PageRef{pd}.set_next(next);
  }
  if (next) {
    uint8_t* nd;
    DAT_TRY(f_.modify(next, &nd));
    PageRef{nd}.set_prev(prev);
  }
  // When the last leaf goes, last_leaf moves back to the previous leaf.
  if (level == 1 && f_.header().last_leaf == pno) f_.mutable_header().last_leaf = prev;
  int i;
  DAT_TRY(child_index(parent, pno, &i));
  uint8_t* q;
  DAT_TRY(f_.modify(parent, &q));
  PageRef qp{q};
  const int qn = qp.count() - 1;
  memmove(qp.entry(i, L), qp.entry(i + 1, L), (qn - i) * L);
  memset(qp.entry(qn, L), 0, L);
  qp.set_count(static_cast<uint8_t>(qn));
  DAT_TRY(f_.release(pno));
  // A parent left without entries is removed too, level by level up to the root; an emptied root
  // becomes an empty leaf at depth 1.
  if (qn == 0) {
    if (parent != f_.header().root) return remove_page(parent, level + 1);
    // The whole tree emptied: the root becomes an empty leaf again.
    KeyHeader& h = f_.mutable_header();
    h.depth = 1;
    h.last_leaf = parent;
    return {};
  }
  // Removing the parent's last entry changes the parent's last value.
  if (i == qn) return fix_max_up(parent);
  return {};
}

Status BTree::collapse_root() {
  const size_t L = f_.header().entry_length;
  // A branch root with a single child only adds a level, so that child becomes the root with no
  // parent, repeated while the new root is such a branch.
  while (f_.header().depth > 1) {
    uint8_t* d;
    DAT_TRY(f_.page(f_.header().root, &d));
    PageRef pg{d};
    if (pg.count() != 1) return {};
    const uint32_t old = f_.header().root, child = ptr_of(pg.entry(0, L));
    DAT_TRY(set_parent(child, 0));
    DAT_TRY(f_.release(old));
    KeyHeader& h = f_.mutable_header();
    h.root = child;
    --h.depth;
  }
  return {};
}

Status BTree::erase(const uint8_t* value, uint32_t recno, bool* found) {
  KeyPos pos;
  DAT_TRY(find(value, recno, &pos, found));
  if (!*found) return {};
  const size_t L = f_.header().entry_length;
  uint8_t* d;
  DAT_TRY(f_.modify(pos.page, &d));
  PageRef pg{d};
  const int n = pg.count() - 1;
  memmove(pg.entry(pos.index, L), pg.entry(pos.index + 1, L), (n - pos.index) * L);
  memset(pg.entry(n, L), 0, L);
  pg.set_count(static_cast<uint8_t>(n));
  --f_.mutable_header().entries;
  if (n == 0) {
    // An emptied leaf that is the root stays, holding the empty tree.
    if (pos.page != f_.header().root) DAT_TRY(remove_page(pos.page, 1));
  } else if (pos.index == n) {
    DAT_TRY(fix_max_up(pos.page));
  }
  DAT_TRY(collapse_root());
  return update_bounds();
}

Status BTree::first_leaf(uint32_t* page) {
  const KeyHeader& h = f_.header();
  uint32_t p = h.root;
  for (int level = h.depth; level > 1; --level) {
    uint8_t* d;
    DAT_TRY(f_.page(p, &d));
    PageRef pg{d};
    if (pg.count() == 0) return f_.damaged("empty branch");
    p = ptr_of(pg.entry(0, h.entry_length));
  }
  *page = p;
  return {};
}

Status BTree::update_bounds() {
  const KeyHeader& h = f_.header();
  uint32_t first = 0, last = 0;
  // With no entries both bounds are 0.
  if (h.entries != 0) {
    uint8_t* d;
    DAT_TRY(f_.page(h.last_leaf, &d));
    PageRef lp{d};
    if (lp.count() == 0) return f_.damaged("last leaf");
    last = get32(lp.entry(lp.count() - 1, h.entry_length));
    uint32_t fl;
    DAT_TRY(first_leaf(&fl));
    DAT_TRY(f_.page(fl, &d));
    if (PageRef{d}.count() == 0) return f_.damaged("first leaf");
    first = get32(PageRef{d}.entry(0, h.entry_length));
  }
  // The header is only taken through mutable_header when a bound actually changes.
  if (h.first_record != first || h.last_record != last) {
    KeyHeader& m = f_.mutable_header();
    m.first_record = first;
    m.last_record = last;
  }
  return {};
}

// Zero-based: n = 0 is the first entry in key order. The leaf chain is walked subtracting each
// page's count, so an n at or past the number of entries leaves found false.
Status BTree::nth(uint64_t n, KeyPos* pos, bool* found) {
  *found = false;
  uint32_t p;
  DAT_TRY(first_leaf(&p));
  uint8_t buf[kPageSize];
  for (uint32_t guard = 0; p != 0; ++guard) {
    if (guard > f_.header().pages) return f_.damaged("leaf chain loop");
    DAT_TRY(f_.copy_page(p, buf));
    PageRef pg{buf};
    if (n < pg.count()) {
      *pos = {p, static_cast<int>(n)};
      *found = true;
      return {};
    }
    n -= pg.count();
    p = pg.next();
  }
  return {};
}

// The inverse of nth: the count of entries on leaves before pos.page plus pos.index; a page not on
// the leaf chain is reported as damage.
Status BTree::rank(const KeyPos& pos, uint64_t* out) {
  uint32_t p;
  DAT_TRY(first_leaf(&p));
  uint8_t buf[kPageSize];
  uint64_t n = 0;
  for (uint32_t guard = 0; p != 0; ++guard) {
    if (guard > f_.header().pages) return f_.damaged("leaf chain loop");
    if (p == pos.page) {
      *out = n + pos.index;
      return {};
    }
    DAT_TRY(f_.copy_page(p, buf));
    PageRef pg{buf};
    n += pg.count();
    p = pg.next();
  }
  return f_.damaged("position");
}

}  // namespace vel::dat
