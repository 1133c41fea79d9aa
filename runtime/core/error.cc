/*
 * Keeps one error state per runtime thread, reached through thread_instance, and serves both the
 * C++ getters and the C entry points from it. A State holds the code, an optional text of its own,
 * the driver's code and text, and the file name. push_errors copies the whole current State onto a
 * per-thread vector, and pop_errors moves the latest one back or resets the state when none is
 * saved. error_text falls back to the kMessages table, and to a per-thread scratch string for
 * codes the table lacks.
 */
#include "runtime/core/error.h"

#include "runtime/core/thread_instance.h"

#include <cstdio>
#include <vector>

namespace vel {
namespace {

struct State {
  int code = 0;
  std::string text;        // empty: the standard text of the code
  std::string file_code;
  std::string file_text;
  std::string file;
};

struct ThreadErrors {
  State current;
  std::vector<State> saved;
  std::string scratch;  // text of an unknown code
};

ThreadErrors& errors() { return thread_instance<ThreadErrors>(); }

struct Message {
  int code;
  const char* text;
};

constexpr Message kMessages[] = {
    {0, ""},
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {8, "Insufficient Memory"},
    {30, "Entry Not Found"},
    {32, "File Is Already Locked"},
    {33, "Record Not Available"},
    {35, "Record Not Found"},
    {36, "Invalid Data File"},
    {37, "File Not Open"},
    {40, "Creates Duplicate Key"},
    {43, "Record Is Already Held"},
    {45, "Invalid Filename"},
    {46, "Invalid Key File"},
    {47, "Invalid Record Declaration"},
    {48, "Unable To Log Transaction"},
    {52, "File Already Open"},
    {54, "No Create Attribute"},
    {56, "Logout Already Active"},
    {63, "Exclusive Access Required"},
    {65, "Unable To Roll Back Transaction"},
    {75, "Invalid Field Type Descriptor"},
    {76, "Invalid Index String"},
    {78, "Invalid Parameter"},
    {80, "Function Not Supported"},
    {89, "Record Changed By Another Station"},
    {90, "File System Error"},
    {93, "Build Cancelled"},
};

}  // namespace

// A linear search of kMessages. An unknown code such as 123 writes "Error 123" into the thread's
// scratch string, so that view changes at the next unknown lookup on the same thread.
std::string_view error_message(int code) {
  for (const auto& m : kMessages)
    if (m.code == code) return m.text;
  auto& s = errors().scratch;
  s = "Error " + std::to_string(code);
  return s;
}

void set_error(int code) {
  State& s = errors().current;
  s.code = code;
  // Clearing the text makes error_text fall back to the code's standard message. The file name and
  // the driver's code and text are left as they were.
  s.text.clear();
}

void set_error(int code, std::string_view text) {
  State& s = errors().current;
  s.code = code;
  s.text = text;
}

// Only the driver detail changes; the error number and its text are set separately.
void set_file_error(std::string_view code, std::string_view text) {
  State& s = errors().current;
  s.file_code = code;
  s.file_text = text;
}

void set_error_file(std::string_view name) { errors().current.file = name; }

// Resets every field, the file name and driver detail included, but leaves the saved stack as it
// is.
void clear_error() { errors().current = State{}; }

int error_code() { return errors().current.code; }

std::string_view error_text() {
  const State& s = errors().current;
  // A text given to the two-argument set_error wins over the table text of the code.
  return s.text.empty() ? error_message(s.code) : std::string_view(s.text);
}

std::string_view file_error_code() { return errors().current.file_code; }
std::string_view file_error_text() { return errors().current.file_text; }
std::string_view error_file() { return errors().current.file; }

void push_errors() {
  auto& e = errors();
  e.saved.push_back(e.current);
}

void pop_errors() {
  auto& e = errors();
  // With nothing saved, the state is cleared rather than kept.
  if (e.saved.empty()) {
    e.current = State{};
    return;
  }
  e.current = std::move(e.saved.back());
  e.saved.pop_back();
}

}  // namespace vel

extern "C" {
void Vel$seterror(int code) { vel::set_error(code); }

void Vel$setfileerror(const char* code, const char* message) {
  // Null pointers become empty texts, because a string_view cannot be built from a null pointer.
  vel::set_file_error(code ? code : "", message ? message : "");
}

void Vel$clearerror() { vel::clear_error(); }
void Vel$pusherrcodes() { vel::push_errors(); }
void Vel$poperrcodes() { vel::pop_errors(); }
int Vel$ERRORCODE() { return vel::error_code(); }

const char* Vel$ERROR() {
  // error_text() views either the stored text or a static table entry, both
  // NUL terminated.
  return vel::error_text().data();
}

// std::string::data() is NUL terminated, so these are C strings until the thread next changes that
// field.
const char* Vel$FILEERRORMSG() { return vel::file_error_text().data(); }
const char* Vel$FILEERRORCODE() { return vel::file_error_code().data(); }
const char* Vel$ERRORFILE() { return vel::error_file().data(); }
}
