/*
 * Keeps a list of fixed-size records copied from a caller-owned buffer. The records are stored in
 * chunks that double in size, and a vector of slot numbers gives their order, so reordering moves
 * only those numbers. Each statement method checks its input, changes the storage, the order and
 * the current position, then reports through done(), which also sets the thread's error state. A
 * remembered order key lets add_by_key() and get_by_key() binary-search: set_order_key() records
 * that key, and note_placed() drops it when a written record lands out of order. sort() first
 * tries a sort on compact key prefixes before it compares whole records.
 */
#include "runtime/core/queue.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

constexpr unsigned kFirstChunkShift = 4;  // the first chunk holds 16 records
constexpr size_t kMaxRecords = INT32_MAX;  // RECORDS and POINTER are LONG
// This is also the capacity the constructor reserves for chunks_, so new_slot() stops with
// kNoMemory rather than growing that vector.
constexpr size_t kMaxChunks = 32;

// The size a type must have, 0 for the kinds of any size, -1 for types a queue
// cannot hold.
int required_size(Type t) {
  switch (t) {
    case Type::Byte: return 1;
    case Type::Short: case Type::UShort: return 2;
    case Type::Date: case Type::Time: case Type::Long: case Type::ULong:
    case Type::SReal: return 4;
    case Type::Real: return 8;
    case Type::BFloat4: case Type::BFloat8: return 0;  // a float in 4 bytes, a double in 8
    case Type::Decimal: case Type::PDecimal:
    case Type::String: case Type::CString: case Type::PString: case Type::AString:
    case Type::Group: return 0;
    default: return -1;
  }
}

int check_field(const QueueField& f, uint32_t record_size) {
  // offset <= record_size is tested first so the subtraction cannot wrap: in a 10-byte record,
  // offset 8 and size 4 gives 4 > 2, and the field is rejected.
  if (f.size == 0 || f.offset > record_size || f.size > record_size - f.offset)
    return kInvalidRecordDeclaration;
  const int need = required_size(f.type);
  // A fixed-size type must match its size exactly; the types with need 0 either get their own
  // checks below or accept any nonzero size.
  if (need < 0 || (need > 0 && f.size != static_cast<uint32_t>(need))) return kInvalidFieldType;
  const bool bfloat = f.type == Type::BFloat4 || f.type == Type::BFloat8;
  if (bfloat && f.size != 4 && f.size != 8) return kInvalidFieldType;
  const bool decimal = f.type == Type::Decimal || f.type == Type::PDecimal;
  // Places may reach 2 * size - 1, so a 3-byte decimal allows up to 5 places; size 0 was rejected
  // above.
  if (decimal && (f.size > 16 || f.places > 2 * f.size - 1)) return kInvalidFieldType;
  return kNoError;
}

// Reads through memcpy because fields may sit at any offset in a record, where a direct typed read
// could be misaligned.
template <class T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
int compare_as(const char* a, const char* b) {
  const T x = load<T>(a), y = load<T>(b);
  return (x > y) - (x < y);
}

// One field of two records. Integers are compared here (the bulk of sort keys);
// everything else as compare_field() orders it.
int compare_values(const QueueField& f, const char* a, const char* b, bool ignore_case) {
  switch (f.type) {
    case Type::Byte: return compare_as<uint8_t>(a, b);
    case Type::Short: return compare_as<int16_t>(a, b);
    case Type::UShort: return compare_as<uint16_t>(a, b);
    // Dates and times are compared as signed 32-bit values, like LONG.
    case Type::Date: case Type::Time: case Type::Long: return compare_as<int32_t>(a, b);
    case Type::ULong: return compare_as<uint32_t>(a, b);
    default: {
      const FieldRef ref{f.type, const_cast<char*>(a), f.size, f.places};
      const int c = compare_field(ref, b, ignore_case);
      // Clamped to -1, 0 or 1 so that Queue::compare() can negate the result for a descending
      // field without overflow.
      return (c > 0) - (c < 0);
    }
  }
}

bool is_integer(Type t) {
  switch (t) {
    case Type::Byte: case Type::Short: case Type::UShort: case Type::Date: case Type::Time:
    case Type::Long: case Type::ULong:
      return true;
    default:
      return false;
  }
}

// Real, SReal, BFloat and decimal fields have no prefix, so sort() orders them by full comparison
// only.
bool has_sort_prefix(Type t) {
  return is_integer(t) || t == Type::String || t == Type::CString || t == Type::PString ||
         t == Type::AString || t == Type::Group;
}

