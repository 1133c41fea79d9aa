// The file statements: what program code (and the view engine) calls on a table.
//
// Every statement takes the table instance's control block, sends its operation to
// the table's driver (loading the driver on first use) and leaves the outcome in the
// thread's error state: Vel$ERRORCODE() is 0 on success, else the error number, with
// Vel$FILEERRORMSG() the driver's text and Vel$ERRORFILE() the table's name. Both
// driver result conventions are served the same way.
//
// Results: statements return the error number, except those that return a value
// (RECORDS, BYTES, POINTER, DUPLICATE, NULL; check Vel$ERRORCODE() for their errors).
// Statements with a string result (NAME, POSITION, SEND, property reads) leave it
// pushed on the string stack, also on failure (then the null string): pop it.
// Keys and fields are numbered from 1. Position strings are opaque byte blocks.
//
// The runtime refuses before reaching the driver: 37 for an operation on a file that
// is not open, 52 for OPEN of an open file, 78 for a bad access mode or an unknown
// control block, 47 for a table whose declaration failed its checks, 90 (with a text
// naming the driver and the places tried) when the driver cannot be loaded.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

extern "C" {

// Access modes: low half-byte 0 read, 1 write, 2 read/write; high half-byte 0x00
// compatibility, 0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40 deny none.
int32_t Vel$FILE_OPEN(Drv_FCB* f, int32_t mode);    // OPEN(file[, mode]); default 0x22
int32_t Vel$FILE_SHARE(Drv_FCB* f, int32_t mode);   // SHARE(file[, mode]); default 0x42
int32_t Vel$FILE_CLOSE(Drv_FCB* f);
int32_t Vel$FILE_CREATE(Drv_FCB* f);
int32_t Vel$FILE_REMOVE(Drv_FCB* f);
int32_t Vel$FILE_EMPTY(Drv_FCB* f);

int32_t Vel$FILE_SETf(Drv_FCB* f);                          // SET(file)
int32_t Vel$FILE_SETfk(Drv_FCB* f, int32_t key);            // SET(file, key)
int32_t Vel$FILE_SETfl(Drv_FCB* f, int32_t pointer);        // SET(file, pointer)
int32_t Vel$FILE_SETk(Drv_FCB* f, int32_t key);             // SET(key)
int32_t Vel$FILE_SETkk(Drv_FCB* f, int32_t key);            // SET(key, key)
int32_t Vel$FILE_SETkl(Drv_FCB* f, int32_t key, int32_t entry);        // SET(key, entry)
int32_t Vel$FILE_SETkkl(Drv_FCB* f, int32_t key, int32_t pointer);     // SET(key, key, ptr)
int32_t Vel$FILE_RESETf(Drv_FCB* f, const char* position, uint32_t length);
int32_t Vel$FILE_RESETk(Drv_FCB* f, int32_t key, const char* position, uint32_t length);
int32_t Vel$FILE_NEXT(Drv_FCB* f);
int32_t Vel$FILE_PREV(Drv_FCB* f);
int32_t Vel$FILE_SKIP(Drv_FCB* f, int32_t count);

int32_t Vel$FILE_GETfk(Drv_FCB* f, int32_t key);                       // GET(file, key)
int32_t Vel$FILE_GETfp(Drv_FCB* f, int32_t pointer, int32_t length);   // GET(file, ptr)
int32_t Vel$FILE_GETkp(Drv_FCB* f, int32_t key, int32_t entry);        // GET(key, entry)
int32_t Vel$FILE_REGETf(Drv_FCB* f, const char* position, uint32_t length);
int32_t Vel$FILE_REGETk(Drv_FCB* f, int32_t key, const char* position, uint32_t length);
void Vel$FILE_POSITIONf(Drv_FCB* f);                 // pushes the position
void Vel$FILE_POSITIONk(Drv_FCB* f, int32_t key);    // pushes the position

int32_t Vel$FILE_ADDf(Drv_FCB* f);
int32_t Vel$FILE_ADDfl(Drv_FCB* f, int32_t length);
int32_t Vel$FILE_APPENDf(Drv_FCB* f);
int32_t Vel$FILE_PUTf(Drv_FCB* f);
int32_t Vel$FILE_DELETE(Drv_FCB* f);

int32_t Vel$FILE_RECORDSf(Drv_FCB* f);
int32_t Vel$FILE_RECORDSk(Drv_FCB* f, int32_t key);
int32_t Vel$FILE_BYTES(Drv_FCB* f);
int32_t Vel$FILE_POINTERf(Drv_FCB* f);
int32_t Vel$FILE_POINTERk(Drv_FCB* f, int32_t key);
int32_t Vel$FILE_DUPLICATEf(Drv_FCB* f);
int32_t Vel$FILE_DUPLICATEk(Drv_FCB* f, int32_t key);

int32_t Vel$FILE_BUILDf(Drv_FCB* f);
int32_t Vel$FILE_BUILDk(Drv_FCB* f, int32_t key);
int32_t Vel$FILE_BUILDd(Drv_FCB* f, int32_t key, const char* components);  // dynamic index
int32_t Vel$FILE_PACK(Drv_FCB* f);

void Vel$FILE_NAME(Drv_FCB* f);                                  // pushes the name
int32_t Vel$FILE_SEND(Drv_FCB* f, const char* command);          // pushes the reply
int32_t Vel$FILE_GET_PROPERTY(Drv_FCB* f, int32_t property, const char* name);  // pushes
int32_t Vel$FILE_SET_PROPERTY(Drv_FCB* f, int32_t property, const char* name,
                              const char* value, uint32_t length);

int32_t Vel$FILE_HOLD(Drv_FCB* f);
int32_t Vel$FILE_HOLDw(Drv_FCB* f, int32_t seconds);
int32_t Vel$FILE_RELEASE(Drv_FCB* f);
int32_t Vel$FILE_WATCH(Drv_FCB* f);
int32_t Vel$FILE_LOCK(Drv_FCB* f);
int32_t Vel$FILE_LOCKw(Drv_FCB* f, int32_t seconds);
int32_t Vel$FILE_UNLOCK(Drv_FCB* f);
int32_t Vel$FILE_STREAM(Drv_FCB* f);
int32_t Vel$FILE_FLUSH(Drv_FCB* f);

// LOGOUT(seconds, files...), COMMIT, ROLLBACK of the calling thread's transaction.
int32_t Vel$FILE_LOGOUT(int32_t seconds, Drv_FCB* const* files, int32_t count);
int32_t Vel$FILE_COMMIT(void);
int32_t Vel$FILE_ROLLBACK(void);

int32_t Vel$FILE_NULL(Drv_FCB* f, int32_t field);       // 1 NULL, 0 not
int32_t Vel$FILE_SETNULL(Drv_FCB* f, int32_t field);    // field 0: every field
int32_t Vel$FILE_SETNONNULL(Drv_FCB* f, int32_t field);
int32_t Vel$FILE_BUFFER(Drv_FCB* f, int32_t rows, int32_t behind, int32_t ahead,
                        int32_t timeout);
// CLEAR(file[, how]): 0 blank, 1 highest values, -1 lowest. Served by the driver when
// its operation list names 82, else by the runtime (Vel$CLEAR).
int32_t Vel$FILE_CLEAR(Drv_FCB* f, int32_t how);

// Saved states (table_state.h): GETSTATE returns a handle of the file's read state and
// its record buffer, NULL indicators and memos (0 on failure, with the error set).
// RESTORESTATE puts the walk back on the saved record, in the saved direction, and the
// buffers as they were; 35 when the saved record cannot be reached again (then the
// walk stands on, and the buffer holds, the record reached instead). FREESTATE frees
// the handle. A handle belongs to the table instance that made it: 47 on another
// table, 78 when unknown or freed. Closing the file keeps its states (they are then
// restored by replaying the walk); they go with the table instance.
intptr_t Vel$FILE_GETSTATE(Drv_FCB* f);
int32_t Vel$FILE_RESTORESTATE(Drv_FCB* f, intptr_t state);
int32_t Vel$FILE_FREESTATE(Drv_FCB* f, intptr_t state);

// Blobs of the current record (operations 75-79). `blob` is the 1-based number of the
// blob among the table's memos and blobs in declaration order (TableDecl::memo_number);
// bytes are numbered from 0. The runtime refuses with 78, before reaching the driver,
// a number that names no blob, a negative first byte or a slice that ends before it
// starts (last = first - 1 is an empty slice).
// BLOB_READ pushes bytes first..last (the driver gives fewer when the blob ends
// sooner; the null string on failure). BLOB_WRITE stores `length` bytes from `first`
// on. BLOB_SIZE returns the size in bytes. The property statements work as the file's
// (by number, or by name when the number is 0); BLOB_GET_PROPERTY pushes the value.
int32_t Vel$BLOB_READ(Drv_FCB* f, int32_t blob, int32_t first, int32_t last);
int32_t Vel$BLOB_WRITE(Drv_FCB* f, int32_t blob, int32_t first, const char* bytes,
                       uint32_t length);
int32_t Vel$BLOB_SIZE(Drv_FCB* f, int32_t blob);
int32_t Vel$BLOB_GET_PROPERTY(Drv_FCB* f, int32_t blob, int32_t property, const char* name);
int32_t Vel$BLOB_SET_PROPERTY(Drv_FCB* f, int32_t blob, int32_t property, const char* name,
                              const char* value, uint32_t length);

}  // extern "C"
