// The table most driver tests use, declared as a program declares it and used through
// the runtime's file statements (libVelDAT.so loaded by the driver name), and the few
// helpers they share.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/dat/tests/test_util.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace vel::dat::testing {

#pragma pack(push, 1)
struct Kes {
  int32_t id;
  char naziv[30];
  uint8_t amt[5];  // DECIMAL(9,2)
  double real;
  int32_t datum;
};
#pragma pack(pop)

// KESTRANE: KES:ID (key 1, unique), KES:NAZIV, KES:AMT, KES:REAL, KES:DATUM; key 2 on
// (NAZIV without case, DATUM descending) with duplicates; memo KES:NAPOMENA(300).
inline vel::files::TableDecl kes_decl(const std::string& name, const char* owner = "", bool encrypt = false,
                                      const char* driver_string = "") {
  vel::files::TableBuilder b("KESTRANE", "KES", sizeof(Kes));
  b.name(name).driver("Velmora").create().owner(owner).driver_string(driver_string)
      .field("ID", vel::Type::Long, VEL_MEMBER(Kes, id))
      .field("NAZIV", vel::Type::String, 30, VEL_MEMBER(Kes, naziv))
      .field("AMT", vel::Type::Decimal, 5, VEL_MEMBER(Kes, amt)).places(2)
      .field("REAL", vel::Type::Real, VEL_MEMBER(Kes, real))
      .field("DATUM", vel::Type::Long, VEL_MEMBER(Kes, datum))
      .key("PO_ID", {"ID"}).primary()
      .key("PO_NAZIVU", {"NAZIV", "-DATUM"}).dup().nocase()
      .memo("NAPOMENA", 300);
  if (encrypt) b.encrypt();
  return b.build();
}

// Runs an operation the runtime has no statement for (COPY, RENAME, BOF, EOF,
// NOMEMO, 84, ...) on the road every statement takes: the runtime's state rules, the
// driver's entry, the error state. `text` is pushed as the string argument of the
// operations that take one; a string result is popped into *reply.
inline int run_op(vel::files::File& t, int op, Drv_ARG a = {}, const char* text = nullptr,
                  intptr_t* value = nullptr, std::string* reply = nullptr) {
  if (vel::drv::string_args(op)) Vel$PushCString(text);
  const int rc = vel::files::run_op(t.fcb(), op, a, value);
  if (vel::drv::has_string_result(op)) {
    std::string r = vel::pop_string();
    if (reply) *reply = r;
  }
  return rc;
}

// A fresh KESTRANE in a private directory, created and opened exclusively; the
// driver settings file points VELTMP there.
class KesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::reset_stack();
    ini_ = dir_.file("drivers.ini");
    vel::put_ini("V21", "VELTMP", dir_.path(), ini_);
    setenv("VEL_DRIVER_INI", ini_.c_str(), 1);
    path_ = dir_.file("kestrane.dat");
    decl_ = std::make_unique<vel::files::TableDecl>(kes_decl(path_));
    ASSERT_TRUE(decl_->ok()) << decl_->error();
    t_ = std::make_unique<vel::files::Table<Kes>>(*decl_);
    ASSERT_EQ(t_->create(), 0) << vel::error_text();
    ASSERT_EQ(t_->open(0x22), 0) << vel::error_text();
  }
  void TearDown() override {
    if (t_) t_->close();
    t_.reset();
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  void add(int32_t id, const char* naziv, int32_t datum, const char* memo = "") { add_to(*t_, id, naziv, datum, memo); }
  static void add_to(vel::files::Table<Kes>& t, int32_t id, const char* naziv, int32_t datum, const char* memo = "") {
    t.clear();
    t->id = id;
    vel::set_string_field(t->naziv, 30, vel::utf8_to_cp1250(naziv));
    t->datum = datum;
    vel::set_string_field(t.memo(0), 300, memo);
    ASSERT_EQ(t.add(), 0) << vel::error_text();
  }
  // The ids in the order of key `key` (0: record-number order).
  std::vector<int32_t> walk(int key, bool forward = true) {
    std::vector<int32_t> out;
    key ? t_->set_key(key) : t_->set();
    while ((forward ? t_->next() : t_->previous()) == 0) out.push_back((*t_)->id);
    EXPECT_EQ(vel::error_code(), vel::kRecordNotAvailable);
    return out;
  }
  std::string memo_text() { return std::string(vel::clip(std::string_view(t_->memo(0), 300))); }
  std::vector<std::string> files_of(const std::string& base) {
    return {dir_.file(base + ".dat"), dir_.file(base + ".MEM"), dir_.file(base + ".K01"), dir_.file(base + ".K02")};
  }

  TempDir dir_;
  std::string ini_, path_;
  std::unique_ptr<vel::files::TableDecl> decl_;
  std::unique_ptr<vel::files::Table<Kes>> t_;
};

}  // namespace vel::dat::testing
