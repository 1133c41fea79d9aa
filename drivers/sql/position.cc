/*
 * Builds and reads back position strings. op_position serialises the current row's key fields,
 * preceded by the identifying key's part when that is a different key, into a length-prefixed
 * block and pushes it. op_reset and op_reget pass a block to take_position, which checks it with
 * parse_position and writes every usable part back into the record buffer. RESET then starts a
 * walk at those values, and REGET looks the row up.
 */
#include "drivers/sql/position.h"

#include <cstdio>
#include <cstring>

#include "drivers/sql/read_ops.h"
#include "drivers/sql/sql_file.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"

namespace vel::sql {
namespace {

uint32_t load_u32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void append_u32(std::string* s, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s->append(b, 4);
}

// Size of one key part: 5 header bytes (length word and key number) plus each component's field
// size and its one-byte NULL flag. Example: components of sizes 4 and 10 give 5 + 5 + 11 = 21.
uint32_t part_length(const SqlFile& f, const KeyInfo& key) {
  uint32_t n = 5;
  for (const KeyComponent& kc : key.components) n += f.columns()[kc.column].size + 1;
  return n;
}

// The key number is stored in a single byte, and a field counts as NULL only when its indicator is
// -1.
std::string key_part(SqlFile& f, const KeyInfo& key, const char* record, const int32_t* nulls) {
  std::string part;
  append_u32(&part, part_length(f, key));
  part += static_cast<char>(key.number);
  for (const KeyComponent& kc : key.components) {
    const Column& c = f.columns()[kc.column];
    part.append(record + c.offset, c.size);
    part += static_cast<char>(nulls[c.field] == -1 ? 1 : 0);
  }
  return part;
}

// `bytes` is the part after its 5-byte header. take_position calls this only after checking that
// the length matches the key's part length less 5.
void restore_part(SqlFile& f, const KeyInfo& key, std::string_view bytes) {
  size_t pos = 0;
  int32_t* nulls = f.nulls();
  for (const KeyComponent& kc : key.components) {
    const Column& c = f.columns()[kc.column];
    std::memcpy(f.record() + c.offset, bytes.data() + pos, c.size);
    nulls[c.field] = bytes[pos + c.size] ? -1 : 0;
    pos += c.size + 1;
  }
}

// Produces uppercase hex, two characters per byte, for trace lines.
std::string hex(std::string_view block) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : block) {
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  }
  return out;
}

std::string key_label(const KeyInfo& key) { return key.number == 0 ? std::string("All") : key.name; }

// Parses a block for `key`; on success restores every part into the record.
int take_position(SqlFile& f, const KeyInfo& key, std::string_view block,
                  std::vector<PositionPart>* parts) {
  std::string why;
  auto name_of = [&](int number) {
    const KeyInfo* k = f.key(number);
    return k ? key_label(*k) : std::to_string(number);
  };
  // Refusal messages name keys through key_label, or by number when the file has no key with that
  // number.
  const int rc = parse_position(block, key.number, part_length(f, key), name_of, f.name(),
                                parts, &why);
  if (rc != 0) {
    if (TraceFile* t = f.trace()) t->Write(why);
    // The reason is traced first when tracing is on, then raised as file error 78.
    Vel$setfileerror("78", why.c_str());
    return rc;
  }
  // Each part whose key exists and whose length fits is copied into the record, so a two-part
  // block sets both keys' fields. Parts for unknown keys or of another length are passed over.
  for (const PositionPart& p : *parts) {
    const KeyInfo* k = f.key(p.key);
    if (k && p.bytes.size() + 5 == part_length(f, *k)) restore_part(f, *k, p.bytes);
  }
  return 0;
}

}  // namespace

