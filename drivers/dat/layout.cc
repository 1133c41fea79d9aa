/*
 * Turns a Schema into the Layout a data file stores. make_layout() numbers the stored fields,
 * builds the array descriptors, the distinct pictures and the key layouts, derives the prefixes
 * and memo name, and sums the descriptor sizes into data_start. descriptor_area() serializes that
 * Layout into the bytes after the header, and new_header() fills the header counts from it, so
 * both expect a Layout that make_layout() produced.
 */
#include "drivers/dat/layout.h"

#include <cstring>

#include "drivers/dat/bytes.h"
#include "drivers/dat/protect.h"
#include "runtime/core/error.h"

namespace vel::dat {
namespace {

// The prefix of a name whose colon stands within its first four characters.
std::string short_prefix(const std::string& name) {
  // Only a colon at index 1 to 3 gives a prefix: "AB:NAME" gives "AB", while ":NAME" and
  // "CUSTOMER:NAME" give an empty string.
  size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 3) return {};
  return name.substr(0, colon);
}

void pad(char* out, size_t width, const std::string& text, char filler) {
  // The whole width is filled first, so shorter text ends padded and longer text is cut at the
  // width; the result is not NUL-terminated.
  memset(out, filler, width);
  memcpy(out, text.data(), std::min(width, text.size()));
}

// Dimensions of the enclosing dimensioned groups, outermost first.
void enclosing_dims(const Schema& s, int field, std::vector<uint16_t>* dims) {
  int g = s.fields[field].group;
  std::vector<int> chain;
  // Climbs from the field's group through each parent until an index outside the field list, such
  // as a negative one, ends the climb; the 64-step guard stops a group chain that loops.
  for (int guard = 0; g >= 0 && g < static_cast<int>(s.fields.size()) && guard < 64; ++guard) {
    chain.push_back(g);
    g = s.fields[g].group;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (int d = 0; d < s.fields[*it].dim_count; ++d) dims->push_back(s.fields[*it].dims[d]);
}

Status layout_arrays(const Schema& s, Layout* l) {
  for (size_t i = 0; i < l->stored.size(); ++i) {
    const int f = l->stored[i];
    const FieldDef& fd = s.fields[f];
    std::vector<uint16_t> dims;
    enclosing_dims(s, f, &dims);
    const size_t outer = dims.size();
    for (int d = 0; d < fd.dim_count; ++d) dims.push_back(fd.dims[d]);
    if (dims.empty()) continue;
    if (dims.size() > kMaxDims || fd.dim_count > kMaxDims)
      return Status(kInvalidFieldType, fd.name);
    ArrayLayout a;
    a.own_dims = fd.dim_count;
    a.total_dims = static_cast<uint16_t>(dims.size());
    // fd.size already covers the field's own elements, so only the outer dimensions multiply it; a
    // dimension of 0 counts as 1.
    uint32_t total = fd.size;
    for (size_t d = 0; d < outer; ++d) total *= std::max<uint16_t>(dims[d], 1);
    a.total_size = static_cast<uint16_t>(total);
    // Each step is the number of bytes that one index of that dimension advances. An outer
    // dimension of 3 around a 20-byte field of 5 own elements gives a total of 60, then steps 60/3
    // = 20 and 20/5 = 4.
    uint32_t step = total;
    for (uint16_t m : dims) {
      step /= std::max<uint16_t>(m, 1);
      a.dims.emplace_back(m, static_cast<uint16_t>(step));
    }
    l->arrays.push_back(std::move(a));
    l->array_no[i] = static_cast<uint16_t>(l->arrays.size());
  }
  return {};
}

void layout_pictures(const Schema& s, Layout* l) {
  for (size_t i = 0; i < l->stored.size(); ++i) {
    const FieldDef& fd = s.fields[l->stored[i]];
    if (fd.type != Type::String || fd.picture.empty()) continue;
    bool seen = false;
    // The list drops exact repeats only, so "@S20" after "S20" is still added.
    for (const auto& p : l->pictures) seen = seen || p == fd.picture;
    if (!seen) l->pictures.push_back(fd.picture);
    // The number counts distinct pictures, a leading '@' not taken into account.
    auto bare = [](const std::string& p) { return p.empty() || p[0] != '@' ? p : p.substr(1); };
    // Takes the first entry that is equal once a leading '@' is removed from both, so such a pair
    // shares the first one's 1-based number; fields skipped above keep 0.
    for (size_t k = 0; k < l->pictures.size(); ++k)
      if (bare(l->pictures[k]) == bare(fd.picture)) {
        l->picture_no[i] = static_cast<uint16_t>(k + 1);
        break;
      }
  }
}

Status layout_key(const Schema& s, const Layout& l, int k, int position, KeyLayout* kl) {
  const KeyDef& kd = s.keys[k];
  kl->declared = k;
  kl->position = position;
  kl->index = kd.index;
  pad(kl->name, 16, kd.name.empty() ? kd.external : kd.name, ' ');
  // An index always allows duplicates, so desc_type carries the duplicate bit for it, while
  // file_type has the bit only when duplicates were declared.
  kl->duplicates = kd.duplicates || kd.index;
  kl->no_case = kd.no_case;
  kl->oem = s.oem;
  kl->exclude_nulls = kd.exclude_nulls;
  uint8_t common = (kd.exclude_nulls ? 0 : kKeyTypeNulls) | (kd.no_case ? kKeyTypeNoCase : 0) |
                   (kd.index ? kKeyTypeIndex : 0);
  kl->desc_type = common | (kl->duplicates ? kKeyTypeDup : 0);
  kl->file_type = common | (kd.duplicates ? kKeyTypeDup : 0);
  uint32_t length = 0;
  for (const KeyPart& p : kd.parts) {
    // Each part must be 1 to 255 bytes, since its length is kept in one byte, and must lie wholly
    // inside the record; the sum is taken in 64 bits so that a large offset cannot wrap past the
    // check.
    if (p.length == 0 || p.length > 255 || static_cast<uint64_t>(p.offset) + p.length > s.record_length)
      return Status(kInvalidFieldType, kd.name);
    CompLayout c;
    c.type = p.type;
    c.offset = static_cast<uint16_t>(p.offset);
    c.length = static_cast<uint8_t>(p.length);
    c.descending = p.descending;
    bool pictured = false;
    if (p.field >= 0 && p.field < static_cast<int>(s.fields.size())) {
      c.field_no = static_cast<uint16_t>(l.field_no[p.field]);
      pictured = !s.fields[p.field].picture.empty();
    }
    c.disk_type = disk_type_of(p.type, pictured);
    kl->comps.push_back(c);
    length += p.length;
  }
  // An entry of exactly half the page room gives per_page 2; one byte more is rejected.
  if (length + kRecnoSize > kPageRoom / 2) return Status(kInvalidFieldType, kd.name);
  kl->key_length = static_cast<uint16_t>(length);
  kl->entry_length = static_cast<uint16_t>(length + kRecnoSize);
  kl->per_page = static_cast<uint8_t>(kPageRoom / kl->entry_length);
  return {};
}

}  // namespace

uint8_t disk_type_of(Type t, bool has_picture) {
  switch (t) {
    case Type::Long: return kDiskLong;
    case Type::Real: return kDiskReal;
    case Type::String: return has_picture ? kDiskPictured : kDiskString;
    case Type::Byte: return kDiskByte;
    case Type::Short: return kDiskShort;
    case Type::Group: return kDiskGroup;
    case Type::Decimal: return kDiskDecimal;
    default: return kDiskOther;
  }
}

std::string disk_field_name(const std::string& name) {
  size_t colon = name.find(':');
  // "NAME" keeps 12 characters; "PRE:NAME" keeps the prefix, the colon and up to 12 more, 16 in
  // all; "AB:NAME" keeps its short prefix, the colon and up to 12; "CUSTOMER:NAME" becomes
  // "CUS:NAME", with the prefix cut to three characters.
  if (colon == std::string::npos) return name.substr(0, 12);
  if (colon == 3) return name.substr(0, 16);
  if (colon < 3) return name.substr(0, colon + 1 + 12);
  return name.substr(0, 3) + ":" + name.substr(colon + 1, 12);
}

Status make_layout(const Schema& s, Layout* l) {
  *l = Layout{};
  l->field_no.assign(s.fields.size(), 0);
  for (size_t f = 0; f < s.fields.size(); ++f) {
    if (static_cast<uint64_t>(s.fields[f].offset) + s.fields[f].size > s.record_length)
      return Status(kInvalidFieldType, s.fields[f].name);
    // A field with an over index is not stored and keeps field_no 0, but it was still checked
    // above; stored fields are numbered 1, 2, ... in declaration order.
    if (s.fields[f].over >= 0) continue;
    l->stored.push_back(static_cast<int>(f));
    l->field_no[f] = static_cast<int>(l->stored.size());
  }
  l->picture_no.assign(l->stored.size(), 0);
  l->array_no.assign(l->stored.size(), 0);
  DAT_TRY(layout_arrays(s, l));
  layout_pictures(s, l);
  for (size_t k = 0; k < s.keys.size(); ++k) {
    // Unstored keys are skipped but still counted, so position stays k + 1 among all declared
    // keys.
    if (!s.keys[k].stored()) continue;
    KeyLayout kl;
    DAT_TRY(layout_key(s, *l, static_cast<int>(k), static_cast<int>(k + 1), &kl));
    l->keys.push_back(std::move(kl));
  }
  if (l->keys.size() > kMaxKeys) return Status(kInvalidFieldType, "KEYS");
  // Prefixes: the record prefix from the first field name with one, the file prefix
  // from the first key name; a lone record prefix moves into the file prefix.
  std::string rec, file;
  for (const auto& f : s.fields)
    if (rec.empty()) rec = short_prefix(f.name);
  for (const auto& k : s.keys)
    if (file.empty()) file = short_prefix(k.name);
  // With no key prefix, the record prefix becomes the file prefix and the record prefix is left
  // empty.
  if (file.empty() && !rec.empty()) std::swap(file, rec);
  pad(l->file_prefix, 3, file, 0);
  pad(l->record_prefix, 3, rec, 0);
  std::string memo = s.has_memo ? s.memo.name : "";
  // The memo name loses everything up to its first colon and keeps at most 12 characters, blank
  // padded.
  if (size_t c = memo.find(':'); c != std::string::npos) memo = memo.substr(c + 1);
  pad(l->memo_name, 12, memo.substr(0, std::min<size_t>(memo.size(), 12)), ' ');
  // These sizes match what descriptor_area() emits, so data_start is where its bytes end: each
  // picture takes a 2-byte length, its text and a NUL, and each array takes 6 bytes plus 4 per
  // dimension.
  size_t start = kHeaderSize + kFieldDescSize * l->stored.size();
  for (const auto& k : l->keys) start += kKeyDescSize + kKeyCompSize * k.comps.size();
  for (const auto& p : l->pictures) start += 2 + p.size() + 1;
  for (const auto& a : l->arrays) start += 6 + 4 * a.dims.size();
  l->data_start = static_cast<uint32_t>(start);
  if (s.record_length + kSlotPrefix > 0xFFFF) return Status(kInvalidFieldType, "SIZE");
  l->slot_length = static_cast<uint16_t>(s.record_length + kSlotPrefix);
  return {};
}

std::string descriptor_area(const Schema& s, const Layout& l, bool owned, uint16_t key) {
  std::string out;
  // Scrambling starts at scramble_from, so leading bytes such as a picture's length stay plain;
  // unowned files are not scrambled.
  auto emit = [&](uint8_t* b, size_t n, size_t scramble_from) {
    if (owned) scramble(b + scramble_from, n - scramble_from, key);
    out.append(reinterpret_cast<char*>(b), n);
  };
  for (size_t i = 0; i < l.stored.size(); ++i) {
    const FieldDef& f = s.fields[l.stored[i]];
    uint8_t b[kFieldDescSize] = {};
    b[0] = disk_type_of(f.type, !f.picture.empty() && f.type == Type::String);
    pad(reinterpret_cast<char*>(b + 1), 16, disk_field_name(f.name), ' ');
    put16(b + 17, static_cast<uint16_t>(f.offset));
    // The size is stored per element: a 40-byte field of 5 elements records 8, and 0 elements
    // count as 1.
    put16(b + 19, static_cast<uint16_t>(f.size / std::max<uint32_t>(f.elements, 1)));
    if (f.type == Type::Decimal) {
      const uint32_t len = f.size / std::max<uint32_t>(f.elements, 1);
      // Byte 21 gets 2 × element length − 1 − places, e.g. 5 for 4-byte elements with 2 places;
      // byte 22 gets the places.
      b[21] = static_cast<uint8_t>(2 * len - 1 - f.places);
      b[22] = f.places;
    }
    put16(b + 23, l.array_no[i]);
    put16(b + 25, l.picture_no[i]);
    emit(b, sizeof b, 0);
  }
  for (const KeyLayout& k : l.keys) {
    uint8_t b[kKeyDescSize];
    b[0] = static_cast<uint8_t>(k.comps.size());
    memcpy(b + 1, k.name, 16);
    b[17] = k.desc_type;
    b[18] = static_cast<uint8_t>(k.key_length);
    emit(b, sizeof b, 0);
    for (const CompLayout& c : k.comps) {
      uint8_t cb[kKeyCompSize];
      cb[0] = c.disk_type;
      put16(cb + 1, c.field_no);
      put16(cb + 3, c.offset);
      cb[5] = c.length;
      emit(cb, sizeof cb, 0);
    }
  }
  for (const std::string& p : l.pictures) {
    // The buffer starts zeroed, so the byte after the text is the NUL that the stored length
    // p.size() + 1 counts.
    std::string b(2 + p.size() + 1, '\0');
    put16(reinterpret_cast<uint8_t*>(b.data()), static_cast<uint16_t>(p.size() + 1));
    memcpy(b.data() + 2, p.data(), p.size());
    emit(reinterpret_cast<uint8_t*>(b.data()), b.size(), 2);
  }
  for (const ArrayLayout& a : l.arrays) {
    std::string b(6 + 4 * a.dims.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    put16(p, a.own_dims);
    put16(p + 2, a.total_dims);
    put16(p + 4, a.total_size);
    for (size_t d = 0; d < a.dims.size(); ++d) {
      put16(p + 6 + 4 * d, a.dims[d].first);
      put16(p + 8 + 4 * d, a.dims[d].second);
    }
    out += b;  // array descriptors stay plain
  }
  return out;
}

Header new_header(const Schema& s, const Layout& l) {
  Header h;
  h.attributes = kFileCreated | (s.owner.empty() ? 0 : kFileOwned) |
                 (s.reclaim ? kFileReclaim : 0) | (s.encrypt ? kFileEncrypted : 0) |
                 (s.has_memo ? kFileMemo : 0);
  h.key_count = static_cast<uint8_t>(l.keys.size());
  h.field_count = static_cast<uint16_t>(l.stored.size());
  h.picture_count = static_cast<uint16_t>(l.pictures.size());
  h.array_count = static_cast<uint16_t>(l.arrays.size());
  h.slot_length = l.slot_length;
  h.data_start = l.data_start;
  memset(h.record_name, ' ', 12);
  memcpy(h.memo_name, l.memo_name, 12);
  memcpy(h.file_prefix, l.file_prefix, 3);
  memcpy(h.record_prefix, l.record_prefix, 3);
  h.memo_length = s.has_memo ? static_cast<uint16_t>(s.memo.size) : 0;
  return h;
}

}  // namespace vel::dat
