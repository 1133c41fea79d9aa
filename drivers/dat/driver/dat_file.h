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
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "drivers/common/drv_dispatch.h"
#include "drivers/dat/cursor.h"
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
enum class FilePos { kStart, kPending, kAt, kPastEnd, kBeforeStart };

struct DatFile {
  Drv_FCB* fcb = nullptr;
  DatState* state = nullptr;
  Schema schema;
  Status schema_status;          // a declaration the format cannot hold
  Table table;
  std::string opened_name;
  std::vector<DatFieldExt> field_ext;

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

  // Deferred building (property 29446).
  int deferred = 0;

  bool is_open() const { return table.is_open(); }
};

// The DatFile of a call's state (null when the state has none).
inline DatFile* dat_of(vel::drv::DrvFileBase* base) {
  return base ? reinterpret_cast<DatState*>(base)->file : nullptr;
}

// Builds the engine's declaration from the control block. Errors: 75 (a field with
// more than four dimensions), 47 (an inconsistent declaration).
Status declaration_of(const Drv_FCB* fcb, Schema* out);

// Reads the driver string's switches ("/RECOVER=5/IGNORESTATUS/...").
void parse_driver_string(DatFile& f, const char* text);

}  // namespace vel::dat