// An order-preserving image of a field's leading part (for the types of
// has_sort_prefix), compared as the pair (high, low): when the images of two values
// differ they order as compare_values() orders the values; equal images decide
// nothing, except for integers, whose image is exact. Text: its first 16 characters
// as compare_text() sees them (blank padded, upper-cased when without case).
struct SortPrefix {
  uint64_t high = 0, low = 0;
};

SortPrefix sort_prefix(const QueueField& f, const char* rec, bool ignore_case) {
  const char* p = rec + f.offset;
  constexpr uint64_t kSign = uint64_t{1} << 63;
  switch (f.type) {
    // Unsigned values go into high unchanged and leave low at 0.
    case Type::Byte: return {load<uint8_t>(p)};
    // Signed values are widened to 64 bits and their sign bit is flipped, so unsigned order
    // matches signed order: -1 becomes 0x7FFF...FF and 0 becomes 0x8000...00.
    case Type::Short: return {static_cast<uint64_t>(int64_t{load<int16_t>(p)}) ^ kSign};
    case Type::UShort: return {load<uint16_t>(p)};
    case Type::ULong: return {load<uint32_t>(p)};
    case Type::Date: case Type::Time: case Type::Long:
      return {static_cast<uint64_t>(int64_t{load<int32_t>(p)}) ^ kSign};
    default: break;
  }
  const std::string_view text = f.type == Type::CString ? cstring_field(p, f.size)
                                : f.type == Type::PString ? pstring_field(p, f.size)
                                                          : string_field(p, f.size);
  uint64_t part[2] = {0, 0};
  // Eight characters go into each word, with the first in the most significant byte, and short
  // text is padded with blanks: "AB" gives high = 'A', 'B' and six blanks, and low = eight blanks.
  for (size_t i = 0; i < 16; ++i) {
    uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    if (ignore_case) c = upper_char(c);
    part[i / 8] = (part[i / 8] << 8) | c;
  }
  return {part[0], part[1]};
}

}  // namespace

std::unique_ptr<Queue> Queue::create(void* buffer, uint32_t record_size,
                                     std::vector<QueueField> fields, int* error) {
  // A null buffer or a zero record size fails at once; otherwise the fields are checked in order,
  // and the first failing field decides the code.
  int code = buffer && record_size > 0 ? kNoError : kInvalidRecordDeclaration;
  for (size_t i = 0; i < fields.size() && code == kNoError; ++i)
    code = check_field(fields[i], record_size);
  if (error) *error = code;
  if (code != kNoError) return nullptr;
  // Plain new is used because the constructor is private.
  return std::unique_ptr<Queue>(new Queue(buffer, record_size, std::move(fields)));
}

Queue::Queue(void* buffer, uint32_t record_size, std::vector<QueueField> fields)
    : buffer_(static_cast<char*>(buffer)), record_size_(record_size), fields_(std::move(fields)) {
  chunks_.reserve(kMaxChunks);  // so that adding a chunk cannot fail half-way
}

Queue::~Queue() = default;

// --- storage ------------------------------------------------------------------------------

char* Queue::slot_address(Slot s) const {
  // Slot s lies in the chunk of the highest set bit of s + 16: s = 15 gives t = 31, chunk 0, index
  // 15; s = 16 gives t = 32, chunk 1, index 0; s = 48 gives t = 64, chunk 2, index 0.
  const uint64_t t = uint64_t{s} + (uint64_t{1} << kFirstChunkShift);
  const unsigned high = static_cast<unsigned>(std::bit_width(t)) - 1;
  const size_t in_chunk = static_cast<size_t>(t - (uint64_t{1} << high));
  return chunks_[high - kFirstChunkShift].get() + in_chunk * record_size_;
}

int Queue::new_slot(Slot* out) {
  // Slots freed by remove() are reused, last in first out, before any new slot is made.
  if (!free_slots_.empty()) {
    *out = free_slots_.back();
    free_slots_.pop_back();
    return kNoError;
  }
  const uint64_t t = uint64_t{slots_made_} + (uint64_t{1} << kFirstChunkShift);
  const size_t chunk = static_cast<size_t>(std::bit_width(t)) - 1 - kFirstChunkShift;
  // The next slot is either in the last chunk or the first slot of a new one; for example,
  // slots_made_ = 16 needs chunk 1, which holds 32 records.
  if (chunk == chunks_.size()) {
    if (chunk >= kMaxChunks) return kNoMemory;
    // Left uninitialised: pages of a large chunk are not touched until records fill it.
    char* bytes = new (std::nothrow) char[(size_t{1} << (chunk + kFirstChunkShift)) * record_size_];
    if (!bytes) return kNoMemory;
    chunks_.emplace_back(bytes);
  }
  *out = slots_made_++;
  return kNoError;
}

