/*
 * Reads the company's numbered text entries from the encrypted KESTRANE flat file into the
 * program's company globals, and writes such a file anew. load_company first blanks every mapped
 * global and opens the table. Then, for each entry, it looks up the record by number through key
 * PO_RBR and copies the 30-byte text into that entry's global. write_company creates the file,
 * opens it and adds one record per pair. Both share the single KESTRANE table object and its
 * record buffer, so two calls must not run over each other.
 */
#include "app/company.h"

#include "bransk/globals.h"
#include "runtime/files/table_decl.h"

namespace zok {
namespace {

const vel::files::TableDecl& kestrane_decl() {
  // Built once on first call; the KESTRANE table below is constructed from this declaration.
  static const vel::files::TableDecl d =
      vel::files::TableBuilder("KESTRANE", "INS", sizeof(InsRecord))
          .name(kCompanyFile)
          .driver("Velmora")
          .owner(kCompanyOwner)
          .encrypt()
          .create()  // only write_company makes it; the program reads it
          .field("RBR", vel::Type::Byte, VEL_MEMBER(InsRecord, rbr))
          .field("RED", vel::Type::String, 30, VEL_MEMBER(InsRecord, red))
          .key("PO_RBR", {"RBR"}).primary()
          .build();
  return d;
}

// Maps a record number to the global it fills; no row has number 8, so a record 8 is never read.
struct Entry {
  uint8_t number;
  char* global;
};
const Entry kEntries[] = {
    {1, bransk::NAZIVFIRME}, {2, bransk::ADRESA},   {3, bransk::MESTO},
    {4, bransk::PTT},        {5, bransk::ZIRORAC1}, {6, bransk::TELEFON},
    {7, bransk::PIB},        {9, bransk::EPPDV},    {10, bransk::MATBROJ},
    {11, bransk::REGBROJ},   {12, bransk::DELATNOST}, {13, bransk::APR},
    {14, bransk::BUDZET},    {15, bransk::OP_SISTEM},
};

}  // namespace

vel::files::Table<InsRecord> KESTRANE(kestrane_decl());

int load_company() {
  // Blanking before the open means a failed open, or a number the file lacks, leaves the global
  // empty rather than holding earlier text.
  for (const Entry& e : kEntries) bransk::set_global(e.global, bransk::kCompanyText, "");
  if (int rc = KESTRANE.open(0x42); rc != 0) return rc;
  const int key = KESTRANE.key("PO_RBR");
  for (const Entry& e : kEntries) {
    // Clearing the buffer and then setting RBR forms the lookup key; only a found record (get
    // returns 0) copies its text, all 30 bytes of it.
    KESTRANE.clear();
    KESTRANE->rbr = e.number;
    if (KESTRANE.get(key) == 0)
      bransk::set_global(e.global, bransk::kCompanyText,
                         std::string_view(KESTRANE->red, sizeof KESTRANE->red));
  }
  KESTRANE.close();
  return 0;
}

int write_company(const std::vector<std::pair<int, std::string>>& entries) {
  if (int rc = KESTRANE.create(); rc != 0) return rc;
  if (int rc = KESTRANE.open(0x42); rc != 0) return rc;
  int result = 0;
  for (const auto& [number, text] : entries) {
    KESTRANE.clear();
    // The cast keeps the low byte, so number 257 is stored as record 1.
    KESTRANE->rbr = static_cast<uint8_t>(number);
    // The text is cut to the field's 30 bytes before it is stored.
    bransk::set_global(KESTRANE->red, sizeof KESTRANE->red, text.substr(0, sizeof KESTRANE->red));
    // The first failed add stops the loop; records already added stay in the file, which is still
    // closed before the add's error number is returned.
    if (int rc = KESTRANE.add(); rc != 0) {
      result = rc;
      break;
    }
  }
  KESTRANE.close();
  return result;
}

}  // namespace zok
