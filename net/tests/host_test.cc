// Addresses, file times, error texts, mail and skin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "net/porthol.h"
#include "net/src/addresses.h"
#include "net/src/mime.h"
#include "net/tests/host_test_util.h"

namespace {

using hosttest::ReadAll;
using hosttest::TempDir;
using hosttest::WriteFile;

// Matches four dot-separated groups of one to three digits each; it does not check that a group is
// at most 255.
bool IsDottedQuad(const std::string& s) {
  return std::regex_match(s, std::regex(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))"));
}

TEST(Addresses, HostAddressesByIndex) {
  char text[16] = "junk";
  // The 16-byte buffer fits the longest dotted quad plus its terminator. An index past the last
  // address still returns 0 but leaves an empty string.
  ASSERT_EQ(GetHostAddress("localhost", text, 0), 0);
  EXPECT_STREQ(text, "127.0.0.1");
  ASSERT_EQ(GetHostAddress("127.0.0.9", text, 0), 0);
  EXPECT_STREQ(text, "127.0.0.9");
  ASSERT_EQ(GetHostAddress("localhost", text, 7), 0);
  EXPECT_STREQ(text, "");
  // Any of three lookup error codes is accepted for a name that cannot resolve, and
  // WSAGetLastError must then report that same code.
  const int rc = GetHostAddress("no-such-host.invalid", text, 0);
  EXPECT_TRUE(rc == 11001 || rc == 11002 || rc == 11004) << rc;
  EXPECT_EQ(WSAGetLastError(), rc);
}

TEST(Addresses, LocalHostAddresses) {
  char text[16] = "junk";
  // GetIpAddress must give the same text as position 0. A position past the list (40) still
  // returns 0, with an empty string.
  ASSERT_EQ(GetIpAddress(text), 0);
  EXPECT_TRUE(IsDottedQuad(text)) << text;
  char first[16];
  ASSERT_EQ(GetIpAddressByPosition(first, 0), 0);
  EXPECT_STREQ(first, text);
  ASSERT_EQ(GetIpAddressByPosition(text, 40), 0);
  EXPECT_STREQ(text, "");
}

TEST(Addresses, MacAddressOfThisMachineIsDigits) {
  char text[64] = "junk";
  const int rc = GetMACaddress(text);
  // Return code 232 is treated as the machine having no adapter, so the test is skipped instead of
  // failed.
  if (rc == 232) GTEST_SKIP() << "no network adapter here";
  ASSERT_EQ(rc, 0);
  // The address comes back as decimal digits only, possibly none, not as separated hex pairs.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d*)"))) << text;
}

TEST(Addresses, AdapterChoiceSkipsVirtualOnes) {
  using vel::net::Adapter;
  // HardwareDigits writes each hardware byte in decimal and joins them with no separator. For
  // example, nic's bytes 2, 252, 0, 0, 0, 1 give "22520001", and wan_lower's 0, 26, 43 give
  // "02643".
  const Adapter wan{"ppp0", "WAN Miniport", true, {1, 2, 3}};
  const Adapter veth{"veth12", "", false, {4, 5, 6}};
  const Adapter vpn{"tun0", "My VpN link", true, {7}};
  const Adapter virt{"eth9", "VirtualBox Host-Only", true, {8}};
  const Adapter wan_lower{"eth1", "wan uplink", true, {0x00, 0x1A, 0x2B}};
  const Adapter nic{"enp3s0", "", true, {0x02, 0xFC, 0x00, 0x00, 0x00, 0x01}};
  struct Case {
    std::vector<Adapter> list;
    std::string digits;  // of the chosen one; "-" for none
  } cases[] = {
      {{wan, veth, vpn, virt, nic}, "22520001"},
      {{wan_lower, nic}, "02643"},  // "WAN" counts in capitals only
      {{veth, vpn}, "456"},         // all excluded: the first
      {{}, "-"},
  };
  // The cases show the first adapter that is not excluded being chosen. When every adapter is
  // excluded the first one is returned, and an empty list gives null, shown here as "-".
  for (const auto& c : cases) {
    const Adapter* chosen = vel::net::ChooseAdapter(c.list);
    EXPECT_EQ(chosen ? vel::net::HardwareDigits(*chosen) : "-", c.digits);
  }
}

// Fixes TZ to a zone with summer time so that the expected UTC instants below hold, and puts the
// previous zone back afterwards.
class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Whether TZ existed is kept apart from its value, so TearDown can unset it again instead of
    // setting it to an empty string.
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "Europe/Belgrade", 1);
    // tzset makes the C library reread TZ; without it, local-time conversions could keep using the
    // old zone.
    tzset();
    WriteFile(file_, "x");
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // dir_ is declared before file_, so it is already built when file_'s initializer calls operator/
  // on it.
  TempDir dir_;
  std::string file_ = dir_ / "f.txt";
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(FileTimes, SetAndGetInLocalTimeWithMilliseconds) {
  // Worked example: 15 July 2023 12:34:56 in UTC+2 is 10:34:56 UTC, which is 1689417296 seconds.
  // The 789 milliseconds must land in the nanosecond part of the modification time.
  struct Case {
    int d, mo, y, h, mi, s, ms;
    time_t utc;  // the instant that local time is
  } cases[] = {
      {15, 7, 2023, 12, 34, 56, 789, 1689417296},  // summer time, UTC+2
      {1, 1, 2024, 0, 0, 0, 0, 1704063600},        // winter time, UTC+1
      {29, 2, 2024, 23, 59, 59, 999, 1709247599},
  };
  for (const auto& c : cases) {
    // Arguments go day, month, year, hour, minute, second, millisecond, and GetFileWriteTime hands
    // them back in the same order, so the round trip is compared field by field.
    ASSERT_EQ(SetFileWriteTime(file_.c_str(), c.d, c.mo, c.y, c.h, c.mi, c.s, c.ms), 0);
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, c.utc);
    EXPECT_EQ(st.st_mtim.tv_nsec / 1000000, c.ms);
    int t[7] = {};
    ASSERT_EQ(GetFileWriteTime(file_.c_str(), &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]), 0);
    const int want[7] = {c.d, c.mo, c.y, c.h, c.mi, c.s, c.ms};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i], want[i]) << i;
  }
}

