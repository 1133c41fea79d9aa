// Text keys sort alphabetically (the runtime's collation), with and without case, in
// code page 1250 and in OEM tables, and BUILD makes exactly the keys that ADD, PUT and
// DELETE maintained one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tablecheck.h"
#include "drivers/dat/tests/schemas.h"
#include "drivers/dat/tests/test_util.h"
#include "drivers/dat/treecheck.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

// SRB:ID LONG, SRB:NAME STRING(20); key 1 on the name (duplicates), key 2 unique on
// the id.
Schema names_schema(bool no_case, bool oem) {
  Schema s;
  s.fields = {testing::field("SRB:ID", Type::Long, 0, 4), testing::field("SRB:NAME", Type::String, 4, 20)};
  s.record_length = 24;
  s.oem = oem;
  KeyDef by_name;
  by_name.name = "SRB:BY_NAME";
  by_name.duplicates = true;
  by_name.no_case = no_case;
  by_name.parts = {testing::part(s, 1)};
  KeyDef by_id;
  by_id.name = "SRB:BY_ID";
  by_id.parts = {testing::part(s, 0)};
  s.keys = {by_name, by_id};
  return s;
}

std::vector<uint8_t> record(int32_t id, const std::string& name_cp1250) {
  std::vector<uint8_t> r(24, ' ');
  memcpy(r.data(), &id, 4);
  memcpy(r.data() + 4, name_cp1250.data(), std::min<size_t>(20, name_cp1250.size()));
  return r;
}

std::vector<uint32_t> walk(Table& t, int k) {
  BTree* tree;
  EXPECT_TRUE(t.tree(k, &tree).ok());
  KeyCursor c;
  c.start();
  std::vector<uint32_t> out;
  const uint8_t* e;
  while (c.next(*tree, &e).ok() && e) out.push_back(get32(e));
  return out;
}

std::vector<TreeEntry> entries_of(Table& t, int k) {
  BTree* tree;
  EXPECT_TRUE(t.tree(k, &tree).ok());
  std::vector<TreeEntry> out;
  EXPECT_TRUE(check_tree(tree->file(), &out).empty());
  return out;
}

struct Variant {
  const char* name;
  bool no_case, oem;
};

class Collation : public ::testing::TestWithParam<Variant> {};

