// Table declarations written once in C++.
//
// A program describes each table once, the way its 4GL declaration would: label and
// prefix, name, driver, driver string, owner, attributes, then the fields in record
// order, the keys, the memos and blobs. A packed struct gives typed access to the
// record buffer; every field names the struct member it lives in, and build() checks
// that the declaration's own layout (each field following the one before, with the
// size its type and length give) lands exactly on the struct's members:
//
//   #pragma pack(push, 1)
//   struct NotpRecord { char siframag[4]; int32_t broj; int32_t datum; };
//   #pragma pack(pop)
//
//   const vel::files::TableDecl& notp_decl() {
//     static const vel::files::TableDecl d =
//         vel::files::TableBuilder("NOTP", "NOTP", sizeof(NotpRecord))
//             .driver("MSSQL").owner_from([] { return std::string(vel::clip(CON)); })
//             .field("SIFRAMAG", vel::Type::CString, 4, VEL_MEMBER(NotpRecord, siframag))
//             .picture("@N03")
//             .field("BROJ", vel::Type::Long, VEL_MEMBER(NotpRecord, broj)).picture("@n05")
//             .field("DATUM", vel::Type::Long, VEL_MEMBER(NotpRecord, datum))
//             .key("PO_BROJU", {"BROJ"}).primary()
//             .build();
//     return d;
//   }
//
// A declaration that fails its checks is still a value: ok() is false, error() says
// what is wrong (naming the field), and every statement on the table fails with 47
// ("Invalid Record Declaration") and that text. Declarations are immutable after
// build() and may be shared by any number of threads and table instances.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/core/types.h"

namespace vel::files {

// Where a struct member lives: its offset and size. Made by VEL_MEMBER.
struct Member {
  uint32_t offset;
  uint32_t size;
};
#define VEL_MEMBER(Record, path) \
  ::vel::files::Member{static_cast<uint32_t>(offsetof(Record, path)), \
                       static_cast<uint32_t>(sizeof(static_cast<Record*>(nullptr)->path))}

class TableBuilder;

class TableDecl {
 public:
  TableDecl() = default;
  TableDecl(TableDecl&&) noexcept;
  TableDecl& operator=(TableDecl&&) noexcept;
  TableDecl(const TableDecl&) = delete;
  TableDecl& operator=(const TableDecl&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const std::string& label() const { return label_; }
  const std::string& prefix() const { return prefix_; }
  const std::string& name() const { return name_; }  // "" when the label is the name
  const std::string& driver_name() const { return driver_; }
  const std::string& driver_string() const { return driver_string_; }
  const std::string& owner() const { return owner_; }
  // Names and owners taken from program variables, read at each OPEN, CREATE and
  // REMOVE (a NAME or OWNER that names a variable); null when fixed.
  const std::function<std::string()>& name_source() const { return name_from_; }
  const std::function<std::string()>& owner_source() const { return owner_from_; }
  uint16_t attributes() const { return attributes_; }
  bool per_thread() const { return (attributes_ & kAttrThread) != 0; }
  uint32_t record_length() const { return record_length_; }

  size_t field_count() const { return fields_.size(); }
  size_t key_count() const { return keys_.size(); }
  size_t memo_count() const { return memos_.size(); }
  const Drv_FLD* fields() const { return fields_.data(); }
  const Drv_KCB* keys() const { return keys_.data(); }
  // The memo descriptors without buffers; each instance copies them.
  const Drv_MCB* memos() const { return memos_.data(); }
  const Drv_FLD& field(size_t i) const { return fields_[i]; }
  const Drv_KCB& key(size_t i) const { return keys_[i]; }

  // 0-based index of a field named "PRE:NAME" or "NAME" (any case), -1 when none.
  int field_index(std::string_view name) const;
  // 1-based number of a key, 0 when none.
  int key_number(std::string_view name) const;
  // 1-based number of a memo or blob among the memos and blobs (declaration order),
  // 0 when none: the number the blob statements take.
  int memo_number(std::string_view name) const;
  // 1-based number of the primary key (else the first key), 0 without keys.
  int primary_key() const;

 private:
  friend class TableBuilder;
  const char* keep(std::string_view s);

  std::string error_;
  std::string label_, prefix_, name_, driver_, driver_string_, owner_;
  std::function<std::string()> name_from_, owner_from_;
  uint16_t attributes_ = 0;
  uint32_t record_length_ = 0;
  std::deque<std::string> strings_;  // deque: the c_str()s handed out never move
  std::vector<Drv_FLD> fields_;
  std::vector<Drv_KCOMP> components_;
  std::vector<Drv_KCB> keys_;
  std::vector<Drv_MCB> memos_;
};

class TableBuilder {
 public:
  // `record_size` is sizeof the record struct; the fields must cover it exactly.
  TableBuilder(std::string_view label, std::string_view prefix, size_t record_size);