int Queue::insert_at(size_t index) {
  if (order_.size() >= kMaxRecords) return kNoMemory;
  try {
    // order_ is grown before a slot is taken, so the insert below cannot throw after new_slot()
    // has changed the storage; capacity doubles, starting at 16.
    if (order_.size() == order_.capacity()) order_.reserve(std::max<size_t>(16, order_.size() * 2));
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  Slot s;
  if (const int e = new_slot(&s)) return e;
  std::memcpy(slot_address(s), buffer_, record_size_);
  order_.insert(order_.begin() + static_cast<ptrdiff_t>(index), s);  // capacity is there
  // The new record becomes current, and pointer_ holds its 1-based position.
  pointer_ = index + 1;
  has_current_ = true;
  return kNoError;
}

const char* Queue::record(size_t position) const {
  // Position 0 and positions past the end give null, which note_placed() relies on for the
  // neighbours of the first and last records.
  if (position < 1 || position > order_.size()) return nullptr;
  return slot_address(order_[position - 1]);
}

// --- keys ---------------------------------------------------------------------------------

bool Queue::valid_key(QueueKey key) const {
  if (key.fields.empty()) return false;
  const auto n = static_cast<int64_t>(fields_.size());
  // Each number must be nonzero and within the declared fields; with 3 fields, that is -3 to -1
  // and 1 to 3.
  return std::all_of(key.fields.begin(), key.fields.end(),
                     [n](int32_t f) { return f != 0 && f >= -n && f <= n; });
}

int Queue::compare(const char* a, const char* b, QueueKey key) const {
  for (const int32_t n : key.fields) {
    const QueueField& f = fields_[static_cast<size_t>(n < 0 ? -int64_t{n} : n) - 1];
    const int c = compare_values(f, a + f.offset, b + f.offset, key.ignore_case);
    // The first field that differs decides, and the result is negated for a descending field; if
    // all fields are equal the result is 0.
    if (c != 0) return n < 0 ? -c : c;
  }
  return 0;
}

bool Queue::kept_in_order_of(QueueKey key) const {
  // Only the same field list with the same case flag counts; a key that is merely a prefix of the
  // order key does not.
  return in_order_ && key.ignore_case == order_key_ignore_case_ &&
         std::equal(key.fields.begin(), key.fields.end(), order_key_.begin(), order_key_.end());
}

// Remembers that the records are in order of key (a hint for searching: losing it to
// a failed allocation only costs speed).
void Queue::set_order_key(QueueKey key) {
  try {
    order_key_.assign(key.fields.begin(), key.fields.end());
    order_key_ignore_case_ = key.ignore_case;
    in_order_ = true;
  } catch (const std::bad_alloc&) {
    in_order_ = false;
  }
}

// After the record at a position was written: is the queue still in order?
void Queue::note_placed(size_t position) {
  // The other records were already in order, so checking only the written record's neighbours is
  // enough. Once cleared, the flag stays false until sort() runs or add_by_key() runs on an empty
  // queue.
  if (!in_order_) return;
  const QueueKey key{order_key_, order_key_ignore_case_};
  const char* rec = record(position);
  const char* prev = record(position - 1);
  const char* next = record(position + 1);
  if ((prev && compare(prev, rec, key) > 0) || (next && compare(rec, next, key) > 0))
    in_order_ = false;
}

int Queue::done(int code) {
  // Every statement returns through here, so its result is also the thread's error state, which is
  // cleared on success.
  if (code) set_error(code);
  else clear_error();
  return code;
}

// --- statements ---------------------------------------------------------------------------

int Queue::add() {
  // Appending keeps the order flag as long as the new record does not order before the previous
  // last record.
  if (const int e = insert_at(order_.size())) return done(e);
  note_placed(pointer_);
  return done(kNoError);
}

int Queue::add_by_key(QueueKey key) {
  if (!valid_key(key)) return done(kInvalidParameter);
  // An empty queue adopts this key as its order key, so a queue filled only by add_by_key() with
  // one key stays searchable by binary search.
  if (order_.empty()) set_order_key(key);
  size_t index;
  if (kept_in_order_of(key)) {
    // upper_bound finds the first record that orders after the buffer, so the insert goes after
    // every equal record.
    const auto it = std::upper_bound(order_.begin(), order_.end(), buffer_,
                                     [&](const char* buf, Slot s) {
                                       return compare(buf, slot_address(s), key) < 0;
                                     });
    index = static_cast<size_t>(it - order_.begin());
  } else {
    index = 0;
    while (index < order_.size() && compare(slot_address(order_[index]), buffer_, key) <= 0)
      ++index;
  }
  if (const int e = insert_at(index)) return done(e);
  // The check uses the remembered order key, which may differ from the key just used.
  note_placed(pointer_);
  return done(kNoError);
}

int Queue::get(int64_t position) {
  // Negative positions are caught by the first test, before the unsigned cast.
  if (position < 1 || static_cast<uint64_t>(position) > order_.size())
    return done(kEntryNotFound);
  std::memcpy(buffer_, record(static_cast<size_t>(position)), record_size_);
  pointer_ = static_cast<size_t>(position);
  has_current_ = true;
  return done(kNoError);
}

int Queue::get_by_key(QueueKey key) {
  if (!valid_key(key)) return done(kInvalidParameter);
  size_t index = order_.size();
  if (kept_in_order_of(key)) {
    // lower_bound finds the first record that does not order before the buffer; it counts as a
    // match only when it compares equal, which also makes it the first equal record by position.
    const auto it = std::lower_bound(order_.begin(), order_.end(), buffer_,
                                     [&](Slot s, const char* buf) {
                                       return compare(slot_address(s), buf, key) < 0;
                                     });
    if (it != order_.end() && compare(slot_address(*it), buffer_, key) == 0)
      index = static_cast<size_t>(it - order_.begin());
  } else {
    for (size_t i = 0; i < order_.size(); ++i) {
      if (compare(slot_address(order_[i]), buffer_, key) == 0) {
        index = i;
        break;
      }
    }
  }
  if (index == order_.size()) return done(kEntryNotFound);
  // get() copies the record into the buffer, makes it current and sets the error state.
  return get(static_cast<int64_t>(index) + 1);
}

int Queue::put() {
  if (!has_current_) return done(kEntryNotFound);
  std::memcpy(slot_address(order_[pointer_ - 1]), buffer_, record_size_);
  note_placed(pointer_);
  return done(kNoError);
}

int Queue::remove() {
  if (!has_current_) return done(kEntryNotFound);
  const Slot s = order_[pointer_ - 1];
  try {
    // The slot is queued for reuse before the erase, so an allocation failure returns with the
    // queue unchanged.
    free_slots_.push_back(s);
  } catch (const std::bad_alloc&) {
    return done(kNoMemory);
  }
  order_.erase(order_.begin() + static_cast<ptrdiff_t>(pointer_ - 1));
  has_current_ = false;  // the queue stays in order: removing keeps the rest sorted
  return done(kNoError);
}

int Queue::free() {
  // clear() keeps the reserved capacity of chunks_, which new_slot() depends on; the swaps below
  // release the capacity of the slot vectors.
  chunks_.clear();
  slots_made_ = 0;
  std::vector<Slot>().swap(free_slots_);
  std::vector<Slot>().swap(order_);
  pointer_ = 0;
  has_current_ = false;
  in_order_ = false;
  return done(kNoError);
}

// Sorts (prefix of the first key field, slot) pairs: most comparisons are decided by
// the prefixes, in a compact array, without touching the records. False when the
// first field has no prefix or the pairs do not fit in memory.
bool Queue::sort_by_prefix(QueueKey key) {
  const int32_t first = key.fields[0];
  const QueueField& f = fields_[static_cast<size_t>(first < 0 ? -int64_t{first} : first) - 1];
  if (!has_sort_prefix(f.type)) return false;
  struct Item {
    SortPrefix prefix;
    Slot slot;
  };
  std::vector<Item> items;
  try {
    items.resize(order_.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < order_.size(); ++i) {
    SortPrefix p = sort_prefix(f, slot_address(order_[i]), key.ignore_case);
    // For a descending first field both words are complemented, which reverses the order of the
    // (high, low) pair.
    if (first < 0) p = {~p.high, ~p.low};
    items[i] = {p, order_[i]};
  }
  // With a single integer field the prefix is the whole key, so equal prefixes mean equal keys and
  // the records need not be read.
  const bool exact = key.fields.size() == 1 && is_integer(f.type);
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.prefix.high != b.prefix.high) return a.prefix.high < b.prefix.high;
    if (a.prefix.low != b.prefix.low) return a.prefix.low < b.prefix.low;
    return !exact && compare(slot_address(a.slot), slot_address(b.slot), key) < 0;
  });
  for (size_t i = 0; i < items.size(); ++i) order_[i] = items[i].slot;
  return true;
}

