// SEND "IMPORTFILE" and "CLEANUP": a file's own description of its fields, keys and
// memo, read by the driver, and datutil working from it through the runtime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "drivers/dat/import.h"
#include "drivers/dat/tests/kes_fixture.h"

namespace vel::dat::testing {
namespace {

using vel::files::Member;
using vel::files::Table;
using vel::files::TableBuilder;
using vel::files::TableDecl;

// ID LONG; ADDR GROUP (STREET STRING(20), CITY STRING(10)); QTY SHORT[3]; AMT
// DECIMAL(6,2); SIF STRING(8) with a picture; REAL; FLAG BYTE; DAY LONG; 67 bytes.
// Keys: PO_ID (ID), PO_GRADU (CITY without case, DAY descending; duplicates),
// PO_SIF (SIF; leaves out blank values). Memo BELESKA(200).
TableBuilder rich_builder(const std::string& name, const char* owner) {
  // The record is 67 bytes, and each Member gives an offset and a size. ADDR spans 4 to 34 and so
  // covers STREET (4 to 24) and CITY (24 to 34). QTY takes 6 bytes as three shorts. DAY at 63 ends
  // the record at 67. A leading "-" on a key part, as in "-DAY", marks that part descending.
  TableBuilder b("RICH", "RIC", 67);
  b.name(name).driver("Velmora").create().owner(owner)
      .field("ID", vel::Type::Long, Member{0, 4})
      .group("ADDR", Member{4, 30})
        .field("STREET", vel::Type::String, 20, Member{4, 20})
        .field("CITY", vel::Type::String, 10, Member{24, 10})
      .end_group()
      .field("QTY", vel::Type::Short, Member{34, 6}).dim({3})
      .field("AMT", vel::Type::Decimal, 6, Member{40, 6}).places(2)
      .field("SIF", vel::Type::String, 8, Member{46, 8}).picture("@n08")
      .field("REAL", vel::Type::Real, Member{54, 8})
      .field("FLAG", vel::Type::Byte, Member{62, 1})
      .field("DAY", vel::Type::Long, Member{63, 4})
      .key("PO_ID", {"ID"})
      .key("PO_GRADU", {"CITY", "-DAY"}).dup().nocase()
      .key("PO_SIF", {"SIF"}).opt()
      .memo("BELESKA", 200);
  return b;
}

class Import : public KesTest {
 protected:
  // Three records get ID i, CITY "Beograd" for record 2 and "Novi Sad" for the others, and DAY 100
  // + i. A failing ASSERT returns only from this helper, not from the test that called it.
  void make_rich(const char* owner = "KrOpE!") {
    rich_ = dir_.file("rich.dat");
    TableDecl d = rich_builder(rich_, owner).build();
    ASSERT_TRUE(d.ok()) << d.error();
    Table<char> t(d);
    ASSERT_EQ(t.create(), 0) << vel::error_text();
    ASSERT_EQ(t.open(0x22), 0);
    for (int i = 1; i <= 3; ++i) {
      t.clear();
      char* r = t.record();
      memcpy(r, &i, 4);
      memcpy(r + 24, i == 2 ? "Beograd" : "Novi Sad", i == 2 ? 7 : 8);
      int32_t day = 100 + i;
      memcpy(r + 63, &day, 4);
      ASSERT_EQ(t.add(), 0) << vel::error_text();
    }
  }
  // IMPORTFILE on a table declared with a name and an owner only.
  const FileImport* import(const std::string& name, const char* owner, Table<char>** keep) {
    // The declaration and table are kept in the fixture behind unique_ptr, so their addresses stay
    // fixed as the vectors grow and stay valid after import returns. The record length of 0 leaves
    // the layout to the file.
    decls_.push_back(std::make_unique<TableDecl>(TableBuilder("IMP", "IMP", 0).name(name).driver("Velmora").owner(owner).build()));
    tables_.push_back(std::make_unique<Table<char>>(*decls_.back()));
    *keep = tables_.back().get();
    // The reply carries the FileImport's address as decimal text. An empty reply means failure,
    // and the cause is left in vel::error_code.
    const std::string reply = (*keep)->send("IMPORTFILE");
    if (reply.empty()) return nullptr;
    return reinterpret_cast<const FileImport*>(std::strtoull(reply.c_str(), nullptr, 10));
  }
  std::string rich_;
  std::vector<std::unique_ptr<TableDecl>> decls_;
  std::vector<std::unique_ptr<Table<char>>> tables_;
};

TEST_F(Import, TheFileDescribesItsFieldsKeysAndMemo) {
  make_rich();
  Table<char>* t;
  const FileImport* imp = import(rich_, "KrOpE!", &t);
  ASSERT_NE(imp, nullptr) << vel::error_text() << " " << vel::file_error_text();
  const Schema& s = imp->schema;
  EXPECT_EQ(s.record_length, 67u);
  struct Field {
    const char* name;
    vel::Type type;
    uint32_t offset, size;
    int group;
    uint8_t dims, places;
    const char* picture;
  };
  // group holds the index of the enclosing field, so 1 is RIC:ADDR, and -1 means top level. dims
  // counts dimensions; QTY's single dimension has extent 3.
  const Field want[] = {
      {"RIC:ID", vel::Type::Long, 0, 4, -1, 0, 0, ""},
      {"RIC:ADDR", vel::Type::Group, 4, 30, -1, 0, 0, ""},
      {"RIC:STREET", vel::Type::String, 4, 20, 1, 0, 0, ""},
      {"RIC:CITY", vel::Type::String, 24, 10, 1, 0, 0, ""},
      {"RIC:QTY", vel::Type::Short, 34, 6, -1, 1, 0, ""},
      {"RIC:AMT", vel::Type::Decimal, 40, 6, -1, 0, 2, ""},
      {"RIC:SIF", vel::Type::String, 46, 8, -1, 0, 0, "@n08"},
      {"RIC:REAL", vel::Type::Real, 54, 8, -1, 0, 0, ""},
      {"RIC:FLAG", vel::Type::Byte, 62, 1, -1, 0, 0, ""},
      {"RIC:DAY", vel::Type::Long, 63, 4, -1, 0, 0, ""},
  };
  ASSERT_EQ(s.fields.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const FieldDef& f = s.fields[i];
    EXPECT_EQ(f.name, want[i].name);
    EXPECT_EQ(f.type, want[i].type) << f.name;
    EXPECT_EQ(f.offset, want[i].offset) << f.name;
    EXPECT_EQ(f.size, want[i].size) << f.name;
    EXPECT_EQ(f.group, want[i].group) << f.name;
    EXPECT_EQ(f.dim_count, want[i].dims) << f.name;
    EXPECT_EQ(f.places, want[i].places) << f.name;
    EXPECT_EQ(f.picture, want[i].picture) << f.name;
  }
  EXPECT_EQ(s.fields[4].dims[0], 3);
  ASSERT_EQ(s.keys.size(), 3u);
  EXPECT_EQ(s.keys[0].name, "RIC:PO_ID");
  EXPECT_FALSE(s.keys[0].duplicates);
  EXPECT_TRUE(s.keys[1].duplicates && s.keys[1].no_case && !s.keys[1].exclude_nulls);
  ASSERT_EQ(s.keys[1].parts.size(), 2u);
  // Part fields are indexes into s.fields: 3 is RIC:CITY and 9 is RIC:DAY.
  EXPECT_EQ(s.keys[1].parts[0].field, 3);
  EXPECT_FALSE(s.keys[1].parts[0].descending);
  EXPECT_EQ(s.keys[1].parts[1].field, 9);
  EXPECT_TRUE(s.keys[1].parts[1].descending) << "read off the key file";
  EXPECT_TRUE(s.keys[2].exclude_nulls);
  // key_files is indexed like s.keys, so the third key's file is K03.
  EXPECT_EQ(imp->key_files[2], dir_.file("rich.K03"));
  EXPECT_TRUE(s.has_memo);
  EXPECT_EQ(s.memo.name, "BELESKA");
  EXPECT_EQ(s.memo.size, 200u);
  EXPECT_EQ(imp->description.header.live(), 3u);
  EXPECT_EQ(s.owner, "KrOpE!");
  // CLEANUP lets it go; a new IMPORTFILE reads the file again.
  EXPECT_EQ(t->send("CLEANUP"), "");
  EXPECT_EQ(vel::error_code(), 0);
  const FileImport* again = import(rich_, "KrOpE!", &t);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->schema.fields.size(), std::size(want));
}

TEST_F(Import, FilesThatCannotBeRead) {
  make_rich();
  struct Case {
    const char* what;
    std::string name;
    const char* owner;
    int code;
  };
  const Case cases[] = {
      {"no such file", dir_.file("none.dat"), "", vel::kFileNotFound},
      {"owned, no password", dir_.file("rich.dat"), "", vel::kInvalidDataFile},
      {"owned, wrong password", dir_.file("rich.dat"), "other", vel::kInvalidDataFile},
      {"not a data file", dir_.file("rich.K01"), "", vel::kInvalidDataFile},
  };
  for (const Case& c : cases) {
    Table<char>* t;
    // The file itself is valid. Only the name or owner given to the IMPORTFILE table differs from
    // case to case.
    EXPECT_EQ(import(c.name, c.owner, &t), nullptr) << c.what;
    EXPECT_EQ(vel::error_code(), c.code) << c.what;
  }
}

TEST_F(Import, DatutilWorksThroughTheRuntime) {
  make_rich("");
  std::string out;
  ASSERT_EQ(run_tool("datutil", "info " + rich_, &out), 0) << out;
  // info pads field names to a fixed width and names the group a field belongs to.
  EXPECT_NE(out.find("RIC:STREET       STRING  offset 4 size 20 in RIC:ADDR"), std::string::npos) << out;
  EXPECT_NE(out.find("RIC:QTY          SHORT   offset 34 size 6 dim 3"), std::string::npos) << out;
  // In info's key listing, a descending component is printed with a leading "-".
  EXPECT_NE(out.find("      -RIC:DAY"), std::string::npos) << out;
  ASSERT_EQ(run_tool("datutil", "dump " + rich_ + " --key 2", &out), 0) << out;
  // No mention of "engine" means datutil declared the file through the runtime.
  EXPECT_EQ(out.find("engine"), std::string::npos) << "declared for the runtime: " << out;
  // Key 2 orders by CITY and then by DAY descending. Beograd (record 2) comes first; of the two
  // Novi Sad records, DAY 103 (record 3) comes before DAY 101 (record 1).
  EXPECT_LT(out.find("2: RIC:ID=2"), out.find("3: RIC:ID=3")) << out;  // Beograd first,
  EXPECT_LT(out.find("3: RIC:ID=3"), out.find("1: RIC:ID=1")) << out;  // then the day descending
  ASSERT_EQ(run_tool("datutil", "build " + rich_, &out), 0) << out;
  EXPECT_NE(out.find("3 records, keys built"), std::string::npos) << out;
  EXPECT_EQ(out.find("engine"), std::string::npos) << out;
  ASSERT_EQ(run_tool("datutil", "check " + rich_, &out), 0) << out;
}

TEST_F(Import, DatutilFallsBackToTheEngineForLayoutsTheRuntimeCannotDeclare) {
  // A key over a field declared over another: its component names no stored field.
  const std::string name = dir_.file("over.dat");
  // IDTEXT overlays bytes 0 to 4 of ID, and DAY fills 4 to 8 of the 8-byte record.
  TableDecl d = TableBuilder("OVR", "OVR", 8).name(name).driver("Velmora").create()
                    .field("ID", vel::Type::Long, Member{0, 4})
                    .field("IDTEXT", vel::Type::String, 4, Member{0, 4}).over("ID")
                    .field("DAY", vel::Type::Long, Member{4, 4})
                    .key("PO_TEXT", {"IDTEXT"}).dup()
                    .build();
  ASSERT_TRUE(d.ok()) << d.error();
  Table<char> t(d);
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.open(0x22), 0);
  for (int i = 1; i <= 2; ++i) {
    t.clear();
    memcpy(t.record(), &i, 4);
    ASSERT_EQ(t.add(), 0);
  }
  t.close();
  std::string out;
  ASSERT_EQ(run_tool("datutil", "dump " + name, &out), 0) << out;
  // The dump still lists record 2's ID, which shows that the engine read the records correctly.
  EXPECT_NE(out.find("read by the engine"), std::string::npos) << out;
  EXPECT_NE(out.find("2: OVR:ID=2"), std::string::npos) << out;
  ASSERT_EQ(run_tool("datutil", "build " + name, &out), 0) << out;
  EXPECT_NE(out.find("2 records, keys built"), std::string::npos) << out;
}

}  // namespace
}  // namespace vel::dat::testing
