/*
 * Keeps a key file's header and a cache of its 512-byte pages, hands out page pointers for reading
 * or changing, and writes changed pages and the header back on flush. Pages live in a map keyed by
 * number and on a doubly linked list from newest_ to oldest_ ordered by last use; trim evicts from
 * the oldest end. open checks the header against the key's layout, allocate and release keep a
 * free chain through the pages' next links, and end_op flushes, discards or trims after each
 * operation. generation_ takes a fresh number whenever the cache or a page may have changed.
 */
#include "drivers/dat/keyfile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "runtime/core/error.h"

namespace vel::dat {

uint64_t KeyFile::next_generation() {
  static std::atomic<uint64_t> counter{1};
  // One counter shared by every KeyFile, so no two files or states in the process get the same
  // generation.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

KeyFile::~KeyFile() { close(); }

Status KeyFile::damaged(const char* what) const {
  (void)what;
  // The detail is the key's position, the same for every kind of damage.
  return Status(kInvalidKeyFile, std::to_string(number_));
}

Status KeyFile::create(const std::string& path, const KeyLayout& key) {
  close();
  layout_ = &key;
  number_ = key.position;
  DAT_TRY(file_.create(path));
  header_ = KeyHeader{};
  header_.type = key.file_type;
  header_.per_page = key.per_page;
  header_.components = static_cast<uint8_t>(key.comps.size());
  header_.entry_length = key.entry_length;
  // Two zeroed pages: page 0 holds the header, and page 1 is the empty root and last leaf that the
  // default KeyHeader names.
  uint8_t buf[2 * kPageSize] = {};
  header_.encode(buf);
  DAT_TRY(file_.write(0, buf, sizeof buf));
  file_pages_ = 1;
  header_dirty_ = false;
  generation_ = next_generation();
  return {};
}

Status KeyFile::check_header() const {
  const KeyLayout& k = *layout_;
  constexpr uint8_t kBits = kKeyTypeDup | kKeyTypeNulls | kKeyTypeNoCase;
  const KeyHeader& h = header_;
  if (h.components != k.comps.size() || h.entry_length != k.entry_length ||
      (h.type & kBits) != (k.file_type & kBits) || h.per_page != k.per_page)
    return damaged("declaration");
  // Page 0 holds the header, so the root, last leaf and free head must lie within the pages in
  // use, which may not exceed the pages the file holds.
  if (h.pages == 0 || h.pages > file_pages_ || h.root == 0 || h.root > h.pages ||
      h.last_leaf == 0 || h.last_leaf > h.pages || h.free_head > h.pages || h.depth == 0 ||
      h.depth > 32)
    return damaged("header");
  return {};
}

Status KeyFile::open(const std::string& path, bool writable, const KeyLayout& key) {
  close();
  layout_ = &key;
  number_ = key.position;
  Status st = file_.open(path, writable);
  // A missing key file is reported as a damaged key rather than a missing file.
  if (st.code == kFileNotFound || st.code == kPathNotFound) return damaged("missing");
  DAT_TRY(st);
  st = refresh();
  if (!st.ok()) {
    // A key file that failed its checks is not left open for later use.
    discard();
    file_.close();
  }
  return st;
}

Status KeyFile::refresh() {
  // Cached pages, changed ones included, are dropped without being written before the header is
  // read again.
  discard();
  uint64_t size = 0;
  DAT_TRY(file_.size(&size));
  // The highest whole page number after the header page: a 1536-byte file holds pages 0 to 2,
  // giving 2; a file shorter than 1024 bytes gives 0.
  file_pages_ = size / kPageSize == 0 ? 0 : size / kPageSize - 1;
  uint8_t buf[kKeyHeaderSize];
  Status st = file_.read(0, buf, sizeof buf);
  if (st.code == kShortRead) return damaged("short");
  DAT_TRY(st);
  header_ = KeyHeader::decode(buf);
  header_dirty_ = false;
  generation_ = next_generation();
  return check_header();
}

Status KeyFile::close() {
  Status st;
  if (file_.is_open()) {
    if (file_.writable()) st = flush();
    discard();
    Status c = file_.close();
    if (st.ok()) st = c;
  }
  return st;
}

void KeyFile::unlink(Page* p) {
  if (p->newer) p->newer->older = p->older; else newest_ = p->older;
  if (p->older) p->older->newer = p->newer; else oldest_ = p->newer;
  p->newer = p->older = nullptr;
}

void KeyFile::touch(Page* p) {
  if (newest_ == p) return;
  if (p->newer || p->older || oldest_ == p) unlink(p);
  p->older = newest_;
  if (newest_) newest_->newer = p;
  newest_ = p;
  if (!oldest_) oldest_ = p;
}

Status KeyFile::load(uint32_t no, Page** out) {
  if (no == 0 || no > header_.pages) return damaged("page number");
  auto it = pages_.find(no);
  if (it != pages_.end()) {
    touch(it->second.get());
    *out = it->second.get();
    return {};
  }
  auto page = std::make_unique<Page>();
  page->no = no;
  if (no > file_pages_) return damaged("past end");
  Status st = file_.read(static_cast<uint64_t>(no) * kPageSize, page->data, kPageSize);
  if (st.code == kShortRead) return damaged("short page");
  DAT_TRY(st);
  // A count above per_page would let entry() address beyond the page's 512 bytes.
  if (page->data[0] > header_.per_page) return damaged("entry count");
  Page* p = page.get();
  pages_.emplace(no, std::move(page));
  touch(p);
  *out = p;
  return {};
}

Status KeyFile::page(uint32_t no, uint8_t** data) {
  Page* p;
  DAT_TRY(load(no, &p));
  *data = p->data;
  return {};
}

Status KeyFile::modify(uint32_t no, uint8_t** data) {
  Page* p;
  DAT_TRY(load(no, &p));
  if (!p->dirty) dirty_.push_back(no);
  p->dirty = true;
  generation_ = next_generation();
  *data = p->data;
  return {};
}

// Reads without entering the cache, so the cache contents and their order stay as they were.
Status KeyFile::copy_page(uint32_t no, uint8_t* out) {
  if (no == 0 || no > header_.pages) return damaged("page number");
  auto it = pages_.find(no);
  if (it != pages_.end()) {
    memcpy(out, it->second->data, kPageSize);
    return {};
  }
  if (no > file_pages_) return damaged("past end");
  Status st = file_.read(static_cast<uint64_t>(no) * kPageSize, out, kPageSize);
  if (st.code == kShortRead) return damaged("short page");
  DAT_TRY(st);
  if (out[0] > header_.per_page) return damaged("entry count");
  return {};
}

Status KeyFile::allocate(uint32_t* no, uint8_t** data) {
  KeyHeader& h = mutable_header();
  Page* p;
  if (h.free_head != 0) {
    DAT_TRY(load(h.free_head, &p));
    const uint32_t next = PageRef{p->data}.next();
    // A next link beyond the pages in use, or pointing back at itself, marks the free chain
    // damaged.
    if (next > h.pages || next == p->no) return damaged("free chain");
    h.free_head = next;
  } else {
    auto page = std::make_unique<Page>();
    page->no = ++h.pages;
    p = page.get();
    pages_.emplace(p->no, std::move(page));
    touch(p);
    // Raising file_pages_ lets load() accept the new page before it has been written.
    if (p->no > file_pages_) file_pages_ = p->no;
  }
  memset(p->data, 0, kPageSize);
  if (!p->dirty) dirty_.push_back(p->no);
  p->dirty = true;
  generation_ = next_generation();
  *no = p->no;
  *data = p->data;
  return {};
}

Status KeyFile::release(uint32_t no) {
  uint8_t* d;
  DAT_TRY(modify(no, &d));
  memset(d, 0, kPageSize);
  KeyHeader& h = mutable_header();
  PageRef{d}.set_next(h.free_head);
  h.free_head = no;
  return {};
}

Status KeyFile::write_page(Page* p) {
  DAT_TRY(file_.write(static_cast<uint64_t>(p->no) * kPageSize, p->data, kPageSize));
  p->dirty = false;
  return {};
}

Status KeyFile::flush() {
  if (!file_.is_open()) return {};
  // Pages first, in page order (an extension of the file comes out in one piece).
  std::sort(dirty_.begin(), dirty_.end());
  for (uint32_t no : dirty_) {
    auto it = pages_.find(no);
    // Numbers of pages evicted by trim, which wrote them, remain in dirty_ and are skipped here.
    if (it != pages_.end() && it->second->dirty) DAT_TRY(write_page(it->second.get()));
  }
  dirty_.clear();
  if (header_dirty_) {
    uint8_t buf[kKeyHeaderSize];
    header_.encode(buf);
    DAT_TRY(file_.write(0, buf, sizeof buf));
    header_dirty_ = false;
  }
  return file_.flush();
}

Status KeyFile::trim(size_t capacity) {
  while (pages_.size() > capacity && oldest_) {
    Page* p = oldest_;
    if (p->dirty) DAT_TRY(write_page(p));
    unlink(p);
    pages_.erase(p->no);
  }
  return {};
}

Status KeyFile::end_op() {
  if (!file_.is_open()) return {};
  if (write_through_ || shared_) DAT_TRY(flush());
  if (shared_) {
    // A shared file keeps nothing cached between operations, so the next operation reads its pages
    // from the file again.
    discard();
    return {};
  }
  return trim(kKeyCachePages);
}

void KeyFile::discard() {
  pages_.clear();
  dirty_.clear();
  newest_ = oldest_ = nullptr;
  generation_ = next_generation();
}

}  // namespace vel::dat
