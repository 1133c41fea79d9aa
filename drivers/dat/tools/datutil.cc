// datutil: look at and repair "Velmora 2.1" files from the command line.
//
//   datutil info  FILE [--owner PASSWORD] [--oem]            header, fields, keys, counts
//   datutil dump  FILE [--owner PASSWORD] [--oem] [--key N]  records as text (UTF-8)
//   datutil check FILE [--owner PASSWORD] [--oem]            header, slots, deleted chain, keys, memos
//   datutil build FILE [--owner PASSWORD] [--oem]            rebuild every key
//   datutil pack  FILE [--owner PASSWORD] [--oem]            remove deleted slots, rebuild keys
//
// The file describes itself: the driver reads its header and descriptors (SEND
// "IMPORTFILE"), and the table is declared from that description and used through the
// runtime and the driver like any program uses it (dump, build, pack). Only the check
// works on the storage engine directly: it looks at what no table operation shows
// (slot chains, tree pages). A layout the runtime cannot declare is served by the
// engine as well, with a note. --oem: the table has the OEM attribute (its text is
// kept in code page 852; the file does not say so).
//
// Exit status: 0 fine, 1 problems found (check) or an error, 2 bad usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/drv_helpers.h"
#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/import.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tablecheck.h"
#include "drivers/dat/tools/declare.h"
#include "runtime/core/decimal.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"
#include "runtime/files/driver_loader.h"
#include "runtime/files/table.h"

using namespace vel;
using namespace vel::dat;

