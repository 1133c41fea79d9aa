/*
 * Converts the data file header and the key file header between their structs and fixed byte
 * layouts, reads and writes the link fields of a key page, and builds the names of a table's
 * companion files from the data file's name. Each encode and decode pair uses the same offsets, so
 * a decoded header encodes back to the same bytes.
 */
#include "drivers/dat/format.h"

#include "drivers/dat/bytes.h"

namespace vel::dat {

void Header::encode(uint8_t o[kHeaderSize]) const {
  put16(o + 0, signature);
  put16(o + 2, attributes);
  o[4] = key_count;
  put32(o + 5, slots);
  put32(o + 9, deleted);
  put16(o + 13, field_count);
  put16(o + 15, picture_count);
  put16(o + 17, array_count);
  put16(o + 19, slot_length);
  put32(o + 21, data_start);
  put32(o + 25, high_live);
  put32(o + 29, low_live);
  put32(o + 33, chain_head);
  // Names and prefixes are copied as raw bytes with no terminator added; the arrays are exactly 12
  // and 3 bytes wide.
  memcpy(o + 37, record_name, 12);
  memcpy(o + 49, memo_name, 12);
  memcpy(o + 61, file_prefix, 3);
  memcpy(o + 64, record_prefix, 3);
  put16(o + 67, memo_length);
  put16(o + 69, reserved69);
  put32(o + 71, reserved71);
  // time and date are signed in the struct and stored as their 32-bit patterns; decode casts them
  // back.
  put32(o + 75, static_cast<uint32_t>(time));
  put32(o + 79, static_cast<uint32_t>(date));
  put16(o + 83, checksum);
}

Header Header::decode(const uint8_t i[kHeaderSize]) {
  Header h;
  h.signature = get16(i + 0);
  h.attributes = get16(i + 2);
  h.key_count = i[4];
  h.slots = get32(i + 5);
  h.deleted = get32(i + 9);
  h.field_count = get16(i + 13);
  h.picture_count = get16(i + 15);
  h.array_count = get16(i + 17);
  h.slot_length = get16(i + 19);
  h.data_start = get32(i + 21);
  h.high_live = get32(i + 25);
  h.low_live = get32(i + 29);
  h.chain_head = get32(i + 33);
  memcpy(h.record_name, i + 37, 12);
  memcpy(h.memo_name, i + 49, 12);
  memcpy(h.file_prefix, i + 61, 3);
  memcpy(h.record_prefix, i + 64, 3);
  h.memo_length = get16(i + 67);
  h.reserved69 = get16(i + 69);
  h.reserved71 = get32(i + 71);
  h.time = static_cast<int32_t>(get32(i + 75));
  h.date = static_cast<int32_t>(get32(i + 79));
  h.checksum = get16(i + 83);
  return h;
}

void KeyHeader::encode(uint8_t o[kKeyHeaderSize]) const {
  put32(o + 0, root);
  put32(o + 4, entries);
  put32(o + 8, pages);
  put32(o + 12, last_leaf);
  put32(o + 16, last_record);
  put32(o + 20, first_record);
  put32(o + 24, free_head);
  o[28] = type;
  o[29] = per_page;
  o[30] = components;
  put16(o + 31, entry_length);
  put16(o + 33, depth);
}

KeyHeader KeyHeader::decode(const uint8_t i[kKeyHeaderSize]) {
  KeyHeader h;
  h.root = get32(i + 0);
  h.entries = get32(i + 4);
  h.pages = get32(i + 8);
  h.last_leaf = get32(i + 12);
  h.last_record = get32(i + 16);
  h.first_record = get32(i + 20);
  h.free_head = get32(i + 24);
  h.type = i[28];
  h.per_page = i[29];
  h.components = i[30];
  h.entry_length = get16(i + 31);
  h.depth = get16(i + 33);
  return h;
}

// Byte 0 of a page is its entry count; the three links follow at 1, 5 and 9, filling the 13-byte
// page header.
uint32_t PageRef::next() const { return get32(p + 1); }
uint32_t PageRef::prev() const { return get32(p + 5); }
uint32_t PageRef::parent() const { return get32(p + 9); }
void PageRef::set_next(uint32_t v) { put32(p + 1, v); }
void PageRef::set_prev(uint32_t v) { put32(p + 5, v); }
void PageRef::set_parent(uint32_t v) { put32(p + 9, v); }

std::string with_extension(const std::string& name, const char* ext) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  // A dot counts as an extension only after the last slash or backslash: "dir.v1/DATA" keeps its
  // whole name and becomes "dir.v1/DATA.MEM", while "C:\X\F.DAT" becomes "C:\X\F.MEM".
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? name.substr(0, dot)
                         : name;
  return base + ext;
}

std::string key_file_name(const std::string& data_name, int position, bool index) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Position 37 gives 37/36 = 1 and 37%36 = 1, so ".K11"; both digits are taken modulo 36.
  char ext[5] = {'.', index ? 'I' : 'K', kDigits[(position / 36) % 36], kDigits[position % 36], 0};
  return with_extension(data_name, ext);
}

std::string memo_file_name(const std::string& data_name) { return with_extension(data_name, ".MEM"); }

}  // namespace vel::dat
