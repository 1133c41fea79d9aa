/*
 * Turns an imported Schema into a runtime TableBuilder declaration: attributes, fields with their
 * GROUP nesting, keys rebuilt from field names, and the memo. The builder wants initializer lists,
 * so compile-time recursion picks the list length for keys of up to 16 components, and a switch
 * does the same for up to 4 dimensions. A key the builder cannot take from this schema is still
 * passed to it, with an empty component list.
 */
#include "drivers/dat/tools/declare.h"

#include <utility>
#include <vector>

namespace vel::dat {
namespace {

using vel::files::Member;
using vel::files::TableBuilder;

// TableBuilder takes a key's components and a field's dimensions as initializer
// lists; these spell out the lists for the lengths a file can hold.
template <size_t... I>
void key_of(TableBuilder& b, const std::string& name, const std::vector<std::string>& c,
            std::index_sequence<I...>) {
  // The pack expansion builds {c[0], ..., c[N-1]} as string_views into c, so c must outlive the
  // call.
  b.key(name, {std::string_view(c[I])...});
}

template <size_t N>
bool key_upto(TableBuilder& b, const std::string& name, const std::vector<std::string>& c) {
  // if constexpr ends the instantiation at zero. For 3 components, N tries 16 down to 4 and then
  // matches at 3. A count of 0 or above 16 returns false.
  if constexpr (N == 0) {
    return false;
  } else {
    if (c.size() == N) {
      key_of(b, name, c, std::make_index_sequence<N>{});
      return true;
    }
    return key_upto<N - 1>(b, name, c);
  }
}

void dims_of(TableBuilder& b, const FieldDef& f) {
  const uint16_t* d = f.dims;
  switch (f.dim_count) {
    case 1: b.dim({d[0]}); break;
    case 2: b.dim({d[0], d[1]}); break;
    case 3: b.dim({d[0], d[1], d[2]}); break;
    case 4: b.dim({d[0], d[1], d[2], d[3]}); break;
    default: break;
  }
}

// Takes the header's three prefix bytes, cut at the first NUL. For example, "AB\0" gives "AB", and
// a prefix that starts with NUL gives "DAT".
std::string prefix_of(const Header& h) {
  std::string p(h.file_prefix, 3);
  p.resize(p.find('\0') == std::string::npos ? 3 : p.find('\0'));
  return p.empty() ? "DAT" : p;
}

void declare_fields(TableBuilder& b, const Schema& s) {
  // The stack holds the indices of the GROUP fields still open. The while loop below closes groups
  // until the top one is this field's parent, or until none is left.
  std::vector<int> groups;  // the GROUPs open at this field
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const FieldDef& f = s.fields[i];
    while (!groups.empty() && groups.back() != f.group) {
      b.end_group();
      groups.pop_back();
    }
    const Member m{f.offset, f.size};
    if (f.type == Type::Group) {
      b.group(f.name, m);
      groups.push_back(static_cast<int>(i));
    } else if (vel::files::fixed_size(f.type) != 0) {
      b.field(f.name, f.type, m);
    } else {
      b.field(f.name, f.type, f.size / std::max<uint32_t>(f.elements, 1), m);
    }
    if (f.type == Type::Decimal) b.places(f.places);
    if (!f.picture.empty()) b.picture(f.picture);
    dims_of(b, f);
  }
  // Closes the groups still open after the last field, innermost first.
  for (; !groups.empty(); groups.pop_back()) b.end_group();
}

}  // namespace

vel::files::TableDecl declare_imported(const FileImport& imp) {
  const Schema& s = imp.schema;
  TableBuilder b("DAT", prefix_of(imp.description.header), s.record_length);
  b.name(imp.path).driver("Velmora").owner(s.owner);
  if (s.encrypt) b.encrypt();
  if (s.reclaim) b.reclaim();
  if (s.oem) b.oem();
  declare_fields(b, s);
  for (const KeyDef& k : s.keys) {
    std::vector<std::string> comps;
    for (const KeyPart& p : k.parts) {
      // A field index outside s.fields means the component lies on no declared field.
      if (p.field < 0 || p.field >= static_cast<int>(s.fields.size())) {
        b.key(k.name, {});  // refused: the component lies on a field that is not stored
        comps.clear();
        break;
      }
      comps.push_back((p.descending ? "-" : "") + s.fields[p.field].name);
    }
    // This also skips, without declaring anything, a key that has no parts.
    if (comps.empty()) continue;
    if (!key_upto<16>(b, k.name, comps)) {
      b.key(k.name, {});  // refused: more components than this tool declares
      continue;
    }
    // These flags are set right after the key call for this key, before the next key is declared.
    if (k.duplicates) b.dup();
    if (k.no_case) b.nocase();
    if (k.exclude_nulls) b.opt();
    if (k.index) b.index();
  }
  if (s.has_memo) b.memo(s.memo.name.empty() ? "MEMO" : s.memo.name, s.memo.size);
  return b.build();
}

}  // namespace vel::dat
