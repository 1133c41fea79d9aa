// datutil: look at and repair "Velmora 2.1" files from the command line.
//
//   datutil info  FILE [--owner PASSWORD]            header, fields, keys, counts
//   datutil dump  FILE [--owner PASSWORD] [--key N]  records as text (UTF-8)
//   datutil check FILE [--owner PASSWORD]            header, slots, deleted chain, keys, memos
//   datutil build FILE [--owner PASSWORD]            rebuild every key
//   datutil pack  FILE [--owner PASSWORD]            remove deleted slots, rebuild keys
//
// The file describes itself: the declaration is read from its own descriptors, so no
// program declaration is needed. Exit status: 0 fine, 1 problems found (check) or an
// error, 2 bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/descriptors.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/protect.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tablecheck.h"
#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

using namespace vel;
using namespace vel::dat;

namespace {

int usage() {
  fprintf(stderr,
          "usage: datutil info|dump|check|build|pack FILE [--owner PASSWORD] [--key N]\n");
  return 2;
}

int fail(const char* what, const Status& st) {
  fprintf(stderr, "datutil: %s: error %d %s%s%s\n", what, st.code, std::string(error_message(st.code)).c_str(),
          st.detail.empty() ? "" : ": ", st.detail.c_str());
  return 1;
}

// Reads the header and descriptors of a file and makes its declaration.
Status describe(const std::string& path, const std::string& owner, FileDescription* d, Schema* s) {
  File f;
  DAT_TRY(f.open(path, false));
  uint8_t b[kHeaderSize];
  Status st = f.read(0, b, sizeof b);
  if (st.code == kShortRead) return Status(kInvalidDataFile, "header");
  DAT_TRY(st);
  const uint16_t key = owner_key(owner);
  Header h;
  if (!open_header(b, key, &h)) return Status(kInvalidDataFile, owner.empty() && (get16(b + 2) & kFileOwned)
                                                                   ? "owned file: give --owner"
                                                                   : "header");
  if (h.data_start < kHeaderSize) return Status(kInvalidDataFile, "data start");
  std::string area(h.data_start - kHeaderSize, '\0');
  st = f.read(kHeaderSize, area.data(), area.size());
  if (st.code == kShortRead) return Status(kInvalidDataFile, "descriptors");
  DAT_TRY(st);
  DAT_TRY(parse_descriptors(reinterpret_cast<const uint8_t*>(area.data()), area.size(), h, key, d));
  *s = schema_from_file(*d);
  s->owner = owner;
  return {};
}

std::string text(const char* p, size_t n) { return cp1250_to_utf8(clip(std::string_view(p, n))); }

std::string value_text(const FieldDef& f, const uint8_t* rec) {
  const uint8_t* p = rec + f.offset;
  char buf[80];
  switch (f.type) {
    case Type::Long: { int32_t v; memcpy(&v, p, 4); return std::to_string(v); }
    case Type::Short: { int16_t v; memcpy(&v, p, 2); return std::to_string(v); }
    case Type::Byte: return std::to_string(*p);
    case Type::Real: { double v; memcpy(&v, p, 8); snprintf(buf, sizeof buf, "%.15g", v); return buf; }
    case Type::Decimal: return Decimal::from_packed(p, f.size, f.places).to_string(f.places);
    case Type::Group: return "";
    default: return "\"" + text(reinterpret_cast<const char*>(p), f.size) + "\"";
  }
}

int info(const std::string& path, const std::string& owner) {
  FileDescription d;
  Schema s;
  Status st = describe(path, owner, &d, &s);
  if (!st.ok()) return fail("info", st);
  const Header& h = d.header;
  printf("file        %s\n", path.c_str());
  printf("attributes  0x%04X%s%s%s%s%s\n", h.attributes, h.attributes & kFileOwned ? " owner" : "",
         h.attributes & kFileEncrypted ? " encrypted" : "", h.attributes & kFileMemo ? " memo" : "",
         h.attributes & kFileReclaim ? " reclaim" : "", h.attributes & kFileLockBit ? " LOCKED" : "");
  printf("records     %u (slots %u, deleted %u, live %u..%u, chain head %u)\n", h.live(), h.slots, h.deleted,
         h.low_live, h.high_live, h.chain_head);
  printf("slot length %u, data start %u, prefixes \"%.3s\" \"%.3s\"\n", h.slot_length, h.data_start,
         h.file_prefix, h.record_prefix);
  if (h.attributes & kFileMemo) printf("memo        %.12s, %u bytes\n", h.memo_name, h.memo_length);
  printf("fields      %zu\n", d.fields.size());
  for (const DiskField& f : d.fields)
    printf("  %-16s type %u offset %u length %u%s\n", text(f.name.data(), f.name.size()).c_str(), f.type,
           f.offset, f.length, f.array ? " (array)" : "");
  printf("keys        %zu\n", d.keys.size());
  for (size_t k = 0; k < d.keys.size(); ++k) {
    const DiskKey& key = d.keys[k];
    printf("  %zu %-16s length %u%s%s%s%s  %s\n", k + 1, key.name.c_str(), key.length,
           key.type & kKeyTypeDup ? " dup" : "", key.type & kKeyTypeNoCase ? " nocase" : "",
           key.type & kKeyTypeNulls ? "" : " opt", key.type & kKeyTypeIndex ? " index" : "",
           key_file_name(path, static_cast<int>(k + 1), key.type & kKeyTypeIndex).c_str());
  }
  return 0;
}

// The format does not record which key components sort descending (the program's
// declaration says so). They are read off the first entry of each key: a component
// whose bytes are the inverse of its ascending encoding is descending.
void infer_descending(Table& t, Schema* s) {
  std::vector<uint8_t> rec(s->record_length);
  for (int k = 0; k < t.key_count(); ++k) {
    BTree* tree;
    KeyPos pos;
    const uint8_t* e = nullptr;
    if (!t.tree(k, &tree).ok() || !tree->first_leaf(&pos.page).ok() || !tree->entry_at(pos, &e).ok() || !e)
      continue;
    uint8_t status;
    uint32_t memo;
    if (!t.read(get32(e), &status, &memo, rec.data()).ok()) continue;
    const KeyLayout& kl = t.layout().keys[k];
    std::vector<uint8_t> asc(kl.key_length);
    t.encode(k, rec.data(), asc.data());
    KeyDef& def = s->keys[kl.declared];
    size_t at = 0;
    for (size_t c = 0; c < kl.comps.size() && c < def.parts.size(); ++c) {
      const size_t n = kl.comps[c].length;
      bool inverted = memcmp(e + kRecnoSize + at, asc.data() + at, n) != 0;
      for (size_t i = 0; inverted && i < n; ++i) inverted = e[kRecnoSize + at + i] == static_cast<uint8_t>(~asc[at + i]);
      def.parts[c].descending = inverted;
      at += n;
    }
  }
}

Status open_table(const std::string& path, const std::string& owner, bool writable, Table* t, bool for_build = false) {
  FileDescription d;
  Schema s;
  DAT_TRY(describe(path, owner, &d, &s));
  OpenMode m;
  m.read_only = true;
  m.ignore_corruptions = true;
  // The key files as they are tell the descending components.
  if (t->open(path, s, m).ok()) {
    infer_descending(*t, &s);
    t->close();
  }
  m.read_only = !writable;
  m.for_build = for_build;
  return t->open(path, s, m);
}

int dump(const std::string& path, const std::string& owner, int key) {
  Table t;
  Status st = open_table(path, owner, false, &t);
  if (!st.ok()) return fail("dump", st);
  const Schema& s = t.schema();
  std::vector<uint8_t> rec(s.record_length);
  std::string memo(s.has_memo ? s.memo.size : 0, ' ');
  auto print = [&](uint32_t r) -> Status {
    uint8_t status;
    uint32_t first;
    DAT_TRY(t.read(r, &status, &first, rec.data()));
    if (status & kRecDeleted) return {};
    printf("%u:", r);
    for (const FieldDef& f : s.fields) {
      std::string v = value_text(f, rec.data());
      if (!v.empty()) printf(" %s=%s", text(f.name.data(), f.name.size()).c_str(), v.c_str());
    }
    if (s.has_memo && first) {
      DAT_TRY(t.read_memo(first, memo.data()));
      printf(" %s=\"%s\"", s.memo.name.c_str(), text(memo.data(), memo.size()).c_str());
    }
    printf("\n");
    return {};
  };
  if (key <= 0) {
    for (uint32_t r = 1; st.ok() && r <= t.header().slots; ++r) st = print(r);
  } else {
    BTree* tree = nullptr;
    st = key > t.key_count() ? Status(kInvalidKeyFile, std::to_string(key)) : t.tree(key - 1, &tree);
    KeyCursor c;
    c.start();
    const uint8_t* e = nullptr;
    while (st.ok() && (st = c.next(*tree, &e)).ok() && e) st = print(get32(e));
  }
  return st.ok() ? 0 : fail("dump", st);
}

int check(const std::string& path, const std::string& owner) {
  Table t;
  Status st = open_table(path, owner, false, &t);
  if (!st.ok()) return fail("check", st);
  auto problems = check_table(t);
  for (const auto& p : problems) printf("%s\n", p.c_str());
  if (problems.empty()) printf("%s: %u records, no problems\n", path.c_str(), t.header().live());
  return problems.empty() ? 0 : 1;
}

int maintain(const std::string& path, const std::string& owner, bool pack) {
  Table t;
  Status st = open_table(path, owner, true, &t, true);
  if (st.ok()) st = pack ? t.pack() : t.build(-1);
  if (st.code == kDuplicateKey) {
    fprintf(stderr, "datutil: duplicate values: see %s\n", with_extension(path, ".BLD").c_str());
    return 1;
  }
  if (!st.ok()) return fail(pack ? "pack" : "build", st);
  st = t.close();
  if (!st.ok()) return fail("close", st);
  printf("%s: %u records, keys built\n", path.c_str(), t.header().live());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string cmd = argv[1], path = argv[2];
  std::string owner;
  int key = 0;
  for (int i = 3; i < argc; ++i) {
    if (!strcmp(argv[i], "--owner") && i + 1 < argc) owner = argv[++i];
    else if (!strcmp(argv[i], "--key") && i + 1 < argc) key = atoi(argv[++i]);
    else return usage();
  }
  if (cmd == "info") return info(path, owner);
  if (cmd == "dump") return dump(path, owner, key);
  if (cmd == "check") return check(path, owner);
  if (cmd == "build") return maintain(path, owner, false);
  if (cmd == "pack") return maintain(path, owner, true);
  return usage();
}
