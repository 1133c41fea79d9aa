// The settings manager: values and window places in a real settings file.
#include <gtest/gtest.h>

#include <fstream>

#include "bransk/ini_class.h"
#include "bransk/tests/temp_dir.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/ini.h"
#include "runtime/ui/window.h"

namespace bransk::test {
namespace {

vel::ui::WindowSpec plain_window() {
  vel::ui::WindowSpec s;
  s.caption = "Form";
  s.at = {10, 20, 200, 100};
  return s;
}

class IniClassTest : public testing::Test {
 protected:
  UiAnswers answers;
  TempDir dir;
  INICLASS ini;
  void SetUp() override { ini.INIT(dir / "zok.INI"); }
};

TEST_F(IniClassTest, ValuesRoundTripThroughTheFile) {
  EXPECT_EQ(ini.FETCH("Server", "Server", "none"), "none");
  EXPECT_EQ(ini.UPDATE("Server", "Server", "db.local"), 0);
  EXPECT_EQ(ini.FETCH("Server", "Server", "none"), "db.local");
  // another manager on the same file sees it at once: nothing was left pending
  INICLASS other;
  other.INIT(dir / "zok.INI");
  EXPECT_EQ(other.FETCH("server", "SERVER"), "db.local");
  EXPECT_EQ(ini.UPDATE(), 0);
}

TEST_F(IniClassTest, WindowPlaceIsSavedAndRestoredByProcedureName) {
  {
    vel::ui::Window w(plain_window());
    ASSERT_TRUE(w.set_position(0, 33, 44, 250, 120));
    EXPECT_EQ(ini.UPDATE("UpdateVUUM", w), 0);
  }
  EXPECT_EQ(vel::get_ini("UpdateVUUM", "Position", "", dir / "zok.INI"), "33,44,250,120");
  vel::ui::Window again(plain_window());
  EXPECT_TRUE(ini.FETCH("UpdateVUUM", again));
  EXPECT_EQ(again.position(0), (vel::ui::Rect{33, 44, 250, 120}));
  vel::ui::Window other(plain_window());  // another procedure keeps its declared place
  EXPECT_FALSE(ini.FETCH("Main", other));
  EXPECT_EQ(other.position(0), (vel::ui::Rect{10, 20, 200, 100}));
}

TEST_F(IniClassTest, DamagedPlacesLeaveTheDeclaredPlace) {
  const char* damaged[] = {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "1,2,0,50", "1,2,50,-3",
                           "1,,3,4", "99999999999,2,3,4"};
  for (const char* value : damaged) {
    ASSERT_EQ(ini.UPDATE("Main", "Position", value), 0);
    vel::ui::Window w(plain_window());
    EXPECT_FALSE(ini.FETCH("Main", w)) << value;
    EXPECT_EQ(w.position(0), (vel::ui::Rect{10, 20, 200, 100})) << value;
  }
  // left of the main screen is a place (a second screen there)
  ASSERT_EQ(ini.UPDATE("Main", "Position", "-5,0,50,60"), 0);
  vel::ui::Window w(plain_window());
  EXPECT_TRUE(ini.FETCH("Main", w));
  EXPECT_EQ(w.position(0), (vel::ui::Rect{-5, 0, 50, 60}));
}

TEST_F(IniClassTest, WithoutAFileReadsGiveDefaultsAndWritesFail) {
  ini.KILL();
  EXPECT_EQ(ini.file(), "");
  EXPECT_EQ(ini.FETCH("Server", "Server", "dflt"), "dflt");
  EXPECT_EQ(ini.UPDATE("Server", "Server", "x"), 45);
  EXPECT_EQ(ini.UPDATE(), 45);  // the shut-down call reports the lost write
  vel::ui::Window w(plain_window());
  EXPECT_EQ(ini.UPDATE("Main", w), 45);
}

TEST_F(IniClassTest, AFileInAMissingFolderIsReportedNotLost) {
  ini.INIT(dir / "no/such/folder/zok.INI");
  EXPECT_EQ(ini.UPDATE("Server", "Server", "x"), 3);
  EXPECT_EQ(ini.UPDATE(), 3);
  ini.INIT(dir / "zok.INI");  // a new INIT starts clean
  EXPECT_EQ(ini.UPDATE(), 0);
}

}  // namespace
}  // namespace bransk::test
