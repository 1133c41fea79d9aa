// Settings files: reading, editing that keeps every other byte, atomic replacement,
// errors, and writers on two threads.
#include "runtime/core/ini.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/core/error.h"

namespace vel {
namespace {

// Gives each test a fresh temporary directory and the path of one settings file in it. The helpers
// write and read raw bytes, so tests can compare whole files exactly, line endings and byte-order
// marks included.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's of this writable array in place, so afterwards tmpl holds the
    // created directory's name. The ASSERT ends the test if no directory could be made.
    char tmpl[] = "/tmp/vel_ini_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The file name is upper case so FileNamesTheWindowsWay can reach it through other spellings
    // and check that no second file appears.
    file_ = dir_ + "/ZOK.INI";
  }
  // Removes the whole directory through the shell, including read-only files, fifos and symlinks a
  // test left behind; the path is single-quoted for the shell.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void write(const std::string& path, const std::string& bytes) {
    // Binary mode lets "\r\n" and high bytes through unchanged. The temporary stream is flushed
    // and closed at the end of the statement, before the code under test opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // Copying rdbuf takes every byte, so EXPECT_EQ against an exact string shows that an edit kept
    // all other bytes.
    s << in.rdbuf();
    return s.str();
  }
  // Skips "." and "..", and sorts so that comparing with a one-name vector does not depend on
  // readdir order. Used after writes to show that no temporary file stayed behind.
  std::vector<std::string> dir_entries() {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file renamed over the path gets a different inode number; a skipped write keeps the old one.
  ino_t inode(const std::string& path) {
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_ino;
  }

  // dir_ is the per-test temporary directory; file_ is ZOK.INI inside it, the default target of
  // every test.
  std::string dir_, file_;
};

// --- reading --------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  // text becomes the entire file for the case. section and entry go to get_ini unchanged, so
  // blanks and case in them are part of what is tested.
  std::string text;
  const char* section;
  const char* entry;
  std::string expected;  // "<default>" when the default is expected
};

// Each row rewrites the file and reads one value with "<default>" as the default, so a missing
// entry can be told apart from an empty value. The table expects names to match without case and
// without surrounding blanks, and values to be trimmed but to keep inner blanks, quotes, "=" and
// ";". The first match in file order wins, even across repeated sections. Lines before any
// section, comments and malformed lines are skipped, and a byte-order mark or a missing final line
// ending changes nothing.
TEST_F(IniTest, ReadsValuesTheWindowsWay) {
  const ReadCase cases[] = {
      {"plain CRLF", "[A]\r\nx=1\r\n", "A", "x", "1"},
      {"names without case", "[Server]\nserver=abc\n", "SERVER", "SERVER", "abc"},
      {"Windows-1250 case", "[\xC8" "as]\n\x8E" "aba=1\n", "\xE8" "AS", "\x9E" "ABA", "1"},
      {"blanks around names and value", "  [ A ]  \n  x \t=  v a l \t\n", "A", "x", "v a l"},
      {"names given with blanks", "[A]\nx=1\n", " A ", " x\t", "1"},
      {"quotes kept", "[A]\nx=\"a b\" \n", "A", "x", "\"a b\""},
      {"empty value is not the default", "[A]\nx=\n", "A", "x", ""},
      {"missing entry", "[A]\ny=1\n", "A", "x", "<default>"},
      {"missing section", "[B]\nx=1\n", "A", "x", "<default>"},
      {"entry before any section", "x=1\n[A]\ny=2\n", "A", "x", "<default>"},
      {"comment line", "[A]\n;x=1\n", "A", "x", "<default>"},
      {"section without ]", "[A\nx=1\n", "A", "x", "<default>"},
      {"malformed lines around", "[B]\njunk\n=v\n\xFF\xFE\nx=2\n", "B", "x", "2"},
      {"first of two entries", "[A]\nx=1\nx=2\n", "A", "x", "1"},
      {"first section's entry", "[A]\nx=1\n[B]\n[A]\nx=2\n", "A", "x", "1"},
      {"entry of a later section", "[A]\nx=1\n[B]\n[a]\ny=3\n", "A", "y", "3"},
      {"= in the value", "[A]\nx=a=b\n", "A", "x", "a=b"},
      {"inline ; kept", "[A]\nx=1 ; note\n", "A", "x", "1 ; note"},
      {"byte-order mark", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "1"},
      {"no final line ending", "[A]\nx=1", "A", "x", "1"},
      {"text after ]", "[A] ; about A\nx=1\n", "A", "x", "1"},
  };
  for (const auto& c : cases) {
    write(file_, c.text);
    // c.name in the message identifies the failing row, since all rows share one assertion.
    EXPECT_EQ(get_ini(c.section, c.entry, "<default>", file_), c.expected) << c.name;
  }
}

