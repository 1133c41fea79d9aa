/*
 * Reads an existing data file's header and descriptors, turns them into a declaration, then opens
 * each key file to learn which key components are stored descending. import_file opens the file
 * read-only and read_description checks the header and parses the area between it and the first
 * slot. schema_from_file builds the schema from that description, and infer_descending compares
 * each key's first entry with the record it points to.
 */
#include "drivers/dat/import.h"

#include <cstring>

#include "drivers/dat/btree.h"
#include "drivers/dat/bytes.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/keycodec.h"
#include "drivers/dat/keyfile.h"
#include "drivers/dat/layout.h"
#include "drivers/dat/protect.h"

namespace vel::dat {
namespace {

Status read_description(File& f, const std::string& owner, FileDescription* d) {
  uint8_t b[kHeaderSize];
  Status st = f.read(0, b, sizeof b);
  if (st.code == kShortRead) return Status(kInvalidDataFile, "header");
  DAT_TRY(st);
  const uint16_t key = owner_key(owner);
  Header h;
  if (!open_header(b, key, &h))
    return Status(kInvalidDataFile, owner.empty() && (get16(b + 2) & kFileOwned) ? "owner" : "header");
  if (h.data_start < kHeaderSize || h.slot_length < kSlotPrefix) return Status(kInvalidDataFile, "header");
  uint64_t size = 0;
  DAT_TRY(f.size(&size));
  // Checked before the descriptor string is allocated, so a damaged data_start cannot request more
  // memory than the file holds.
  if (h.data_start > size) return Status(kInvalidDataFile, "descriptors");  // before allocating them
  std::string area(h.data_start - kHeaderSize, '\0');
  st = f.read(kHeaderSize, area.data(), area.size());
  if (st.code == kShortRead) return Status(kInvalidDataFile, "descriptors");
  DAT_TRY(st);
  return parse_descriptors(reinterpret_cast<const uint8_t*>(area.data()), area.size(), h, key, d);
}

// The record of slot `recno` as the file stores it (descrambled): what keys are made
// of.
Status read_record(File& f, const FileImport& imp, uint32_t recno, std::vector<uint8_t>* rec) {
  const Header& h = imp.description.header;
  const Schema& s = imp.schema;
  if (recno == 0 || recno > h.slots) return Status(kRecordNotFound);
  rec->assign(s.record_length, 0);
  Status st = f.read(h.slot_offset(recno) + kSlotPrefix, rec->data(), rec->size());
  if (st.code == kShortRead) return Status(kInvalidDataFile, "slot");
  DAT_TRY(st);
  if (h.attributes & kFileEncrypted) scramble(rec->data(), rec->size(), owner_key(s.owner));
  return {};
}

// A descending component is stored inverted: compare the first entry of each key
// with the ascending encoding of the record it points to.
void infer_descending(File& data, FileImport* imp) {
  Layout l;
  // Without a layout every component keeps the direction schema_from_file gave it; the same holds
  // for each key whose file, first entry or record cannot be read.
  if (!make_layout(imp->schema, &l).ok()) return;
  std::vector<uint8_t> rec;
  for (const KeyLayout& kl : l.keys) {
    KeyFile kf;
    if (!kf.open(imp->key_files[kl.declared], false, kl).ok()) continue;
    BTree tree(kf);
    KeyPos pos;
    const uint8_t* e = nullptr;
    if (!tree.first_leaf(&pos.page).ok() || !tree.entry_at(pos, &e).ok() || !e) continue;
    if (!read_record(data, *imp, get32(e), &rec).ok()) continue;
    std::vector<uint8_t> asc(kl.key_length);
    encode_key(kl, rec.data(), asc.data());
    KeyDef& def = imp->schema.keys[kl.declared];
    size_t at = 0;
    for (size_t c = 0; c < kl.comps.size() && c < def.parts.size(); ++c) {
      const size_t n = kl.comps[c].length;
      const uint8_t* stored = e + kRecnoSize + at;
      bool inverted = memcmp(stored, asc.data() + at, n) != 0;
      // A component counts as descending only when every stored byte is the complement of the
      // ascending byte (ascending 41 42, stored BE BD); bytes equal to the ascending ones, or
      // matching neither way, leave it ascending.
      for (size_t i = 0; inverted && i < n; ++i) inverted = stored[i] == static_cast<uint8_t>(~asc[at + i]);
      def.parts[c].descending = inverted;
      at += n;
    }
  }
}

}  // namespace

Status import_file(const std::string& path, const std::string& owner, bool oem, FileImport* out) {
  *out = FileImport{};
  File f;
  DAT_TRY(f.open(path, false));
  out->path = f.path();
  DAT_TRY(read_description(f, owner, &out->description));
  out->schema = schema_from_file(out->description);
  out->schema.owner = owner;
  out->schema.oem = oem;
  for (size_t k = 0; k < out->schema.keys.size(); ++k)
    out->key_files.push_back(key_file_name(out->path, static_cast<int>(k + 1), out->schema.keys[k].index));
  infer_descending(f, out);
  return {};
}

}  // namespace vel::dat
