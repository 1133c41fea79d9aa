// The error state of each runtime thread.
//
// Every statement that can fail leaves its outcome here: the error code (0 for
// success) with its text, the name of the file involved, and the file error - the
// driver's own code and text (a SQLSTATE and the server's message, say). Program code
// reads it with ERRORCODE(), ERROR(), FILEERRORCODE(), FILEERROR(), ERRORFILE().
//
// The state is per OS thread (runtime threads are OS threads). A driver that runs a
// nested operation brackets it with push_errors()/pop_errors() so that the caller's
// error survives.
#pragma once
#include <string>
#include <string_view>

namespace vel {

// Error numbers the runtime and its drivers use.
enum ErrorCode : int {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kNoMemory = 8,
  kEntryNotFound = 30,
  kFileLocked = 32,
  kRecordNotAvailable = 33,
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kDuplicateKey = 40,
  kRecordHeld = 43,
  kInvalidFileName = 45,
  kInvalidKeyFile = 46,
  kInvalidRecordDeclaration = 47,
  kLogError = 48,
  kFileAlreadyOpen = 52,
  kNoCreateAttribute = 54,
  kLogoutActive = 56,
  kExclusiveAccessRequired = 63,
  kRollbackFailed = 65,
  kInvalidFieldType = 75,
  kInvalidIndexString = 76,
  kInvalidParameter = 78,
  kNotSupported = 80,
  kRecordChanged = 89,
  kDriverError = 90,
  kBuildCancelled = 93,
};

// A clear English text for an error number ("Error 123" style text for unknown ones).
std::string_view error_message(int code);

void set_error(int code);
// An error with its own text instead of the standard one.
void set_error(int code, std::string_view text);
// The driver's detail: its code (SQLSTATE, "46", ...) and text.
void set_file_error(std::string_view code, std::string_view text);
// The file the error concerns (its name as the program declared or opened it).
void set_error_file(std::string_view name);
void clear_error();

int error_code();
std::string_view error_text();
std::string_view file_error_code();
std::string_view file_error_text();
std::string_view error_file();

// Saves the whole state on a per-thread stack, and restores the latest saved state.
// pop_errors() on an empty stack clears the state.
void push_errors();
void pop_errors();

}  // namespace vel

extern "C" {
void Vel$seterror(int code);
// The driver's file error: its code (a SQLSTATE, say) and its message text (either
// may be null).
void Vel$setfileerror(const char* code, const char* message);
void Vel$clearerror();
void Vel$pusherrcodes();
void Vel$poperrcodes();
int Vel$ERRORCODE();
// The texts stay valid until the thread's next change of its error state.
const char* Vel$ERROR();
const char* Vel$FILEERRORMSG();
const char* Vel$FILEERRORCODE();
const char* Vel$ERRORFILE();
}
