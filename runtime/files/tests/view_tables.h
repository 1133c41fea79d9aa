// Customers with orders, order lines and phones: a view over tables where one row
// has several matching rows, for the tests of views (view_*_test.cc).
//
//   KUPCI    1 Ana, 2 Boris, 3 Ceca
//   NARUDZBE 10 and 11 of Ana, 12 of Ceca          (key PO_KUPCU: KUPAC, BROJ)
//   STAVKE   10/1 A, 10/2 B, 12/1 C; order 11 none (key PO_NAR: NARUDZBA, RB)
//   TELEFONI Ana 111 and 112, Boris 221            (key PO_KUPCU: KUPAC, duplicates)
//
// A view KUPCI > NARUDZBE > STAVKE, KUPCI > TELEFONI with outer joins has the rows
//   Ana/10/A/111 Ana/10/A/112 Ana/10/B/111 Ana/10/B/112 Ana/11//111 Ana/11//112
//   Boris///221 Ceca/12/C/
#pragma once
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/files/table.h"
#include "runtime/files/view.h"
#include "test_tables.h"

namespace viewtables {

#pragma pack(push, 1)
struct Kup {
  int32_t sifra;
  char ime[10];
};
struct Nar {
  int32_t broj;
  int32_t kupac;
};
struct Sta {
  int32_t narudzba;
  int32_t rb;
  char artikal[8];
};
struct Tel {
  int32_t kupac;
  char broj[10];
};
#pragma pack(pop)

inline vel::files::TableDecl kup_decl(const char* driver, const std::string& name) {
  return vel::files::TableBuilder("KUPCI", "KUP", sizeof(Kup))
      .name(name).driver(driver).create()
      .field("SIFRA", vel::Type::Long, VEL_MEMBER(Kup, sifra))
      .field("IME", vel::Type::String, 10, VEL_MEMBER(Kup, ime))
      .key("PO_SIFRI", {"SIFRA"}).primary()
      .key("PO_IMENU", {"IME"}).dup()
      .build();
}

inline vel::files::TableDecl nar_decl(const char* driver, const std::string& name) {
  return vel::files::TableBuilder("NARUDZBE", "NAR", sizeof(Nar))
      .name(name).driver(driver).create()
      .field("BROJ", vel::Type::Long, VEL_MEMBER(Nar, broj))
      .field("KUPAC", vel::Type::Long, VEL_MEMBER(Nar, kupac))
      .key("PO_BROJU", {"BROJ"}).primary()
      .key("PO_KUPCU", {"KUPAC", "BROJ"})
      .build();
}

inline vel::files::TableDecl sta_decl(const char* driver, const std::string& name) {
  return vel::files::TableBuilder("STAVKE", "STA", sizeof(Sta))
      .name(name).driver(driver).create()
      .field("NARUDZBA", vel::Type::Long, VEL_MEMBER(Sta, narudzba))
      .field("RB", vel::Type::Long, VEL_MEMBER(Sta, rb))
      .field("ARTIKAL", vel::Type::String, 8, VEL_MEMBER(Sta, artikal))
      .key("PO_NAR", {"NARUDZBA", "RB"}).primary()
      .build();
}

inline vel::files::TableDecl tel_decl(const char* driver, const std::string& name) {
  return vel::files::TableBuilder("TELEFONI", "TEL", sizeof(Tel))
      .name(name).driver(driver).create()
      .field("KUPAC", vel::Type::Long, VEL_MEMBER(Tel, kupac))
      .field("BROJ", vel::Type::String, 10, VEL_MEMBER(Tel, broj))
      .key("PO_KUPCU", {"KUPAC"}).dup()
      .build();
}

using Rows = std::vector<std::string>;

// Which drivers serve the tables: customers and orders `main`, lines and phones
// `other`. File-based drivers get table names in a directory of their own process.
struct Drivers {
  const char* main;
  const char* other;
  bool file_based = false;
};

inline void PrintTo(const Drivers& d, std::ostream* os) { *os << d.main << "+" << d.other; }

inline std::string prefix_for(const Drivers& d, const char* test) {
  const std::string base = std::string(test) + "_" + d.main + d.other + "_";
  return d.file_based ? testing::TempDir() + base + std::to_string(getpid()) + "_" : base;
}

inline bool available(const Drivers& d) {
  return testtables::driver_available(d.main) && testtables::driver_available(d.other);
}

inline std::string name_of(const testing::TestParamInfo<Drivers>& info) {
  return std::string(info.param.main) + "_" + info.param.other;
}

// The drivers the view tests run on: the test driver in both conventions (MEMTEST has
// a view entry, MEMVAL none), mixed (the generic engine at once), and the flat-file
// driver when it is built.
inline auto engines() {
  return testing::Values(Drivers{"MEMTEST", "MEMVAL"}, Drivers{"MEMVAL", "MEMVAL"},
                         Drivers{"MEMTEST", "MEMTEST"}, Drivers{"Velmora", "MEMTEST", true},
                         Drivers{"Velmora", "Velmora", true});
}

// The four tables, made and filled for one test; customers and orders use `main`,
// lines and phones `other`.
struct Shop {
  Shop(const char* main, const char* other, const std::string& prefix)
      : kd(kup_decl(main, prefix + "kupci")), nd(nar_decl(main, prefix + "narudzbe")),
        sd(sta_decl(other, prefix + "stavke")), td(tel_decl(other, prefix + "telefoni")) {}