namespace {

struct Options {
  std::string path, owner;
  bool oem = false;
  int key = 0;
};

int usage() {
  fprintf(stderr, "usage: datutil info|dump|check|build|pack FILE [--owner PASSWORD] [--oem] [--key N]\n");
  return 2;
}

int fail(const char* what, const Status& st) {
  fprintf(stderr, "datutil: %s: error %d %s%s%s\n", what, st.code, std::string(error_message(st.code)).c_str(),
          st.detail.empty() ? "" : ": ", st.detail.c_str());
  return 1;
}

// The runtime's error after a statement failed, as a status.
Status runtime_error(int code) {
  std::string detail(file_error_text());
  if (detail.empty()) detail = std::string(error_text());
  return Status(code, detail);
}

// The file's description, read by the driver: SEND "IMPORTFILE" on a table declared
// with nothing but the file's name and owner. Without the driver (it cannot be
// loaded), the same reading code runs here.
Status describe(const Options& o, FileImport* out) {
  std::string why;
  if (!files::find_driver("Velmora", &why)) return import_file(o.path, o.owner, o.oem, out);
  files::TableBuilder b("DAT", "DAT", 0);
  b.name(o.path).driver("Velmora").owner(o.owner);
  if (o.oem) b.oem();
  const files::TableDecl decl = b.build();
  files::File t(decl);
  const std::string reply = t.send("IMPORTFILE");
  const int rc = error_code();
  if (rc != 0) {
    Status st = runtime_error(rc);
    if (rc == kInvalidDataFile && st.detail.find("owner") != std::string::npos)
      st.detail = "owned file: give --owner";
    return st;
  }
  *out = *reinterpret_cast<const FileImport*>(std::strtoull(reply.c_str(), nullptr, 10));
  t.send("CLEANUP");
  return {};
}

std::string text(const char* p, size_t n) { return cp1250_to_utf8(clip(std::string_view(p, n))); }

std::string element_text(const FieldDef& f, const uint8_t* p, uint32_t size) {
  char buf[80];
  switch (f.type) {
    case Type::Long: { int32_t v; memcpy(&v, p, 4); return std::to_string(v); }
    case Type::Short: { int16_t v; memcpy(&v, p, 2); return std::to_string(v); }
    case Type::Byte: return std::to_string(*p);
    case Type::Real: { double v; memcpy(&v, p, 8); snprintf(buf, sizeof buf, "%.15g", v); return buf; }
    case Type::Decimal: return Decimal::from_packed(p, size, f.places).to_string(f.places);
    default: return "\"" + text(reinterpret_cast<const char*>(p), size) + "\"";
  }
}

// A field's value as text; the elements of a dimensioned field separated by commas.
std::string value_text(const FieldDef& f, const uint8_t* rec) {
  if (f.type == Type::Group) return "";
  const uint32_t n = std::max<uint32_t>(f.elements, 1), size = f.size / n;
  std::string out;
  for (uint32_t e = 0; e < n; ++e) out += (e ? "," : "") + element_text(f, rec + f.offset + e * size, size);
  return out;
}

int info(const Options& o) {
  FileImport imp;
  Status st = describe(o, &imp);
  if (!st.ok()) return fail("info", st);
  const Header& h = imp.description.header;
  const Schema& s = imp.schema;
  printf("file        %s\n", imp.path.c_str());
  printf("attributes  0x%04X%s%s%s%s%s\n", h.attributes, h.attributes & kFileOwned ? " owner" : "",
         h.attributes & kFileEncrypted ? " encrypted" : "", h.attributes & kFileMemo ? " memo" : "",
         h.attributes & kFileReclaim ? " reclaim" : "", h.attributes & kFileLockBit ? " LOCKED" : "");
  printf("records     %u (slots %u, deleted %u, live %u..%u, chain head %u)\n", h.live(), h.slots, h.deleted,
         h.low_live, h.high_live, h.chain_head);
  printf("slot length %u, data start %u, prefixes \"%.3s\" \"%.3s\"\n", h.slot_length, h.data_start,
         h.file_prefix, h.record_prefix);
  if (s.has_memo) printf("memo        %s, %u bytes\n", s.memo.name.c_str(), s.memo.size);
  printf("fields      %zu\n", s.fields.size());
  for (const FieldDef& f : s.fields) {
    printf("  %-16s %-7s offset %u size %u", text(f.name.data(), f.name.size()).c_str(),
           drv_GetTypeName(static_cast<int>(f.type)), f.offset, f.size);
    if (f.type == Type::Decimal) printf(" places %u", f.places);
    for (int d = 0; d < f.dim_count; ++d) printf("%s%u", d ? "," : " dim ", f.dims[d]);
    if (f.group >= 0) printf(" in %s", s.fields[f.group].name.c_str());
    if (!f.picture.empty()) printf(" picture %s", f.picture.c_str());
    printf("\n");
  }
  printf("keys        %zu\n", s.keys.size());
  for (size_t k = 0; k < s.keys.size(); ++k) {
    const KeyDef& key = s.keys[k];
    printf("  %zu %-16s length %u%s%s%s%s  %s\n", k + 1, key.name.c_str(), key.length(),
           key.duplicates ? " dup" : "", key.no_case ? " nocase" : "", key.exclude_nulls ? " opt" : "",
           key.index ? " index" : "", imp.key_files[k].c_str());
    for (const KeyPart& p : key.parts)
      printf("      %s%s\n", p.descending ? "-" : "+",
             p.field >= 0 ? s.fields[p.field].name.c_str() : ("offset " + std::to_string(p.offset)).c_str());
  }
  return 0;
}

// --- the engine's way, for the check and for layouts the runtime cannot declare ---

Status open_engine(const FileImport& imp, bool writable, bool for_build, Table* t) {
  OpenMode m;
  m.read_only = !writable;
  m.ignore_corruptions = true;
  m.for_build = for_build;
  return t->open(imp.path, imp.schema, m);
}

void print_record(const Schema& s, uint32_t recno, const uint8_t* rec, const char* memo) {
  printf("%u:", recno);
  for (const FieldDef& f : s.fields) {
    std::string v = value_text(f, rec);
    if (!v.empty()) printf(" %s=%s", text(f.name.data(), f.name.size()).c_str(), v.c_str());
  }
  if (memo && !clip(std::string_view(memo, s.memo.size)).empty())
    printf(" %s=\"%s\"", s.memo.name.c_str(), text(memo, s.memo.size).c_str());
  printf("\n");
}

int dump_engine(const FileImport& imp, int key) {
  Table t;
  Status st = open_engine(imp, false, false, &t);
  if (!st.ok()) return fail("dump", st);
  const Schema& s = t.schema();
  std::vector<uint8_t> rec(s.record_length);
  std::string memo(s.has_memo ? s.memo.size : 0, ' ');
  auto print = [&](uint32_t r) -> Status {
    uint8_t status;
    uint32_t first;
    DAT_TRY(t.read(r, &status, &first, rec.data()));
    if (status & kRecDeleted) return {};
    memo.assign(memo.size(), ' ');
    if (s.has_memo && first) DAT_TRY(t.read_memo(first, memo.data()));
    print_record(s, r, rec.data(), s.has_memo ? memo.data() : nullptr);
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

int maintain_engine(const FileImport& imp, bool pack) {
  Table t;
  Status st = open_engine(imp, true, true, &t);
  if (st.ok()) st = pack ? t.pack() : t.build(-1);
  if (st.code == kDuplicateKey) {
    fprintf(stderr, "datutil: duplicate values: see %s\n", with_extension(imp.path, ".BLD").c_str());
    return 1;
  }
  if (!st.ok()) return fail(pack ? "pack" : "build", st);
  st = t.close();
  if (!st.ok()) return fail("close", st);
  printf("%s: %u records, keys built\n", imp.path.c_str(), t.header().live());
  return 0;
}

// --- through the runtime ---

int dump(const Options& o) {
  FileImport imp;
  Status st = describe(o, &imp);
  if (!st.ok()) return fail("dump", st);
  const files::TableDecl decl = declare_imported(imp);
  if (!decl.ok()) {
    fprintf(stderr, "datutil: %s; read by the engine\n", decl.error().c_str());
    return dump_engine(imp, o.key);
  }
  files::File t(decl);
  if (t.open(0x40) != 0) return fail("dump", runtime_error(error_code()));
  if (o.key > static_cast<int>(decl.key_count())) return fail("dump", Status(kInvalidKeyFile, std::to_string(o.key)));
  int rc = o.key > 0 ? t.set_key(o.key) : t.set();
  const Schema& s = imp.schema;
  while (rc == 0 && (rc = t.next()) == 0)
    print_record(s, static_cast<uint32_t>(t.pointer()), reinterpret_cast<const uint8_t*>(t.record()),
                 s.has_memo ? t.memo(0) : nullptr);
  if (rc != kRecordNotAvailable) return fail("dump", runtime_error(rc));
  t.close();
  return 0;
}

int maintain(const Options& o, bool pack) {
  const char* what = pack ? "pack" : "build";
  FileImport imp;
  Status st = describe(o, &imp);
  if (!st.ok()) return fail(what, st);
  const files::TableDecl decl = declare_imported(imp);
  if (!decl.ok()) {
    fprintf(stderr, "datutil: %s; done by the engine\n", decl.error().c_str());
    return maintain_engine(imp, pack);
  }
  files::File t(decl);
  const int rc = pack ? t.pack() : t.build();
  if (rc == kDuplicateKey) {
    fprintf(stderr, "datutil: duplicate values: see %s\n", with_extension(imp.path, ".BLD").c_str());
    return 1;
  }
  if (rc != 0) return fail(what, runtime_error(rc));
  if (t.open(0x40) != 0) return fail(what, runtime_error(error_code()));
  const int32_t records = t.records();
  t.close();
  printf("%s: %d records, keys built\n", imp.path.c_str(), records);
  return 0;
}

int check(const Options& o) {
  FileImport imp;
  Status st = describe(o, &imp);
  if (!st.ok()) return fail("check", st);
  Table t;
  st = open_engine(imp, false, false, &t);
  if (!st.ok()) return fail("check", st);
  auto problems = check_table(t);
  for (const auto& p : problems) printf("%s\n", p.c_str());
  if (problems.empty()) printf("%s: %u records, no problems\n", imp.path.c_str(), t.header().live());
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  Options o;
  o.path = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (!strcmp(argv[i], "--owner") && i + 1 < argc) o.owner = argv[++i];
    else if (!strcmp(argv[i], "--key") && i + 1 < argc) o.key = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--oem")) o.oem = true;
    else return usage();
  }
  if (cmd == "info") return info(o);
  if (cmd == "dump") return dump(o);
  if (cmd == "check") return check(o);
  if (cmd == "build") return maintain(o, false);
  if (cmd == "pack") return maintain(o, true);
  return usage();
}