// Checks run in this order: room for the length word and one part of `key`, the length word
// against the block size, each part's bounds, a part for `key`, and its length. Example: a 21-byte
// part needs a block of at least 25 bytes.
int parse_position(std::string_view block, int key, uint32_t length,
                   const std::function<std::string(int)>& key_name_of,
                   const std::string& file_name, std::vector<PositionPart>* parts,
                   std::string* why) {
  char buf[512];
  const std::string key_name = key_name_of(key);
  parts->clear();
  const size_t passed = block.size();
  if (passed < 4 + length) {
    std::snprintf(buf, sizeof buf,
                  "Size of passed buffer is too small to hold information for key %s.  Size "
                  "Passed:%d. Size Required:%d",
                  key_name.c_str(), static_cast<int>(passed), static_cast<int>(4 + length));
    *why = buf;
    return kInvalidParameter;
  }
  const uint32_t total = load_u32(block.data());
  if (total != passed) {
    std::snprintf(buf, sizeof buf, "File Size wrong for file %s.  Size Passed:%d. Size Required:%d",
                  file_name.c_str(), static_cast<int>(passed), static_cast<int>(total));
    *why = buf;
    return kInvalidParameter;
  }
  size_t pos = 4;
  // A part whose length word does not fit inside the block gets n = 0 and is refused. The parsed
  // bytes are views into `block`, so they are valid only while the block is.
  while (pos < total) {
    const uint32_t n = pos + 4 <= total ? load_u32(block.data() + pos) : 0;
    if (n < 5 || pos + n > total) {
      std::snprintf(buf, sizeof buf, "File Size(2) wrong for file %s", file_name.c_str());
      *why = buf;
      return kInvalidParameter;
    }
    parts->push_back(PositionPart{static_cast<uint8_t>(block[pos + 4]), block.substr(pos + 5, n - 5)});
    pos += n;
  }
  // If several parts carry the key, the last one is the one checked.
  const PositionPart* mine = nullptr;
  for (const PositionPart& p : *parts)
    if (p.key == key) mine = &p;
  if (!mine) {
    const std::string other = parts->empty() ? std::string("?") : key_name_of(parts->back().key);
    std::snprintf(buf, sizeof buf, "Resetting on key %s using Position from key %s",
                  key_name.c_str(), other.c_str());
    *why = buf;
    return kInvalidParameter;
  }
  if (mine->bytes.size() + 5 != length) {
    std::snprintf(buf, sizeof buf, "KeySize: %i KeyNumber: %i KeySizeFunction: %i Size not equal for key %s",
                  static_cast<int>(mine->bytes.size() + 5), key, static_cast<int>(length),
                  key_name.c_str());
    *why = buf;
    return kInvalidParameter;
  }
  return 0;
}

// POSITION needs an existing key numbered at least 1 and pushes a null otherwise. The other form
// uses the identifying key, or key 0 when there is none. Example: a 9-byte identifying part and a
// 21-byte requested part make a 34-byte block whose first word is 34.
int op_position(SqlFile& f, int op, Drv_ARG* arg) {
  const KeyInfo* ident = f.identifying_key();
  const KeyInfo* key = nullptr;
  if (op == vel::drv::kPositionKey) {
    key = f.key(arg->key);
    if (arg->key < 1 || !key) {
      push_null();
      return kInvalidParameter;
    }
  } else {
    key = ident ? ident : f.key(0);
  }
  // The fields are read from the kept copy of the current row when there is one, not from the
  // record buffer.
  const RowCopy& cur = f.rd().current;
  const char* record = cur.valid ? cur.record.data() : f.record();
  const int32_t* nulls = cur.valid ? cur.nulls.data() : f.nulls();
  std::string body;
  if (ident && ident->number != key->number) body = key_part(f, *ident, record, nulls);
  body += key_part(f, *key, record, nulls);
  std::string block;
  append_u32(&block, static_cast<uint32_t>(4 + body.size()));
  block += body;
  if (TraceFile* t = f.trace()) t->Write("Position Buffer: " + hex(block));
  push_string(block);
  return 0;
}

// Once take_position has restored the values, the key's walk is set to start at them. No row is
// read here.
int op_reset(SqlFile& f, Drv_ARG* arg, std::string_view position) {
  const KeyInfo* key = f.key(arg->key);
  if (arg->key < 1 || !key) return kInvalidParameter;
  if (TraceFile* t = f.trace()) t->Write("Reset Buffer: " + hex(position));
  std::vector<PositionPart> parts;
  if (int rc = take_position(f, *key, position, &parts); rc != 0) return rc;
  start_walk_at_record(f, key->number);
  return 0;
}

int op_reget(SqlFile& f, int op, Drv_ARG* arg, std::string_view position) {
  const KeyInfo* ident = f.identifying_key();
  const KeyInfo* key = nullptr;
  if (op == vel::drv::kRegetFile) {
    if (!ident) return kNotSupported;
    key = ident;
  } else {
    key = f.key(arg->key);
    if (arg->key < 1 || !key) return kInvalidParameter;
  }
  if (TraceFile* t = f.trace()) t->Write("Reget Buffer: " + hex(position));
  std::vector<PositionPart> parts;
  if (int rc = take_position(f, *key, position, &parts); rc != 0) return rc;
  // The identifying key's part names the very row; otherwise the key's own values.
  int by = key->number;
  for (const PositionPart& p : parts)
    if (ident && p.key == ident->number) by = ident->number;
  // The lookup values come from a copy of the restored record, because get_by_key fetches the
  // found row into the record buffer itself.
  RowCopy values;
  values.record.assign(f.record(), f.record() + f.fcb()->record_length);
  values.nulls.assign(f.nulls(), f.nulls() + (f.fcb()->field_count ? f.fcb()->field_count : 1));
  const int rc = get_by_key(f, by, values.record.data(), values.nulls.data());
  // A lookup that finds no row reports record-not-found.
  return rc == kRecordNotAvailable ? kRecordNotFound : rc;
}

}  // namespace vel::sql
