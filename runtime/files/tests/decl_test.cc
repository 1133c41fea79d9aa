// Table declarations: built once and checked against the record struct.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/files/table_decl.h"

namespace {

using vel::Type;
using vel::files::TableBuilder;
using vel::files::TableDecl;

#pragma pack(push, 1)
// Packed to one byte, so each member starts right after the previous one: siframag 0, broj 4,
// datum 8, analitika 12, rabat 18, shrad 26, adresa 28 (ulica 28, its broj 38), iznosi 42, for 66
// bytes in all.
struct NotpRecord {
  char siframag[4];
  int32_t broj;
  int32_t datum;
  char analitika[6];
  unsigned char rabat[8];
  int16_t shrad;
  struct {
    char ulica[10];
    int32_t broj;
  } adresa;
  int32_t iznosi[3][2];
};
#pragma pack(pop)

// Declares the fields in the struct's own order, each with the VEL_MEMBER it is checked against at
// build time; the fields between group and end_group belong to ADRESA.
TableBuilder notp() {
  TableBuilder b("NOTP", "NOTP", sizeof(NotpRecord));
  b.driver("MSSQL").owner("srv,db").create()
      .field("SIFRAMAG", Type::CString, 4, VEL_MEMBER(NotpRecord, siframag)).picture("@N03")
      .field("BROJ", Type::Long, VEL_MEMBER(NotpRecord, broj)).picture("@n05")
      .field("DATUM", Type::Long, VEL_MEMBER(NotpRecord, datum))
      .field("ANALITIKA", Type::CString, 6, VEL_MEMBER(NotpRecord, analitika))
      .field("RABAT", Type::Decimal, 8, VEL_MEMBER(NotpRecord, rabat)).places(2)
      .field("SHRAD", Type::Short, VEL_MEMBER(NotpRecord, shrad))
      .group("ADRESA", VEL_MEMBER(NotpRecord, adresa))
      .field("ULICA", Type::String, 10, VEL_MEMBER(NotpRecord, adresa.ulica))
      .field("KBROJ", Type::Long, VEL_MEMBER(NotpRecord, adresa.broj))
      .end_group()
      .field("IZNOSI", Type::Long, VEL_MEMBER(NotpRecord, iznosi)).dim({3, 2})
      .key("PO_BROJU", {"BROJ"}).primary()
      .key("PO_ANALITICI", {"ANALITIKA", "-DATUM"}).dup().nocase()
      .memo("NAPOMENA", 200);
  return b;
}

TEST(Declaration, BuiltAndCheckedAgainstTheStruct) {
  const TableDecl d = notp().build();
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d.record_length(), sizeof(NotpRecord));
  // Ten counts the ADRESA group itself beside its ULICA and KBROJ and the seven other fields; the
  // memo is counted apart by memo_count.
  EXPECT_EQ(d.field_count(), 10u);
  // Lookups take the name with the table prefix or without it, and in either case of letters, as
  // the lowercase kbroj below shows; stored names carry the prefix.
  const Drv_FLD& rabat = d.field(d.field_index("NOTP:RABAT"));
  EXPECT_EQ(rabat.offset, offsetof(NotpRecord, rabat));
  EXPECT_EQ(rabat.size, 8u);
  EXPECT_EQ(rabat.places, 2);
  const Drv_FLD& kbroj = d.field(d.field_index("kbroj"));
  EXPECT_EQ(kbroj.group, d.field_index("ADRESA"));
  EXPECT_TRUE(kbroj.attributes & kFldGroupMember);
  const Drv_FLD& iznosi = d.field(d.field_index("IZNOSI"));
  // A 3 by 2 array gives 6 elements; dims keeps the extents in declared order.
  EXPECT_EQ(iznosi.elements, 6u);
  EXPECT_EQ(iznosi.dim_count, 2);
  EXPECT_EQ(iznosi.dims[0], 3);
  EXPECT_STREQ(d.field(0).picture, "@N03");
  EXPECT_STREQ(d.field(0).name, "NOTP:SIFRAMAG");
  // key_number and primary_key count keys from 1, so PO_ANALITICI is 2, while key() takes a
  // 0-based index: key(1) is that same second key.
  EXPECT_EQ(d.key_number("NOTP:PO_ANALITICI"), 2);
  EXPECT_EQ(d.primary_key(), 1);
  const Drv_KCB& k = d.key(1);
  EXPECT_EQ(k.component_count, 2);
  EXPECT_EQ(k.attributes, kKeyDuplicates | kKeyNoCase);
  // The leading minus in -DATUM made the component descending, and the component still resolves to
  // the DATUM field.
  EXPECT_EQ(k.components[1].field, d.field_index("DATUM"));
  EXPECT_EQ(k.components[1].flags, kCompDescending);
  EXPECT_EQ(d.memo_count(), 1u);
  EXPECT_EQ(d.memos()[0].size, 200u);
}

