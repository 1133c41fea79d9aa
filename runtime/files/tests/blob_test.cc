// The blob statements: the argument block each sends, what the runtime refuses
// itself, and blobs kept with their records, in both result conventions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "test_tables.h"

namespace {

#pragma pack(push, 1)
// Packed so the record buffer matches BROJ then NASLOV with no padding, as build() requires.
struct Doc {
  int32_t broj;
  char naslov[20];
};
#pragma pack(pop)

// The memo NAPOMENA and the blobs SLIKA, PRILOG get numbers 1, 2, 3 in declaration order; the file
// name includes the driver so each parameter uses its own file.
vel::files::TableDecl doc_decl(const char* driver, const std::string& name) {
  return vel::files::TableBuilder("DOKUMENTI", "DOK", sizeof(Doc))
      .name(name).driver(driver).create()
      .field("BROJ", vel::Type::Long, VEL_MEMBER(Doc, broj))
      .field("NASLOV", vel::Type::String, 20, VEL_MEMBER(Doc, naslov))
      .memo("NAPOMENA", 100)
      .blob("SLIKA")
      .blob("PRILOG")
      .key("PO_BROJU", {"BROJ"}).primary()
      .build();
}

class Blobs : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    vel::reset_stack();
    // decl is declared before doc, so doc is destroyed first while the declaration it was built
    // from still exists.
    decl = std::make_unique<vel::files::TableDecl>(doc_decl(GetParam(), std::string("blob_") + GetParam()));
    ASSERT_TRUE(decl->ok()) << decl->error();
    doc = std::make_unique<vel::files::Table<Doc>>(*decl);
    // The result is ignored: a file from an earlier run may or may not exist.
    doc->remove();
    ASSERT_EQ(doc->create(), 0) << vel::error_text();
    ASSERT_EQ(doc->open(), 0) << vel::error_text();
    // Looked up once with and once without the prefix; both forms resolve.
    slika = doc->blob("DOK:SLIKA");
    prilog = doc->blob("PRILOG");
  }
  void TearDown() override {
    doc->close();
    doc->remove();
    doc.reset();
    // Every statement must leave the value stack as it found it.
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<Doc>> doc;
  int slika = 0, prilog = 0;
};

TEST_P(Blobs, NumbersCountMemosAndBlobsTogether) {
  EXPECT_EQ(doc->blob("NAPOMENA"), 1);
  EXPECT_EQ(slika, 2);
  EXPECT_EQ(prilog, 3);
  EXPECT_EQ(doc->blob("NOSUCH"), 0);
}

TEST_P(Blobs, SlicesSizeAndProperties) {
  // Seven bytes with a NUL inside, so the string is built with an explicit length.
  const std::string bytes("\x89PNG\0\1\2", 7);  // binary, with a NUL inside
  ASSERT_EQ(doc->blob_write(slika, 0, bytes), 0) << vel::error_text();
  EXPECT_EQ(doc->blob_size(slika), 7);
  EXPECT_EQ(doc->blob_read(slika, 0, 6), bytes);
  EXPECT_EQ(doc->blob_read(slika, 1, 3), "PNG");
  // Slices take first and last byte inclusive: 0..6 gives all 7 bytes, 1..3 gives 3, 5..99 stops
  // at byte 6, 3..2 is empty.
  EXPECT_EQ(doc->blob_read(slika, 5, 99), std::string("\1\2", 2));  // the driver stops at the end
  EXPECT_EQ(doc->blob_read(slika, 3, 2), "");                       // an empty slice
  // Writing 2 bytes at 10 on a 7-byte blob grows it to 12, and bytes 7-9 read back as zeros.
  ASSERT_EQ(doc->blob_write(slika, 10, "xy"), 0);  // past the end: the gap is zeros
  EXPECT_EQ(doc->blob_size(slika), 12);
  EXPECT_EQ(doc->blob_read(slika, 7, 11), std::string("\0\0\0xy", 5));
  EXPECT_EQ(doc->blob_size(prilog), 0);  // blobs are apart

  // Properties go by number, or with number 0 by name; an unset named property reads as empty.
  EXPECT_EQ(doc->blob_set_property(slika, 29001, "image/png"), 0);
  EXPECT_EQ(doc->blob_get_property(slika, 29001), "image/png");
  EXPECT_EQ(doc->blob_set_property(prilog, 0, "a.pdf", "NAME"), 0);
  EXPECT_EQ(doc->blob_get_property(prilog, 0, "NAME"), "a.pdf");
  EXPECT_EQ(doc->blob_get_property(slika, 0, "NAME"), "");
}

