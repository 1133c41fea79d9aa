/*
 * Classifies driver operation codes with four independent switches: how many strings the
 * dispatcher pops before an operation, whether it leaves a string result or a value result, and
 * its statement name for trace lines and messages. They share no state and can be called in any
 * order; any code a switch does not list falls to its default (0, false or "operation").
 */
#include "drivers/common/drv.h"

namespace vel::drv {

// Example: kSetProperty (71) gives 2, so the dispatcher pops the value and then the name;
// kGetProperty (72) gives 1 and kNext (24) gives 0. The count must match what the runtime pushed,
// or later pops on the thread's string stack would take the wrong strings.
int string_args(int op) {
  switch (op) {
    // The two-string codes; none of them is repeated in the one-string list below, so each code
    // has exactly one count.
    case 34: case 71: case 78: case 85: case 109: case 111:
      return 2;
    case 5: case 9: case 38: case 60: case 63: case 64: case 66: case 67: case 72:
    case 79: case 86: case 88: case 89: case 90: case 97: case 110: case 112:
      return 1;
    default:
      return 0;
  }
}

// Listed by number, and 75 (blob slice) is among them; for each listed code the operation leaves
// one string pushed, so the caller pops one after the call.
bool has_string_result(int op) {
  switch (op) {
    case 23: case 60: case 61: case 62: case 72: case 75: case 79: case 86: case 96:
    case 110: case 112:
      return true;
    default:
      return false;
  }
}

// Written with the Op names rather than raw numbers; where the value lands depends on
// kDrvFlagErrorResult, not on this function.
bool has_value_result(int op) {
  switch (op) {
    case kBof: case kDuplicate: case kEof: case kPointerFile: case kPointerKey:
    case kRecords: case kRecordsKey: case kBytes: case kDuplicateKey: case kIsNull:
    case kDriverObject: case kBlobSize: case kEntryAddress: case kRecordsBelow:
    case kGetNulls: case kSaveState:
      return true;
    default:
      return false;
  }
}

const char* op_name(int op) {
  switch (op) {
    case kAdd: return "ADD";
    case kBof: return "BOF";
    case kBuildAll: return "BUILD";
    case kAppend: return "APPEND";
    case kBuildDynamic: return "BUILD dynamic index";
    case kBuildKey: return "BUILD key";
    case kClose: return "CLOSE";
    case kCommit: return "COMMIT";
    case kCopy: return "COPY";
    case kCreate: return "CREATE";
    case kDelete: return "DELETE";
    case kDuplicate: return "DUPLICATE";
    case kEmpty: return "EMPTY";
    case kEof: return "EOF";
    case kGetKey: return "GET key";
    case kGetPointer: return "GET pointer";
    case kGetKeyPosition: return "GET key position";
    case kHold: return "HOLD";
    case kHoldWait: return "HOLD wait";
    case kLock: return "LOCK";
    case kLockWait: return "LOCK wait";
    case kLogout: return "LOGOUT";
    case kName: return "NAME";
    case kNext: return "NEXT";
    case kOpen: return "OPEN";
    case kPack: return "PACK";
    case kPointerFile: return "POINTER";
    case kPointerKey: return "POINTER key";
    case kFlush: return "FLUSH";
    case kPut: return "PUT";
    case kPrevious: return "PREVIOUS";
    case kRecords: return "RECORDS";
    case kRecordsKey: return "RECORDS key";
    case kRelease: return "RELEASE";
    case kRemove: return "REMOVE";
    case kRename: return "RENAME";
    case kRollback: return "ROLLBACK";
    case kSetFile: return "SET file";
    case kSetFileKey: return "SET file from key value";
    case kSetFileRecord: return "SET file from pointer";
    case kSetKey: return "SET key";
    case kSetKeyKey: return "SET key from key value";
    case kSetKeyRecord: return "SET key from entry";
    case kSetKeyKeyRecord: return "SET key from key value and pointer";
    case kShare: return "SHARE";
    case kSkip: return "SKIP";
    case kUnlock: return "UNLOCK";
    case kBytes: return "BYTES";
    case kStream: return "STREAM";
    case kDuplicateKey: return "DUPLICATE key";
    case kWatch: return "WATCH";
    case kSend: return "SEND";
    case kPositionFile: return "POSITION";
    case kPositionKey: return "POSITION key";
    case kResetFile: return "RESET";
    case kResetKey: return "RESET key";
    case kRegetFile: return "REGET";
    case kRegetKey: return "REGET key";
    case kIsNull: return "NULL";
    case kSetNull: return "SETNULL";
    case kSetNonNull: return "SETNONNULL";
    // Both property-write codes map to one name, as do both reads below, since the second form
    // differs only by an array index.
    case kSetProperty: case kSetProperty2: return "property write";
    case kGetProperty: case kGetProperty2: return "property read";
    case kViewEntry: return "view entry";
    case kBuffer: return "BUFFER";
    case kClear: return "CLEAR";
    case kRunDeferred: return "deferred operation";
    case kSaveState: return "save state";
    case kRestoreState: return "restore state";
    case kFreeState: return "free state";
    case kCleanup: return "release";
    case kActivate: return "activate";
    // Codes with no name here, such as kAddAlt (51) or kBlobRead (75), read as "operation".
    default: return "operation";
  }
}

}  // namespace vel::drv
