/*
 * Keeps a stack of typed entries (text, null, LONG, REAL) for each thread and gives push and pop
 * operations to C++ callers and, through the extern "C" Vel$ functions, to program code. Entries
 * sit in a vector that only grows, and depth marks the top. Popping just lowers depth, so a later
 * push reuses the entry and its string capacity. Pops convert between kinds: numbers are printed
 * into a shared scratch buffer, and text is read as a number with strtod. Views from peek_string
 * or entry_text point into an entry or that buffer, so copy them before the stack changes.
 */
#include "runtime/core/stack.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/core/thread_instance.h"

namespace vel {
namespace {

enum class Kind : uint8_t { Text, Null, Long, Real };

// Only the member that matches kind means anything; push sets kind and clears text but leaves l
// and r from the entry's earlier use until the caller assigns them.
struct Entry {
  Kind kind = Kind::Null;
  std::string text;  // capacity kept between uses
  int64_t l = 0;
  double r = 0;
};

struct ThreadStack {
  std::vector<Entry> entries;
  size_t depth = 0;
  // Vel$PopTemp returns pointers into these buffers in turn; next_temp picks the one to overwrite
  // next.
  std::array<std::string, 8> temps;
  size_t next_temp = 0;
  // 40 bytes hold any int64 (at most 20 characters) or a %.15g double.
  char number[40];

