/*
 * Builds and parses view-row position strings: a byte for the walk kind, a byte for the key
 * number, then one length-prefixed part per table. decode_position checks the header, the primary
 * part and each joined tag, and fails unless the text ends right after the last part.
 */
#include "runtime/files/view_row.h"

#include <cstdint>

namespace vel::files {
namespace {

void put(std::string& out, std::string_view part) {
  const auto n = static_cast<uint32_t>(part.size());
  // Low byte first: a length of 300 is written as 44, 1, 0, 0.
  const char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8),
                          static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
  out.append(length, 4);
  out.append(part);
}

bool take(std::string_view& in, std::string* part) {
  if (in.size() < 4) return false;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(in[i]);
  in.remove_prefix(4);
  // A length running past the remaining bytes rejects the string.
  if (n > in.size()) return false;
  part->assign(in.substr(0, n));
  in.remove_prefix(n);
  return true;
}

bool valid_tag(const std::string& tag) {
  if (tag.empty()) return false;
  // Tags for no row and for a unique-key row are the single letter; a file-position tag needs at
  // least one byte after its letter.
  if (tag[0] == kNoRow || tag[0] == kUniqueRow) return tag.size() == 1;
  return tag[0] == kRowAt && tag.size() > 1;
}

}  // namespace

std::string encode_position(ViewWalkKind walk, const ViewRow& row) {
  std::string out(1, walk.kind);
  out += static_cast<char>(walk.key);
  put(out, row.primary);
  for (const std::string& tag : row.joined) put(out, tag);
  return out;
}

bool decode_position(std::string_view text, size_t tables, ViewWalkKind* walk, ViewRow* row) {
  if (text.size() < 2 || tables == 0) return false;
  walk->kind = text[0];
  walk->key = static_cast<uint8_t>(text[1]);
  if (walk->kind != 'K' && walk->kind != 'F' && walk->kind != 'S') return false;
  // Only 'K' may carry a nonzero key number.
  if ((walk->kind == 'K') != (walk->key != 0)) return false;
  text.remove_prefix(2);
  if (!take(text, &row->primary) || row->primary.empty()) return false;
  // Exactly tables - 1 tags follow the primary part, one per joined table.
  row->joined.resize(tables - 1);
  for (std::string& tag : row->joined)
    if (!take(text, &tag) || !valid_tag(tag)) return false;
  return text.empty();
}

}  // namespace vel::files
