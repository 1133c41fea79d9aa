/*
 * Walks a key file's B-tree one level at a time, starting from the root. It checks that each page
 * is reached once, each page's parent and sibling links, the order of leaf entries, and that
 * branch entries match their children. Then it compares the header's counts, first and last record
 * and last leaf, and follows the free chain. A bad page number, a page reached twice or an
 * unreadable page stops the walk. Other problems are recorded and the walk goes on, and the leaf
 * entries can be copied out in key order.
 */
#include "drivers/dat/treecheck.h"

#include <cstring>

#include "drivers/dat/bytes.h"

namespace vel::dat {
namespace {

class Checker {
 public:
  // seen_ is indexed by page number from 1 to pages, and slot 0 is unused.
  Checker(KeyFile& f, std::vector<TreeEntry>* out) : f_(f), h_(f.header()), out_(out) {
    seen_.assign(h_.pages + 1, 0);
  }

  std::vector<std::string> run() {
    // Each entry is a 4-byte pointer (a record number in a leaf, a child page in a branch)
    // followed by L-4 bytes of value.
    const size_t L = h_.entry_length;
    std::vector<uint32_t> level{h_.root};
    if (!mark(h_.root, "root")) return problems_;
    if (!check_page(h_.root, 0)) return problems_;
    // The root sits at level h_.depth and the leaves at level 1. below collects the next level's
    // pages in left-to-right order.
    for (int depth = h_.depth; depth >= 1; --depth) {
      std::vector<uint32_t> below;
      std::string prev_value;
      uint32_t prev_recno = 0;
      bool have_prev = false;
      for (size_t i = 0; i < level.size(); ++i) {
        uint8_t* d;
        if (!f_.page(level[i], &d).ok()) return fail("unreadable page " + std::to_string(level[i]));
        PageRef pg{d};
        // The pages of a level must be doubly linked in walk order, with 0 at both ends.
        const uint32_t want_prev = i ? level[i - 1] : 0, want_next = i + 1 < level.size() ? level[i + 1] : 0;
        if (pg.prev() != want_prev || pg.next() != want_next)
          problem("page " + std::to_string(level[i]) + " has wrong level links");
        // An empty page is allowed only at the root level of a tree with no entries.
        if (pg.count() == 0 && !(depth == h_.depth && h_.entries == 0))
          problem("empty page " + std::to_string(level[i]));
        for (int e = 0; e < pg.count(); ++e) {
          const uint8_t* en = pg.entry(e, L);
          std::string value(reinterpret_cast<const char*>(en + 4), L - 4);
          const uint32_t ptr = get32(en);
          if (depth == 1) {
            // Leaves sort by value bytes, then by record number. For example, ("A", 5) after ("A",
            // 7) is out of order, and so is a repeated ("A", 7).
            if (have_prev && (value < prev_value || (value == prev_value && ptr <= prev_recno)))
              problem("entries out of order in page " + std::to_string(level[i]));
            prev_value = value;
            prev_recno = ptr;
            have_prev = true;
            ++leaf_entries_;
            if (out_) out_->push_back({value, ptr});
            // first_ is set only by the first leaf entry, while last_ is overwritten each time and
            // so ends as the last one.
            if (first_ == 0 && leaf_entries_ == 1) first_ = ptr;
            last_ = ptr;
          } else {
            // The child is marked before it is read, so a page shared by two branches, or a loop,
            // is caught here and stops the walk.
            if (!mark(ptr, "child")) return problems_;
            if (!check_page(ptr, level[i])) return problems_;
            uint8_t* c;
            if (!f_.page(ptr, &c).ok()) return fail("unreadable child");
            PageRef cp{c};
            // A branch entry's value must equal the last (largest) value in its child.
            if (cp.count() == 0 ||
                memcmp(cp.entry(cp.count() - 1, L) + 4, en + 4, L - 4) != 0)
              problem("branch value differs from child " + std::to_string(ptr) + "'s last value");
            below.push_back(ptr);
          }
        }
      }
      // The rightmost leaf found must be the header's last_leaf.
      if (depth == 1 && !level.empty() && level.back() != h_.last_leaf) problem("wrong last leaf");
      level.swap(below);
    }
    if (leaf_entries_ != h_.entries) problem("entry count " + std::to_string(h_.entries) +
                                             " but leaves hold " + std::to_string(leaf_entries_));
    if (h_.first_record != first_ || h_.last_record != last_) problem("wrong first or last record");
    check_free_chain();
    // Every page must have been marked, either from the tree or from the free chain.
    for (uint32_t p = 1; p <= h_.pages; ++p)
      if (!seen_[p]) problem("page " + std::to_string(p) + " is neither in the tree nor free");
    return problems_;
  }

 private:
  bool mark(uint32_t p, const char* what) {
    if (p == 0 || p > h_.pages) {
      fail(std::string(what) + " page number " + std::to_string(p) + " out of range");
      return false;
    }
    if (seen_[p]) {
      fail("page " + std::to_string(p) + " reached twice");
      return false;
    }
    seen_[p] = 1;
    return true;
  }
  bool check_page(uint32_t p, uint32_t parent) {
    uint8_t* d;
    if (!f_.page(p, &d).ok()) {
      fail("unreadable page " + std::to_string(p));
      return false;
    }
    if (PageRef{d}.parent() != parent) problem("page " + std::to_string(p) + " has wrong parent");
    return true;
  }
  void check_free_chain() {
    uint32_t p = h_.free_head;
    // The chain is followed through next links. mark stops it at an out-of-range page or a
    // repeated page, which also ends a loop.
    for (uint32_t guard = 0; p != 0; ++guard) {
      if (!mark(p, "free")) return;
      uint8_t* d;
      if (!f_.page(p, &d).ok()) return (void)fail("unreadable free page");
      if (PageRef{d}.count() != 0) problem("free page " + std::to_string(p) + " holds entries");
      p = PageRef{d}.next();
    }
  }
  // problem records a problem and the walk continues. fail records one and returns the list, so
  // callers can return it at once.
  void problem(std::string s) { problems_.push_back(std::move(s)); }
  std::vector<std::string> fail(std::string s) {
    problems_.push_back(std::move(s));
    return problems_;
  }

  KeyFile& f_;
  KeyHeader h_;
  std::vector<TreeEntry>* out_;
  std::vector<uint8_t> seen_;
  std::vector<std::string> problems_;
  uint64_t leaf_entries_ = 0;
  uint32_t first_ = 0, last_ = 0;
};

}  // namespace

// One Checker is used per call. When entries is not null, the leaf entries are appended to it.
std::vector<std::string> check_tree(KeyFile& f, std::vector<TreeEntry>* entries) {
  return Checker(f, entries).run();
}

}  // namespace vel::dat
