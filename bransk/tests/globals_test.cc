// The family's globals: their starting values, the guarded setters, and the request,
// response and query filter that each thread keeps for itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "bransk/globals.h"
#include "runtime/core/text.h"

namespace bransk {
namespace {

// Builds a string from a fixed-size field through vel::clip, so the field's padding takes no part
// in comparisons.
std::string clip(const char* s, size_t n) { return std::string(vel::clip(std::string_view(s, n))); }

// Text globals start blank-filled to their full size, 30 and 35 bytes here, except MSBASE, which
// holds the default database name. This thread's query buffer also starts blank.
TEST(Globals, StartBlankWithTheDefaultDatabase) {
  EXPECT_EQ(clip(MSBASE, sizeof MSBASE), "ORDAACC");
  EXPECT_EQ(std::string(NAZIVFIRME, sizeof NAZIVFIRME), std::string(30, ' '));
  EXPECT_EQ(std::string(GLO_NAME, sizeof GLO_NAME), std::string(35, ' '));
  EXPECT_EQ(std::string(QUERYRESULT(), kQueryResultSize), std::string(kQueryResultSize, ' '));
}

// set_owner accepts up to 175 characters and refuses 176 or more, leaving the old value in place.
// Each case first resets the owner to "before" so that a refusal can be seen.
TEST(Globals, TextThatDoesNotFitIsRefusedAndNothingChanges) {
  struct Case {
    size_t length;
    bool fits;
  } cases[] = {{0, true}, {1, true}, {174, true}, {175, true}, {176, false}, {400, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(set_owner("before"));
    const std::string text(c.length, 'x');
    EXPECT_EQ(set_owner(text), c.fits) << c.length;
    EXPECT_EQ(owner(), c.fits ? text : "before") << c.length;
  }
  // Stored blank-padded, handed to the tables clipped; an empty password keeps its comma.
  ASSERT_TRUE(set_owner("srv,ABC_2024,ana,"));
  // The last byte of CON stays a blank, so the short text is padded rather than NUL-terminated.
  EXPECT_EQ(CON[sizeof CON - 1], ' ');
  EXPECT_EQ(owner(), "srv,ABC_2024,ana,");
  set_owner("");
  ASSERT_TRUE(set_global(NAZIVFIRME, "Veterinarska stanica"));
  // Thirty-one characters exceed NAZIVFIRME's thirty, so the call is refused and the earlier name
  // stays.
  EXPECT_FALSE(set_global(NAZIVFIRME, std::string(31, 'N')));
  EXPECT_EQ(clip(NAZIVFIRME, sizeof NAZIVFIRME), "Veterinarska stanica");
  set_global(NAZIVFIRME, "");
}

// A new thread sees a zero request, a zero response and a blank query, and its own writes never
// reach this thread's copies.
TEST(Globals, RequestResponseAndQueryAreEachThreadsOwn) {
  GLOBALREQUEST() = kInsertRecord;
  GLOBALRESPONSE() = kRequestCancelled;
  std::memcpy(QUERYRESULT(), "VUU:UM = 'X'", 12);
  std::thread other([] {
    EXPECT_EQ(GLOBALREQUEST(), 0);
    EXPECT_EQ(GLOBALRESPONSE(), 0);
    EXPECT_EQ(QUERYRESULT()[0], ' ');
    GLOBALREQUEST() = kSelectRecord;
    GLOBALRESPONSE() = kRequestCompleted;
    QUERYRESULT()[0] = 'Z';
  });
  other.join();
  EXPECT_EQ(GLOBALREQUEST(), kInsertRecord);
  EXPECT_EQ(GLOBALRESPONSE(), kRequestCancelled);
  EXPECT_EQ(std::string(QUERYRESULT(), 12), "VUU:UM = 'X'");
  // Resets this thread's values so later tests start from the defaults again.
  std::memset(QUERYRESULT(), ' ', kQueryResultSize);
  GLOBALREQUEST() = GLOBALRESPONSE() = 0;
}

}  // namespace
}  // namespace bransk
