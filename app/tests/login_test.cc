// The login driven as a user would: the window opens on the test's thread, a user
// thread types and presses; the settings files, MSBASE, CON and the response are
// checked, and the embedded default is connected to a real SQLite file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/login.h"
#include "app/program.h"
#include "app/tests/startup_fixture.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/text.h"
#include "runtime/ui/input.h"

namespace zok::startup_test {
namespace {

namespace ui = vel::ui;

// Reads at most n bytes of a fixed-size char array and trims it with vel::clip.
std::string clip(const char* s, size_t n) { return std::string(vel::clip({s, n})); }

class LoginTest : public StartupTest {
 protected:
  // IMEFOLDERA "ABC" and RAD_GOD 2024 give the database name ABC_2024 that the owner strings below
  // expect.
  void SetUp() override {
    StartupTest::SetUp();
    bransk::set_global(bransk::IMEFOLDERA, "ABC");
    bransk::set_global(bransk::NAZIVFIRME, "Kafilerija");
    bransk::set_global(bransk::MSBASE, "ORDAACC");
    bransk::RAD_GOD = 2024;
    bransk::set_global(ProgramCaption, "");
    bransk::set_global(GLO_SERVER, "");
    GlobalErrors.INIT(&GlobalErrorStatus);
    // Creates the folder on disk and registers it with SpecialFolder. INIMgr then keeps window
    // places in zok.INI there, apart from ZOK.INI.
    std::filesystem::create_directories(documents_ + "/Ormidal/ZOK");
    SpecialFolder.CREATEDIRIN(bransk::SPECIALFOLDER::kDocuments, "Ormidal\\ZOK");
    INIMgr.INIT(SpecialFolder.GETDIR() + "/zok.INI");
  }
  void TearDown() override {
    // INIMgr is shut down before the base fixture removes its files.
    INIMgr.KILL();
    StartupTest::TearDown();
  }
  // Runs the login while `user` plays the user of its window.
  int login(const std::function<void(uint64_t)>& user) { return run_window(MSSQLLogin, "SQL Azure", user); }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // login reads it.
  void settings(const char* text) { std::ofstream(file("ZOK.INI")) << text; }
};

TEST_F(LoginTest, TheWindowStartsFromTheServerSettings) {
  settings("[Server]\nServer=db1\n[Name]\nName=ana\n");
  // With MSBASE empty, the caption ends in the padding and " -".
  bransk::set_global(bransk::MSBASE, "");  // as before the frame names a database
  login([](uint64_t id) { ui::input_press(id, kLoginCancel); });
  const ui::WindowView v = front.last_view("SQL Azure");
  ASSERT_TRUE(v.spec);
  std::map<int, std::string> texts, tips;
  for (const ui::ControlState& c : v.controls) {
    // Texts are clipped of padding. Tips are compared as they are.
    texts[c.id] = std::string(vel::clip(std::string_view(c.text)));
    tips[c.id] = c.tip;
  }
  EXPECT_EQ(texts[kLoginCaption], "ZOK 1.1.10 - Kafilerija (2024)           -");
  EXPECT_EQ(texts[kLoginGroup], "Connection information");
  EXPECT_EQ(texts[kLoginServerPrompt], "SERVER");
  EXPECT_EQ(texts[kLoginNamePrompt], "Username");
  EXPECT_EQ(texts[kLoginPasswordPrompt], "Password");
  EXPECT_EQ(texts[kLoginServer], "db1");
  EXPECT_EQ(texts[kLoginName], "ana");
  EXPECT_EQ(texts[kLoginPassword], "");
  EXPECT_EQ(texts[kLoginConnect], "&Connect");
  EXPECT_EQ(tips[kLoginConnect], "Accept operation");
  EXPECT_EQ(texts[kLoginCancel], "Cancel");
  EXPECT_EQ(tips[kLoginCancel], "Cancel Operation");
}

TEST_F(LoginTest, ConnectSetsTheOwnerStringAndSavesAllButThePassword) {
  settings("[Server]\nServer=db1\n[Name]\nName=ana\n[BrojKopijaD]\nBrojKopijaD=7\n[BrojKopOtp]\nBrojKopOtp=3\n");
  const int response = login([](uint64_t id) {
    ui::input_text(id, kLoginPassword, "tajna");
    ui::input_press(id, kLoginConnect);
  });
  EXPECT_EQ(response, bransk::kRequestCompleted);
  // The owner string joins server, database, user name and password with commas.
  EXPECT_EQ(bransk::owner(), "db1,ABC_2024,ana,tajna");
  EXPECT_EQ(clip(bransk::MSBASE, sizeof bransk::MSBASE), "ABC_2024");
  // BrojKopijaD is read as 7 and kept as 1. The 1 is also what is written back.
  EXPECT_EQ(BrojKopijaD, 1);  // 7 is out of range
  EXPECT_EQ(BrojKopOtp, 3);
  const std::string saved = read(file("ZOK.INI"));
  // The whole saved file is searched, so the password appears under no key.
  EXPECT_EQ(saved.find("tajna"), std::string::npos) << saved;
  EXPECT_EQ(vel::get_ini("Server", "Server", "", "ZOK.INI"), "db1");
  EXPECT_EQ(vel::get_ini("Name", "Name", "", "ZOK.INI"), "ana");
  EXPECT_EQ(vel::get_ini("BrojKopijaD", "BrojKopijaD", "", "ZOK.INI"), "1");
  EXPECT_EQ(vel::get_ini("BrojKopOtp", "BrojKopOtp", "", "ZOK.INI"), "3");
  // the window's place is kept for the user under the procedure's name
  EXPECT_NE(vel::get_ini("MSSQLLogin", "Position", "", INIMgr.file()), "");
  EXPECT_TRUE(front.messages().empty());
}

TEST_F(LoginTest, WhatTheUserTypesIsWhatConnects) {
  struct Case {
    const char* server;
    const char* user;
    const char* password;
    const char* con;
  } cases[] = {
      {"srv2", "marko", "", "srv2,ABC_2024,marko,"},
      {"srv2", "", "", "srv2,ABC_2024,,"},
      {"10.0.0.5", "sa", "p,q", "10.0.0.5,ABC_2024,sa,p,q"},
  };
  for (const Case& c : cases) {
    login([&](uint64_t id) {
      ui::input_text(id, kLoginServer, c.server);
      ui::input_text(id, kLoginName, c.user);
      ui::input_text(id, kLoginPassword, c.password);
      ui::input_press(id, kLoginConnect);
    });
    EXPECT_EQ(bransk::owner(), c.con);
    EXPECT_EQ(vel::get_ini("Server", "Server", "", "ZOK.INI"), c.server);
    EXPECT_EQ(vel::get_ini("Name", "Name", "", "ZOK.INI"), c.user);
  }
}

TEST_F(LoginTest, CancelAndTheCloseBoxWriteNothing) {
  struct Case {
    const char* how;
    std::function<void(uint64_t)> leave;
  } cases[] = {
      {"Cancel", [](uint64_t id) { ui::input_press(id, kLoginCancel); }},
      {"close box",
       [](uint64_t id) {
         ui::Input close;
         close.kind = ui::Input::Kind::Close;
         ui::send_input(id, close);
       }},
  };
  for (const Case& c : cases) {
    // Reset for each case, so both ways of leaving are checked against the same values.
    bransk::set_owner("before");
    bransk::set_global(bransk::MSBASE, "ORDAACC");
    const int response = login([&](uint64_t id) {
      ui::input_text(id, kLoginServer, "typed");
      ui::input_text(id, kLoginPassword, "secret");
      c.leave(id);
    });
    EXPECT_EQ(response, bransk::kRequestCancelled) << c.how;
    EXPECT_EQ(bransk::owner(), "before") << c.how;
    EXPECT_EQ(clip(bransk::MSBASE, sizeof bransk::MSBASE), "ORDAACC") << c.how;
    // ZOK.INI is never created, so nothing typed before leaving reaches the disk.
    EXPECT_FALSE(std::filesystem::exists(file("ZOK.INI"))) << c.how;
  }
}

TEST_F(LoginTest, WithNoServerTheEmbeddedDatabaseConnects) {
  const int response = login([](uint64_t id) {
    ui::input_text(id, kLoginName, "ana");
    ui::input_press(id, kLoginConnect);
  });
  ASSERT_EQ(response, bransk::kRequestCompleted) << testing::PrintToString(front.messages());
  const std::string db = dir_ + "/ABC_2024.db";
  // With no server, the first field is empty and the database field holds the full path of the
  // SQLite file.
  EXPECT_EQ(bransk::owner(), "," + db + ",ana,");
  ASSERT_TRUE(std::filesystem::exists(db));
  // the frame's first table opens on it, and a row written stays there
  ASSERT_EQ(bransk::VUUM.open(0x42), 0) << Vel$FILEERRORMSG();
  bransk::VUUM.clear();
  // The key field is written through its fixed size, like the other char arrays.
  vel::set_cstring_field(bransk::VUUM->um, sizeof bransk::VUUM->um, "RS100");
  EXPECT_EQ(bransk::VUUM.add(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(bransk::VUUM.records(), 1);
  bransk::VUUM.close();
  // a second start finds the tables and leaves the row alone
  login([](uint64_t id) { ui::input_press(id, kLoginConnect); });
  ASSERT_EQ(bransk::VUUM.open(0x42), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(bransk::VUUM.records(), 1);
  bransk::VUUM.close();
}

TEST_F(LoginTest, AnEmbeddedDatabaseThatCannotBeMadeIsToldAndTheWindowStays) {
  // A folder sits where the database file belongs, so preparing the file fails.
  std::filesystem::create_directory(file("ABC_2024.db"));  // a folder where the file belongs
  bransk::set_owner("before");
  const int response = login([&](uint64_t id) {
    ui::input_press(id, kLoginConnect);
    // The ASSERT runs on the user thread and ends only this lambda. After the message, Cancel is
    // what closes the window.
    ASSERT_TRUE(front.wait_messages(1));  // told first; then the user gives up
    ui::input_press(id, kLoginCancel);
  });
  EXPECT_EQ(response, bransk::kRequestCancelled);
  const auto shown = front.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("MSSQLLogin: The database " + dir_ + "/ABC_2024.db could not be prepared"),
            std::string::npos)
      << shown[0];
}

TEST_F(LoginTest, AnOwnerStringTooLongIsRefusedNotCut) {
  // The long folder name makes the owner string longer than 175 characters. The login refuses it,
  // so the owner string is left as it was rather than stored cut short.
  enter(std::string(150, 'd') + "/ABC_2024");  // the embedded database's path is long
  bransk::set_owner("before");
  const int response = login([&](uint64_t id) {
    ui::input_press(id, kLoginConnect);
    ASSERT_TRUE(front.wait_messages(1));
    ui::input_press(id, kLoginCancel);
  });
  EXPECT_EQ(response, bransk::kRequestCancelled);
  EXPECT_EQ(bransk::owner(), "before");
  const auto shown = front.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("longer than 175 characters"), std::string::npos) << shown[0];
}

}  // namespace
}  // namespace zok::startup_test
