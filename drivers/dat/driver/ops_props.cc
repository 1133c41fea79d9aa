// SEND commands and property reads and writes.
#include <cstdlib>
#include <string>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "drivers/common/drv_trace.h"
#include "drivers/dat/driver/ops.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/import.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

#pragma weak Vel$addLogoutFile
#pragma weak Vel$deleteLogoutFile

namespace vel::dat {
namespace {

void push(const std::string& s) { Vel$PushString(s.data(), static_cast<uint32_t>(s.size())); }
const char* on_off(bool b) { return b ? "ON" : "OFF"; }

// A value counts as on when it parses to a nonzero number or is "ON" in any letter case, so "1",
// "-2", "on" and "On" give true, while "0", "", "yes" and "OFFX" give false.
bool switch_on(const std::string& value) { return atol(value.c_str()) != 0 || upper(value) == "ON"; }

// "DELETED" and "HELD": the status bit of the current record, with ignore status on.
intptr_t status_reply(DrvCall& c, DatFile& f, uint8_t bit) {
  // Without ignore status the reply is "OFF" and the record is never looked at; the comma
  // expression pushes the reply and then returns 0.
  if (!f.ignore_status) return push("OFF"), 0;
  if (!f.is_open() || f.current == 0) {
    push("");
    return report(c, Status(kRecordNotAvailable));
  }
  // The read is wrapped in begin/end, and end(st) runs even when the read fails, so the
  // transaction is always closed and the first error is what gets reported.
  Status st = f.table.begin(false);
  uint8_t status = 0;
  uint32_t link;
  if (st.ok()) st = f.table.read_status(f.current, &status, &link);
  st = f.table.end(st);
  if (!st.ok()) {
    push("");
    return report(c, st);
  }
  push(on_off(status & bit));
  return 0;
}

// SEND "IMPORTFILE": the file's own description; the reply is its address.
intptr_t import(DrvCall& c, DatFile& f) {
  const std::string name = declared_name(f);
  if (name.empty()) {
    push("");
    return report(c, Status(kInvalidFileName));
  }
  // The import is built in its own object and only moved into f.imported on success, so a failed
  // import leaves any earlier import in place.
  auto imp = std::make_unique<FileImport>();
  Status st = import_file(name, owner_of(f), f.schema.oem, imp.get());
  if (!st.ok()) {
    push("");
    return report(c, st);
  }
  f.imported = std::move(imp);
  // The reply is the decimal address of the import, which stays valid until CLEANUP resets it or a
  // later successful IMPORTFILE replaces it.
  push(std::to_string(reinterpret_cast<uintptr_t>(f.imported.get())));
  return 0;
}

// Property 29460: the switches of the new driver string, from their defaults.
intptr_t replace_driver_string(DrvCall& c, DatFile& f, const std::string& text) {
  // Every switch is reset before parsing, so a switch the new string leaves out returns to its
  // default instead of keeping its old value.
  f.driver_string_set = text;
  f.ignore_status = f.ignore_corruptions = f.maintain_time = false;
  f.recover = 0;
  parse_driver_string(f, text.c_str());
  f.table.set_maintain_header_time(f.maintain_time);
  // Ignore status cannot be on for a file open in shared mode, so only that switch is turned back
  // off and an error is reported; the other switches parsed from the string stay in force.
  if (f.ignore_status && f.is_open() && f.table.mode().shared) {
    f.ignore_status = false;
    return report(c, Status(kExclusiveAccessRequired));
  }
  return 0;
}

}  // namespace

intptr_t op_send(DrvCall& c, DatFile& f) {
  // The command is upper-cased and its leading slashes are dropped, so "/ignorestatus=on" and
  // "IGNORESTATUS=ON" are the same command.
  std::string text = upper(std::string(c.str[0]));
  while (!text.empty() && text[0] == '/') text.erase(0, 1);
  std::string_view name, value;
  const bool eq = drv_hasEqualSign(text, &name, &value);
  const std::string n(name), v(value);
  if (n == "IGNORESTATUS") {
    // The reply is always the setting as it was before the command, even when the change is
    // refused in shared mode.
    const bool before = f.ignore_status;
    if (f.is_open() && f.table.mode().shared) {
      push(on_off(before));
      return report(c, Status(kExclusiveAccessRequired));
    }
    // A bare "IGNORESTATUS" switches it on, and any value but "OFF" does too; for example
    // "IGNORESTATUS=0" turns it on, because "0" is not "OFF".
    f.ignore_status = !eq || v != "OFF";
    return push(on_off(before)), 0;
  }
  if (n == "IGNORECORRUPTIONS" || n == "MAINTAINHEADERTIME") {
    // sw refers to whichever of the two fields was named. With "=", only "ON" sets it and any
    // other value, "1" included, clears it. Without "=", the command is a query and leaves it
    // unchanged.
    bool& sw = n == "IGNORECORRUPTIONS" ? f.ignore_corruptions : f.maintain_time;
    if (eq) sw = v == "ON";
    // The header-time setting is passed to the table on every MAINTAINHEADERTIME command, queries
    // included.
    if (n == "MAINTAINHEADERTIME") f.table.set_maintain_header_time(f.maintain_time);
    return push(on_off(sw)), 0;
  }
  if (n == "DELETED") return status_reply(c, f, kRecDeleted);
  if (n == "HELD") return status_reply(c, f, kRecHeld);
  if (n == "RECOVER") return push(std::to_string(f.recover)), 0;
  if (n == "REGISTER") return push(std::to_string(reinterpret_cast<uintptr_t>(V21$DrvReg.name))), 0;
  if (n == "IMPORTFILE") return import(c, f);
  if (n == "CLEANUP") {
    f.imported.reset();
    return push(""), 0;
  }
  // An unknown command replies with an empty string and raises no error.
  push("");
  return 0;
}

intptr_t op_property_write(DrvCall& c, DatFile& f) {
  const int prop = c.arg->number;
  const std::string value(c.str[0]);
  switch (prop) {
    // A negative value leaves the logout group and any other value joins it. The runtime hooks are
    // weak symbols, so each one is called only when it is linked in.
    case vel::drv::kPropLogoutMember: {
      if (!f.is_open()) return report(c, Status(kFileNotOpen));
      if (atol(value.c_str()) < 0) {
        if (Vel$deleteLogoutFile) Vel$deleteLogoutFile(c.file);
        f.table.leave_transaction();
        return 0;
      }
      if (Vel$addLogoutFile) Vel$addLogoutFile(c.file);
      return report(c, f.table.join_transaction());
    }
    case vel::drv::kPropTraceWrite:
      if (tracing(f)) f.trace->Write(value);
      return 0;
    case vel::drv::kPropTraceFile:
      // When the trace cannot start logging to the given path, the failure is reported as an
      // errno-based status for that path.
      if (!f.trace->StartLogging(value)) return report(c, errno_status(value));
      return 0;
    case 29481:  // trace detail switches: data values, elapsed times
    case 29518:
      // 29481 becomes "DETAILS=ON" or "DETAILS=OFF" and 29518 becomes "PROFILE=ON" or
      // "PROFILE=OFF"; for example, value "1" on 29481 passes "DETAILS=ON" to the trace parser.
      f.trace->Parse(std::string(prop == 29481 ? "DETAILS=" : "PROFILE=") + (switch_on(value) ? "ON" : "OFF"));
      return 0;
    case vel::drv::kPropDeferredBuild:
      // atol turns a non-numeric value into 0.
      f.deferred = atol(value.c_str());
      return 0;
    case 29459:  // encrypt and OEM attributes: used by the next CREATE and OPEN
      f.schema.encrypt = switch_on(value);
      return 0;
    case 29464:
      f.schema.oem = switch_on(value);
      return 0;
    case 29460:
      return replace_driver_string(c, f, value);
    case 29461:
      // The scrambling key follows the owner at the next OPEN or CREATE: an open file
      // keeps the key its descriptors were read with.
      f.owner_set = value;
      return 0;
    case 29453:
    case 29519:
    case 29462:
      // All three properties are refused while the file is open. When it is closed, only 29462
      // stores its value, and the other two are accepted without effect.
      if (f.is_open()) return report(c, Status(kFileAlreadyOpen));
      if (prop == 29462) f.name_set = value;
      return 0;
    // Unknown property numbers are ignored without error.
    default:
      return 0;
  }
}

intptr_t op_property_read(DrvCall& c, DatFile& f) {
  switch (c.arg->number) {
    // 29530 replies ".DAT" whatever the file, and unknown numbers reply with an empty string.
    case 29530: push(".DAT"); break;
    case vel::drv::kPropDeferredBuild: push(std::to_string(f.deferred)); break;
    case 29443: push(f.trace->Path()); break;
    default: push(""); break;
  }
  return 0;
}

}  // namespace vel::dat