TEST_F(FileTimes, Failures) {
  int t[7];
  // Failures come back as codes: 2 for a missing file, 3 for a missing folder on the path, 5 when
  // the target is a folder, and 87 for an impossible date or time.
  EXPECT_EQ(GetFileWriteTime((dir_ / "missing").c_str(), &t[0], &t[1], &t[2], &t[3], &t[4], &t[5],
                             &t[6]),
            2);
  EXPECT_EQ(SetFileWriteTime((dir_ / "missing").c_str(), 1, 1, 2024, 0, 0, 0, 0), 2);
  EXPECT_EQ(WSAGetLastError(), 2);
  EXPECT_EQ(SetFileWriteTime((dir_ / "no/such").c_str(), 1, 1, 2024, 0, 0, 0, 0), 3);
  EXPECT_EQ(SetFileWriteTime(dir_.path().c_str(), 1, 1, 2024, 0, 0, 0, 0), 5);  // a folder
  // Each of these lists must be refused: 31 April, month 13, hour 24, 1000 milliseconds, day 0 and
  // the year 1600.
  for (auto bad : {std::vector<int>{31, 4, 2024, 0, 0, 0, 0}, {1, 13, 2024, 0, 0, 0, 0},
                   {1, 1, 2024, 24, 0, 0, 0}, {1, 1, 2024, 0, 0, 0, 1000}, {0, 1, 2024, 0, 0, 0, 0},
                   {1, 1, 1600, 0, 0, 0, 0}})
    EXPECT_EQ(SetFileWriteTime(file_.c_str(), bad[0], bad[1], bad[2], bad[3], bad[4], bad[5], bad[6]),
              87);
}

