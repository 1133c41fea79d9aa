// Splitting a command line into program and arguments as a POSIX shell does:
// blanks separate words; '...' keeps everything literally; "..." keeps blanks
// and honours \" \\ \$ \`; a backslash outside quotes takes the next character
// literally. No expansion of variables, globs or ~ takes place.
#pragma once

#include <string>
#include <vector>

namespace vel::net {

// False for an unterminated quote, a trailing lone backslash, or no word at all.
bool SplitCommandLine(const std::string& line, std::vector<std::string>* words);

}  // namespace vel::net