  // The vector grows only when depth reaches its size, and the reference is taken after any
  // reallocation.
  Entry& push(Kind k) {
    if (depth == entries.size()) entries.emplace_back();
    Entry& e = entries[depth++];
    e.kind = k;
    e.text.clear();
    return e;
  }
  Entry* top() { return depth ? &entries[depth - 1] : nullptr; }
};

ThreadStack& stack() { return thread_instance<ThreadStack>(); }

// Text of a number entry, written into the thread's number scratch.
std::string_view number_text(ThreadStack& s, const Entry& e) {
  int n = 0;
  if (e.kind == Kind::Long) {
    n = std::snprintf(s.number, sizeof s.number, "%" PRId64, e.l);
  } else {
    n = std::snprintf(s.number, sizeof s.number, "%.15g", e.r);
  }
  // n is the length snprintf reports, 5 for -1234; the next number printed on this thread
  // overwrites the view.
  return {s.number, static_cast<size_t>(n)};
}

std::string_view entry_text(ThreadStack& s, const Entry& e) {
  switch (e.kind) {
    case Kind::Text: return e.text;
    case Kind::Null: return {};
    default: return number_text(s, e);
  }
}

double entry_real(const Entry& e) {
  switch (e.kind) {
    case Kind::Long: return static_cast<double>(e.l);
    case Kind::Real: return e.r;
    case Kind::Null: return 0;
    case Kind::Text: {
      // The text is copied so strtod gets a NUL-terminated buffer; strtod reads the longest
      // leading number, so "12abc" gives 12 and text with no number gives 0.
      std::string t(clip(e.text));
      char* end = nullptr;
      const double v = std::strtod(t.c_str(), &end);
      return end && end != t.c_str() ? v : 0;
    }
  }
  return 0;
}

}  // namespace

void push_string(std::string_view text) { stack().push(Kind::Text).text.assign(text); }
void push_null() { stack().push(Kind::Null); }
void push_long(int64_t v) { stack().push(Kind::Long).l = v; }
void push_real(double v) { stack().push(Kind::Real).r = v; }
void push_bool(bool v) { push_long(v ? 1 : 0); }

std::string_view peek_string() {
  ThreadStack& s = stack();
  const Entry* e = s.top();
  return e ? entry_text(s, *e) : std::string_view{};
}

std::string pop_string() {
  ThreadStack& s = stack();
  if (!s.depth) return {};
  // The text is copied before depth drops, because the view may point into the entry.
  std::string out(entry_text(s, *s.top()));
  --s.depth;
  return out;
}

int64_t pop_long() {
  ThreadStack& s = stack();
  Entry* e = s.top();
  if (!e) return 0;
  --s.depth;
  if (e->kind == Kind::Long) return e->l;
  const double v = entry_real(*e);
  // The clamp comes before the cast, since converting a double outside the int64 range is
  // undefined; text "1e19" gives INT64_MAX.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

double pop_real() {
  ThreadStack& s = stack();
  Entry* e = s.top();
  if (!e) return 0;
  --s.depth;
  return entry_real(*e);
}

StackKind top_kind() {
  const Entry* e = stack().top();
  if (!e) return StackKind::Null;
  switch (e->kind) {
    case Kind::Text: return StackKind::Text;
    case Kind::Long: return StackKind::Long;
    case Kind::Real: return StackKind::Real;
    default: return StackKind::Null;
  }
}

bool top_is_null() {
  const Entry* e = stack().top();
  return e && e->kind == Kind::Null;
}

size_t stack_depth() { return stack().depth; }
// Only depth is reset; entries keep their storage for reuse.
void reset_stack() { stack().depth = 0; }

}  // namespace vel

using vel::stack;

extern "C" {
// A null data pointer pushes empty text, whereas Vel$PushCString turns a null pointer into the
// null entry.
void Vel$PushString(const char* data, uint32_t length) {
  vel::push_string(data ? std::string_view(data, length) : std::string_view{});
}
void Vel$PushCString(const char* text) {
  if (text) vel::push_string(text);
  else vel::push_null();
}
void Vel$PushNull() { vel::push_null(); }
void Vel$PushLong(int32_t v) { vel::push_long(v); }
void Vel$PushReal(double v) { vel::push_real(v); }
void Vel$PushBool(int v) { vel::push_bool(v != 0); }

void Vel$PopString(char* field, uint32_t size) {
  vel::set_string_field(field, size, vel::peek_string());
  // The field is filled straight from the entry's view; pop_long here only lowers the depth, and
  // its converted value is thrown away.
  if (vel::stack_depth()) vel::pop_long();  // drop the entry (already copied)
}

void Vel$PopCString(char* field, uint32_t size) {
  vel::set_cstring_field(field, size, vel::peek_string());
  if (vel::stack_depth()) vel::pop_long();
}

const char* Vel$PopTemp(uint32_t* length) {
  auto& s = stack();
  // Results rotate through eight buffers, so the ninth call overwrites the one returned by the
  // first.
  std::string& t = s.temps[s.next_temp];
  s.next_temp = (s.next_temp + 1) % s.temps.size();
  t.assign(vel::peek_string());
  if (s.depth) --s.depth;
  if (length) *length = static_cast<uint32_t>(t.size());
  return t.c_str();
}

int32_t Vel$PopLong() {
  const int64_t v = vel::pop_long();
  // Narrows by saturating, so 3000000000 becomes INT32_MAX.
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
double Vel$PopReal() { return vel::pop_real(); }

void Vel$StackConcat() {
  std::string b = vel::pop_string();
  auto& s = stack();
  // When nothing lies under b, the result is b alone.
  if (!s.depth) {
    vel::push_string(b);
    return;
  }
  vel::Entry* a = s.top();
  // A number or null a is first replaced by its text (null gives empty text), so Long 12 then "ab"
  // yields "12ab".
  if (a->kind != vel::Kind::Text) {
    std::string text(vel::entry_text(s, *a));
    a->kind = vel::Kind::Text;
    a->text = std::move(text);
  }
  a->text += b;
}

int Vel$StackCompare1() {
  std::string b = vel::pop_string();
  std::string a = vel::pop_string();
  const int c = vel::compare_text(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void Vel$StackCLIP() {
  auto& s = stack();
  vel::Entry* e = s.top();
  // Number and null entries stay as they are; resize keeps the string's capacity.
  if (!e || e->kind != vel::Kind::Text) return;
  e->text.resize(vel::clip(e->text).size());
}

uint32_t Vel$StackDepth() { return static_cast<uint32_t>(vel::stack_depth()); }
}
