// libFuzzer target: arbitrary bytes as a data file with its key and memo files,
// described by the import (as SEND "IMPORTFILE" and datutil do), opened with that
// declaration (OEM or not, by the input's length) and walked every way: file order,
// every key forwards and backwards, memos, the full check, then BUILD. Whatever the bytes, the engine must answer with a status: no crash, no
// hang, no read outside its buffers.
//
// Input: 2-byte length of the data file, 2-byte length of the key file, the data file,
// the key file, the rest is the memo file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/descriptors.h"
#include "drivers/dat/import.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tablecheck.h"

using namespace vel::dat;

namespace {

std::string dir() {
  static std::string d = [] {
    char t[] = "/tmp/datfuzz.XXXXXX";
    return std::string(mkdtemp(t));
  }();
  return d;
}

void put(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(p, 1, n, f);
  fclose(f);
}

void walk(Table& t) {
  const Schema& s = t.schema();
  std::vector<uint8_t> rec(s.record_length);
  std::vector<char> memo(s.has_memo ? s.memo.size : 0);
  const uint32_t slots = std::min<uint32_t>(t.header().slots, 4096);
  for (uint32_t r = 1; r <= slots; ++r) {
    uint8_t status;
    uint32_t first;
    if (!t.read(r, &status, &first, rec.data()).ok()) break;
    if (s.has_memo && first) t.read_memo(first, memo.data());
  }
  for (int k = 0; k < t.key_count(); ++k) {
    BTree* tree;
    if (!t.tree(k, &tree).ok()) continue;
    for (int dir = 0; dir < 2; ++dir) {
      KeyCursor c;
      c.start();
      const uint8_t* e = nullptr;
      for (int i = 0; i < 4096; ++i) {
        if (!(dir ? c.prev(*tree, &e) : c.next(*tree, &e)).ok() || !e) break;
      }
    }
    std::vector<uint8_t> v(tree->value_length(), 0x80);
    KeyPos pos;
    tree->seek(v.data(), 0, false, &pos);
    bool found;
    tree->nth(3, &pos, &found);
  }
  check_table(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t ld = std::min<size_t>(get16(data), size - 4);
  const size_t lk = std::min<size_t>(get16(data + 2), size - 4 - ld);
  const std::string d = dir() + "/F.DAT";
  put(d, data + 4, ld);
  put(dir() + "/F.K01", data + 4 + ld, lk);
  put(dir() + "/F.MEM", data + 4 + ld + lk, size - 4 - ld - lk);
  // The declaration the file gives itself, read as SEND "IMPORTFILE" reads it (the
  // first entry of each key file tells the descending components).
  FileImport imp;
  if (!import_file(d, "", (size & 1) != 0, &imp).ok()) return 0;
  const Schema& s = imp.schema;
  OpenMode m;
  m.ignore_corruptions = true;
  {
    Table t;
    if (t.open(d, s, m).ok()) walk(t);
  }
  {
    Table t;
    m.for_build = true;
    if (t.open(d, s, m).ok()) {
      t.build(-1);
      walk(t);
    }
  }
  return 0;
}
