/*
 * Turns the descriptor area of a data file into a FileDescription, derives a Schema from it, and
 * checks a file's header and descriptors against a declared Schema and Layout. A bounded Reader
 * reads the area in a fixed order: field descriptors, then key descriptors each followed by its
 * components, then pictures, then array layouts. For owned files, the descriptor, component and
 * picture-text bytes pass through scramble with the caller's key, while picture lengths and array
 * layouts are read as stored. schema_from_file resolves the 1-based picture, array and field
 * references into the schema's own fields and marks GROUP membership.
 */
#include "drivers/dat/descriptors.h"

#include <cstring>

#include "drivers/dat/bytes.h"
#include "drivers/dat/protect.h"

namespace vel::dat {
namespace {

// Trailing blanks and NUL bytes are removed; embedded ones stay.
std::string clipped(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // A copy of the next `len` bytes, descrambled from `from` on when `key_on`.
  bool take(size_t len, uint8_t* out, bool key_on, uint16_t key, size_t from = 0) {
    // pos_ never exceeds n_, so n_ - pos_ cannot wrap; on a short area take returns false and
    // leaves pos_ unchanged.
    if (len > n_ - pos_) return false;
    memcpy(out, p_ + pos_, len);
    pos_ += len;
    // Only the copy is changed; the area itself is left as read.
    if (key_on) scramble(out + from, len - from, key);
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

Type type_of_disk(uint8_t code) {
  switch (code) {
    case kDiskLong: return Type::Long;
    case kDiskReal: return Type::Real;
    case kDiskByte: return Type::Byte;
    case kDiskShort: return Type::Short;
    case kDiskGroup: return Type::Group;
    case kDiskDecimal: return Type::Decimal;
    // Codes not listed map to String.
    default: return Type::String;
  }
}

// GROUP members are the fields that follow a GROUP inside its bytes (one element of
// it, when it is dimensioned); groups nest.
void set_groups(const FileDescription& d, Schema* s) {
  struct Open {
    int field;
    uint32_t end;
  };
  std::vector<Open> open;
  for (size_t i = 0; i < s->fields.size(); ++i) {
    FieldDef& f = s->fields[i];
    // A field closes every open group that it starts after or runs past. Example: a GROUP at
    // offset 10 with element length 8 ends at 18; a field at 12 of size 4 joins it, while one at
    // 16 of size 4 ends at 20 and closes it.
    while (!open.empty() && (f.offset >= open.back().end || f.offset + f.size > open.back().end))
      open.pop_back();
    f.group = open.empty() ? -1 : open.back().field;
    // The group's end uses the length of one element from the disk descriptor, not f.size, which
    // covers all elements. d.fields and s->fields share indices because schema_from_file adds one
    // field per descriptor.
    if (f.type == Type::Group) open.push_back({static_cast<int>(i), f.offset + d.fields[i].length});
  }
}

}  // namespace

Status parse_descriptors(const uint8_t* area, size_t size, const Header& h, uint16_t key,
                         FileDescription* out) {
  *out = FileDescription{};
  out->header = h;
  // The key is applied only when this bit is set.
  const bool owned = h.attributes & kFileOwned;
  Reader r(area, size);
  for (int i = 0; i < h.field_count; ++i) {
    uint8_t b[kFieldDescSize];
    if (!r.take(sizeof b, b, owned, key)) return Status(kInvalidDataFile, "field descriptors");
    DiskField f;
    // Field descriptor: type, 16-byte name, offset, element length, digits, places, then the array
    // and picture numbers, which schema_from_file uses as 1-based.
    f.type = b[0];
    f.name = clipped(b + 1, 16);
    f.offset = get16(b + 17);
    f.length = get16(b + 19);
    f.digits = b[21];
    f.places = b[22];
    f.array = get16(b + 23);
    f.picture = get16(b + 25);
    out->fields.push_back(std::move(f));
  }
  for (int i = 0; i < h.key_count; ++i) {
    uint8_t b[kKeyDescSize];
    if (!r.take(sizeof b, b, owned, key)) return Status(kInvalidDataFile, "key descriptors");
    DiskKey k;
    k.name = clipped(b + 1, 16);
    k.type = b[17];
    k.length = b[18];
    // b[0] is the component count, and the components follow their key descriptor directly.
    for (int c = 0; c < b[0]; ++c) {
      uint8_t cb[kKeyCompSize];
      if (!r.take(sizeof cb, cb, owned, key)) return Status(kInvalidDataFile, "key components");
      k.comps.push_back({cb[0], get16(cb + 1), get16(cb + 3), cb[5]});
    }
    out->keys.push_back(std::move(k));
  }
  for (int i = 0; i < h.picture_count; ++i) {
    uint8_t lb[2];
    // The 2-byte picture length is read as stored; only the text after it is descrambled.
    if (!r.take(2, lb, false, 0)) return Status(kInvalidDataFile, "pictures");
    const uint16_t len = get16(lb);
    std::string text(len, '\0');
    if (!r.take(len, reinterpret_cast<uint8_t*>(text.data()), owned, key))
      return Status(kInvalidDataFile, "pictures");
    // A stored terminating NUL is dropped from the picture text.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    out->pictures.push_back(std::move(text));
  }
  for (int i = 0; i < h.array_count; ++i) {
    uint8_t b[6];
    if (!r.take(6, b, false, 0)) return Status(kInvalidDataFile, "arrays");
    ArrayLayout a;
    a.own_dims = get16(b);
    a.total_dims = get16(b + 2);
    a.total_size = get16(b + 4);
    // A dimension count above kMaxDims is refused before any of its dimensions are read.
    if (a.total_dims > kMaxDims) return Status(kInvalidDataFile, "arrays");
    for (int d = 0; d < a.total_dims; ++d) {
      uint8_t db[4];
      if (!r.take(4, db, false, 0)) return Status(kInvalidDataFile, "arrays");
      a.dims.emplace_back(get16(db), get16(db + 2));
    }
    out->arrays.push_back(std::move(a));
  }
  if (r.pos() != size) return Status(kInvalidDataFile, "data start");
  return {};
}

Schema schema_from_file(const FileDescription& d) {
  Schema s;
  const Header& h = d.header;
  // The record length is slot_length less kSlotPrefix; a slot shorter than that gives 0.
  s.record_length = h.slot_length >= kSlotPrefix ? h.slot_length - kSlotPrefix : 0;
  s.reclaim = h.attributes & kFileReclaim;
  s.encrypt = h.attributes & kFileEncrypted;
  for (const DiskField& df : d.fields) {
    FieldDef f;
    f.name = df.name;
    f.type = type_of_disk(df.type);
    f.offset = df.offset;
    f.size = df.length;
    f.places = df.places;
    // Picture and array numbers are 1-based; 0 or an out-of-range number leaves the field without
    // one.
    if (df.picture >= 1 && df.picture <= d.pictures.size()) f.picture = d.pictures[df.picture - 1];
    if (df.array >= 1 && df.array <= d.arrays.size()) {
      const ArrayLayout& a = d.arrays[df.array - 1];
      // The field's own dimensions are the last own_dims entries of the layout's dims, capped at
      // kMaxDims. Example: element length 4 with own dimensions 3 and 5 gives 15 elements and a
      // size of 60; a dimension of 0 counts as 1.
      f.dim_count = static_cast<uint8_t>(std::min<int>(a.own_dims, kMaxDims));
      uint32_t elements = 1;
      for (int i = 0; i < f.dim_count; ++i) {
        f.dims[i] = a.dims[a.dims.size() - f.dim_count + i].first;
        elements *= std::max<uint16_t>(f.dims[i], 1);
      }
      f.elements = elements;
      f.size = df.length * elements;
    }
    s.fields.push_back(std::move(f));
  }
  set_groups(d, &s);
  for (const DiskKey& dk : d.keys) {
    KeyDef k;
    k.name = dk.name;
    k.index = dk.type & kKeyTypeIndex;
    // An index key never keeps the duplicates flag, and nulls are excluded unless the nulls bit is
    // set.
    k.duplicates = (dk.type & kKeyTypeDup) && !k.index;
    k.no_case = dk.type & kKeyTypeNoCase;
    k.exclude_nulls = !(dk.type & kKeyTypeNulls);
    for (const DiskComp& c : dk.comps) {
      KeyPart p;
      p.type = type_of_disk(c.type);
      p.offset = c.offset;
      p.length = c.length;
      // Component field numbers are 1-based; an out-of-range number leaves p.field at its default.
      if (c.field >= 1 && c.field <= s.fields.size()) p.field = c.field - 1;
      k.parts.push_back(p);
    }
    s.keys.push_back(std::move(k));
  }
  if (h.attributes & kFileMemo) {
    s.has_memo = true;
    // The memo name comes from a fixed 12-byte header field and is clipped like the descriptor
    // names.
    s.memo.name = clipped(reinterpret_cast<const uint8_t*>(h.memo_name), 12);
    s.memo.size = h.memo_length;
  }
  return s;
}

Mismatch compare_with_declaration(const FileDescription& d, const Schema& s, const Layout& l,
                                  std::vector<int>* rebuild) {
  const Header& h = d.header;
  auto n = [](long v) { return std::to_string(v); };
  // The checks run in a fixed order and the first difference is returned; key differences found
  // below only fill rebuild.
  if (h.slot_length != l.slot_length)
    return {"SIZE", "Record Length Mismatch.  Data File Length " + n(h.slot_length - 5L) +
                        " Record Definition Length " + n(s.record_length)};
  if (bool(h.attributes & kFileMemo) != s.has_memo) return {"MEMOS", "Memo Count Mismatch "};
  // Only a memo length difference sets memo, so it is reported against the memo rather than the
  // file.
  if (s.has_memo && h.memo_length != s.memo.size)
    return {"SIZE", "Memo Length Mismatch.  Data File Length " + n(h.memo_length) +
                        " Record Definition Length " + n(s.memo.size), true};
  if (h.key_count != l.keys.size())
    return {"KEYS", "Different number of key files defined.  Data file has" + n(h.key_count) +
                        " keys defined.  Record Definition has " + n(l.keys.size())};
  if (h.field_count != l.stored.size())
    return {"FIELDS", "Different number of fields defined.  Data file has" + n(h.field_count) +
                          " fields defined.  Record Definition has " + n(l.stored.size())};
  if (h.array_count != l.arrays.size())
    return {"DIM", "Different number of arrays defined.  Data file has" + n(h.array_count) +
                       " arrays defined.  Record Definition has " + n(l.arrays.size())};
  // Owner and encryption are checked one way: a declaration that asks for them fails on a file
  // without them, while an owned or encrypted file passes a declaration that does not ask.
  if (!s.owner.empty() && !(h.attributes & kFileOwned)) return {"OWNER", "Owner Mismatch"};
  if (s.encrypt && !(h.attributes & kFileEncrypted)) return {"ENCRYPT", "Encryption Mismatch"};
  // Only the duplicate, nulls and no-case bits are compared; other type bits, such as the index
  // bit, may differ without a rebuild.
  constexpr uint8_t kBits = kKeyTypeDup | kKeyTypeNulls | kKeyTypeNoCase;
  // The key counts are already equal here. Each key whose component count, length or compared bits
  // differ is appended to rebuild, which is not cleared first.
  for (size_t k = 0; k < l.keys.size() && k < d.keys.size(); ++k) {
    const DiskKey& dk = d.keys[k];
    const KeyLayout& kl = l.keys[k];
    if (dk.comps.size() != kl.comps.size() || dk.length != kl.key_length ||
        (dk.type & kBits) != (kl.desc_type & kBits))
      rebuild->push_back(static_cast<int>(k));
  }
  return {};
}

}  // namespace vel::dat
