/*
 * Scores how many of a query's words occur in a text, as a whole percentage. word_byte decides
 * which bytes are letters or digits, and words splits both strings into runs of such bytes. MATCH
 * can upper-case both strings first. It then looks for each query word either among the text's
 * words or anywhere in the text.
 */
#include "bransk/fuzzy_class.h"

#include <string>
#include <vector>

#include "runtime/core/text.h"

namespace bransk {

namespace {

// Letters and digits of Windows-1250 (every byte from 0x80 on that is not a symbol
// counts as a letter: the Serbian letters live there).
bool word_byte(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 turns ASCII capitals into small letters, so one range test covers both cases.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // A byte from 0x80 up counts as a letter when its upper and lower case differ.
  return c >= 0x80 && vel::upper_char(c) != vel::lower_char(c);
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !word_byte(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && word_byte(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

bool FUZZYCLASS::SETOPTION(int option, int value) {
  if (option == kIgnoreCase)
    ignore_case_ = value != 0;
  else if (option == kWholeWords)
    whole_words_ = value != 0;
  else
    return false;
  return true;
}

int FUZZYCLASS::GETOPTION(int option) const {
  if (option == kIgnoreCase) return ignore_case_;
  if (option == kWholeWords) return whole_words_;
  return 0;
}

int FUZZYCLASS::MATCH(std::string_view text, std::string_view query) const {
  std::string t(text), q(query);
  if (ignore_case_) {
    t = vel::upper(t);
    q = vel::upper(q);
  }
  std::vector<std::string_view> wanted = words(q);
  if (wanted.empty()) return 0;
  std::vector<std::string_view> have = words(t);
  size_t found = 0;
  for (std::string_view w : wanted) {
    bool hit = false;
    if (whole_words_) {
      for (std::string_view h : have) hit = hit || h == w;
    } else {
      // The substring search runs over the whole text, punctuation included.
      hit = t.find(w) != std::string::npos;
    }
    found += hit;
  }
  // The result is rounded down: 2 of 3 query words give 200 / 3 = 66. A query word that appears
  // twice in the query is counted twice.
  return static_cast<int>(found * 100 / wanted.size());
}

}  // namespace bransk