int Queue::sort(QueueKey key) {
  if (!valid_key(key)) return done(kInvalidParameter);
  // The current record is remembered by its slot, which moves with it, and is found again after
  // sorting.
  const Slot current = has_current_ ? order_[pointer_ - 1] : 0;
  if (!sort_by_prefix(key)) {
    std::stable_sort(order_.begin(), order_.end(), [&](Slot a, Slot b) {
      return compare(slot_address(a), slot_address(b), key) < 0;
    });
  }
  if (has_current_)
    pointer_ = static_cast<size_t>(std::find(order_.begin(), order_.end(), current) - order_.begin()) + 1;
  // The key is recorded whichever sort ran, so later keyed adds and gets can binary-search.
  set_order_key(key);
  return done(kNoError);
}

// --- the declaration ----------------------------------------------------------------------

int Queue::field_number(std::string_view name) const {
  // The lengths must match before compare_text() is called, since that function compares
  // blank-padded text.
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name.size() == name.size() && compare_text(fields_[i].name, name, true) == 0)
      return static_cast<int>(i) + 1;
  return 0;
}

FieldRef Queue::field(int number) const {
  if (number < 1 || static_cast<size_t>(number) > fields_.size()) return {};
  const QueueField& f = fields_[static_cast<size_t>(number) - 1];
  return FieldRef{f.type, buffer_ + f.offset, f.size, f.places};
}

