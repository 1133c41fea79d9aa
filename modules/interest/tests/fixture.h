// What the interest tests share: the five tables created fresh for each test through
// the real SQL driver ("MSSQL") on one of the family's test back ends (SQLite, and the
// private PostgreSQL when VEL_PG_PORT is set: bransk/tests/backend.h), reached the way
// the module reaches them: the family's table globals with CON naming the database.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bransk/interest_tables.h"
#include "bransk/tests/backend.h"

namespace lorvik::test {

using bransk::test::Backend;

// A day number from day, month, year (the way dates are written here).
int32_t D(int day, int month, int year);

struct RateRow {
  uint8_t vk;
  int32_t datum;
  double g, m, d, p;
};

struct ItemRow {
  int32_t broj;
  int32_t datum;
  int32_t valuta;
  double duguje, potrazuje;
  std::string recno;
};

// A test with the tables created empty (dropped first when they exist) on backend().
class InterestDb : public ::testing::Test {
 protected:
  virtual Backend backend() const = 0;
  void SetUp() override;
  void TearDown() override;

  void add_rate(const RateRow& r);
  void add_header(int32_t broj, int32_t datum, uint8_t vk, bool compound);
  void add_item(const ItemRow& it);
  // Puts BROJ into the KAMOBR buffer (as the calling browse leaves it) and runs the
  // calculation.
  int run(int32_t broj);
  // The KAMSTA rows of a calculation in RECNO order, and its header.
  std::vector<bransk::KamstaRecord> rows(int32_t broj);
  bransk::KamobrRecord header(int32_t broj);
  std::vector<bransk::KstopeRecord> rates_of(uint8_t vk);
  // Rows of any table, counted by the server.
  int64_t count(const std::string& table);
};

}  // namespace lorvik::test
