// What a declaration becomes on disk: the stored fields, pictures, arrays and keys
// with their descriptor bytes, the prefixes and the data start.
//
// make_layout() applies the naming, numbering and prefix rules once; the creation of
// a file writes descriptor_area(), and the check of a file against its declaration
// compares with the same numbers, so both always agree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dat/format.h"
#include "drivers/dat/schema.h"
#include "drivers/dat/status.h"

namespace vel::dat {

struct CompLayout {
  uint8_t disk_type = 0;
  uint16_t field_no = 0;   // 1-based among stored fields, 0 when not stored
  uint16_t offset = 0;
  uint8_t length = 0;
  Type type = Type::String;
  bool descending = false;
};

struct KeyLayout {
  int declared = 0;        // 0-based index into Schema::keys
  int position = 0;        // 1-based position among the declared keys (file name)
  bool index = false;
  char name[16];           // space padded
  uint8_t desc_type = 0;   // descriptor type bits
  uint8_t file_type = 0;   // key file header type bits
  uint16_t key_length = 0;
  uint16_t entry_length = 0;
  uint8_t per_page = 0;
  bool no_case = false;
  bool oem = false;        // the table keeps its text in code page 852 (OEM attribute)
  bool exclude_nulls = false;
  bool duplicates = false; // duplicates allowed (duplicate attribute or index)
  std::vector<CompLayout> comps;
};

struct ArrayLayout {
  uint16_t own_dims = 0;
  uint16_t total_dims = 0;
  uint16_t total_size = 0;
  std::vector<std::pair<uint16_t, uint16_t>> dims;  // (maximum index, step bytes)
};

struct Layout {
  std::vector<int> stored;          // indices into Schema::fields, in file order
  std::vector<int> field_no;        // per Schema::fields: 1-based stored number or 0
  std::vector<uint16_t> picture_no; // per stored field
  std::vector<uint16_t> array_no;   // per stored field
  std::vector<std::string> pictures;
  std::vector<ArrayLayout> arrays;
  std::vector<KeyLayout> keys;      // stored keys only, in declaration order
  char file_prefix[3] = {};
  char record_prefix[3] = {};
  char memo_name[12];
  uint32_t data_start = kHeaderSize;
  uint16_t slot_length = 0;
};

// Errors: 75 for more than four dimensions in all, or a key whose entries would not
// fit two to a page.
Status make_layout(const Schema& s, Layout* out);

// The descriptor bytes that follow the header (offset 85 .. data start), scrambled
// with `key` when `owned`.
std::string descriptor_area(const Schema& s, const Layout& l, bool owned, uint16_t key);

// The 16-character descriptor name of a field, by the prefix rules.
std::string disk_field_name(const std::string& name);
uint8_t disk_type_of(Type t, bool has_picture);

// A fresh header for a new file of this layout (counts, data start, prefixes, names,
// attribute bits; no time stamp).
Header new_header(const Schema& s, const Layout& l);

}  // namespace vel::dat
