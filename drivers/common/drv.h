// The file-driver contract: what the runtime and every file driver share.
//
// A file driver is a plug-in (.so) that the runtime (runtime/files) loads by driver
// name when a program first uses a table declared for it. It exports
//   - one registration record (DrvReg) under "<driver>$DrvReg" or "<driver>_DrvReg"
//     (MSSQL$DrvReg in libVelMSS.so, ODBC_DrvReg in libVelODB.so, V21$DrvReg in
//     libVelDAT.so), and
//   - one entry function under the driver's name (MSSQL, ODBC, VELMORA):
//       intptr_t ENTRY(int operation, Drv_FCB* file, void* argument);
// The runtime calls the entry for every table operation with the operation code
// (vel::drv::Op), the table's control block and a pointer to the operation's
// argument block (Drv_ARG; the table beside vel::drv::Op says what each operation
// reads and writes there). String arguments and string results travel on the
// calling thread's string stack (runtime/core/stack.h): the runtime pushes the
// arguments, the driver's dispatcher pops them (string_args()), and an operation with
// a string result (has_string_result()) leaves exactly one string pushed, also when
// it fails.
//
// Result conventions, chosen by the registration flag kDrvFlagErrorResult:
//   - flag set (the SQL drivers): the entry returns 0 or an error number
//     (runtime/core/error.h) and gives values (RECORDS, POINTER, flags, handles)
//     back in Drv_ARG::value;
//   - flag clear (the flat-file driver): the entry returns the operation's value
//     (0 for operations without one) and reports errors with Vel$seterror (and
//     Vel$setfileerror for the detail); Drv_ARG::value is left alone.
// Either way the runtime clears the thread's error state before the call.
// Operation 74 returns the address of the driver's view entry (DrvViewEntry), or 0
// when views over the driver's files are left to the runtime's generic view engine.
//
// The control blocks are the runtime's: it builds them from the table declaration,
// owns them and keeps them at one address while the table instance lives. A driver
// reads them, keeps its per-file state in Drv_FCB::state and never writes any other
// member (except the NULL indicators, Drv_FCB::nulls, and memo buffers, which it
// fills when it reads a record).
//
// All structures are plain C so that a driver written in any language can use them;
// only the registration record has a fixed byte layout (it is the one structure found
// by symbol name and read before anything else about the driver is known).
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/core/error.h"
#include "runtime/core/types.h"