// Every listed code must give a text longer than 10 characters. Apart from 317, none may be the
// fallback text saying the message cannot be found.
TEST(ErrorMessages, EveryCodeTheLibraryReturnsHasItsText) {
  const int codes[] = {-6,    -5,    -4,    -3,    -2,    -1,    0,     1,     2,     3,
                       4,     5,     6,     8,     16,    18,    87,    206,   232,   317,
                       1008,  1314,  1317,  1326,  1327,  1330,  1331,  1793,  10004, 10009,
                       10013, 10014, 10022, 10024, 10035, 10036, 10037, 10038, 10039, 10040,
                       10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050,
                       10051, 10052, 10053, 10054, 10055, 10056, 10057, 10058, 10059, 10060,
                       10061, 10062, 10063, 10064, 10065, 10066, 10068, 10069, 10070, 10071,
                       10107, 11001, 11002, 11003, 11004};
  for (int code : codes) {
    char text[512];
    const int n = GetLastErrorMessage(code, text);
    EXPECT_GT(n, 10) << code;
    if (code != 317) {
      EXPECT_EQ(std::string(text).find("cannot find message text"), std::string::npos) << code;
    }
  }
  char text[512];
  GetLastErrorMessage(2, text);
  EXPECT_STREQ(text, "The system cannot find the file specified.");
  GetLastErrorMessage(10060, text);
  EXPECT_NE(std::string(text).find("period of time"), std::string::npos);
  // A code with no text is reported by its hexadecimal value, since 123456 is 0x1E240.
  GetLastErrorMessage(123456, text);
  EXPECT_NE(std::string(text).find("0x1E240"), std::string::npos) << text;
}

