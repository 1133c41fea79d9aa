// The string and value stack of each runtime thread.
//
// Program code and drivers pass strings (and a few numbers) to one another on this
// stack: a caller pushes arguments, the callee pops them; a string result is left on
// the stack for the caller to pop. Entries are typed: a string (Windows-1250 bytes,
// may hold NULs), a LONG, a REAL, or the null string. Popping converts: a number pops
// as its text, a text pops as a number when it reads as one.
//
// The stack is per OS thread; its storage is kept between calls, so pushing and
// popping short strings does not allocate once the stack has warmed up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

void push_string(std::string_view text);
void push_null();
void push_long(int64_t v);
void push_real(double v);
void push_bool(bool v);

// Pops the top entry as text / number. Popping an empty stack yields "" / 0 and is
// not an error (the stack stays balanced for the next caller).
std::string pop_string();
int64_t pop_long();
double pop_real();
// True when the top entry is the null string (false for an empty stack).
bool top_is_null();
// What the top entry holds (Null for an empty stack), for callers that keep a
// value's type, such as automation variants made from program values.
enum class StackKind : uint8_t { Text, Null, Long, Real };
StackKind top_kind();
size_t stack_depth();
// Empties the stack (a thread's top-level code calls it after a fault).
void reset_stack();

// The text of the top entry without popping it; valid until the stack changes.
std::string_view peek_string();

}  // namespace vel

extern "C" {
void Vel$PushString(const char* data, uint32_t length);
void Vel$PushCString(const char* text);  // a null pointer pushes the null string
void Vel$PushNull();
void Vel$PushLong(int32_t v);
void Vel$PushReal(double v);
void Vel$PushBool(int v);
// Pops into a STRING field of `size` bytes: cut or padded with blanks.
void Vel$PopString(char* field, uint32_t size);
// Pops into a CSTRING field of `size` bytes: NUL terminated within it.
void Vel$PopCString(char* field, uint32_t size);
// Pops into one of the thread's temporaries and returns it, NUL terminated, with its
// length in *length (when given). Eight temporaries are used in turn, so the last
// eight results stay valid together (drivers pop two string arguments in a row).
const char* Vel$PopTemp(uint32_t* length);
int32_t Vel$PopLong();
double Vel$PopReal();
// Pops b, then a, and pushes a followed by b.
void Vel$StackConcat();
// Pops b, then a, and compares them as blank-padded strings: -1, 0 or 1.
int Vel$StackCompare1();
// Removes the trailing blanks of the top string.
void Vel$StackCLIP();
uint32_t Vel$StackDepth();
}