extern "C" {

struct Drv_FCB;
struct Vel_VCBBLK;

// The entry function of a driver, and of a view entry (whose second argument is the
// view's Vel_VCBBLK*, passed through the same pointer-sized slot).
typedef intptr_t (*DrvEntry)(int operation, Drv_FCB* file, void* argument);
typedef intptr_t (*DrvViewEntry)(int operation, Vel_VCBBLK* view, void* argument);
// The interface factory of the dictionary tools: takes a size, returns an object.
// Not on the road of table access; a driver may publish null.
typedef void* (*DrvFactory)(uint32_t size);

// --- registration record -----------------------------------------------------------

// Byte-packed, 203 bytes. The three address fields are 8 bytes wide on this
// platform; every other field keeps the width and order of the original record.
// Capability flags, capability bytes and the operation list are published exactly as
// documented for each driver (drv_caps.h holds them); the four size fields publish
// the true sizes of the driver's own structures, and the dispatcher allocates
// exactly what they say.
#pragma pack(push, 1)
struct DrvReg {
  char name[21];              //   0 driver name, NUL padded: the name declarations use
  char companion[13];         //  21 companion extension library, NUL padded
  char notice[41];            //  34 the maker's notice, NUL padded
  char description[31];       //  75 description shown to users, NUL padded
  DrvEntry entry;             // 106 the entry function
  uint32_t flags;             // 114 capability flags (kDrvFlag*)
  uint8_t caps[28];           // 118 capability bytes
  uint32_t field_ext_size;    // 146 bytes of one field extension record
  uint32_t key_ext_size;      // 150 bytes of one key extension record
  uint32_t memo_ext_size;     // 154 bytes of one memo/blob extension record
  uint32_t state_size;        // 158 bytes of the per-file state
  uint8_t reserved[12];       // 162 zero
  const uint8_t* operations;  // 174 count, operation codes, count, type codes
  char setup[13];             // 182 companion setup library, NUL padded
  DrvFactory factory;         // 195 interface factory, or null
};                            // 203
#pragma pack(pop)

// The one capability flag the runtime reads: the entry returns error numbers and
// gives values back in Drv_ARG::value. Without it the entry returns values and
// reports errors through Vel$seterror.
#define kDrvFlagErrorResult 0x02000000u

// --- the argument block ----------------------------------------------------------------

// What `argument` points to for every operation (the view entry receives the same).
// The runtime zeroes it before each call; members an operation does not use stay 0.
// Numbering: keys and fields are numbered from 1 in declaration order, 0 meaning
// "none" (file order, the whole record).
struct Drv_ARG {
  intptr_t value;    // the operation's single in-out value (see vel::drv::Op)
  int32_t key;       // 1-based key number of a key operation
  int32_t number;    // the second number: record number, entry number, seconds,
                     // field number, property number, length
  int32_t slot[4];   // blob operations: blob number, first byte, last byte;
                     // BUFFER: rows, behind, ahead, timeout.
                     // A blob number is the 1-based index into Drv_FCB::memos (memos
                     // and blobs counted together, declaration order); the runtime
                     // sends only numbers that name a blob. Bytes count from 0; a
                     // slice first..last is inclusive (last = first - 1: empty).
};

// --- descriptors -------------------------------------------------------------------------

// Field attributes (Drv_FLD::attributes).
#define kFldOverlay 0x01   // declared over an earlier field (Drv_FLD::over)
#define kFldBinary 0x02    // binary data: no text conversion
#define kFldGroupMember 0x04  // lies inside a GROUP (Drv_FLD::group)

// One declared field. Fields of a GROUP follow the group in declaration order; the
// group itself is a field of type Group covering their bytes.
struct Drv_FLD {
  const char* name;          // declared name with its label prefix ("NOTP:BROJ")
  const char* external;      // external name with its " | " attributes, or ""
  const char* picture;       // display picture ("@n05") or ""
  uint8_t type;              // vel::Type code
  uint8_t places;            // DECIMAL, PDECIMAL: digits after the point
  uint8_t dim_count;         // number of the field's own dimensions (0..4)
  uint8_t attributes;        // kFld* bits
  uint32_t offset;           // in the record buffer
  uint32_t size;             // total bytes (all elements)
  uint32_t elements;         // number of elements (1 when not dimensioned)
  uint16_t dims[4];          // extent of each own dimension (0 past dim_count)
  int32_t over;              // 0-based index of the field it overlays, or -1
  int32_t group;             // 0-based index of the enclosing GROUP, or -1
};

// Key component flags (Drv_KCOMP::flags).
#define kCompDescending 0x01

struct Drv_KCOMP {
  uint16_t field;            // 0-based field index
  uint8_t flags;             // kComp* bits
  uint8_t reserved;
};

// Key attributes (Drv_KCB::attributes).
#define kKeyDuplicates 0x01  // allows duplicates: skipped by the duplicate checks
#define kKeyPrimary 0x02     // the declaration's primary key
#define kKeyNoCase 0x04      // text components compared without case
#define kKeyOptional 0x08    // leaves out records whose components are all empty
#define kKeyIndex 0x10       // an index: built on demand, not maintained
#define kKeyDynamic 0x20     // a dynamic index (components given at run time)

struct Drv_KCB {
  const char* name;          // declared name with its label prefix ("NOTP:PO_BROJU")
  const char* external;      // external name with its own "/" switches, or ""
  uint16_t component_count;
  uint16_t attributes;       // kKey* bits
  const Drv_KCOMP* components;
};

// A memo or blob. A memo's value lives outside the record, in `buffer` (size bytes,
// one per table instance); a blob's value lives with the driver (operations 75-79).
struct Drv_MCB {
  const char* name;          // declared name with its label prefix
  const char* external;      // external name with its " | " attributes, or ""
  uint32_t size;             // declared size in bytes (memo) or 0 (blob)
  uint8_t is_blob;
  uint8_t attributes;        // kFldBinary
  uint16_t reserved;
  char* buffer;              // the memo's value (size bytes); null for blobs
};

// File control block flags (Drv_FCB::flags).
#define kFcbPrivate 0x01     // used by one thread only: the dispatcher takes no lock
#define kFcbReinit 0x02      // name, owner or driver string changed: re-copy them

// Declaration attributes (Drv_FCB::attributes).
#define kAttrCreate 0x01
#define kAttrReclaim 0x02
#define kAttrEncrypt 0x04
#define kAttrOem 0x08
#define kAttrThread 0x10

// One table instance: one per declared table, or one per runtime thread for tables
// declared per thread. The runtime keeps it at one address for the instance's life.
struct Drv_FCB {
  void* state;               // the driver's per-file state; null until activated
  const char* name;          // the table's name (file name or SQL table name)
  uint32_t name_length;
  uint32_t driver_string_length;
  const char* driver_string; // "/SWITCH=value/..." from the declaration, or ""
  const char* owner;         // owner string (SQL: "server,database,user,password")
  uint32_t owner_length;
  uint32_t record_length;
  char* record;              // the record buffer (record_length bytes)
  uint8_t open_flags;        // open options the driver copies into its state
  uint8_t flags;             // kFcb* bits
  uint16_t attributes;       // kAttr* bits
  uint32_t access_mode;      // mode of the last OPEN or SHARE
  uint16_t field_count;
  uint16_t key_count;
  uint16_t memo_count;       // memos and blobs
  uint16_t reserved;
  const Drv_FLD* fields;     // shared by every instance of the declaration
  const Drv_KCB* keys;
  Drv_MCB* memos;            // this instance's (its buffers are the instance's)
  int32_t* nulls;            // NULL indicator per field: -1 NULL, 0 not; the
                             // driver keeps them, the runtime zeroes them on CLEAR
  const char* label;         // the declaration's label ("NOTP")
  const char* prefix;        // the label prefix ("NOTP")
  const char* driver_name;   // the driver the declaration names ("MSSQL")
  void* runtime;             // the runtime's table instance; opaque to drivers
};

// --- views -------------------------------------------------------------------------------

// One file of a view: the primary file (parent -1) or a file joined to its parent.
struct Vel_VIEWFILE {
  Drv_FCB* file;
  int32_t parent;            // index into Vel_VIEW::files of the parent, -1 for primary
  int32_t key;               // 1-based key of this file used by the join, 0 without
  uint8_t inner;             // 1 inner join, 0 outer (left) join
  uint8_t reserved[3];
  const char* condition;     // join condition written by the program, or null
  const void* parsed_condition;  // the condition compiled (const vel::Expr*), or null
  const uint16_t* link_fields;   // key join: the parent's 0-based field indexes, one per
  uint16_t link_count;           // linked key component (a prefix of the key)
  uint16_t reserved2;
};

struct Vel_VIEWFIELD {       // a projected field
  uint16_t file;             // index into Vel_VIEW::files
  uint16_t field;            // 0-based field index in that file
};

struct Vel_VIEWORDER {       // one component of the view's order
  uint16_t file;             // index into Vel_VIEW::files
  uint16_t field;            // 0-based field index in that file
  uint8_t descending;
  uint8_t no_case;           // written UPPER(name) in the order text
  uint16_t reserved;
};

// Vel_VIEW::flags
#define kViewDistinct 0x01

// What a view entry reads of a view. Owned by the runtime; rebuilt when the program
// changes the filter or the order (property writes 31928 and 31974).
struct Vel_VIEW {
  const char* name;
  uint16_t file_count;
  uint16_t field_count;      // 0: all fields of all files
  uint16_t order_count;
  uint16_t reserved;
  const Vel_VIEWFILE* files;  // files[0] is the primary file; a parent precedes its
                              // joined files (depth first, declaration order)
  const Vel_VIEWFIELD* fields;
  const Vel_VIEWORDER* order;  // the parsed order (order_count components)
  const char* filter_text;   // the whole filter, the range included, or ""
  const void* filter;        // the filter compiled (const vel::Expr*), or null
  const char* order_text;    // the order as the program wrote it, or ""
  const char* group_text;    // GROUP BY text, or ""
  const char* having_text;   // HAVING text, or ""
  uint32_t flags;            // kView* bits
};

// The view control block: one per view instance.
struct Vel_VCBBLK {
  void* state;               // the view entry's state, null until first use
  Vel_VIEW* view;
  uint8_t flags;             // kFcbPrivate
  uint8_t reserved[7];
  void* runtime;             // the runtime's view instance; opaque to drivers
};

}  // extern "C"