// Each unusable source gives the default instead of an error: a missing file, a directory, an
// empty path and a fifo.
TEST_F(IniTest, MissingOrUnusableFileGivesTheDefault) {
  EXPECT_EQ(get_ini("A", "x", "def", dir_ + "/none.ini"), "def");
  EXPECT_EQ(get_ini("A", "x", "def", dir_), "def");  // a directory
  EXPECT_EQ(get_ini("A", "x", "def", ""), "def");
  const std::string fifo = dir_ + "/fifo.ini";  // must not block waiting for a writer
  // A fifo with no writer normally blocks a plain open for reading until a writer appears, so this
  // call would hang unless get_ini guards against such files.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(get_ini("A", "x", "def", fifo), "def");
}

// The sections [A] and [a] both match "a", so their entries are joined in file order. The comment
// line is skipped, and "y = 2" comes back as y. X=9 in the later section is left out because x
// already appeared, which is why the count is 3 and not 4.
TEST_F(IniTest, ReadsAWholeSection) {
  write(file_, "[A]\nx=1\n; c\ny = 2\n[B]\nz=3\n[a]\nX=9\nw=4\n");
  const auto entries = get_ini_section("a", file_);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "x");
  EXPECT_EQ(entries[0].value, "1");
  EXPECT_EQ(entries[1].name, "y");
  EXPECT_EQ(entries[1].value, "2");
  EXPECT_EQ(entries[2].name, "w");
  // An absent section and an absent file both give an empty list rather than an error.
  EXPECT_TRUE(get_ini_section("C", file_).empty());
  EXPECT_TRUE(get_ini_section("A", dir_ + "/none.ini").empty());
}

// --- editing --------------------------------------------------------------------------------

enum class Op { Put, DeleteEntry, DeleteSection };

// before is the exact file written first and after the exact file expected. entry is null for
// DeleteSection, and value is used only by Put.
struct EditCase {
  const char* name;
  std::string before;
  Op op;
  const char* section;
  const char* entry;
  std::string value;
  std::string after;
};

