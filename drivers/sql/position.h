// Position strings: POSITION, RESET and REGET.
//
// A position string is an opaque block the program keeps (little-endian words):
//   offset 0  4 bytes  total length of the block, this word included
//   then one or two key parts, each:
//          4 bytes  length of the part: 5 plus, per key component, its field size + 1
//          1 byte   the key's number (0 for the primary order)
//          per component: the field's bytes as in the record buffer, then 1 when the
//          field is NULL, else 0
// A position taken in a key other than the identifying key holds the identifying
// key's part first, then the requested key's part, so that REGET finds the very row
// even in a key with duplicates. A block that is too short, whose total length is
// wrong, whose part has another length or belongs to another key is refused with 78
// (and the reason is traced).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"

namespace vel::sql {

class SqlFile;

int op_position(SqlFile& f, int op, Drv_ARG* arg);                     // 61, 62
int op_reset(SqlFile& f, Drv_ARG* arg, std::string_view position);    // 64
int op_reget(SqlFile& f, int op, Drv_ARG* arg, std::string_view position);  // 66, 67

// One key part of a position string, parsed.
struct PositionPart {
  int key = 0;
  std::string_view bytes;  // the components' bytes and NULL flags
};

// Splits and checks a block for key `key` (its expected part length `part_length`).
// Returns 0 and the parts, or 78 with *why set to the reason.
// `key_name` names a key number for the messages.
int parse_position(std::string_view block, int key, uint32_t part_length,
                   const std::function<std::string(int)>& key_name, const std::string& file_name,
                   std::vector<PositionPart>* parts, std::string* why);

}  // namespace vel::sql
