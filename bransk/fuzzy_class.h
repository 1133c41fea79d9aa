// The fuzzy matcher of the class library: how well a text answers a typed query, for
// look-ups where the user types part of a name ("mes dop" finds "Mesara Doplet").
//
//   FUZZYCLASS fuzzy;
//   fuzzy.INIT();
//   fuzzy.SETOPTION(FUZZYCLASS::kIgnoreCase, 1);
//   fuzzy.SETOPTION(FUZZYCLASS::kWholeWords, 0);
//   if (fuzzy.MATCH(name, query) == 100) ...   // every word of the query is there
//
// What a caller may rely on:
//   - The query is split into words at blanks and punctuation; MATCH gives the share
//     of the query's words (0 to 100, rounded down) that the text contains: as any part
//     of the text, or only as a whole word of it with option 2 on. An empty query (or
//     one of punctuation only) matches nothing: 0.
//   - Option 1 compares without case, Windows-1250 aware ("čačak" finds "ČAČAK");
//     trailing blanks of fixed-width fields never matter.
//   - INIT and KILL set both options off. Options are set at start-up; MATCH may then be
//     called from any thread.
#pragma once
#include <string_view>

namespace bransk {

class FUZZYCLASS {
 public:
  static constexpr int kIgnoreCase = 1, kWholeWords = 2;

  void INIT() { ignore_case_ = whole_words_ = false; }
  void KILL() { INIT(); }
  // False for an unknown option (nothing changes).
  bool SETOPTION(int option, int value);
  int GETOPTION(int option) const;

  int MATCH(std::string_view text, std::string_view query) const;

 private:
  bool ignore_case_ = false;
  bool whole_words_ = false;
};

}  // namespace bransk