// Each row writes before, performs one edit and compares the whole file with after, byte for byte.
// The table places a new entry after the last entry of the first matching section (or right after
// its header if it has none), before the blank lines and comments that lead to the next section. A
// new section goes at the end. A new line copies the file's first line ending, an empty file gets
// CRLF, and an unfinished last line is completed first. Deleting a section removes every line up
// to the next header, comments included.
TEST_F(IniTest, EditsKeepEveryOtherByte) {
  const EditCase cases[] = {
      {"replace keeps comments and layout",
       "; head\r\n[A]\r\nx = 1\r\n; c\r\n\r\n[B]\r\ny=2\r\n", Op::Put, "A", "x", "5",
       "; head\r\n[A]\r\nx = 5\r\n; c\r\n\r\n[B]\r\ny=2\r\n"},
      {"names without case", "[Server]\nName=a\n", Op::Put, "SERVER", "NAME", "b",
       "[Server]\nName=b\n"},
      {"new entry after the section's last entry",
       "[A]\nx=1\n\n; about B\n[B]\ny=2\n", Op::Put, "A", "z", "3",
       "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
      {"new entry in an empty section", "[A]\n[B]\n", Op::Put, "A", "x", "1", "[A]\nx=1\n[B]\n"},
      {"new section, LF file", "[A]\nx=1\n", Op::Put, "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
      {"new section, CRLF file", "[A]\r\nx=1\r\n", Op::Put, "B", "y", "2",
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"empty file", "", Op::Put, "Server", "Server", "srv", "[Server]\r\nServer=srv\r\n"},
      {"comments only", "; only\n", Op::Put, "A", "x", "1", "; only\n[A]\nx=1\n"},
      {"no final line ending, new entry", "[A]\nx=1", Op::Put, "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"no final line ending, new section", "[A]\nx=1", Op::Put, "B", "y", "2",
       "[A]\nx=1\n[B]\ny=2\n"},
      {"lone CR at the end", "[A]\r\nx=1\r", Op::Put, "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"malformed lines kept", "garbage\n[A\n=novalue\n[A]\nbad line\nx=1\n\xFF\xFE\n", Op::Put,
       "A", "x", "2", "garbage\n[A\n=novalue\n[A]\nbad line\nx=2\n\xFF\xFE\n"},
      {"first of duplicate entries", "[A]\nx=1\nx=2\n", Op::Put, "A", "x", "9", "[A]\nx=9\nx=2\n"},
      {"entry of a later duplicate section", "[A]\nx=1\n[A]\ny=2\n", Op::Put, "A", "y", "3",
       "[A]\nx=1\n[A]\ny=3\n"},
      {"new entry into the first duplicate", "[A]\nx=1\n[A]\ny=2\n", Op::Put, "A", "z", "3",
       "[A]\nx=1\nz=3\n[A]\ny=2\n"},
      {"name written as given", "[A]\n", Op::Put, "A", "  NewName ", "v", "[A]\nNewName=v\n"},
      {"mixed endings kept", "[A]\r\nx=1\ny=2\r\n", Op::Put, "A", "y", "3", "[A]\r\nx=1\ny=3\r\n"},
      {"new line takes the first ending", "[A]\r\nx=1\ny=2\r\n", Op::Put, "A", "z", "4",
       "[A]\r\nx=1\ny=2\r\nz=4\r\n"},
      {"Windows-1250 bytes; first entry goes right after the header",
       "[A]\n; \xE8\xE6\x9E\x9A\xF0\n", Op::Put, "A", "x", "\xC8\xC6\x8E\x8A\xD0",
       "[A]\nx=\xC8\xC6\x8E\x8A\xD0\n; \xE8\xE6\x9E\x9A\xF0\n"},
      {"empty value", "[A]\nx=1\n", Op::Put, "A", "x", "", "[A]\nx=\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", Op::Put, "A", "x", "2",
       "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
      {"delete entry", "[A]\nx=1\ny=2\n", Op::DeleteEntry, "a", "X", "", "[A]\ny=2\n"},
      {"delete last line without ending", "[A]\nx=1\ny=2", Op::DeleteEntry, "A", "y", "",
       "[A]\nx=1\n"},
      {"delete missing entry", "[A]\nx=1\n", Op::DeleteEntry, "A", "q", "", "[A]\nx=1\n"},
      {"delete every section of the name", "; top\n[A]\nx=1\n; c\n[B]\ny=2\n[a]\nz=3\n",
       Op::DeleteSection, "A", nullptr, "", "; top\n[B]\ny=2\n"},
      {"delete missing section", "[A]\nx=1\n", Op::DeleteSection, "B", nullptr, "", "[A]\nx=1\n"},
  };
  for (const auto& c : cases) {
    write(file_, c.before);
    // rc starts at -1 so that an op the switch did not handle fails the check below.
    int rc = -1;
    switch (c.op) {
      case Op::Put: rc = put_ini(c.section, c.entry, c.value, file_); break;
      case Op::DeleteEntry: rc = delete_ini_entry(c.section, c.entry, file_); break;
      case Op::DeleteSection: rc = delete_ini_section(c.section, file_); break;
    }
    EXPECT_EQ(rc, 0) << c.name;
    // A delete that finds nothing is a success as well, with error_code() 0 and the file
    // unchanged.
    EXPECT_EQ(error_code(), 0) << c.name;
    EXPECT_EQ(read(file_), c.after) << c.name;
  }
  // Checked once after all rows, so any of the edits leaving a temporary file fails here.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"ZOK.INI"});  // no temporary file left
}

TEST_F(IniTest, CreatesAMissingFileWithItsSection) {
  // The first call creates the missing file with CRLF endings, as for an empty file; the second
  // appends a new section at the end.
  EXPECT_EQ(put_ini("Server", "Server", "srv1", file_), 0);
  EXPECT_EQ(put_ini("Name", "Name", "sa", file_), 0);
  EXPECT_EQ(read(file_), "[Server]\r\nServer=srv1\r\n[Name]\r\nName=sa\r\n");
  // Lookup without case finds the section and entry that were written as "Name".
  EXPECT_EQ(get_ini("name", "name", "", file_), "sa");
  // Deleting from a missing file creates nothing.
  const std::string other = dir_ + "/other.ini";
  EXPECT_EQ(delete_ini_entry("A", "x", other), 0);
  // access with F_OK returns -1 when the path does not exist, so no empty file was made.
  EXPECT_EQ(access(other.c_str(), F_OK), -1);
}

// Each rejected name or value would change the file's structure if written. These are an empty or
// blank section, "]" or a newline in a section, an empty entry, "=" or a leading "[" or ";" in an
// entry, a CR in an entry, a line break in a value, and an embedded NUL.
TEST_F(IniTest, RejectsWhatCannotBeOneLine) {
  write(file_, "[A]\nx=1\n");
  struct Bad { const char* section; const char* entry; std::string value; };
  const Bad cases[] = {
      {"", "x", "1"},        {"  ", "x", "1"},     {"a]b", "x", "1"},   {"a\nb", "x", "1"},
      {"A", "", "1"},        {"A", "a=b", "1"},    {"A", "[x", "1"},    {"A", ";x", "1"},
      {"A", "x\r", "1"},     {"A", "x", "1\r\n[B]"}, {"A", "x", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(put_ini(c.section, c.entry, c.value, file_), kInvalidParameter)
        << c.section << "/" << c.entry;
    EXPECT_EQ(error_code(), kInvalidParameter);
  }
  // An empty file name has its own code. The final read shows that none of the rejected calls
  // touched the file.
  EXPECT_EQ(put_ini("A", "x", "1", ""), kInvalidFileName);
  EXPECT_EQ(read(file_), "[A]\nx=1\n");
}

// A failed put_ini returns the code and also records it for error_code(), the path for
// error_file() and a non-empty message for file_error_text().
TEST_F(IniTest, ReportsFileErrors) {
  const std::string in_missing_dir = dir_ + "/no/such/dir/ZOK.INI";
  EXPECT_EQ(put_ini("A", "x", "1", in_missing_dir), kPathNotFound);
  EXPECT_EQ(error_code(), kPathNotFound);
  EXPECT_EQ(error_file(), in_missing_dir);
  EXPECT_FALSE(file_error_text().empty());

  EXPECT_EQ(put_ini("A", "x", "1", dir_), kAccessDenied);  // a directory

  write(file_, "[A]\nx=1\n");
  // The directory stays writable, so the refusal depends on the file's own mode and not on whether
  // a new file could be renamed into place.
  chmod(file_.c_str(), 0444);
  EXPECT_EQ(put_ini("A", "x", "2", file_), kAccessDenied);  // read-only stays as it is
  EXPECT_EQ(read(file_), "[A]\nx=1\n");
  EXPECT_EQ(put_ini("A", "x", "1", file_), 0);  // no change needed: not an error

  // A put to a fresh path after the failures succeeds and creates file_ + ".new"; no later check
  // lists the directory.
  EXPECT_EQ(put_ini("A", "x", "1", file_ + ".new"), 0);
  EXPECT_EQ(error_code(), 0);  // success clears the error state
}

// An unchanged value must keep the inode, so the file is not rewritten. A changed value must bring
// a new inode, with mode 0640 copied onto the new file and no other name left in the directory.
TEST_F(IniTest, ReplacesTheFileAtomically) {
  write(file_, "[A]\nx=1\n");
  chmod(file_.c_str(), 0640);
  const ino_t before = inode(file_);
  EXPECT_EQ(put_ini("A", "x", "1", file_), 0);
  EXPECT_EQ(inode(file_), before) << "an unchanged value must not rewrite the file";
  EXPECT_EQ(put_ini("A", "x", "2", file_), 0);
  EXPECT_NE(inode(file_), before) << "a change goes through a new file renamed over the old";
  struct stat st{};
  stat(file_.c_str(), &st);
  // Masking with 07777 drops the file-type bits and keeps only the permission and special bits
  // that chmod sets.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"ZOK.INI"});
}

// A write that fails half-way (here: the file-size limit) leaves the old file whole and
// no temporary file behind.
TEST_F(IniTest, FailedWriteKeepsTheOldFile) {
  const std::string old_text = "[A]\r\nx=1\r\n";
  write(file_, old_text);
  // The current file-size limit is saved and restored right after the call, before any EXPECT, so
  // later tests write without the limit.
  struct rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 64 bytes lets the 10-byte old file stand but is too small for a new file that holds a 200-byte
  // value, so the write stops part-way.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int rc = put_ini("A", "x", std::string(200, 'v'), file_);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  // The old text still being there, and the directory holding only ZOK.INI, show that the partial
  // file was removed and never renamed over the target.
  EXPECT_EQ(rc, kDriverError);
  EXPECT_EQ(read(file_), old_text);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"ZOK.INI"});
}

// Backslash separators are accepted, and a name that differs only in case resolves to the existing
// file instead of creating a second one. ini_path returns the spelling found on disk, or the path
// unchanged when no file matches.
TEST_F(IniTest, FileNamesTheWindowsWay) {
  char saved[4096];
  // The working directory belongs to the whole process. It is moved to dir_ so the relative names
  // below resolve there, then put back.
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(put_ini("Server", "Server", "srv", ".\\ZOK.INI"), 0);  // relative to the working directory
  EXPECT_EQ(get_ini("Server", "Server", "", "ZOK.INI"), "srv");
  EXPECT_EQ(get_ini("Server", "Server", "", "zok.ini"), "srv");  // another case finds it
  EXPECT_EQ(put_ini("Name", "Name", "sa", "zok.INI"), 0);       // and writes into it
  EXPECT_EQ(chdir(saved), 0);
  // Writes through ".\\ZOK.INI" and "zok.INI" both landed in the one existing file.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"ZOK.INI"});
  EXPECT_EQ(get_ini("Name", "Name", "", dir_ + "\\Zok.Ini"), "sa");
  EXPECT_EQ(ini_path(dir_ + "/zok.ini"), dir_ + "/ZOK.INI");
  EXPECT_EQ(ini_path(dir_ + "/new.ini"), dir_ + "/new.ini");
}

// After the edit, lstat (which does not follow links) must still see a link, and the new text must
// be in real.ini. The edit therefore reaches the link's target instead of replacing the link with
// a regular file.
TEST_F(IniTest, WritesThroughASymbolicLink) {
  const std::string real = dir_ + "/real.ini";
  write(real, "[A]\nx=1\n");
  ASSERT_EQ(symlink(real.c_str(), file_.c_str()), 0);
  EXPECT_EQ(put_ini("A", "x", "2", file_), 0);
  struct stat st{};
  lstat(file_.c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read(real), "[A]\nx=2\n");
}

// Two threads write 1000 entries each into one file while a third reads: nothing is
// lost and a reader never sees a partial file.
TEST_F(IniTest, TwoThreadsWriteOneFile) {
  // [Start] exists before any thread runs. Any read of ok other than "1" therefore means the
  // reader saw a missing or partial file.
  write(file_, "; shared\n[Start]\nok=1\n");
  constexpr int kWrites = 1000;
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0}, torn_reads{0};
  // Each writer puts kWrites entries into its own section, and any non-zero return counts as a
  // failure. Since every put rewrites the whole file, each writer's entries must survive the
  // other's rewrites.
  auto writer = [&](const std::string& who) {
    for (int i = 0; i < kWrites; ++i)
      if (put_ini(who, who + std::to_string(i), std::to_string(i), file_) != 0) ++failures;
  };
  std::thread reader([&] {
    size_t seen = 0;  // entries of "One" only ever grow
    while (writing) {
      // get_ini falls back to "missing" when the file is absent or cut short at that moment.
      if (get_ini("Start", "ok", "missing", file_) != "1") ++torn_reads;
      const size_t now = get_ini_section("One", file_).size();
      // The count of One can only drop if a rewrite started from an older copy and dropped
      // entries, or if the read saw an incomplete file.
      if (now < seen) ++torn_reads;
      seen = now;
    }
  });
  std::thread a(writer, "One"), b(writer, "Two");
  a.join();
  b.join();
  // writing is cleared only after both writers have joined, so the reader checks during every
  // write.
  writing = false;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn_reads, 0);
  // Each section must hold exactly kWrites entries, in the order they were put, with values 0 to
  // 999.
  for (const char* who : {"One", "Two"}) {
    const auto entries = get_ini_section(who, file_);
    ASSERT_EQ(entries.size(), static_cast<size_t>(kWrites)) << who;
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(entries[i].value, std::to_string(i)) << who << i;
  }
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"ZOK.INI"});
}

