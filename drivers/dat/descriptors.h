// Reading the descriptor area of an existing data file, and checking a file against
// its declaration.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dat/format.h"
#include "drivers/dat/layout.h"
#include "drivers/dat/schema.h"
#include "drivers/dat/status.h"

namespace vel::dat {

struct DiskField {
  uint8_t type = 0;
  std::string name;        // trailing blanks removed
  uint16_t offset = 0;
  uint16_t length = 0;     // one element
  uint8_t digits = 0, places = 0;
  uint16_t array = 0, picture = 0;
};

struct DiskComp {
  uint8_t type = 0;
  uint16_t field = 0;
  uint16_t offset = 0;
  uint8_t length = 0;
};

struct DiskKey {
  std::string name;
  uint8_t type = 0;
  uint8_t length = 0;
  std::vector<DiskComp> comps;
};

struct FileDescription {
  Header header;
  std::vector<DiskField> fields;
  std::vector<DiskKey> keys;
  std::vector<std::string> pictures;
  std::vector<ArrayLayout> arrays;
};

// Parses the bytes between the header and data start. Descriptors that run past the
// area, or an area that does not end exactly at data start, are error 36.
Status parse_descriptors(const uint8_t* area, size_t size, const Header& h, uint16_t key,
                         FileDescription* out);

// A declaration that matches the file's own descriptors: what datutil uses to read a
// file it has no declaration for. Overlaid fields are unknown; components keep their
// offsets and lengths.
Schema schema_from_file(const FileDescription& d);

// One difference between a file and its declaration: the keyword of the runtime's
// "invalid record declaration" error and the trace message.
struct Mismatch {
  std::string keyword;     // "SIZE", "MEMOS", "KEYS", "FIELDS", "DIM", "OWNER", "ENCRYPT"
  std::string message;
  bool memo = false;       // reported as a memo error (the memo's length), not a file error
};

// Compares the header and descriptors with the declaration. Returns the first
// mismatch in the order of the checks (empty keyword when the file fits) and fills
// `rebuild` with the stored-key numbers (0-based) whose descriptor differs in its
// component count, key length or type bits: those keys are rebuilt, not refused.
Mismatch compare_with_declaration(const FileDescription& d, const Schema& s, const Layout& l,
                                  std::vector<int>* rebuild);

}  // namespace vel::dat
