// What an existing file says about itself: its header, its descriptors and the
// declaration they make (fields, keys, memo). The driver hands it out for SEND
// "IMPORTFILE" (the reply is its address, valid until SEND "CLEANUP" or the file's
// release); datutil prints it and declares the table from it.
//
// The format does not record everything a declaration says. What is filled in:
//   - field types from the descriptor codes (code 0, a type without a code of its own,
//     is taken as STRING: its bytes, shown as they are);
//   - GROUP members: the fields that follow a GROUP inside its bytes;
//   - descending key components: read off the first entry of each key file (an
//     entry holds the component inverted); ascending when the key is empty or its
//     file cannot be read;
//   - the OEM attribute is the caller's (the file has no mark of it);
//   - a component over a field that is not stored (one declared over another) has
//     field -1 and keeps its type, offset and length.
#pragma once
#include <string>
#include <vector>

#include "drivers/dat/descriptors.h"
#include "drivers/dat/schema.h"
#include "drivers/dat/status.h"

namespace vel::dat {

struct FileImport {
  std::string path;                  // the data file as found
  FileDescription description;       // header and descriptors as stored
  Schema schema;                     // the declaration they make
  std::vector<std::string> key_files;  // per key: the key file's name
};

// Reads `path`'s header and descriptors with the owner password `owner` (needed for an
// owned file). Errors: 2 no such file, 36 a damaged header or descriptors, or an owned
// file read with a wrong password (detail "owner" when none was given).
Status import_file(const std::string& path, const std::string& owner, bool oem, FileImport* out);

}  // namespace vel::dat