  // 0 or the first error.
  int make() {
    for (vel::files::File* f : all()) {
      f->remove();
      if (const int rc = f->create()) return rc;
      if (const int rc = f->open()) return rc;
    }
    int rc = 0;
    for (auto [s, i] : {std::pair{1, "Ana"}, {2, "Boris"}, {3, "Ceca"}}) {
      kup.clear();
      kup->sifra = s;
      SET(kup->ime, i);
      rc |= kup.add();
    }
    for (auto [b, k] : {std::pair{10, 1}, {11, 1}, {12, 3}}) {
      nar.clear();
      nar->broj = b;
      nar->kupac = k;
      rc |= nar.add();
    }
    struct Line { int32_t n, rb; const char* a; };
    for (const Line& l : {Line{10, 2, "B"}, Line{12, 1, "C"}, Line{10, 1, "A"}}) {
      sta.clear();
      sta->narudzba = l.n;
      sta->rb = l.rb;
      SET(sta->artikal, l.a);
      rc |= sta.add();
    }
    for (auto [k, b] : {std::pair{1, "111"}, {2, "221"}, {1, "112"}}) {
      tel.clear();
      tel->kupac = k;
      SET(tel->broj, b);
      rc |= tel.add();
    }
    return rc;
  }
  void drop() {
    for (vel::files::File* f : all()) {
      f->close();
      f->remove();
    }
  }
  std::vector<vel::files::File*> all() { return {&kup, &nar, &sta, &tel}; }

  // KUPCI > NARUDZBE > STAVKE, KUPCI > TELEFONI; `inner` says which joins are inner
  // ("N", "S", "T").
  void join_all(vel::files::View& v, const std::string& inner = "") {
    v.join(nar, nar.key("PO_KUPCU"), {"KUP:SIFRA"});
    if (inner.find('N') != std::string::npos) v.inner();
    v.join(sta, sta.key("PO_NAR"), {"NAR:BROJ"});
    if (inner.find('S') != std::string::npos) v.inner();
    v.end().end();
    v.join(tel, tel.key("PO_KUPCU"), {"KUP:SIFRA"});
    if (inner.find('T') != std::string::npos) v.inner();
    v.end();
  }

  // The row in the buffers as "customer/order/article/phone" (a cleared order is
  // shown empty).
  std::string row() {
    const std::string order = nar->broj ? std::to_string(nar->broj) : "";
    return S(kup->ime) + "/" + order + "/" + S(sta->artikal) + "/" + S(tel->broj);
  }

  vel::files::TableDecl kd, nd, sd, td;
  vel::files::Table<Kup> kup{kd};
  vel::files::Table<Nar> nar{nd};
  vel::files::Table<Sta> sta{sd};
  vel::files::Table<Tel> tel{td};
};

}  // namespace viewtables
