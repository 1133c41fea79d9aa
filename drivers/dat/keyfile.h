// A key file: its 35-byte header and its 512-byte pages, read through a bounded page
// cache.
//
// Pages handed out by page() and modify() stay valid (and stay in the cache) until
// end_op(): an operation may hold several pages at once (a split holds the page, its
// new sibling and the parent). end_op() writes what is dirty when write-through is on
// and trims the cache to its capacity; in shared mode it drops every page, because
// another program may change the file before the next operation.
//
// Every page number read from the file is checked against the header's page count;
// a number past it, a page count the file is too short for, or a page claiming more
// entries than fit is error 46 with the key's 1-based number as detail.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/dat/file_io.h"
#include "drivers/dat/format.h"
#include "drivers/dat/layout.h"
#include "drivers/dat/status.h"

namespace vel::dat {

class KeyFile {
 public:
  KeyFile() = default;
  ~KeyFile();
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  // Creates (or truncates) the file: header and an empty root page 1, 1024 bytes.
  Status create(const std::string& path, const KeyLayout& key);
  // Opens and checks the header against the key's layout (component count, entry
  // length, entries per page, the duplicates, null and case bits): 46 on mismatch.
  Status open(const std::string& path, bool writable, const KeyLayout& key);
  Status close();
  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }
  int number() const { return number_; }
  const KeyLayout& layout() const { return *layout_; }

  const KeyHeader& header() const { return header_; }
  KeyHeader& mutable_header() {
    header_dirty_ = true;
    return header_;
  }

  // Shared mode: re-reads the header and forgets cached pages.
  Status refresh();
  // The page for reading / for changing. Page 0 and pages past the header's page
  // count are 46.
  Status page(uint32_t no, uint8_t** data);
  Status modify(uint32_t no, uint8_t** data);
  // A copy of a page without keeping it in the cache (sequential walks).
  Status copy_page(uint32_t no, uint8_t* out);
  // A zeroed page taken from the free chain or added at the end.
  Status allocate(uint32_t* no, uint8_t** data);
  // Puts a page on the free chain.
  Status release(uint32_t no);

  // Writes the dirty pages and the header.
  Status flush();
  // Ends an operation: flush() when write-through, then trims or drops the cache.
  Status end_op();
  // Drops every cached page without writing (after a failed operation in shared mode
  // or a rollback).
  void discard();

  void set_write_through(bool on) { write_through_ = on; }
  void set_shared(bool on) { shared_ = on; }
  // Changes whenever a page of this file may have changed: cursors that copied a
  // page compare it to know whether their copy is still current. Values are unique
  // in the process, so a cursor kept over a CLOSE and OPEN (a saved read state) never
  // takes a new key file's pages for those it copied.
  uint64_t generation() const { return generation_; }
  Status damaged(const char* what) const;

 private:
  struct Page {
    uint32_t no = 0;
    bool dirty = false;
    Page* newer = nullptr;
    Page* older = nullptr;
    uint8_t data[kPageSize];
  };

  Status load(uint32_t no, Page** out);
  void touch(Page* p);
  void unlink(Page* p);
  Status write_page(Page* p);
  Status trim(size_t capacity);
  Status check_header() const;

  File file_;
  const KeyLayout* layout_ = nullptr;
  int number_ = 0;
  KeyHeader header_;
  bool header_dirty_ = false;
  bool write_through_ = true;
  bool shared_ = false;
  static uint64_t next_generation();
  uint64_t generation_ = next_generation();
  uint64_t file_pages_ = 0;  // pages the file holds, for the bounds checks
  std::unordered_map<uint32_t, std::unique_ptr<Page>> pages_;
  std::vector<uint32_t> dirty_;  // numbers of the dirty pages (flush() looks at these only)
  Page* newest_ = nullptr;
  Page* oldest_ = nullptr;
};

constexpr size_t kKeyCachePages = 4096;  // 2 MiB per key file

}  // namespace vel::dat
