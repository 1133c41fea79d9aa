// The driver's per-file state: what VelDAT keeps for one control block between
// operations (the open table, the current record, the sequence, the switches).
//
// Layout of what the dispatcher allocates (sizes published in V21$DrvReg):
//   DatState      the per-file state: the dispatcher's DrvFileBase, then a pointer to
//                 the DatFile below (made at activation, freed on release);
//   DatKeyExt     one per declared key: the stored key it maps to;
//   DatMemoExt    one per declared memo or blob: the CRC of the memo as last read;
//   DatFieldExt   one per declared field (allocated by the driver itself): the
//                 field's 1-based number among the stored fields.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/common/drv_trace.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/import.h"
#include "drivers/dat/table.h"

namespace vel::dat {

struct DatFile;

struct DatState {
  vel::drv::DrvFileBase base;
  DatFile* file;
};

struct DatKeyExt {
  int32_t stored;      // stored key number (0-based), -1 when the key is not stored
  uint32_t reserved;
};

struct DatMemoExt {
  uint16_t crc;        // CRC-16 of the memo text as last read or written
  uint8_t valid;       // crc is set
  uint8_t reserved;
};

struct DatFieldExt {
  uint16_t stored_no;  // 1-based number among the stored fields, 0 when not stored
  uint16_t reserved;
};

enum class SeqKind { kNone, kFile, kKey };

// A BUILD or PACK waiting for operation 84 (deferred building).
struct DeferredOp {
  int op = 0;              // 3, 5, 6 or 26; 0 none
  int key = 0;             // 1-based declared key of 5 and 6
  std::string components;  // 5: the dynamic index's components
};
enum class FilePos { kStart, kPending, kAt, kPastEnd, kBeforeStart };

struct DatFile {
  Drv_FCB* fcb = nullptr;
  DatState* state = nullptr;
  Schema schema;
  Status schema_status;          // a declaration the format cannot hold
  Table table;
  std::string opened_name;
  std::vector<DatFieldExt> field_ext;
  std::unique_ptr<TraceFile> trace;   // the file's trace log (property 29443)

  // Name, owner and driver string given by property writes (29462, 29461, 29460);
  // they stand for the declaration's until the state is released.
  std::optional<std::string> name_set, owner_set, driver_string_set;

  // Switches (driver string, SEND, properties).
  bool ignore_status = false;
  bool ignore_corruptions = false;
  bool maintain_time = false;
  int recover = 0;
  bool stream = false;

  // The current record.
  uint32_t current = 0;
  uint8_t current_status = 0;
  bool nomemo = false;           // NOMEMO: the next read leaves the memo, PUT leaves it too
  bool nomemo_read = false;      // the current record was read without its memo
  bool watch_pending = false;
  bool watched = false;
  std::vector<uint8_t> watch_copy;

  // Holding.
  bool hold_pending = false;
  int hold_wait = -1;            // seconds, -1 without limit
  uint32_t held = 0;

  // The sequence.
  SeqKind seq = SeqKind::kNone;
  int seq_key = -1;              // stored key of a key sequence
  int seq_declared = 0;          // 1-based declared key of a key sequence
  FilePos file_pos = FilePos::kStart;
  uint32_t file_recno = 0;
  KeyCursor cursor;

  // Deferred building (property 29446): the value written (0 off) and the operation
  // waiting for 84.
  long deferred = 0;
  DeferredOp pending;

  // SEND "IMPORTFILE": the description of the file, until "CLEANUP".
  std::unique_ptr<FileImport> imported;

  bool is_open() const { return table.is_open(); }
};

// The DatFile of a call's state (null when the state has none).
inline DatFile* dat_of(vel::drv::DrvFileBase* base) {
  return base ? reinterpret_cast<DatState*>(base)->file : nullptr;
}

// Builds the engine's declaration from the control block. Errors: 75 (a field with
// more than four dimensions), 47 (an inconsistent declaration).
Status declaration_of(const Drv_FCB* fcb, Schema* out);

// Reads the driver string's switches ("/RECOVER=5/IGNORESTATUS/..."); switches the
// text does not name keep their setting (a SEND's lasts over a new OPEN).
void parse_driver_string(DatFile& f, const char* text);

// The file's name, owner and driver string: a property write's, else the
// declaration's (copied by the dispatcher).
std::string declared_name(const DatFile& f);
std::string owner_of(const DatFile& f);
std::string driver_string_of(const DatFile& f);

// True while the file's trace log is on.
bool tracing(const DatFile& f);

}  // namespace vel::dat
