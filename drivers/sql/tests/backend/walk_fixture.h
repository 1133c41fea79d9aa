// A test with the walk table open through the SQL Server build.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/sql/tests/backend/fixture.h"
#include "runtime/core/error.h"

namespace vel::sqltest {

class WalkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = unavailable(); !why.empty()) GTEST_SKIP() << why;
    table_name = unique_table("walk");
    create_walk_table(raw, table_name, rows());
  }
  void TearDown() override {
    if (t) t->close();
    t.reset();
    if (unavailable().empty()) raw.drop(table_name);
  }
  virtual int rows() const { return kWalkRows; }
  // Declares and opens the table; the trace goes to trace_path.
  int open(const std::string& driver_string = "", const std::string& owner = "") {
    decl = std::make_unique<vel::files::TableDecl>(
        walk_decl(table_name, "MSSQL", owner.empty() ? mss_owner() : owner, driver_string));
    t = std::make_unique<vel::files::Table<WalkRec>>(*decl);
    trace_path = start_trace(*t, table_name);
    return t->open(0x42);
  }
  // Ids of every row a walk returns, in order.
  std::vector<int> walk(bool forward, int limit = 1000) {
    std::vector<int> ids;
    while (static_cast<int>(ids.size()) < limit && (forward ? t->next() : t->previous()) == 0)
      ids.push_back((*t)->id);
    return ids;
  }
  std::vector<int> raw_ids(const std::string& where_order) {
    std::vector<int> out;
    for (const std::string& v : raw.column("SELECT id FROM " + table_name + " " + where_order))
      out.push_back(std::stoi(v));
    return out;
  }

  RawDb raw;
  std::string table_name;
  std::string trace_path;
  std::unique_ptr<vel::files::TableDecl> decl;
  std::unique_ptr<vel::files::Table<WalkRec>> t;
};

}  // namespace vel::sqltest
