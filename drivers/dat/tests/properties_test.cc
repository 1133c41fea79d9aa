// Property writes (operation 71) and the trace log: the declaration-mismatch lines
// with their keywords, the texts a program writes into the log, and the switches and
// attributes a program changes before it opens or creates a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "drivers/dat/bytes.h"
#include "drivers/dat/tests/kes_fixture.h"
#include "runtime/files/file_statements.h"

namespace vel::dat::testing {
namespace {

using vel::files::Member;
using vel::files::Table;
using vel::files::TableBuilder;
using vel::files::TableDecl;

// Reads the whole file into a string; a log that was never written gives an empty string, so the
// searches below fail and print the empty log.
std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Properties : public KesTest {
 protected:
  // Default member initialisers run after the base class is built, so dir_ already exists here;
  // each test points the trace property at this path itself.
  std::string log_ = dir_.file("v21.log");
};

// The fields of KESTRANE as offsets, so that variants can change one thing.
TableBuilder& kes_fields(TableBuilder& b, bool naziv_as_array = false, bool split_naziv = false) {
  // Offsets follow the packed Kes: ID 0–4, NAZIV 4–34, AMT 34–39, REAL 39–47, DATUM 47–51, so a
  // full declaration is 51 bytes.
  b.field("ID", vel::Type::Long, Member{0, 4});
  // Both variants cover the same 30 bytes at offset 4: as an array of three STRING(10) it adds one
  // array (the DIM case), and split into NAZIV(20) and X(10) it gives 6 fields instead of 5 (the
  // FIELDS case).
  if (naziv_as_array) b.field("NAZIV", vel::Type::String, 10, Member{4, 30}).dim({3});
  else if (split_naziv) b.field("NAZIV", vel::Type::String, 20, Member{4, 20}).field("X", vel::Type::String, 10, Member{24, 10});
  else b.field("NAZIV", vel::Type::String, 30, Member{4, 30});
  return b.field("AMT", vel::Type::Decimal, 5, Member{34, 5}).places(2)
      .field("REAL", vel::Type::Real, Member{39, 8})
      .field("DATUM", vel::Type::Long, Member{47, 4});
}

// Each case declares KESTRANE with exactly one difference from the file SetUp created, then
// expects OPEN to fail with the case's keyword and error text and a matching line in the trace
// log.
TEST_F(Properties, MismatchesAreTracedWithTheirKeywords) {
  // The fixture holds the file open exclusively (0x22), which would stop the case tables from
  // opening the same path.
  t_->close();
  struct Case {
    const char* keyword;
    std::function<TableDecl(const std::string&)> declare;
    const char* line;
    const char* error_text;  // the file error text: a file's or a memo's
  };
  auto base = [](const std::string& name, uint32_t size) {
    TableBuilder b("KESTRANE", "KES", size);
    b.name(name).driver("Velmora");
    return b;
  };
  const Case cases[] = {
      {"SIZE",
       [&](const std::string& n) {
         // One byte more than the file's 51: EXTRA at offset 51 fills it, giving "51 … 52" in the
         // expected line.
         TableBuilder b = base(n, sizeof(Kes) + 1);
         kes_fields(b).field("EXTRA", vel::Type::Byte, Member{51, 1})
             .key("PO_ID", {"ID"}).key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase().memo("NAPOMENA", 300);
         return b.build();
       },
       "Record Length Mismatch.  Data File Length 51 Record Definition Length 52", "File KESTRANE (SIZE)"},
      {"MEMOS",
       [&](const std::string& n) {
         // No memo is declared, while the file has NAPOMENA.
         TableBuilder b = base(n, sizeof(Kes));
         kes_fields(b).key("PO_ID", {"ID"}).key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase();
         return b.build();
       },
       "Memo Count Mismatch ", "File KESTRANE (MEMOS)"},
      {"SIZE",
       [&](const std::string& n) {
         TableBuilder b = base(n, sizeof(Kes));
         // The declared memo is 400 bytes against the stored 300; the error text names the memo
         // rather than the file.
         kes_fields(b).key("PO_ID", {"ID"}).key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase().memo("NAPOMENA", 400);
         return b.build();
       },
       "Memo Length Mismatch.  Data File Length 300 Record Definition Length 400", "Memo KES:NAPOMENA (SIZE)"},
      {"KEYS",
       [&](const std::string& n) {
         TableBuilder b = base(n, sizeof(Kes));
         // Only PO_ID is declared, against the file's two keys.
         kes_fields(b).key("PO_ID", {"ID"}).memo("NAPOMENA", 300);
         return b.build();
       },
       "Different number of key files defined.  Data file has2 keys defined.  Record Definition has 1",
       "File KESTRANE (KEYS)"},
      {"FIELDS",
       [&](const std::string& n) {
         TableBuilder b = base(n, sizeof(Kes));
         kes_fields(b, false, true).key("PO_ID", {"ID"}).key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase().memo("NAPOMENA", 300);
         return b.build();
       },
       "Different number of fields defined.  Data file has5 fields defined.  Record Definition has 6",
       "File KESTRANE (FIELDS)"},
      {"DIM",
       [&](const std::string& n) {
         TableBuilder b = base(n, sizeof(Kes));
         kes_fields(b, true).key("PO_ID", {"ID"}).key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase().memo("NAPOMENA", 300);
         return b.build();
       },
       "Different number of arrays defined.  Data file has0 arrays defined.  Record Definition has 1",
       "File KESTRANE (DIM)"},
  };
  for (const Case& c : cases) {
    // Removing the log before each case makes a found line belong to this case's OPEN.
    std::filesystem::remove(log_);
    TableDecl d = c.declare(path_);
    ASSERT_TRUE(d.ok()) << c.keyword << ": " << d.error();
    Table<Kes> t(d);
    // The trace file is set on a table that is not open yet, so the mismatch found during OPEN is
    // written to it.
    ASSERT_EQ(t.set_property(vel::drv::kPropTraceFile, log_), 0);
    EXPECT_EQ(t.open(0x22), vel::kInvalidRecordDeclaration) << c.line;
    EXPECT_EQ(vel::file_error_code(), c.keyword) << c.line;
    EXPECT_EQ(vel::file_error_text(), c.error_text) << c.line;
    const std::string log = text_of(log_);
    EXPECT_NE(log.find(std::string(" V21 KESTRANE ") + c.line + "\n"), std::string::npos) << log;
  }
  // Without the trace log nothing is written, the error is the same.
  std::filesystem::remove(log_);
  // cases[1] is the MEMOS case, opened this time with no trace file set.
  TableDecl d = cases[1].declare(path_);
  Table<Kes> t(d);
  EXPECT_EQ(t.open(0x22), vel::kInvalidRecordDeclaration);
  EXPECT_EQ(vel::file_error_code(), "MEMOS");
  EXPECT_FALSE(std::filesystem::exists(log_));
  // The file itself still opens with its own declaration.
  EXPECT_EQ(t_->open(0x22), 0);
}

TEST_F(Properties, TraceTextsGoWhereTheProgramSays) {
  EXPECT_EQ(t_->set_property(vel::drv::kPropTraceWrite, "before the log"), 0);  // no log: nothing
  ASSERT_EQ(t_->set_property(vel::drv::kPropTraceFile, log_), 0);
  EXPECT_EQ(t_->get_property(vel::drv::kPropTraceFile), log_);
  EXPECT_EQ(t_->set_property(29481, "1"), 0);  // detail switches are taken
  EXPECT_EQ(t_->set_property(29518, "0"), 0);
  EXPECT_EQ(t_->set_property(vel::drv::kPropTraceWrite, vel::utf8_to_cp1250("Korak 1: obračun")), 0);
  // An empty name ends logging, so the text written at 256 is missing from the log.
  ASSERT_EQ(t_->set_property(vel::drv::kPropTraceFile, ""), 0);  // stops
  EXPECT_EQ(t_->set_property(vel::drv::kPropTraceWrite, "after the log"), 0);
  const std::string log = text_of(log_);
  EXPECT_NE(log.find(" V21 KESTRANE Korak 1: obra\xE8un\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("before the log"), std::string::npos);
  EXPECT_EQ(log.find("after the log"), std::string::npos);
  // A log that cannot be made is an error.
  EXPECT_NE(t_->set_property(vel::drv::kPropTraceFile, dir_.file("none/x.log")), 0);
}

TEST_F(Properties, LockWithAWaitTracesEachRefusal) {
  // Reopened shared (0x42) so that the second handle can open the same file and take its lock.
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  TableDecl d = kes_decl(path_);
  Table<Kes> other(d);
  ASSERT_EQ(other.share(0x42), 0);
  ASSERT_EQ(other.lock(), 0);
  ASSERT_EQ(t_->set_property(vel::drv::kPropTraceFile, log_), 0);
  // LOCK with a wait of 1 is refused while the other handle holds the lock; the refusals are
  // logged as "Locking failed with error 32".
  EXPECT_EQ(t_->lock(1), vel::kFileLocked);
  const std::string log = text_of(log_);
  EXPECT_NE(log.find("Locking failed with error 32"), std::string::npos) << log;
  ASSERT_EQ(other.unlock(), 0);
  // The same wait succeeds once the other handle has unlocked.
  EXPECT_EQ(t_->lock(1), 0);
  EXPECT_EQ(t_->unlock(), 0);
}

TEST_F(Properties, AttributesNameOwnerAndDriverStringForTheNextCreateOrOpen) {
  t_->close();
  // 29462: another name (refused while open).
  const std::string other = dir_.file("druga.dat");
  ASSERT_EQ(t_->set_property(29462, other), 0);
  // 29461: an owner; 29459: encryption; 29464: OEM.
  ASSERT_EQ(t_->set_property(29461, "KrOpE!"), 0);
  ASSERT_EQ(t_->set_property(29459, "1"), 0);
  ASSERT_EQ(t_->set_property(29464, "ON"), 0);
  // CREATE and OPEN use the name, owner and encryption set above rather than the declaration's
  // own.
  ASSERT_EQ(t_->create(), 0) << vel::error_text();
  ASSERT_EQ(t_->open(0x22), 0) << vel::error_text() << vel::file_error_text();
  EXPECT_EQ(t_->name(), other);
  EXPECT_EQ(t_->set_property(29462, path_), vel::kFileAlreadyOpen);
  add(1, "Čačak", 1);
  t_->close();
  const auto bytes = read_file(other);
  // The test's own message says the bits 0x0006 of the header word at offset 2 mark an owned and
  // encrypted file.
  EXPECT_EQ(get16(bytes.data() + 2) & 0x0006, 0x0006) << "owned and encrypted";
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_EQ(file.find("KES:NAZIV"), std::string::npos);  // descriptors scrambled
  // The literal is split because 'a' is a hex digit: "\x9Fak" would be read as one longer escape.
  EXPECT_EQ(file.find("a\x9F" "ak"), std::string::npos);  // records scrambled
  // The OEM text is there once the record is descrambled: read it back.
  ASSERT_EQ(t_->open(0x22), 0);
  ASSERT_EQ(t_->get_pointer(1), 0);
  EXPECT_EQ(vel::cp1250_to_utf8(vel::clip(std::string_view((*t_)->naziv, 30))), "Čačak");
  t_->close();
  // Without the owner the file does not open (its header does not check out).
  TableDecl d = kes_decl(other);
  Table<Kes> plain(d);
  // The declaration without the owner cannot open the encrypted file.
  EXPECT_EQ(plain.open(0x22), vel::kInvalidDataFile);
  // 29460: a new driver string, switches from their defaults.
  ASSERT_EQ(t_->open(0x22), 0);
  add(2, "b", 1);
  ASSERT_EQ(t_->get_pointer(2), 0);
  // Record 2 is erased, so only /IGNORESTATUS can bring it back into the record-number walk.
  ASSERT_EQ(t_->erase(), 0);
  ASSERT_EQ(t_->set_property(29460, "/IGNORESTATUS"), 0);
  EXPECT_EQ(walk(0), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(t_->set_property(29460, ""), 0);
  EXPECT_EQ(walk(0), (std::vector<int32_t>{1}));
  // 29460 on a shared file cannot turn ignore status on.
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  // Refused on a shared open, so the walk still passes over the erased record.
  EXPECT_EQ(t_->set_property(29460, "/IGNORESTATUS"), vel::kExclusiveAccessRequired);
  EXPECT_EQ(walk(0), (std::vector<int32_t>{1}));
}

TEST_F(Properties, TransactionMembership) {
  add(1, "a", 1);
  t_->close();
  ASSERT_EQ(t_->share(0x42), 0);
  TableDecl d = kes_decl(dir_.file("druga.dat"));
  Table<Kes> b(d);
  ASSERT_EQ(b.create(), 0);
  ASSERT_EQ(b.share(0x42), 0);
  // A temporary Table that was never opened gets kFileNotOpen.
  EXPECT_EQ(Table<Kes>(d).set_property(vel::drv::kPropLogoutMember, "1"), vel::kFileNotOpen);
  Drv_FCB* fcb = t_->fcb();
  // LOGOUT starts a transaction with t_ alone; b joins only through the property with "1".
  ASSERT_EQ(Vel$FILE_LOGOUT(1, &fcb, 1), 0) << vel::error_text();
  ASSERT_EQ(b.set_property(vel::drv::kPropLogoutMember, "1"), 0) << vel::error_text();
  add(2, "b", 1);
  add_to(b, 10, "x", 1);
  ASSERT_EQ(Vel$FILE_ROLLBACK(), 0);
  // Only record 1, added before the transaction, is left in t_; b is empty again because it was a
  // member.
  EXPECT_EQ(t_->records(), 1);
  EXPECT_EQ(b.records(), 0) << "joined by the property: rolled back too";
  // Taken out again, its work stays.
  ASSERT_EQ(Vel$FILE_LOGOUT(1, &fcb, 1), 0);
  ASSERT_EQ(b.set_property(vel::drv::kPropLogoutMember, "1"), 0);
  // "-1" takes b out of the transaction again, so at the rollback its add of 11 stays while t_'s
  // add of 3 is undone.
  ASSERT_EQ(b.set_property(vel::drv::kPropLogoutMember, "-1"), 0);
  add_to(b, 11, "y", 1);
  add(3, "c", 1);
  ASSERT_EQ(Vel$FILE_ROLLBACK(), 0);
  EXPECT_EQ(t_->records(), 1);
  EXPECT_EQ(b.records(), 1);
}

}  // namespace
}  // namespace vel::dat::testing