FieldRef Queue::field(int number, size_t position) const {
  const char* rec = record(position);
  FieldRef ref = field(number);
  // ref.address is tested before fields_[number - 1] is read, so an undeclared number never
  // indexes fields_.
  ref.address = rec && ref.address ? const_cast<char*>(rec) + fields_[number - 1].offset : nullptr;
  return ref;
}

}  // namespace vel

// --- the program's statements -------------------------------------------------------------

namespace {

// A zero-terminated key array as a span.
vel::QueueKey key_of(const int32_t* key, int ignore_case) {
  // The count stops at the zero terminator, which is never a valid field number; the span points
  // into the caller's array.
  size_t n = 0;
  while (key[n] != 0) ++n;
  return vel::QueueKey{std::span<const int32_t>(key, n), ignore_case != 0};
}

int bad_argument() {
  // A null argument is reported as an invalid parameter, both in the error state and in the return
  // value.
  vel::set_error(vel::kInvalidParameter);
  return vel::kInvalidParameter;
}

}  // namespace

extern "C" {

int Vel$ADDqueue(vel::Queue* q) { return q ? q->add() : bad_argument(); }

int Vel$ADDqueuekey(vel::Queue* q, const int32_t* key, int ignore_case) {
  return q && key ? q->add_by_key(key_of(key, ignore_case)) : bad_argument();
}

int Vel$GETqueueptr(vel::Queue* q, int64_t position) {
  return q ? q->get(position) : bad_argument();
}

int Vel$GETqueuekey(vel::Queue* q, const int32_t* key, int ignore_case) {
  return q && key ? q->get_by_key(key_of(key, ignore_case)) : bad_argument();
}

int Vel$PUTqueue(vel::Queue* q) { return q ? q->put() : bad_argument(); }
int Vel$DELETEqueue(vel::Queue* q) { return q ? q->remove() : bad_argument(); }
int Vel$FREEqueue(vel::Queue* q) { return q ? q->free() : bad_argument(); }

int Vel$SORTqueuekey(vel::Queue* q, const int32_t* key, int ignore_case) {
  return q && key ? q->sort(key_of(key, ignore_case)) : bad_argument();
}

// RECORDS and POINTER leave the error state alone and give 0 for a null queue.
int64_t Vel$RECORDSqueue(const vel::Queue* q) { return q ? static_cast<int64_t>(q->records()) : 0; }
int64_t Vel$POINTERqueue(const vel::Queue* q) { return q ? static_cast<int64_t>(q->pointer()) : 0; }

}  // extern "C"