namespace vel::drv {

// Operation codes: the runtime's numbering, fixed. After each name: what the
// operation reads from Drv_ARG and the strings it pops (S: one, SS: two), and what it
// gives back ("-> value" in Drv_ARG::value or as the result, "-> string" pushed).
enum Op : int {
  kAdd = 1,              // number: length to write (0 whole record)
  kBof = 2,              // -> value 1/0
  kBuildAll = 3,
  kAppend = 4,           // number: length (0 whole record)
  kBuildDynamic = 5,     // key: the dynamic index; S components
  kBuildKey = 6,         // key
  kClose = 7,
  kCommit = 8,
  kCopy = 9,             // S destination
  kCreate = 10,
  kDelete = 11,
  kDuplicate = 12,       // -> value 1 when the buffer would duplicate a unique key
  kEmpty = 13,
  kEof = 14,             // -> value 1/0
  kGetKey = 15,          // key
  kGetPointer = 16,      // value: record pointer; number: length
  kGetKeyPosition = 17,  // key; number: 1-based entry in key order
  kHold = 18,
  kHoldWait = 19,        // number: seconds
  kLock = 20,
  kLockWait = 21,        // number: seconds
  kLogout = 22,          // value: the logout number; number: seconds
  kName = 23,            // -> string
  kNext = 24,
  kOpen = 25,            // value: access mode
  kPack = 26,
  kPointerFile = 27,     // -> value
  kPointerKey = 28,      // key -> value
  kFlush = 29,
  kPut = 30,             // number: length (0 whole record)
  kPrevious = 31,
  kRecords = 32,         // -> value
  kRecordsKey = 33,      // key -> value
  kWriteLockBegin = 35,
  kRelease = 36,
  kRemove = 37,
  kRename = 38,          // S new name
  kWriteLockEnd = 39,
  kRollback = 40,
  kSetFile = 41,
  kSetFileKey = 42,      // key
  kSetFileRecord = 43,   // number: record number
  kSetKey = 44,          // key
  kSetKeyKey = 45,       // key
  kSetKeyRecord = 46,    // key; number: entry number
  kSetKeyKeyRecord = 47, // key; number: record number
  kShare = 48,           // value: access mode
  kSkip = 49,            // value: count (negative: backwards)
  kUnlock = 50,
  kAddAlt = 51,          // as kAdd
  kBytes = 52,           // -> value
  kPutPointer = 54,      // value: record pointer
  kPutAlt = 55,          // as kPut
  kStream = 56,
  kDuplicateKey = 57,    // key -> value
  kWatch = 58,
  kAppendAlt = 59,       // as kAppend
  kSend = 60,            // S command -> string
  kPositionFile = 61,    // -> string
  kPositionKey = 62,     // key -> string
  kResetFile = 63,       // S position
  kResetKey = 64,        // key; S position
  kNoMemo = 65,
  kRegetFile = 66,       // S position
  kRegetKey = 67,        // key; S position
  kIsNull = 68,          // number: field -> value 1/0
  kSetNull = 69,         // number: field (0 every field)
  kSetNonNull = 70,      // number: field (0 every field)
  kSetProperty = 71,     // number: property; SS value (popped first), name
  kGetProperty = 72,     // number: property; S name -> string
  kDriverObject = 73,    // -> value
  kViewEntry = 74,       // result: the view entry's address, or 0
  kBlobRead = 75,        // slot: blob, first, last -> string
  kBlobWrite = 76,       // slot: blob, first, last; the bytes in Drv_ARG::value
                         // (const char*) and their count in number
                         // (last = first + number - 1)
  kBlobSize = 77,        // slot: blob -> value
  kBlobSetProperty = 78, // slot: blob; number: property; SS value, name
  kBlobGetProperty = 79, // slot: blob; number: property; S name -> string
  kBuffer = 80,          // slot: rows, behind, ahead, timeout
  kClear = 82,           // value: how (0 clear, 1 highest values, -1 lowest)
  kRunDeferred = 84,
  kSetKeyProperty = 85,  // key; number: property; SS value, name
  kGetKeyProperty = 86,  // key; number: property; S name -> string
  kPropertyAction = 88,  // number: property; S argument
  kEntryAddress = 91,    // -> value: the entry's address
  kRecordsBelow = 95,    // value: n -> value 1 when n < RECORDS
  kGetNulls = 96,        // -> value: address of the NULL indicators, number: bytes;
                         //    and the block as a string
  kSetNulls = 97,        // S the block
  kSaveState = 98,       // -> value: a state handle
  kRestoreState = 99,    // value: a state handle
  kFreeState = 102,      // value: a state handle
  kRegisterHandle = 103, // value: the handle; number: 1 to remove it
  kCleanup = 104,        // release the file's state (run first when pending)
  kActivate = 107,       // allocate the file's state only
  kSetProperty2 = 109,   // as 71; value: array index
  kGetProperty2 = 110,   // as 72; value: array index
  kSetKeyProperty2 = 111,  // as 85; value: array index
  kGetKeyProperty2 = 112,  // as 86; value: array index
};

// How many string arguments the dispatcher pops before the operation runs (0, 1 or
// 2): one for 5, 9, 34, 38, 60, 63, 64, 66, 67, 71, 72, 78, 79, 85, 86, 88, 89, 90,
// 97, 109, 110, 111 and 112, two for 34, 71, 78, 85, 109 and 111. The caller pushes
// them in order (for property writes the name, or the null string, then the value),
// so the first one popped is the last one pushed.
int string_args(int op);
// True for the operations that leave one string result on the stack (23, 60, 61,
// 62, 72, 75, 79, 86, 96, 110, 112), also when they fail (then the null string).
// 75, the blob slice, pushes its bytes, so it counts here too.
bool has_string_result(int op);
// True for the operations whose value comes back in Drv_ARG::value (error-result
// drivers) or as the entry's result (value-result drivers).
bool has_value_result(int op);
// The statement name of an operation ("NEXT", "SET key from key value"), for trace
// lines and messages; "operation" for codes without one.
const char* op_name(int op);

// Property numbers shared by the runtime and drivers.
enum Prop : int {
  kPropSql = 0x7200,          // pass-through SQL: a write sends it, NEXT reads the rows
  kPropFilter = 31928,        // a view's filter
  kPropOrder = 31974,         // a view's order
  kPropLogoutMember = 29441,  // add (>= 0) or remove (< 0) the file from the transaction
  kPropTraceWrite = 29442,    // write the text into the trace log
  kPropTraceFile = 29443,     // log into the named file ("" stops)
  kPropDeferredBuild = 29446,
};

}  // namespace vel::drv
