// The fuzzy matcher: the share of the query's words a text holds, with the two options.
#include <gtest/gtest.h>

#include "bransk/fuzzy_class.h"
#include "runtime/core/text.h"

namespace bransk::test {
namespace {

TEST(FuzzyClassTest, ScoresWithTheOptions) {
  struct Case {
    bool ignore_case, whole_words;
    const char* text;
    const char* query;
    int score;
  } cases[] = {
      {true, false, "Mesara Doplet d.o.o.", "mes dop", 100},
      {true, false, "Mesara Doplet d.o.o.", "mes xyz", 50},
      {true, false, "Mesara Doplet", "a e x", 66},          // rounded down
      {false, false, "Mesara Doplet", "mes dop", 0},        // case counts
      {false, false, "Mesara Doplet", "Mes Dop", 100},
      {true, true, "Mesara Doplet", "mes dop", 0},          // whole words only
      {true, true, "Mesara Doplet", "doplet MESARA", 100},  // in any order
      {true, false, "Čačak, Žitište", "čačak žiti", 100},   // Serbian letters, any case
      {true, true, "ČAČAK-ŠABAC", "šabac", 100},            // "-" parts words
      {true, false, "Mesara        ", "mesara   ", 100},     // trailing blanks of fields
      {true, false, "Mesara", "", 0},                        // nothing asked: no match
      {true, false, "Mesara", " ,.- ", 0},
      {true, false, "", "mesara", 0},
  };
  for (const Case& c : cases) {
    FUZZYCLASS f;
    f.INIT();
    f.SETOPTION(FUZZYCLASS::kIgnoreCase, c.ignore_case);
    f.SETOPTION(FUZZYCLASS::kWholeWords, c.whole_words);
    std::string text = vel::utf8_to_cp1250(c.text), query = vel::utf8_to_cp1250(c.query);
    EXPECT_EQ(f.MATCH(text, query), c.score) << c.text << " / " << c.query;
  }
}

TEST(FuzzyClassTest, OptionsAreKnownByNumberAndClearedByKill) {
  FUZZYCLASS f;
  f.INIT();
  EXPECT_TRUE(f.SETOPTION(1, 1));
  EXPECT_TRUE(f.SETOPTION(2, 0));
  EXPECT_FALSE(f.SETOPTION(3, 1));
  EXPECT_EQ(f.GETOPTION(1), 1);
  EXPECT_EQ(f.GETOPTION(2), 0);
  EXPECT_EQ(f.GETOPTION(3), 0);
  f.KILL();
  EXPECT_EQ(f.GETOPTION(1), 0);
}

}  // namespace
}  // namespace bransk::test
