// Checks a family table's declaration against the shape the procedures rely on: label,
// prefix, driver, per-thread instances, the owner string read from CON, record length,
// columns in order and keys with their components.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/files/table_decl.h"

namespace bransk::test {

struct KeyShape {
  const char* name;
  std::vector<const char*> fields;
  bool unique;
};

struct TableShape {
  const char* label;
  const char* prefix;
  size_t record_size;
  std::vector<const char*> fields;  // in column order, bare names
  std::vector<KeyShape> keys;
};

// `owner`: what CON holds while the check runs.
inline void expect_shape(const vel::files::TableDecl& d, const TableShape& s, const char* owner) {
  SCOPED_TRACE(s.label);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d.label(), s.label);
  EXPECT_EQ(d.prefix(), s.prefix);
  EXPECT_EQ(d.driver_name(), "MSSQL");
  EXPECT_TRUE(d.per_thread());
  ASSERT_TRUE(d.owner_source());
  EXPECT_EQ(d.owner_source()(), owner);  // CON at each OPEN
  EXPECT_EQ(d.record_length(), s.record_size);
  ASSERT_EQ(d.field_count(), s.fields.size());
  for (size_t i = 0; i < s.fields.size(); ++i)
    EXPECT_EQ(std::string(d.field(i).name), std::string(s.prefix) + ":" + s.fields[i]);
  ASSERT_EQ(d.key_count(), s.keys.size());
  for (size_t k = 0; k < s.keys.size(); ++k) {
    const Drv_KCB& key = d.key(k);
    EXPECT_EQ(std::string(key.name), std::string(s.prefix) + ":" + s.keys[k].name);
    EXPECT_EQ((key.attributes & kKeyDuplicates) == 0, s.keys[k].unique) << key.name;
    ASSERT_EQ(key.component_count, s.keys[k].fields.size());
    for (size_t c = 0; c < s.keys[k].fields.size(); ++c)
      EXPECT_EQ(std::string(d.field(key.components[c].field).name), std::string(s.prefix) + ":" + s.keys[k].fields[c]);
  }
}

}  // namespace bransk::test
