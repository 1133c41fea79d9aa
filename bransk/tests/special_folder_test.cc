// The user's Documents folder and the folders made in it, on the real file system.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "bransk/special_folder.h"
#include "bransk/tests/temp_dir.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SpecialFolderTest, DocumentsComesFromXdgThenHome) {
  TempDir dir;
  SPECIALFOLDER sf;
  {
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", (dir / "Dokumenti/").c_str());
    EXPECT_EQ(sf.GETDIR(5), dir / "Dokumenti");
  }
  ScopedEnv home("HOME", dir.path().c_str());
  {
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(sf.GETDIR(SPECIALFOLDER::kDocuments), dir / "Documents");
  }
  ScopedEnv relative("XDG_DOCUMENTS_DIR", "Docs");  // not a path: ignored
  EXPECT_EQ(sf.GETDIR(5), dir / "Documents");
  EXPECT_EQ(sf.GETDIR(7), "");
  EXPECT_EQ(vel::error_code(), 78);
}

TEST(SpecialFolderTest, CreateDirInMakesTheWholeWayAndReusesIt) {
  TempDir dir;
  ScopedEnv xdg("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str());  // not there yet
  SPECIALFOLDER sf;
  EXPECT_EQ(sf.GETDIR(), "");
  ASSERT_EQ(sf.CREATEDIRIN(5, "Ormidal\\ZOK"), 0) << vel::error_text();
  EXPECT_EQ(sf.GETDIR(), dir / "Documents/Ormidal/ZOK");
  EXPECT_TRUE(fs::is_directory(sf.GETDIR()));
  std::ofstream(sf.GETDIR() + "/zok.INI") << "[Main]\n";
  ASSERT_EQ(sf.CREATEDIRIN(5, "Ormidal/ZOK/"), 0);  // again: reused, nothing lost
  EXPECT_EQ(sf.GETDIR(), dir / "Documents/Ormidal/ZOK");
  EXPECT_TRUE(fs::exists(sf.GETDIR() + "/zok.INI"));
}

TEST(SpecialFolderTest, BadPathsAreRefusedAndMakeNothing) {
  TempDir dir;
  ScopedEnv xdg("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str());
  fs::create_directories(dir / "Documents");
  std::ofstream(dir / "Documents/Ormidal") << "a file in the way";
  struct Case {
    int folder;
    const char* path;
    int error;
  } cases[] = {
      {5, "Ormidal\\ZOK", 3},     // a file where a folder should be
      {5, "..\\..\\etc", 45},     // climbs out
      {5, "A/../../B", 45},
      {5, "/tmp/elsewhere", 45},  // absolute
      {9, "ZOK", 78},             // no such special folder
  };
  SPECIALFOLDER sf;
  ASSERT_EQ(sf.CREATEDIRIN(5, "Good"), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(sf.CREATEDIRIN(c.folder, c.path), c.error) << c.path;
    EXPECT_EQ(vel::error_code(), c.error) << c.path;
    EXPECT_EQ(sf.GETDIR(), dir / "Documents/Good") << c.path;  // the last good one stays
  }
  EXPECT_FALSE(fs::exists(dir / "B"));
  EXPECT_FALSE(fs::exists("/tmp/elsewhere"));
}

}  // namespace
}  // namespace bransk::test
