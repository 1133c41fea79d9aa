// Message texts for every code the library returns (GetLastErrorMessage).
#pragma once

#include <cstddef>

namespace vel::net {

// The text for code, or nullptr when there is none.
const char* FindMessageText(int code);

// Writes the text for code into out (at most capacity - 1 bytes and a NUL) and
// returns the length written. A code without text gets the text that says so
// (code 317, naming the code in hexadecimal), as the system lookup does.
int FormatMessageText(int code, char* out, std::size_t capacity);

}  // namespace vel::net