// After the move, key names and component field indexes must still resolve against the moved
// declaration.
TEST(Declaration, SurvivesAMove) {
  TableDecl a = notp().build();
  TableDecl b = std::move(a);
  EXPECT_STREQ(b.key(1).name, "NOTP:PO_ANALITICI");
  EXPECT_EQ(b.key(1).components[0].field, b.field_index("ANALITIKA"));
}

#pragma pack(push, 1)
// Packed: a at 0, b at 4, c at 9, 11 bytes in all; the offsets and sizes in the expected errors
// below come from this layout.
struct Small {
  int32_t a;
  char b[5];
  int16_t c;
};
#pragma pack(pop)

// Each case builds a faulty declaration and needs only a part of the error text, so the message
// may carry more around it.
TEST(Declaration, MismatchesNameTheField) {
  struct Case {
    const char* what;
    std::function<TableDecl()> build;
    const char* expect;
  };
  auto base = [] { return TableBuilder("SM", "SM", sizeof(Small)); };
  // Leaving B out puts C at the running offset 4 against its member at 9; declaring A as Short
  // gives 2 bytes against 4; A and B alone cover 4 + 5 = 9 of 11 bytes.
  Case cases[] = {
      {"string length differs from the member",
       [&] { return base().driver("X").field("A", Type::Long, VEL_MEMBER(Small, a))
           .field("B", Type::CString, 4, VEL_MEMBER(Small, b))
           .field("C", Type::Short, VEL_MEMBER(Small, c)).build(); },
       "field SM:B is declared 4 bytes"},
      {"a field left out",
       [&] { return base().driver("X").field("A", Type::Long, VEL_MEMBER(Small, a))
           .field("C", Type::Short, VEL_MEMBER(Small, c)).build(); },
       "field SM:C is declared at offset 4 but the record struct has it at 9"},
      {"wrong fixed type",
       [&] { return base().driver("X").field("A", Type::Short, VEL_MEMBER(Small, a)).build(); },
       "field SM:A is declared 2 bytes"},
      {"the record is not covered",
       [&] { return base().driver("X").field("A", Type::Long, VEL_MEMBER(Small, a))
           .field("B", Type::CString, 5, VEL_MEMBER(Small, b)).build(); },
       "the fields cover 9 bytes of a 11-byte record struct"},
      {"a key over an unknown field",
       [&] { return base().driver("X").field("A", Type::Long, VEL_MEMBER(Small, a))
           .field("B", Type::CString, 5, VEL_MEMBER(Small, b))
           .field("C", Type::Short, VEL_MEMBER(Small, c)).key("K", {"D"}).build(); },
       "key SM:K: no field D"},
      {"no driver",
       [&] { return base().field("A", Type::Long, VEL_MEMBER(Small, a)).build(); },
       "no driver named"},
      {"a string without length",
       [&] { return base().driver("X").field("B", Type::CString, VEL_MEMBER(Small, b)).build(); },
       "CSTRING needs a declared length"},
      {"too many places",
       [&] { return base().driver("X").field("B", Type::Decimal, 5, VEL_MEMBER(Small, b)).places(10).build(); },
       "10 places do not fit"},
  };
  for (Case& c : cases) {
    const TableDecl d = c.build();
    EXPECT_FALSE(d.ok()) << c.what;
    EXPECT_NE(d.error().find(c.expect), std::string::npos) << c.what << ": " << d.error();
  }
}

TEST(Declaration, OverlayMustSitOnItsField) {
  const TableDecl good = TableBuilder("SM", "SM", sizeof(Small)).driver("X")
                             .field("A", Type::Long, VEL_MEMBER(Small, a))
                             .field("B", Type::CString, 5, VEL_MEMBER(Small, b))
                             .field("C", Type::Short, VEL_MEMBER(Small, c))
                             .build();
  ASSERT_TRUE(good.ok()) << good.error();
  // Apart from A2 laid over A this matches the good declaration above, so the failure can only
  // come from the overlay.
  const TableDecl over = TableBuilder("SM", "SM", sizeof(Small)).driver("X")
                             .field("A", Type::Long, VEL_MEMBER(Small, a))
                             .field("A2", Type::Short, VEL_MEMBER(Small, a)).over("A")
                             .field("B", Type::CString, 5, VEL_MEMBER(Small, b))
                             .field("C", Type::Short, VEL_MEMBER(Small, c))
                             .build();
  EXPECT_FALSE(over.ok());  // a SHORT over a LONG member of 4 bytes: sizes differ
  EXPECT_NE(over.error().find("SM:A2"), std::string::npos) << over.error();
}

}  // namespace
