// The server settings file and the owner string.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/server_settings.h"
#include "app/tests/startup_fixture.h"

namespace zok::startup_test {
namespace {

using ServerSettingsTest = StartupTest;

// Each case writes ZOK.INI afresh, or leaves it absent, and reads it back. The defaults are an
// empty server and name, 1 copy of documents and 2 of notes, and they also replace 0, empty and
// non-numeric counts. BrojKopijaD=7 comes back as 7, so reading does not apply the range that
// checked_copies enforces. A key under the wrong section, such as Name under [Server], is ignored.
TEST_F(ServerSettingsTest, ValuesAndTheirDefaults) {
  struct Case {
    const char* file;  // ZOK.INI's text; nullptr: no file
    const char* server;
    const char* name;
    int documents, notes;
  } cases[] = {
      {nullptr, "", "", 1, 2},
      {"", "", "", 1, 2},
      {"[Server]\nServer=db1\n[Name]\nName=ana\n[BrojKopijaD]\nBrojKopijaD=3\n[BrojKopOtp]\nBrojKopOtp=4\n",
       "db1", "ana", 3, 4},
      {"[BrojKopijaD]\nBrojKopijaD=0\n[BrojKopOtp]\nBrojKopOtp=0\n", "", "", 1, 2},  // 0: default
      {"[BrojKopijaD]\nBrojKopijaD=\n[BrojKopOtp]\nBrojKopOtp=x\n", "", "", 1, 2},   // empty, no number
      {"[BrojKopijaD]\nBrojKopijaD=7\n", "", "", 7, 2},  // kept until the user connects
      {"[Server]\nName=wrong section\n", "", "", 1, 2},  // each value in its own section
  };
  for (const Case& c : cases) {
    // Removing first means a nullptr case really has no file, and not the one the previous case
    // wrote.
    std::remove(file("ZOK.INI").c_str());
    if (c.file) std::ofstream(file("ZOK.INI")) << c.file;
    const ServerSettings s = read_server_settings();
    EXPECT_EQ(s.server, c.server) << (c.file ? c.file : "(none)");
    EXPECT_EQ(s.name, c.name) << (c.file ? c.file : "(none)");
    EXPECT_EQ(s.copies_documents, c.documents) << (c.file ? c.file : "(none)");
    EXPECT_EQ(s.copies_notes, c.notes) << (c.file ? c.file : "(none)");
  }
}

// The order is checked by where the headers sit in the text. Only the last is asserted present; a
// missing earlier header would be npos and fail the EXPECT_LT chain.
TEST_F(ServerSettingsTest, WrittenEachInItsOwnSectionInOrder) {
  ServerSettings s{"db1", "ana", 3, 5};
  ASSERT_EQ(write_server_settings(s), 0);
  const std::string text = read(file("ZOK.INI"));
  const size_t server = text.find("[Server]"), name = text.find("[Name]"),
               d = text.find("[BrojKopijaD]"), n = text.find("[BrojKopOtp]");
  ASSERT_NE(n, std::string::npos) << text;
  EXPECT_LT(server, name);
  EXPECT_LT(name, d);
  EXPECT_LT(d, n);
  const ServerSettings back = read_server_settings();
  EXPECT_EQ(back.server, "db1");
  EXPECT_EQ(back.name, "ana");
  EXPECT_EQ(back.copies_documents, 3);
  EXPECT_EQ(back.copies_notes, 5);
}

// With a directory already at the name given as the second argument, no file can be written there,
// and the call must return nonzero.
TEST_F(ServerSettingsTest, AFileThatCannotBeWrittenIsAnError) {
  std::filesystem::create_directory(file("blocked"));
  EXPECT_NE(write_server_settings({"s", "n", 1, 2}, "blocked"), 0);
}

// checked_copies keeps 1 to 5 and turns anything else, including 0, negatives and 255, into 1.
TEST(ServerSettings, CopiesOutOfRangeBecomeOne) {
  const int cases[][2] = {{1, 1}, {5, 5}, {3, 3}, {0, 1}, {6, 1}, {7, 1}, {-1, 1}, {255, 1}};
  for (const auto& c : cases) EXPECT_EQ(checked_copies(c[0]), c[1]) << c[0];
}

// Trailing blanks are trimmed ("db1  " becomes "db1") while inner ones stay ("pass word"). Empty
// parts keep their commas, so each expected string has exactly three.
TEST(ServerSettings, OwnerStringKeepsEveryComma) {
  struct Case {
    const char* server;
    const char* database;
    const char* user;
    const char* password;
    const char* want;
  } cases[] = {
      {"db1  ", "ABC_2024", "ana ", "tajna", "db1,ABC_2024,ana,tajna"},
      {"db1", "ABC_2024", "ana", "", "db1,ABC_2024,ana,"},  // empty password: the comma stays
      {"db1", "ABC_2024", "", "", "db1,ABC_2024,,"},
      {"", "/d/ABC_2024.db", "", "", ",/d/ABC_2024.db,,"},
      {"db1", "ABC_2024", "ana", "pass word  ", "db1,ABC_2024,ana,pass word"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(owner_string(c.server, c.database, c.user, c.password), c.want) << c.want;
}

}  // namespace
}  // namespace zok::startup_test