// --- the C entries ------------------------------------------------------------------------

TEST_F(IniTest, CEntries) {
  const std::string f = file_;
  // Returns 0 on success. Here it creates the file with CRLF endings, as the later reads show.
  EXPECT_EQ(Vel$PUTINI("BrojKopijaD", "BrojKopijaD", "3", f.c_str()), 0);
  char buf[8];
  // The return is the length of the full result, not of what was copied. "3" gives 1, while the
  // 14-byte default gives 14 and the 8-byte buffer receives its first 7 bytes plus a NUL.
  EXPECT_EQ(Vel$GETINI("brojkopijad", "BROJKOPIJAD", "1", f.c_str(), buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(Vel$GETINI("X", "Y", "a long default", f.c_str(), buf, sizeof buf), 14u);
  EXPECT_STREQ(buf, "a long ");  // cut to the buffer, NUL terminated
  // A null default counts as empty: length 0 and an empty string in buf.
  EXPECT_EQ(Vel$GETINI("X", "Y", nullptr, f.c_str(), buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
  // With no file name and no buffer, the default's length still comes back, 1 for "d". A null
  // section also falls back to the default.
  EXPECT_EQ(Vel$GETINI("X", "Y", "d", nullptr, nullptr, 0), 1u);
  EXPECT_EQ(Vel$GETINI(nullptr, "Y", "d", f.c_str(), buf, sizeof buf), 1u);

  EXPECT_EQ(Vel$PUTINI("A", "x", "1", f.c_str()), 0);
  EXPECT_EQ(Vel$PUTINI("A", "y", "2", f.c_str()), 0);
  EXPECT_EQ(Vel$PUTINI("A", "x", nullptr, f.c_str()), 0);  // null value: delete the entry
  // The null-value call removed only x from section A, leaving y and the first section as they
  // were.
  EXPECT_EQ(read(f), "[BrojKopijaD]\r\nBrojKopijaD=3\r\n[A]\r\ny=2\r\n");
  EXPECT_EQ(Vel$PUTINI("A", nullptr, nullptr, f.c_str()), 0);  // null entry: delete the section
  EXPECT_EQ(read(f), "[BrojKopijaD]\r\nBrojKopijaD=3\r\n");
  // A null section gives kInvalidParameter and a null file name gives kInvalidFileName, the same
  // codes put_ini gives for empty ones.
  EXPECT_EQ(Vel$PUTINI(nullptr, "x", "1", f.c_str()), kInvalidParameter);
  EXPECT_EQ(Vel$PUTINI("A", "x", "1", nullptr), kInvalidFileName);
}

}  // namespace
}  // namespace vel
