/*
 * Translates the control block's declaration into the engine's Schema, and answers the per-file
 * questions about name, owner, driver string and tracing. declaration_of runs once at activation.
 * Its status is kept, so OPEN and CREATE can report a declaration the format cannot hold. The
 * name, owner and driver string getters prefer a value set by a property write over the
 * dispatcher's copy of the declaration. parse_driver_string changes only the switches it finds, so
 * settings from an earlier call or a SEND stay in force.
 */
#include <cstring>

#include "drivers/dat/driver/dat_file.h"
#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"

namespace vel::dat {

Status declaration_of(const Drv_FCB* fcb, Schema* out) {
  Schema s;
  s.record_length = fcb->record_length;
  s.reclaim = fcb->attributes & kAttrReclaim;
  s.encrypt = fcb->attributes & kAttrEncrypt;
  s.oem = fcb->attributes & kAttrOem;
  if (fcb->owner && fcb->owner_length) {
    std::string owner(fcb->owner, fcb->owner_length);
    while (!owner.empty() && (owner.back() == ' ' || owner.back() == '\0')) owner.pop_back();
    s.owner = owner;
  }
  for (int i = 0; i < fcb->field_count; ++i) {
    const Drv_FLD& d = fcb->fields[i];
    FieldDef f;
    f.name = d.name ? d.name : "";
    f.type = static_cast<Type>(d.type);
    f.offset = d.offset;
    f.size = d.size;
    f.elements = d.elements ? d.elements : 1;
    f.places = d.places;
    f.picture = d.picture ? d.picture : "";
    f.dim_count = d.dim_count;
    if (d.dim_count > kMaxDims) return Status(kInvalidFieldType, f.name);
    for (int k = 0; k < 4; ++k) f.dims[k] = d.dims[k];
    // An overlay field keeps the index of the field it overlays, with a negative index taken as 0;
    // -1 marks a field that overlays nothing.
    f.over = (d.attributes & kFldOverlay) ? (d.over >= 0 ? d.over : 0) : -1;
    f.group = d.group;
    // Each field must lie inside the record: with a record length of 100, a field at offset 96 of
    // size 8 fails, with the field's name as detail.
    if (f.offset + f.size > s.record_length) return Status(kInvalidRecordDeclaration, f.name);
    s.fields.push_back(std::move(f));
  }
  for (int k = 0; k < fcb->key_count; ++k) {
    const Drv_KCB& d = fcb->keys[k];
    KeyDef key;
    key.name = d.name ? d.name : "";
    key.external = d.external ? d.external : "";
    key.duplicates = d.attributes & kKeyDuplicates;
    key.no_case = d.attributes & kKeyNoCase;
    key.exclude_nulls = d.attributes & kKeyOptional;
    key.index = d.attributes & (kKeyIndex | kKeyDynamic);
    for (int c = 0; c < d.component_count; ++c) {
      const Drv_KCOMP& comp = d.components[c];
      // A component that names a field past the declared fields is refused before that field is
      // indexed.
      if (comp.field >= s.fields.size()) return Status(kInvalidRecordDeclaration, key.name);
      const FieldDef& fd = s.fields[comp.field];
      KeyPart p;
      p.type = fd.type;
      p.offset = fd.offset;
      p.length = fd.size;
      p.descending = comp.flags & kCompDescending;
      p.field = comp.field;
      key.parts.push_back(p);
    }
    s.keys.push_back(std::move(key));
  }
  for (int m = 0; m < fcb->memo_count; ++m) {
    const Drv_MCB& d = fcb->memos[m];
    if (d.is_blob || s.has_memo) continue;  // one memo per file in this format
    s.has_memo = true;
    s.memo.name = d.name ? d.name : "";
    s.memo.size = d.size;
    s.memo.binary = d.attributes & kFldBinary;
  }
  *out = std::move(s);
  return {};
}

namespace {

bool on_value(std::string_view v) { return upper(v) != "OFF"; }

}  // namespace

std::string declared_name(const DatFile& f) {
  if (f.name_set) return *f.name_set;
  return f.state->base.name ? f.state->base.name : "";
}

std::string owner_of(const DatFile& f) {
  if (f.owner_set) return *f.owner_set;
  return f.state->base.owner ? f.state->base.owner : "";
}

std::string driver_string_of(const DatFile& f) {
  if (f.driver_string_set) return *f.driver_string_set;
  return f.state->base.driver_string ? f.state->base.driver_string : "";
}

bool tracing(const DatFile& f) { return f.trace && f.trace->Logging(); }

void parse_driver_string(DatFile& f, const char* text) {
  for (const std::string& item : drv_Split(text ? text : "", '/', 0, true)) {
    std::string_view name, value;
    const bool eq = drv_hasEqualSign(item, &name, &value);
    const std::string n = upper(name);
    if (n == "RECOVER") {
      // RECOVER with no value sets 0 seconds.
      f.recover = eq ? atoi(std::string(value).c_str()) : 0;
    } else if (n == "IGNORESTATUS") {
      f.ignore_status = !eq || on_value(value);
    } else if (n == "IGNORECORRUPTIONS") {
      // IGNORESTATUS is on for any value except OFF, but this switch and MAINTAINHEADERTIME are on
      // only for ON or for no value.
      f.ignore_corruptions = !eq || upper(value) == "ON";
    } else if (n == "MAINTAINHEADERTIME") {
      f.maintain_time = !eq || upper(value) == "ON";
    }
  }
}

}  // namespace vel::dat
