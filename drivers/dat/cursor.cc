/*
 * Drives a key walk through KeyCursor's states. start, start_at, end and set_current only set the
 * state; next and prev turn it into a leaf position (first leaf, last leaf, a seek from the root,
 * or the current entry found again), and then forward or backward step through buf_, the cursor's
 * own copy of one leaf. The key file's generation at each load decides whether buf_ still matches
 * the file without rereading it; a generation of 0 means no copy is held. Each entry returned is
 * copied into entry_, and the returned pointer points there.
 */
#include "drivers/dat/cursor.h"

#include <cstring>

#include "drivers/dat/bytes.h"

namespace vel::dat {

void KeyCursor::start() { state_ = State::kStart; }

void KeyCursor::start_at(const uint8_t* value, size_t length, uint32_t recno) {
  entry_.assign(value, value + length);
  recno_ = recno;
  state_ = State::kPending;
}

void KeyCursor::set_current(const uint8_t* entry, size_t length) {
  entry_.assign(entry, entry + length);
  state_ = State::kAt;
  // A generation of 0 makes the next locate skip both page shortcuts and search from the root.
  generation_ = 0;  // no page copy yet
}

Status KeyCursor::load(BTree& tree, KeyPos pos) {
  DAT_TRY(tree.file().copy_page(pos.page, buf_));
  page_ = pos.page;
  index_ = pos.index;
  generation_ = tree.file().generation();
  return {};
}

// Puts page_/index_ on the current entry; when it is gone, on the entry after it
// (exact_ false).
Status KeyCursor::locate(BTree& tree) {
  const size_t L = tree.file().header().entry_length;
  // The generation is unchanged, so buf_ and index_ still show what the file holds.
  if (generation_ == tree.file().generation() && generation_ != 0) {
    exact_ = true;
    return {};
  }
  // The file has changed, so the old page is reread; the entry counts as found only when all L
  // bytes (record number and value) still sit at index_.
  if (generation_ != 0 && page_ != 0 && page_ <= tree.file().header().pages) {
    Status st = tree.file().copy_page(page_, buf_);
    PageRef pg{buf_};
    if (st.ok() && index_ < pg.count() && memcmp(pg.entry(index_, L), entry_.data(), L) == 0) {
      generation_ = tree.file().generation();
      exact_ = true;
      return {};
    }
  }
  KeyPos pos;
  // Otherwise the search starts from the root for the first entry not below the stored one. That
  // is the entry itself, or its successor when it was deleted: with (B, 7) deleted, index_ lands
  // on (B, 9) and exact_ is false.
  DAT_TRY(tree.seek(entry_.data() + kRecnoSize, get32(entry_.data()), false, &pos));
  DAT_TRY(load(tree, pos));
  PageRef pg{buf_};
  exact_ = index_ < pg.count() && memcmp(pg.entry(index_, L), entry_.data(), L) == 0;
  return {};
}

namespace {

// Entries in key order: value bytes, then record number.
int order(const uint8_t* a, const uint8_t* b, size_t L) {
  // Value bytes compare as unsigned bytes, and record numbers break ties numerically, which is the
  // same order as the tree's leaves.
  int c = memcmp(a + kRecnoSize, b + kRecnoSize, L - kRecnoSize);
  if (c) return c;
  const uint32_t ra = get32(a), rb = get32(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace

// A step must move strictly forward (or backward) in key order: a leaf chain that
// loops or runs out of order is damage, reported instead of followed.
Status KeyCursor::check_step(BTree& tree, bool forward) {
  // Only a step from an existing current entry of the full entry length is checked; in kPending,
  // entry_ holds a bare start value.
  if (state_ != State::kAt || entry_.empty()) return {};
  const size_t L = tree.file().header().entry_length;
  if (entry_.size() != L) return {};
  // The candidate at index_ is compared with the entry just left: going forward it must be
  // greater, going backward smaller, and an equal entry is also reported.
  const int c = order(PageRef{buf_}.entry(index_, L), entry_.data(), L);
  if (forward ? c > 0 : c < 0) return {};
  return tree.file().damaged("key order");
}

void KeyCursor::take(BTree& tree, const uint8_t** entry) {
  const size_t L = tree.file().header().entry_length;
  const uint8_t* e = PageRef{buf_}.entry(index_, L);
  // The returned pointer refers to entry_, not to buf_, so it stays valid until the cursor next
  // changes entry_.
  entry_.assign(e, e + L);
  state_ = State::kAt;
  *entry = entry_.data();
}

// From page_/index_ (possibly index == count) to the first entry at or after it.
Status KeyCursor::forward(BTree& tree, const uint8_t** entry) {
  for (uint32_t guard = 0;; ++guard) {
    // Visiting more pages than the file has means the next links form a cycle. Empty leaves are
    // passed over.
    if (guard > tree.file().header().pages) return tree.file().damaged("leaf chain loop");
    PageRef pg{buf_};
    if (index_ < pg.count()) {
      DAT_TRY(check_step(tree, true));
      take(tree, entry);
      return {};
    }
    if (pg.next() == 0) {
      state_ = State::kPastEnd;
      *entry = nullptr;
      return {};
    }
    DAT_TRY(load(tree, {pg.next(), 0}));
  }
}

// From page_/index_ to the first entry before it.
Status KeyCursor::backward(BTree& tree, const uint8_t** entry) {
  for (uint32_t guard = 0;; ++guard) {
    if (guard > tree.file().header().pages) return tree.file().damaged("leaf chain loop");
    PageRef pg{buf_};
    if (index_ > 0) {
      // A reread page may hold fewer entries than index_ assumes, so index_ is capped at count
      // before stepping back.
      index_ = std::min<int>(index_, pg.count()) - 1;
      if (index_ >= 0) {
        DAT_TRY(check_step(tree, false));
        take(tree, entry);
        return {};
      }
    }
    if (pg.prev() == 0) {
      state_ = State::kBeforeStart;
      *entry = nullptr;
      return {};
    }
    DAT_TRY(load(tree, {pg.prev(), 0}));
    // Setting index_ to count makes the loop take the last entry of the previous leaf; an empty
    // leaf gives 0 and moves on.
    index_ = PageRef{buf_}.count();
  }
}

Status KeyCursor::next(BTree& tree, const uint8_t** entry) {
  *entry = nullptr;
  switch (state_) {
    case State::kNone:
    case State::kPastEnd:
      return {};
    case State::kStart:
    case State::kBeforeStart: {
      uint32_t leaf;
      DAT_TRY(tree.first_leaf(&leaf));
      DAT_TRY(load(tree, {leaf, 0}));
      return forward(tree, entry);
    }
    case State::kPending: {
      KeyPos pos;
      DAT_TRY(tree.seek(entry_.data(), recno_, false, &pos));
      DAT_TRY(load(tree, pos));
      return forward(tree, entry);
    }
    case State::kAt:
      DAT_TRY(locate(tree));
      // When locate found the entry itself, the cursor steps past it; otherwise index_ already
      // sits on its successor.
      if (exact_) ++index_;
      return forward(tree, entry);
  }
  return {};
}

Status KeyCursor::prev(BTree& tree, const uint8_t** entry) {
  *entry = nullptr;
  switch (state_) {
    case State::kNone:
    case State::kBeforeStart:
      return {};
    case State::kStart:
    case State::kPastEnd: {
      // Starts at the end of the header's last leaf, so backward yields the last entry of the key.
      const uint32_t leaf = tree.file().header().last_leaf;
      DAT_TRY(load(tree, {leaf, 0}));
      index_ = PageRef{buf_}.count();
      return backward(tree, entry);
    }
    case State::kPending: {
      KeyPos pos;
      // Seeks the first entry above (value, recno), or above every entry of the value when recno
      // is 0, and then steps back. Example: with entries (A,3), (B,2), (B,5), (C,1) and a start of
      // (B,0), the seek lands on (C,1) and backward returns (B,5).
      DAT_TRY(tree.seek(entry_.data(), recno_ == 0 ? kAnyRecord : recno_, true, &pos));
      DAT_TRY(load(tree, pos));
      return backward(tree, entry);
    }
    case State::kAt:
      DAT_TRY(locate(tree));
      // If the entry is gone, index_ is on its successor, so stepping back gives the entry before
      // the deleted one; if it was found, the step gives the entry before it.
      return backward(tree, entry);
  }
  return {};
}

Status KeyCursor::position(BTree& tree, KeyPos* pos) {
  // When the current entry was deleted, the position returned is that of its successor.
  DAT_TRY(locate(tree));
  *pos = {page_, index_};
  return {};
}

}  // namespace vel::dat
