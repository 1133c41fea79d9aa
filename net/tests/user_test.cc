// Credentials and processes of another user, with a user this test creates.
// Needs root (skipped otherwise). PAM uses the library's own service name; when
// /etc/pam.d/velporthol is absent PAM applies the "other" policy, which is what
// an installation without the file gets, so the test creates no PAM file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "net/porthol.h"
#include "net/tests/host_test_util.h"

namespace {

using hosttest::ReadAll;
using hosttest::TempDir;
using hosttest::Trim;

// Returns system()'s raw wait status, so a comparison with 0 holds only when the command exited
// with 0.
int Shell(const std::string& command) { return std::system(command.c_str()); }

class OtherUser : public ::testing::Test {
 protected:
  // Without root or the account tools the test is skipped. A random suffix keeps the user and
  // group names apart from existing ones. The user gets no home directory (-M, home /nonexistent)
  // and the extra group, so that group membership and HOME can be checked later.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create a user and switch to it";
    if (Shell("command -v useradd >/dev/null && command -v chpasswd >/dev/null") != 0)
      GTEST_SKIP() << "useradd or chpasswd missing";
    const std::string suffix = std::to_string(std::random_device{}() % 100000);
    user_ = "velpt" + suffix;
    group_ = "velptg" + suffix;
    ASSERT_EQ(Shell("groupadd " + group_), 0);
    ASSERT_EQ(Shell("useradd -M -d /nonexistent -s /bin/sh -G " + group_ + " " + user_), 0);
    ASSERT_EQ(Shell("echo '" + user_ + ":" + password_ + "' | chpasswd"), 0);
    // Set only after group, user and password all succeed, and TearDown deletes only when it is
    // set.
    created_ = true;
  }
  void TearDown() override {
    if (!created_) return;
    Shell("userdel " + user_ + " 2>/dev/null");
    Shell("groupdel " + group_ + " 2>/dev/null");
  }
  std::string Id(const char* option) {
    return Trim(ReadAll(dir_ / "id" + option));
  }
  // Asks the system id command about the created user and keeps the first output line. This is the
  // expected value for the files the started process writes.
  std::string IdOf(const std::string& what) {
    FILE* p = popen(("id " + what + " " + user_).c_str(), "r");
    char buf[256] = {};
    fgets(buf, sizeof buf, p);
    pclose(p);
    return Trim(buf);
  }

  std::string user_, group_;
  std::string password_ = "Lozinka-42!";
  bool created_ = false;
  TempDir dir_;
};

// Success returns 0. A wrong password, an empty password and an unknown user all return 1326, and
// the same code is left for WSAGetLastError.
TEST_F(OtherUser, GetUserTokenChecksThePassword) {
  EXPECT_EQ(GetUserToken(user_.c_str(), password_.c_str(), ""), 0);
  EXPECT_EQ(GetUserToken(user_.c_str(), "wrong", "."), 1326);
  EXPECT_EQ(WSAGetLastError(), 1326);
  EXPECT_EQ(GetUserToken(user_.c_str(), "", ""), 1326);
  EXPECT_EQ(GetUserToken("velpt-nobody-here", "x", ""), 1326);
}

TEST_F(OtherUser, StartProcessAsUserRunsUnderItsIdentity) {
  // The command writes into its working directory, and dir_.path() is passed as that directory so
  // the files land in dir_.
  const std::string cmd = "sh -c 'id -u > idu; id -G > idG; echo $HOME > home'";
  const int pid = StartProcessAsUser(user_.c_str(), password_.c_str(), "", cmd.c_str(), 1, 0, 0,
                                     dir_.path().c_str(), 2);
  ASSERT_GT(pid, 0) << WSAGetLastError();
  EXPECT_EQ(Trim(ReadAll(dir_ / "idu")), IdOf("-u"));
  EXPECT_EQ(Trim(ReadAll(dir_ / "idG")), IdOf("-G"));  // with the extra group
  // HOME equals the test's own HOME, so this call keeps the caller's environment rather than the
  // user's.
  EXPECT_EQ(Trim(ReadAll(dir_ / "home")), std::getenv("HOME"));  // the caller's environment
  // On failure this call returns pid 0 and leaves the code in WSAGetLastError.
  EXPECT_EQ(StartProcessAsUser(user_.c_str(), "wrong", "", cmd.c_str(), 1, 0, 0, "", 2), 0);
  EXPECT_EQ(WSAGetLastError(), 1326);
}

TEST_F(OtherUser, StartProcessInSessionUsesTheUsersEnvironment) {
  const std::string cmd = "sh -c 'id -u > idu; echo $HOME:$USER > env'";
  const int pid = StartProcessInSession(user_.c_str(), password_.c_str(), "", 0, cmd.c_str(), 1, 0,
                                        0, dir_.path().c_str(), 2);
  ASSERT_GT(pid, 0) << WSAGetLastError();
  EXPECT_EQ(Trim(ReadAll(dir_ / "idu")), IdOf("-u"));
  // Unlike StartProcessAsUser, HOME and USER here are the created user's, and a bad password is
  // returned directly as 1326 rather than as pid 0.
  EXPECT_EQ(Trim(ReadAll(dir_ / "env")), "/nonexistent:" + user_);
  EXPECT_EQ(StartProcessInSession(user_.c_str(), "wrong", "", 0, cmd.c_str(), 1, 0, 0, "", 2),
            1326);
  // Nobody is logged on to such a session.
  EXPECT_EQ(StartProcessInSession("", "", "", 987654, cmd.c_str(), 1, 0, 0, "", 2), 1008);
}

}  // namespace
