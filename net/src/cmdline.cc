/*
 * Splits a command line into words with shell-like quoting: whitespace separates words, a
 * backslash takes the next character literally, single quotes keep everything up to the next one,
 * and double quotes allow only four backslash escapes. It returns false on an unclosed quote, a
 * trailing backslash, or when no word is found.
 */
#include "net/src/cmdline.h"

namespace vel::net {

bool SplitCommandLine(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    // Set before the quotes are read, so an empty quoted word such as '' still counts.
    in_word = true;
    if (c == '\\') {
      if (++i >= line.size()) return false;
      word += line[i];
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word.append(line, i + 1, end - i - 1);
      // i lands on the closing quote and the loop's ++i steps past it.
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '"') break;
        // Before any other character the backslash is kept, e.g. "a\nb" gives the four characters
        // a\nb.
        if (line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' ||
             line[i + 1] == '`')) {
          ++i;
        }
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  if (in_word) words->push_back(word);
  // A line of only whitespace gives no words and counts as failure.
  return !words->empty();
}

}  // namespace vel::net