TEST_P(Blobs, BlobsGoWithTheirRecords) {
  doc->clear();
  (*doc)->broj = 1;
  ASSERT_EQ(doc->blob_write(slika, 0, "first"), 0);
  ASSERT_EQ(doc->add(), 0);
  (*doc)->broj = 2;
  ASSERT_EQ(doc->blob_write(slika, 0, "SECOND"), 0);
  ASSERT_EQ(doc->add(), 0);
  (*doc)->broj = 1;
  ASSERT_EQ(doc->get(1), 0);
  EXPECT_EQ(doc->blob_read(slika, 0, 99), "first");
  // Writing one byte at 0 replaces only the first byte, so "first" becomes "First" after the PUT.
  ASSERT_EQ(doc->blob_write(slika, 0, "F"), 0);
  ASSERT_EQ(doc->put(), 0);
  // Walking in key order shows each record carrying its own blob.
  ASSERT_EQ(doc->set_key(1), 0);
  std::string seen;
  while (doc->next() == 0) seen += doc->blob_read(slika, 0, 99) + ",";
  EXPECT_EQ(seen, "First,SECOND,");
}

TEST_P(Blobs, TheRuntimeRefusesWhatIsNoBlobOrNoSlice) {
  const std::string big(10, 'x');
  struct Case {
    const char* what;
    std::function<int()> run;
  };
  // Each case must be refused by the runtime with kInvalidParameter; the last starts at
  // 0x7ffffff8, where 10 more bytes run past the largest 32-bit signed offset.
  const Case cases[] = {
      {"number 0", [&] { return doc->blob_write(0, 0, "a"); }},
      {"a memo", [&] { return doc->blob_write(1, 0, "a"); }},
      {"past the blobs", [&] { return Vel$BLOB_SIZE(doc->fcb(), 4) == 0 ? vel::error_code() : 0; }},
      {"negative first byte", [&] { return doc->blob_write(slika, -1, "a"); }},
      {"slice ending before it starts", [&] {
         const int rc = Vel$BLOB_READ(doc->fcb(), slika, 5, 3);
         EXPECT_TRUE(vel::top_is_null());  // its string result, balanced
         vel::pop_string();
         return rc;
       }},
      {"property of a memo", [&] { return doc->blob_set_property(1, 1, "v"); }},
      {"too long", [&] { return Vel$BLOB_WRITE(doc->fcb(), slika, 0x7ffffff8, big.data(), 10); }},
  };
  // Clears the driver's operation log so the later OPS query can show that nothing reached it.
  doc->send("OPSRESET");
  for (const Case& c : cases) {
    // A sentinel under each call shows the failing statement popped nothing and left nothing
    // extra.
    vel::push_string("sentinel");
    EXPECT_EQ(c.run(), vel::kInvalidParameter) << c.what;
    const std::string text(Vel$ERROR());
    EXPECT_TRUE(text.find("is no BLOB of blob_") != std::string::npos ||
                text.find("are no slice") != std::string::npos)
        << c.what << ": " << text;
    EXPECT_EQ(vel::pop_string(), "sentinel") << c.what;
  }
  vel::push_string("sentinel");
  EXPECT_EQ(doc->blob_read(0, 0, 1), "");  // a string statement leaves the null string
  EXPECT_EQ(vel::pop_string(), "sentinel");
  EXPECT_EQ(doc->send("OPS"), "");  // none of them reached the driver
  doc->close();
  // After the close, both the write and the string read fail with kFileNotOpen.
  EXPECT_EQ(doc->blob_write(slika, 0, "a"), vel::kFileNotOpen);
  EXPECT_EQ(doc->blob_read(slika, 0, 0), "");
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
}

TEST_P(Blobs, EachStatementSendsItsOperation) {
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* sent;  // "op/key/number/value," (the slots are checked by the driver)
  };
  // The logged slots are op/key/number/value; neither the blob number nor a slice's bounds appear
  // in them, while a property's number travels in number.
  const Case cases[] = {
      {"slice read", [&] { doc->blob_read(slika, 1, 2); }, "75/0/0/0,"},
      {"size", [&] { doc->blob_size(prilog); }, "77/0/0/0,"},
      {"property write", [&] { doc->blob_set_property(slika, 7, "v"); }, "78/0/7/0,"},
      {"property read", [&] { doc->blob_get_property(slika, 8); }, "79/0/8/0,"},
  };
  for (const Case& c : cases) {
    doc->send("OPSRESET");
    c.run();
    EXPECT_EQ(doc->send("OPS"), c.sent) << c.what;
  }
  doc->send("OPSRESET");
  const std::string bytes = "abc";
  // The logged value must equal the address of bytes' own data, and number the count 3.
  doc->blob_write(slika, 4, bytes);  // the bytes' address and count travel in value, number
  EXPECT_EQ(doc->send("OPS"),
            "76/0/3/" + std::to_string(reinterpret_cast<intptr_t>(bytes.data())) + ",");
}

// Every test runs once per driver, one for each result convention.
INSTANTIATE_TEST_SUITE_P(BothConventions, Blobs, testing::Values("MEMTEST", "MEMVAL"));

}  // namespace