TEST_P(Collation, SerbianNamesSortAlphabeticallyAndBuildAgrees) {
  const Variant v = GetParam();
  // Alphabetical order, as a reader of Serbian Latin expects it.
  const std::vector<std::string> alphabetical = {
      "Ana",    "Bora",   "Cvetko", "Čačak",  "Čolić", "Ćuprija", "Dunav", "Džumhur",
      "Đakovica", "Đorđe", "Emil",  "Ljubica", "Nikola", "Njegoš", "Sava",  "Šabac",
      "Šćepan", "Tisa",   "Zemun",  "Žabalj", "Živko"};
  std::vector<std::string> names;
  for (const auto& n : alphabetical) names.push_back(utf8_to_cp1250(n));
  // Lower-case twins: without case they sort with their upper-case forms (then by
  // record number), with case each upper-case letter precedes its lower-case one.
  names.push_back(utf8_to_cp1250("čačak"));
  names.push_back(utf8_to_cp1250("šabac"));
  names.push_back(utf8_to_cp1250("žabalj"));

  testing::TempDir dir;
  const std::string path = dir.file("SRB.DAT");
  const Schema s = names_schema(v.no_case, v.oem);
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<std::pair<std::string, uint32_t>> stored;  // name, record number
  for (size_t i : order) {
    uint32_t r;
    ASSERT_TRUE(t.add(record(static_cast<int32_t>(i), names[i]).data(), nullptr, true, &r).ok());
    stored.push_back({names[i], r});
  }
  // Incremental maintenance goes on: a PUT that renames, a DELETE.
  auto find = [&](const char* utf8) {
    return std::find_if(stored.begin(), stored.end(), [&](const auto& x) { return x.first == utf8_to_cp1250(utf8); });
  };
  auto bora = find("Bora");
  bora->first = utf8_to_cp1250("Đurađ");
  ASSERT_TRUE(t.put(bora->second, record(1000, bora->first).data(), nullptr, false).ok());
  auto emil = find("Emil");
  ASSERT_TRUE(t.remove(emil->second).ok());
  stored.erase(emil);

  std::vector<std::pair<std::string, uint32_t>> want = stored;
  std::sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
    std::string x = a.first, y = b.first;
    x.resize(20, ' ');
    y.resize(20, ' ');
    const int c = compare_collated(x, y, v.no_case);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  std::vector<uint32_t> want_recnos;
  for (const auto& w : want) want_recnos.push_back(w.second);
  EXPECT_EQ(walk(t, 0), want_recnos);
  // The alphabet's own order is kept among the names that were not changed.
  std::vector<std::string> seen;
  for (uint32_t r : walk(t, 0))
    for (const auto& st : stored)
      if (st.second == r) seen.push_back(cp1250_to_utf8(st.first));
  auto pos = [&](const char* n) { return std::find(seen.begin(), seen.end(), n) - seen.begin(); };
  EXPECT_LT(pos("Cvetko"), pos("Čačak"));
  EXPECT_LT(pos("Čolić"), pos("Ćuprija"));
  EXPECT_LT(pos("Ćuprija"), pos("Dunav"));
  EXPECT_LT(pos("Džumhur"), pos("Đakovica"));
  EXPECT_LT(pos("Sava"), pos("Šabac"));
  EXPECT_LT(pos("Zemun"), pos("Žabalj"));
  EXPECT_LT(pos("Žabalj"), pos("Živko"));
  if (!v.no_case) {
    EXPECT_LT(pos("Živko"), pos("žabalj"));  // with case: Ž before ž
  }

  const auto maintained = entries_of(t, 0);
  const auto maintained_id = entries_of(t, 1);
  auto problems = check_table(t);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_TRUE(t.build(-1).ok());
  EXPECT_EQ(entries_of(t, 0).size(), maintained.size());
  const auto built = entries_of(t, 0);
  for (size_t i = 0; i < built.size() && i < maintained.size(); ++i) {
    EXPECT_EQ(built[i].value, maintained[i].value) << i;
    EXPECT_EQ(built[i].recno, maintained[i].recno) << i;
  }
  EXPECT_EQ(entries_of(t, 1).size(), maintained_id.size());
  EXPECT_EQ(walk(t, 0), want_recnos);
  t.close();
  if (v.oem) {
    // The file keeps the text in code page 852: "Čačak" is AC 61 9F 61 6B there.
    const auto bytes = testing::read_file(path);
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_NE(file.find("\xAC" "a\x9F" "ak"), std::string::npos);
    EXPECT_EQ(file.find(utf8_to_cp1250("Čačak")), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Collation,
                         ::testing::Values(Variant{"WithCase", false, false},
                                           Variant{"WithoutCase", true, false},
                                           Variant{"OemWithCase", false, true},
                                           Variant{"OemWithoutCase", true, true}),
                         [](const ::testing::TestParamInfo<Variant>& p) { return std::string(p.param.name); });

// Characters code page 852 lacks are stored as "?" in an OEM table: the key made when
// the record is written and the key BUILD makes from the stored record agree.
TEST(Collation, OemKeyOfCharactersWithoutAnOemFormAgreesWithBuild) {
  testing::TempDir dir;
  const std::string path = dir.file("EURO.DAT");
  const Schema s = names_schema(false, true);
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  uint32_t r;
  ASSERT_TRUE(t.add(record(1, "cena \x80 5").data(), nullptr, true, &r).ok());  // the euro sign
  ASSERT_TRUE(t.add(record(2, "cena ? 4").data(), nullptr, true, &r).ok());
  const auto before = entries_of(t, 0);
  ASSERT_TRUE(t.build(-1).ok());
  const auto after = entries_of(t, 0);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(before[i].value, after[i].value);
    EXPECT_EQ(before[i].recno, after[i].recno);
  }
  EXPECT_EQ(after[0].recno, 2u);  // "cena ? 4" < "cena ? 5"
  auto problems = check_table(t);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// A GROUP key of an OEM table is made of the group's bytes as stored: its text in code
// page 852, its numbers as they are. BUILD agrees with the maintained key.
TEST(Collation, OemGroupKeyIsMadeOfTheStoredBytes) {
  Schema s;
  s.oem = true;
  s.fields = {testing::field("GRP:G", Type::Group, 0, 14), testing::field("GRP:NAME", Type::String, 0, 10),
              testing::field("GRP:N", Type::Long, 10, 4)};
  s.fields[1].group = s.fields[2].group = 0;
  s.record_length = 14;
  KeyDef k;
  k.name = "GRP:BY_G";
  k.duplicates = true;
  k.parts = {testing::part(s, 0)};
  s.keys = {k};
  testing::TempDir dir;
  const std::string path = dir.file("GRP.DAT");
  ASSERT_TRUE(Table::create(path, s).ok());
  Table t;
  ASSERT_TRUE(t.open(path, s, {}).ok());
  const std::pair<const char*, int32_t> rows[] = {{"Šabac", 0x80}, {"Sava", 0xB0B1}, {"Čačak", -1}, {"Šabac", 0x81}};
  for (const auto& [name, n] : rows) {
    std::vector<uint8_t> r(14, ' ');
    const std::string text = utf8_to_cp1250(name);
    memcpy(r.data(), text.data(), text.size());
    memcpy(r.data() + 10, &n, 4);
    uint32_t rn;
    ASSERT_TRUE(t.add(r.data(), nullptr, true, &rn).ok());
  }
  EXPECT_EQ(walk(t, 0), (std::vector<uint32_t>{3, 2, 1, 4}));  // Čačak, Sava, Šabac, Šabac
  const auto maintained = entries_of(t, 0);
  auto problems = check_table(t);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_TRUE(t.build(-1).ok());
  const auto built = entries_of(t, 0);
  ASSERT_EQ(built.size(), maintained.size());
  for (size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(built[i].value, maintained[i].value) << i;
    EXPECT_EQ(built[i].recno, maintained[i].recno) << i;
  }
}

}  // namespace
}  // namespace vel::dat
