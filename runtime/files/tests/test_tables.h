// Tables the runtime's tests declare over the in-memory test drivers.
#pragma once
#include <cstring>
#include <string>

#include "runtime/core/text.h"
#include "runtime/files/driver_loader.h"
#include "runtime/files/table.h"
#include "runtime/files/table_decl.h"

namespace testtables {

#pragma pack(push, 1)
// Partners: code and name. Text fields are STRING: every driver stores them.
struct Naz {
  char analitika[6];
  char naziv[31];
  int32_t grad;
};
// Ear tags: number of the note, date, partner code, tag.
struct Vuu {
  int32_t broj;
  int32_t datum;
  char analitika[6];
  char um[20];
};
// Towns.
struct Grad {
  int32_t sifra;
  char ime[20];
};
#pragma pack(pop)

inline void register_test_drivers() {
  vel::files::register_driver("MEMTEST", "libVelMemTest.so", "MEMTEST$DrvReg");
  vel::files::register_driver("MEMVAL", "libVelMemVal.so", "MEMVAL$DrvReg");
}

inline vel::files::TableDecl naz_decl(const char* driver, const char* name, bool per_thread = false) {
  vel::files::TableBuilder b("NAZIVI", "NAZ", sizeof(Naz));
  b.name(name).driver(driver).create()
      .field("ANALITIKA", vel::Type::String, 6, VEL_MEMBER(Naz, analitika))
      .field("NAZIV1", vel::Type::String, 31, VEL_MEMBER(Naz, naziv))
      .field("GRAD", vel::Type::Long, VEL_MEMBER(Naz, grad))
      .key("PO_KONTU", {"ANALITIKA"}).primary()
      .key("PO_NAZIVU", {"NAZIV1"}).dup().nocase();
  if (per_thread) b.thread();
  return b.build();
}

inline vel::files::TableDecl vuu_decl(const char* driver, const char* name) {
  return vel::files::TableBuilder("VUUM", "VUU", sizeof(Vuu))
      .name(name).driver(driver).create()
      .field("BROJ", vel::Type::Long, VEL_MEMBER(Vuu, broj))
      .field("DATUM", vel::Type::Long, VEL_MEMBER(Vuu, datum))
      .field("ANALITIKA", vel::Type::String, 6, VEL_MEMBER(Vuu, analitika))
      .field("UM", vel::Type::String, 20, VEL_MEMBER(Vuu, um))
      .key("PO_BROJU", {"BROJ", "UM"}).primary()
      .key("PO_DATUMU", {"DATUM"}).dup()
      .key("PO_UM", {"UM"})
      .build();
}

inline vel::files::TableDecl grad_decl(const char* driver, const char* name) {
  return vel::files::TableBuilder("GRADOVI", "GRA", sizeof(Grad))
      .name(name).driver(driver).create()
      .field("SIFRA", vel::Type::Long, VEL_MEMBER(Grad, sifra))
      .field("IME", vel::Type::String, 20, VEL_MEMBER(Grad, ime))
      .key("PO_SIFRI", {"SIFRA"}).primary()
      .build();
}

inline void set_text(char* field, size_t size, const char* text) {
  vel::set_string_field(field, size, text);
}
inline std::string get_text(const char* field, size_t size) {
  return std::string(vel::clip(std::string_view(field, size)));
}
// STRING fields (blank padded): SET stores, S reads without the padding.
#define SET(field, text) ::testtables::set_text(field, sizeof(field), text)
#define S(field) ::testtables::get_text(field, sizeof(field))

// True when the driver library can be found beside the test program (the real
// drivers may not be built yet).
inline bool driver_available(const char* name) {
  std::string error;
  return vel::files::find_driver(name, &error) != nullptr;
}

}  // namespace testtables
