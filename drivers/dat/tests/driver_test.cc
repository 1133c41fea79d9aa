// The driver through the runtime, as a program uses it: tables declared in C++, the
// file statements of runtime/files, libVelDAT.so loaded by the driver name.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "drivers/common/drv.h"
#include "drivers/common/drv_caps.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"
#include "drivers/dat/tests/kes_fixture.h"

namespace {

using vel::files::Table;
using vel::files::TableBuilder;
using vel::files::TableDecl;
using vel::dat::testing::Kes;

// Uses the KesTest fixture's table and helpers as they are.
class Driver : public vel::dat::testing::KesTest {};

TEST(Registration, RecordPublishesTheDriver) {
  // Loads the library by path with RTLD_NOW, so this test does not depend on the runtime having
  // loaded it first.
  const std::string lib = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/libVelDAT.so";
  void* h = dlopen(lib.c_str(), RTLD_NOW);
  ASSERT_NE(h, nullptr) << dlerror();
  // The exported registration record is checked field by field: names, flags, the first 28
  // capability bytes, the operations table and the entry point.
  auto* reg = static_cast<const DrvReg*>(dlsym(h, "V21$DrvReg"));
  ASSERT_NE(reg, nullptr);
  EXPECT_STREQ(reg->name, "Velmora");
  EXPECT_STREQ(reg->companion, "VelDATX.DLL");
  EXPECT_STREQ(reg->description, "Velmora 2.1");
  EXPECT_STREQ(reg->setup, "VelDATS.DLL");
  EXPECT_EQ(reg->flags, 0x04BCE79Fu);
  EXPECT_EQ(memcmp(reg->caps, vel::drv::kDatCapBytes, 28), 0);
  ASSERT_EQ(reg->operations[0], 67);
  EXPECT_EQ(reg->operations[1 + 67], 9);
  // The entry must be the same address as the exported function.
  EXPECT_EQ(reinterpret_cast<void*>(reg->entry), dlsym(h, "VELMORA"));
  EXPECT_GT(reg->state_size, 0u);
  EXPECT_GT(reg->key_ext_size, 0u);
  EXPECT_EQ(reg->flags & kDrvFlagErrorResult, 0u);
}

TEST_F(Driver, KeysSequencesAndPositions) {
  // Records 1 to 4 are added in this order with ids 3, 1, 2 and -5, so key 0, record order, walks
  // 3, 1, 2, -5 and key 1 walks the ids ascending.
  add(3, "Čolić", 100, "prva");
  add(1, "ana", 300);
  add(2, "Ana", 200, "druga");
  add(-5, "Zoran", 50);
  EXPECT_EQ(t_->records(), 4);
  EXPECT_EQ(walk(1), (std::vector<int32_t>{-5, 1, 2, 3}));
  EXPECT_EQ(walk(1, false), (std::vector<int32_t>{3, 2, 1, -5}));
  // Without case, then the day descending; alphabetical: Ana < Čolić < Zoran.
  EXPECT_EQ(walk(2), (std::vector<int32_t>{1, 2, 3, -5}));
  EXPECT_EQ(walk(0), (std::vector<int32_t>{3, 1, 2, -5}));
  // GET by key, with its memo.
  t_->clear();
  (*t_)->id = 2;
  ASSERT_EQ(t_->get(1), 0) << vel::error_text();
  EXPECT_EQ(vel::clip(std::string_view(t_->memo(0), 300)), "druga");
  // Id 2 was the third record added, so its record number is 3.
  EXPECT_EQ(t_->pointer(), 3);
  EXPECT_EQ(t_->pointer(1), 3);  // third in id order
  const std::string pos = t_->position(1);
  ASSERT_EQ(pos.size(), 8u);
  // The position begins with record number 3 as a little-endian 32-bit value; the other four bytes
  // are not checked.
  EXPECT_EQ(pos.substr(0, 4), std::string("\x03\0\0\0", 4));
  (*t_)->id = 99;
  EXPECT_NE(t_->get(1), 0);
  EXPECT_EQ(vel::error_code(), vel::kRecordNotFound);
  // The failed GET for id 99 is undone by reading the saved position again, which brings back id
  // 2.
  ASSERT_EQ(t_->reget(1, pos), 0);
  EXPECT_EQ((*t_)->id, 2);
  // SET from a key value, then NEXT and PREVIOUS.
  (*t_)->id = 2;
  // Positions key 1 at id 2, so NEXT reads 2 and then 3, and a third NEXT fails at the end.
  t_->set_key_value(1);
  ASSERT_EQ(t_->next(), 0);
  EXPECT_EQ((*t_)->id, 2);
  ASSERT_EQ(t_->next(), 0);
  EXPECT_EQ((*t_)->id, 3);
  EXPECT_NE(t_->next(), 0);
  // PUT changes a key; DELETE during a walk goes on with the next record.
  (*t_)->id = 1;
  ASSERT_EQ(t_->get(1), 0);
  (*t_)->id = 10;
  // Changing id 1 to 10 moves that record to the end of key 1.
  ASSERT_EQ(t_->put(), 0) << vel::error_text();
  EXPECT_EQ(walk(1), (std::vector<int32_t>{-5, 2, 3, 10}));
  t_->set_key(1);
  std::vector<int32_t> seen;
  // Erasing id 2 inside the walk must not skip its successor: 3 and 10 are still seen.
  while (t_->next() == 0) {
    seen.push_back((*t_)->id);
    if ((*t_)->id == 2) {
      ASSERT_EQ(t_->erase(), 0);
    }
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{-5, 2, 3, 10}));
  // Four records less the one erased in the walk.
  EXPECT_EQ(t_->records(), 3);
  // A duplicate of the unique key is refused with 40.
  add(7, "x", 1);
  ASSERT_EQ(t_->get_pointer(4), 0);  // another record is the current one
  t_->clear();
  (*t_)->id = 7;
  EXPECT_TRUE(t_->duplicate());
  // Id 7 already exists under the unique key 1, so duplicate() is true and ADD fails with
  // kDuplicateKey.
  EXPECT_EQ(t_->add(), vel::kDuplicateKey);
}