class Mail : public ::testing::Test {
 protected:
  // Fake sendmail and xdg-email first on PATH, recording what they receive.
  void SetUp() override {
    saved_path_ = std::getenv("PATH");
    // Each fake writes into dir_ and exits with FAKE_MAIL_STATUS, or 0 when that is unset. The
    // sendmail fake stores its arguments in "args" and its standard input in "message"; the
    // xdg-email fake writes one argument per line to "composer".
    WriteFile(dir_ / "sendmail",
              "#!/bin/sh\necho \"$@\" > \"" + (dir_ / "args") + "\"\ncat > \"" +
                  (dir_ / "message") + "\"\nexit ${FAKE_MAIL_STATUS:-0}\n",
              0755);
    WriteFile(dir_ / "xdg-email",
              "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (dir_ / "composer") +
                  "\"\nexit ${FAKE_MAIL_STATUS:-0}\n",
              0755);
    // The temporary folder goes first on PATH so the fakes are found before any installed program
    // of the same name; TearDown restores PATH.
    setenv("PATH", (dir_.path() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("FAKE_MAIL_STATUS");
  }
  TempDir dir_;
  std::string saved_path_;
};

TEST_F(Mail, WithoutDialogGoesToSendmailWithTheAttachment) {
  std::string data;
  // The 300 bytes run through every byte value, so the attachment holds NULs and high bytes as
  // well.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i);
  WriteFile(dir_ / "izvod.bin", data);
  // "Račun" in Windows-1250.
  ASSERT_EQ(SendMail("Pera Peric", "Ra\xE8un 12", "Prilog je racun.", (dir_ / "izvod.bin").c_str(), 1),
            1);
  // Without the dialog, the message goes to sendmail with -t -oi. The recipients are then taken
  // from the headers, and a line with a lone dot does not end the input.
  EXPECT_EQ(ReadAll(dir_ / "args"), "-t -oi\n");
  const std::string msg = ReadAll(dir_ / "message");
  EXPECT_NE(msg.find("To: Pera Peric\n"), std::string::npos);
  // The non-ASCII subject is sent as a Base64 encoded word tagged with the windows-1250 charset.
  EXPECT_NE(msg.find("Subject: =?windows-1250?B?UmHodW4gMTI=?=\n"), std::string::npos);
  EXPECT_NE(msg.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
  EXPECT_NE(msg.find("\n\nPrilog je racun.\n"), std::string::npos);
  EXPECT_NE(msg.find("filename=\"izvod.bin\""), std::string::npos);
  // The attachment must appear exactly as the line-wrapped Base64 that Base64Lines produces for
  // the same bytes.
  EXPECT_NE(msg.find(vel::net::Base64Lines(data)), std::string::npos);
}

TEST_F(Mail, Failures) {
  // A missing attachment makes SendMail return 0, and so does a sendmail that exits with a nonzero
  // status.
  EXPECT_EQ(SendMail("a", "s", "b", (dir_ / "missing.pdf").c_str(), 1), 0);
  setenv("FAKE_MAIL_STATUS", "75", 1);
  EXPECT_EQ(SendMail("a", "s", "b", "", 1), 0);
}

TEST_F(Mail, WithDialogOpensTheComposer) {
  // With the dialog, the composer gets --utf8 and then the subject converted from Windows-1250 to
  // UTF-8 (byte E8 becomes C4 8D). The attachment path follows, with the recipient last. The empty
  // body adds no argument.
  ASSERT_EQ(SendMail("pera@example.com", "Ra\xE8un", "", "/tmp/x.pdf", 0), 1);
  EXPECT_EQ(ReadAll(dir_ / "composer"),
            "--utf8\n--subject\nRa\xC4\x8Dun\n--attach\n/tmp/x.pdf\npera@example.com\n");
  setenv("FAKE_MAIL_STATUS", "3", 1);
  // A nonzero exit of the composer also turns into a result of 0.
  EXPECT_EQ(SendMail("pera@example.com", "s", "b", "", 0), 0);
}

TEST(MailMessage, PlainMessageHasNoEmptyHeaders) {
  // Only the body is set, so the expected text has no To or Subject line and no multipart
  // structure; the boundary argument goes unused.
  vel::net::MailParts parts{"", "", "line one\nline two", "", ""};
  EXPECT_EQ(vel::net::BuildMailMessage(parts, "=_b"),
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=windows-1250\n"
            "Content-Transfer-Encoding: 7bit\n\nline one\nline two\n");
  // A byte above 0x7F in the body switches the transfer encoding from 7bit to base64.
  parts.body = "\x9Aljiva";  // non-ASCII body goes in Base64
  EXPECT_NE(vel::net::BuildMailMessage(parts, "=_b").find("base64\n\nmmxqaXZh\n"),
            std::string::npos);
}

TEST(Skin, DefaultPluginRecordsTheSkinInTheSettingsFile) {
  TempDir dir;
  // VEL_SKIN_SETTINGS names the file that the default plugin writes. The expected text records the
  // skin file, the window number and a fixed Options list.
  setenv("VEL_SKIN_SETTINGS", (dir / "skin.ini").c_str(), 1);
  EXPECT_EQ(ApplySkin("Plava.skn", 4242), 1);
  EXPECT_EQ(ReadAll(dir / "skin.ini"),
            "[Skin]\nFile=Plava.skn\nWindow=4242\n"
            "Options=7000,252,223,109,289,291,5000,5001,5003\n");
  // A VEL_SKIN_LIBRARY that cannot be loaded makes ApplySkin return 0. Both variables are then
  // unset so that later tests see the defaults.
  setenv("VEL_SKIN_LIBRARY", "/no/such/plugin.so", 1);
  EXPECT_EQ(ApplySkin("x", 1), 0);
  unsetenv("VEL_SKIN_LIBRARY");
  unsetenv("VEL_SKIN_SETTINGS");
}

}  // namespace