  TableBuilder& name(std::string_view table_name);      // the file or SQL table name
  TableBuilder& driver(std::string_view driver_name);   // "MSSQL", "Velmora", ...
  TableBuilder& driver_string(std::string_view text);   // "/SWITCH=value/..."
  TableBuilder& owner(std::string_view text);
  TableBuilder& name_from(std::function<std::string()> source);
  TableBuilder& owner_from(std::function<std::string()> source);
  TableBuilder& create();
  TableBuilder& reclaim();
  TableBuilder& encrypt();
  TableBuilder& oem();
  TableBuilder& thread();  // one instance per runtime thread

  // A field of a fixed-size type (BYTE, SHORT, USHORT, DATE, TIME, LONG, ULONG, SREAL,
  // REAL, BFLOAT4, BFLOAT8).
  TableBuilder& field(std::string_view name, Type type, Member m);
  // A field with a declared length: STRING, CSTRING, PSTRING, AString (characters
  // including a CSTRING's NUL or a PSTRING's length byte), DECIMAL and PDECIMAL
  // (bytes). Dimensioned fields give the length of one element.
  TableBuilder& field(std::string_view name, Type type, uint32_t length, Member m);
  // A GROUP: the fields declared until end_group() lie inside it, from its start.
  TableBuilder& group(std::string_view name, Member m);
  TableBuilder& end_group();

  // Modifiers of the last field.
  TableBuilder& places(int digits);              // DECIMAL, PDECIMAL
  TableBuilder& picture(std::string_view picture);
  TableBuilder& external(std::string_view name);  // with its " | " attributes
  TableBuilder& dim(std::initializer_list<uint16_t> extents);  // up to 4
  TableBuilder& over(std::string_view field);     // declared OVER an earlier field
  TableBuilder& binary();

  // A key over fields named without or with the prefix; "-NAME" sorts descending,
  // "+NAME" (or the bare name) ascending.
  TableBuilder& key(std::string_view name, std::initializer_list<std::string_view> components);
  // Modifiers of the last key.
  TableBuilder& dup();
  TableBuilder& primary();
  TableBuilder& nocase();
  TableBuilder& opt();
  TableBuilder& index();
  TableBuilder& key_external(std::string_view name);

  TableBuilder& memo(std::string_view name, uint32_t size);
  TableBuilder& blob(std::string_view name);
  TableBuilder& memo_external(std::string_view name);  // of the last memo or blob

  // Checks and returns the declaration (see TableDecl::ok()).
  TableDecl build();

 private:
  struct PendingField {
    std::string name;
    Type type;
    uint32_t length;  // of one element
    Member member;
    std::string picture, external, over;
    std::vector<uint16_t> dims;
    int places = 0;
    bool binary = false;
    bool is_group = false;
    int group = -1;   // index of the enclosing group in fields_
  };
  struct PendingKey {
    std::string name, external;
    std::vector<std::pair<std::string, bool>> components;  // name, descending
    uint16_t attributes = 0;
  };
  struct PendingMemo {
    std::string name, external;
    uint32_t size;
    bool blob;
  };
  void fail(const std::string& what);
  std::string qualified(std::string_view name) const;
  void check_layout(TableDecl& d);
  void make_keys(TableDecl& d);

  TableDecl decl_;
  size_t record_size_;
  std::vector<PendingField> fields_;
  std::vector<int> open_groups_;
  std::vector<PendingKey> keys_;
  std::vector<PendingMemo> memos_;
  std::string error_;
};

// Bytes of one element of a fixed-size type; 0 for types with a declared length.
uint32_t fixed_size(Type type);

}  // namespace vel::files