TEST_F(Driver, IgnoreStatusShowsDeletedRecords) {
  add(1, "a", 1);
  add(2, "b", 1);
  (*t_)->id = 1;
  ASSERT_EQ(t_->get(1), 0);
  ASSERT_EQ(t_->erase(), 0);
  EXPECT_EQ(t_->send("DELETED"), "OFF");
  // Each setting replies with the value it had before. With IGNORESTATUS on, the erased record 1
  // appears in record order and reads by pointer with DELETED ON; switched off, it is hidden
  // again.
  EXPECT_EQ(t_->send("IGNORESTATUS=ON"), "OFF");
  EXPECT_EQ(walk(0), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(t_->get_pointer(1), 0);
  EXPECT_EQ(t_->send("DELETED"), "ON");
  EXPECT_EQ(t_->send("IGNORESTATUS=OFF"), "ON");
  EXPECT_EQ(walk(0), (std::vector<int32_t>{2}));
  EXPECT_NE(t_->get_pointer(1), 0);
  EXPECT_EQ(vel::error_code(), vel::kRecordNotFound);
}

TEST_F(Driver, RollbackLeavesTheFilesAsTheyWere) {
  add(1, "prvi", 1, "memo jedan");
  add(2, "drugi", 2);
  t_->close();
  // The files are saved before LOGOUT, to compare with after the rollback.
  ASSERT_EQ(t_->share(0x42), 0) << vel::error_text();
  std::vector<std::string> files{path_, dir_.file("kestrane.MEM"), dir_.file("kestrane.K01"),
                                 dir_.file("kestrane.K02")};
  std::vector<std::vector<uint8_t>> before;
  for (const auto& f : files) before.push_back(vel::dat::testing::read_file(f));
  Drv_FCB* fcb = t_->fcb();
  // Starts the transaction on this one table. Two adds, one with a 500-byte memo, and a delete
  // follow, and ROLLBACK must restore every file byte for byte and leave no .TR$ or .LOG file.
  ASSERT_EQ(Vel$FILE_LOGOUT(1, &fcb, 1), 0) << vel::error_text();
  add(3, "treći", 3, std::string(500, 'x').c_str());
  add(4, "četvrti", 4, "m");
  (*t_)->id = 1;
  ASSERT_EQ(t_->get(1), 0);
  ASSERT_EQ(t_->erase(), 0);
  ASSERT_EQ(Vel$FILE_ROLLBACK(), 0) << vel::error_text();
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(vel::dat::testing::read_file(files[i]), before[i]) << files[i];
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find(".TR$"), std::string::npos) << n;
    EXPECT_EQ(n.find(".LOG"), std::string::npos) << n;
  }
  EXPECT_EQ(t_->records(), 2);
  EXPECT_EQ(walk(1), (std::vector<int32_t>{1, 2}));
  // A committed transaction keeps its work.
  ASSERT_EQ(Vel$FILE_LOGOUT(1, &fcb, 1), 0);
  add(5, "peti", 5);
  // The committed add stays: 2 records plus 1 is 3.
  ASSERT_EQ(Vel$FILE_COMMIT(), 0);
  EXPECT_EQ(t_->records(), 3);
}

TEST_F(Driver, DeclarationMismatchAndMissingKeyFile) {
  t_->close();
  // The same file declared with one field more: 47 and the keyword.
  TableBuilder b("KESTRANE", "KES", sizeof(Kes) + 1);
  // Wider is one byte longer than Kes, so the declaration no longer matches the file, and open
  // fails with kInvalidRecordDeclaration and file error code "SIZE".
  struct Wider { Kes k; uint8_t extra; };
  TableDecl other = b.name(path_).driver("Velmora")
      .field("ID", vel::Type::Long, VEL_MEMBER(Wider, k.id))
      .field("NAZIV", vel::Type::String, 30, VEL_MEMBER(Wider, k.naziv))
      .field("AMT", vel::Type::Decimal, 5, VEL_MEMBER(Wider, k.amt)).places(2)
      .field("REAL", vel::Type::Real, VEL_MEMBER(Wider, k.real))
      .field("DATUM", vel::Type::Long, VEL_MEMBER(Wider, k.datum))
      .field("EXTRA", vel::Type::Byte, VEL_MEMBER(Wider, extra))
      .key("PO_ID", {"ID"}).primary()
      .key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase()
      .memo("NAPOMENA", 300).build();
  ASSERT_TRUE(other.ok()) << other.error();
  Table<Wider> w(other);
  EXPECT_EQ(w.open(0x22), vel::kInvalidRecordDeclaration);
  EXPECT_EQ(vel::file_error_code(), "SIZE");
  // A missing key file: 46 with the key's number.
  std::filesystem::remove(dir_.file("kestrane.K02"));
  EXPECT_EQ(t_->open(0x22), vel::kInvalidKeyFile);
  EXPECT_EQ(vel::file_error_text(), "2");
  // BUILD makes it again.
  EXPECT_EQ(t_->build(), 0) << vel::error_text();
  // With K02 built again, the same open succeeds.
  EXPECT_EQ(t_->open(0x22), 0) << vel::error_text();
}

}  // namespace
