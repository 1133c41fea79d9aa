// Operations on the table's files as a whole, through the runtime: COPY (9), RENAME
// (38), REMOVE (37), STREAM (56) and FLUSH (29), PACK (26), EMPTY (13), BYTES (52).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "drivers/dat/bytes.h"
#include "drivers/dat/tests/kes_fixture.h"

namespace vel::dat::testing {
namespace {

using vel::files::Table;
using vel::files::TableDecl;

class FileOps : public KesTest {
 protected:
  void fill() {
    add(1, "Ana", 10, "prva beleška");
    add(2, "Bora", 20, std::string(290, 'b').c_str());
    add(3, "Čeda", 30);
  }
  // Opens a KESTRANE declared on `name`, checks its records and memos, closes it.
  void expect_copy_of_fill(const std::string& name) {
    TableDecl d = kes_decl(name);
    Table<Kes> t(d);
    ASSERT_EQ(t.open(0x40), 0) << name << ": " << vel::error_text() << " " << vel::file_error_text();
    EXPECT_EQ(t.records(), 3);
    t->id = 2;
    ASSERT_EQ(t.get(1), 0);
    EXPECT_EQ(std::string(vel::clip(std::string_view(t.memo(0), 300))), std::string(290, 'b'));
    t.close();
  }
  uint32_t data_start() { return get32(read_file(path_).data() + 21); }
  uint32_t slot_length() { return get16(read_file(path_).data() + 19); }
  static bool exists(const std::string& p) { return std::filesystem::exists(p); }
};

TEST_F(FileOps, CopyToANameAndIntoADirectory) {
  fill();
  // An open file is copied as it stands.
  ASSERT_EQ(run_op(*t_, 9, {}, dir_.file("copy.dat").c_str()), 0) << vel::error_text() << vel::file_error_text();
  for (const auto& f : files_of("copy")) EXPECT_TRUE(exists(f)) << f;
  expect_copy_of_fill(dir_.file("copy.dat"));
  // Into a directory: the data file's own name there.
  std::filesystem::create_directory(dir_.file("sub"));
  ASSERT_EQ(run_op(*t_, 9, {}, dir_.file("sub").c_str()), 0) << vel::file_error_text();
  expect_copy_of_fill(dir_.file("sub/kestrane.dat"));
  // A closed file, over an older copy.
  add(4, "Dragan", 40);
  t_->close();
  ASSERT_EQ(run_op(*t_, 9, {}, dir_.file("copy.dat").c_str()), 0);
  {
    TableDecl d = kes_decl(dir_.file("copy.dat"));
    Table<Kes> t(d);
    ASSERT_EQ(t.open(0x40), 0);
    EXPECT_EQ(t.records(), 4);
  }
  // The source is untouched.
  ASSERT_EQ(t_->open(0x22), 0);
  EXPECT_EQ(t_->records(), 4);
}

TEST_F(FileOps, CopyRefusals) {
  fill();
  const auto before = read_file(path_);
  struct Case {
    const char* what;
    std::string to;
    int code;
  };
  const Case cases[] = {
      {"no name", "", vel::kInvalidFileName},
      {"a directory that is not there", dir_.file("none/x.dat"), vel::kPathNotFound},
      {"the file itself", path_, vel::kAccessDenied},
      {"its own directory", dir_.path(), vel::kAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_op(*t_, 9, {}, c.to.c_str()), c.code) << c.what << ": " << vel::file_error_text();
  }
  t_->close();
  EXPECT_EQ(read_file(path_), before) << "a refused COPY must not touch the file";
  // A missing memo file is an error; the copy is not made.
  std::filesystem::rename(dir_.file("kestrane.MEM"), dir_.file("aside.MEM"));
  EXPECT_EQ(run_op(*t_, 9, {}, dir_.file("nomemo.dat").c_str()), vel::kFileNotFound);
  std::filesystem::rename(dir_.file("aside.MEM"), dir_.file("kestrane.MEM"));
}

TEST_F(FileOps, CopyLeavesOutAnIndexNeverBuilt) {
  // A table with an index: its key file is made on first use, so a copy goes without.
  vel::files::TableBuilder b("IDX", "IDX", sizeof(Kes));
  TableDecl d = b.name(dir_.file("idx.dat")).driver("Velmora").create()
                    .field("ID", vel::Type::Long, VEL_MEMBER(Kes, id))
                    .field("NAZIV", vel::Type::String, 30, VEL_MEMBER(Kes, naziv))
                    .field("AMT", vel::Type::Decimal, 5, VEL_MEMBER(Kes, amt)).places(2)
                    .field("REAL", vel::Type::Real, VEL_MEMBER(Kes, real))
                    .field("DATUM", vel::Type::Long, VEL_MEMBER(Kes, datum))
                    .key("PO_ID", {"ID"})
                    .key("PO_DATUMU", {"DATUM"}).index()
                    .build();
  ASSERT_TRUE(d.ok()) << d.error();
  Table<Kes> t(d);
  ASSERT_EQ(t.create(), 0);
  std::filesystem::remove(dir_.file("idx.I02"));
  ASSERT_EQ(run_op(t, 9, {}, dir_.file("idx2.dat").c_str()), 0) << vel::file_error_text();
  EXPECT_TRUE(exists(dir_.file("idx2.dat")));
  EXPECT_TRUE(exists(dir_.file("idx2.K01")));
  EXPECT_FALSE(exists(dir_.file("idx2.I02")));
}

TEST_F(FileOps, RenameMovesEveryFileOrNone) {
  fill();
  EXPECT_EQ(run_op(*t_, 38, {}, dir_.file("novo.dat").c_str()), vel::kFileAlreadyOpen);
  t_->close();
  // A name taken by another data file is refused, and nothing moves.
  write_file(dir_.file("taken.dat"), {1, 2, 3});
  EXPECT_EQ(run_op(*t_, 38, {}, dir_.file("taken.dat").c_str()), vel::kAccessDenied);
  for (const auto& f : files_of("kestrane")) EXPECT_TRUE(exists(f)) << f;
  EXPECT_EQ(read_file(dir_.file("taken.dat")), (std::vector<uint8_t>{1, 2, 3}));
  // Into a directory that is not there: nothing moves either.
  EXPECT_NE(run_op(*t_, 38, {}, dir_.file("none/novo.dat").c_str()), 0);
  for (const auto& f : files_of("kestrane")) EXPECT_TRUE(exists(f)) << f;
  // The memo cannot take its new name (a directory has it): the data file, already
  // renamed, is put back.
  std::filesystem::create_directory(dir_.file("novo2.MEM"));
  EXPECT_NE(run_op(*t_, 38, {}, dir_.file("novo2.dat").c_str()), 0);
  for (const auto& f : files_of("kestrane")) EXPECT_TRUE(exists(f)) << f;
  EXPECT_FALSE(exists(dir_.file("novo2.dat")));
  ASSERT_EQ(run_op(*t_, 38, {}, dir_.file("novo.dat").c_str()), 0) << vel::file_error_text();
  for (const auto& f : files_of("kestrane")) EXPECT_FALSE(exists(f)) << f;
  for (const auto& f : files_of("novo")) EXPECT_TRUE(exists(f)) << f;
  expect_copy_of_fill(dir_.file("novo.dat"));
  // The old name is gone: opening it is 2.
  EXPECT_EQ(t_->open(0x22), vel::kFileNotFound);
}

TEST_F(FileOps, RemoveDeletesEveryFile) {
  fill();
  ASSERT_EQ(t_->remove(), 0) << vel::error_text();  // closes the open file first
  for (const auto& f : files_of("kestrane")) EXPECT_FALSE(exists(f)) << f;
  EXPECT_EQ(t_->remove(), vel::kFileNotFound);
  // Without a name: 45.
  ASSERT_EQ(t_->set_property(29462, ""), 0);
  EXPECT_EQ(t_->remove(), vel::kInvalidFileName);
}

TEST_F(FileOps, StreamKeepsAppendsUntilFlush) {
  const uint32_t start = data_start(), slot = slot_length();
  ASSERT_EQ(t_->stream(), 0);
  for (int i = 1; i <= 500; ++i) {
    t_->clear();
    (*t_)->id = i;
    ASSERT_EQ(t_->append(), 0);
  }
  // Streaming: the header on disk has not been written since.
  EXPECT_EQ(get32(read_file(path_).data() + 5), 0u);
  EXPECT_EQ(t_->records(), 500);
  ASSERT_EQ(t_->flush(), 0) << vel::error_text();
  auto bytes = read_file(path_);
  EXPECT_EQ(get32(bytes.data() + 5), 500u);
  EXPECT_EQ(bytes.size(), start + 500u * slot);
  // Keys written while streaming reach the key file at FLUSH.
  ASSERT_EQ(t_->build(), 0) << vel::file_error_text();
  ASSERT_EQ(t_->stream(), 0);
  add(1000, "stream", 1);
  ASSERT_EQ(t_->flush(), 0);
  EXPECT_EQ(get32(read_file(dir_.file("kestrane.K01")).data() + 4), 501u);
  // STREAM then CLOSE: the header is written at CLOSE.
  ASSERT_EQ(t_->stream(), 0);
  for (int i = 1; i <= 10; ++i) {
    t_->clear();
    (*t_)->id = 2000 + i;
    ASSERT_EQ(t_->append(), 0);
  }
  ASSERT_EQ(t_->close(), 0);
  EXPECT_EQ(get32(read_file(path_).data() + 5), 511u);
  // APPEND leaves the keys behind: the file opens again after a BUILD.
  EXPECT_EQ(t_->open(0x22), vel::kInvalidKeyFile);
  ASSERT_EQ(t_->build(), 0);
  ASSERT_EQ(t_->open(0x22), 0);
  EXPECT_EQ(t_->records(), 511);
}

TEST_F(FileOps, StreamOnASharedFileKeepsWritingThrough) {
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  ASSERT_EQ(t_->stream(), 0);
  t_->clear();
  (*t_)->id = 1;
  ASSERT_EQ(t_->append(), 0);
  EXPECT_EQ(get32(read_file(path_).data() + 5), 1u);  // others see it at once
}

TEST_F(FileOps, PackDropsDeletedSlotsAndRewritesMemos) {
  for (int i = 1; i <= 10; ++i) add(i, "ime", i, (std::string(i * 25, 'a' + i)).c_str());
  for (int id : {2, 5, 9}) {
    (*t_)->id = id;
    ASSERT_EQ(t_->get(1), 0);
    ASSERT_EQ(t_->erase(), 0);
  }
  write_file(dir_.file("kestrane.T00"), {9, 9, 9});  // left by a PACK that stopped
  const size_t memo_before = read_file(dir_.file("kestrane.MEM")).size();
  ASSERT_EQ(t_->pack(), 0) << vel::error_text() << " " << vel::file_error_text();
  EXPECT_EQ(t_->records(), 7);
  EXPECT_EQ(t_->bytes(), static_cast<int32_t>(data_start() + 7 * slot_length()));
  EXPECT_EQ(walk(1), (std::vector<int32_t>{1, 3, 4, 6, 7, 8, 10}));
  EXPECT_EQ(walk(0), (std::vector<int32_t>{1, 3, 4, 6, 7, 8, 10}));  // slots 1..7 now
  for (int id : {1, 4, 10}) {
    (*t_)->id = id;
    ASSERT_EQ(t_->get(1), 0);
    EXPECT_EQ(memo_text(), std::string(id * 25, 'a' + id)) << id;
  }
  EXPECT_FALSE(exists(dir_.file("kestrane.T00")));
  EXPECT_FALSE(exists(dir_.file("kestrane.M00")));
  EXPECT_LT(read_file(dir_.file("kestrane.MEM")).size(), memo_before);
  // New records go after the packed ones.
  add(11, "novi", 11);
  EXPECT_EQ(t_->pointer(), 8);
  t_->close();
  std::string out;
  EXPECT_EQ(run_tool("datutil", "check " + path_, &out), 0) << out;
}

TEST_F(FileOps, PackWithoutDeletedSlotsRebuildsTheKeysOnly) {
  add(1, "a", 1, "m");
  add(2, "b", 2);
  t_->close();
  const auto memo = read_file(dir_.file("kestrane.MEM"));
  write_file(dir_.file("kestrane.K02"), std::vector<uint8_t>(1024, 0));  // damaged
  ASSERT_EQ(t_->pack(), 0) << vel::file_error_text();  // not open: opened for the PACK
  EXPECT_EQ(read_file(dir_.file("kestrane.MEM")), memo);
  ASSERT_EQ(t_->open(0x22), 0) << vel::file_error_text();
  EXPECT_EQ(walk(2), (std::vector<int32_t>{1, 2}));
}

TEST_F(FileOps, PackOfAFileOthersHaveOpenIsRefused) {
  add(1, "a", 1);
  (*t_)->id = 1;
  ASSERT_EQ(t_->get(1), 0);
  ASSERT_EQ(t_->erase(), 0);
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  TableDecl d = kes_decl(path_);
  Table<Kes> other(d);
  ASSERT_EQ(other.share(0x42), 0);
  EXPECT_EQ(t_->pack(), vel::kExclusiveAccessRequired);
  other.close();
  EXPECT_EQ(t_->pack(), 0) << vel::file_error_text();
  EXPECT_EQ(t_->records(), 0);
}

TEST_F(FileOps, EmptyLeavesTheDescriptorsAlone) {
  fill();
  ASSERT_EQ(t_->empty(), 0);
  EXPECT_EQ(t_->records(), 0);
  EXPECT_EQ(t_->bytes(), static_cast<int32_t>(data_start()));
  EXPECT_EQ(read_file(dir_.file("kestrane.MEM")).size(), 6u);
  EXPECT_EQ(read_file(dir_.file("kestrane.K01")).size(), 1024u);
  EXPECT_TRUE(walk(1).empty());
  add(7, "posle", 1, "m");
  EXPECT_EQ(t_->pointer(), 1);
  // EMPTY needs the file to itself.
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  EXPECT_EQ(t_->empty(), vel::kExclusiveAccessRequired);
  EXPECT_EQ(t_->records(), 1);
}

}  // namespace
}  // namespace vel::dat::testing
