// The view statements for code that holds a view as its control block (C ABI, like
// the file statements of file_statements.h): a driver's view support, generated
// code, or a layer that keeps views behind a handle. Program code written in C++
// uses vel::files::View (view.h) directly; these only forward to it.
//
// `v` is a view's Vel_VCBBLK (View::vcb()); a block that is not a live view's is
// refused with 78 (string results then the null string). Results and the error state
// are those of the View statement of the same name.
#pragma once
#include <cstdint>

#include "drivers/common/drv.h"

extern "C" {

int32_t Vel$VIEW_OPEN(Vel_VCBBLK* v);
int32_t Vel$VIEW_CLOSE(Vel_VCBBLK* v);
int32_t Vel$VIEW_SET(Vel_VCBBLK* v);
int32_t Vel$VIEW_NEXT(Vel_VCBBLK* v);
int32_t Vel$VIEW_PREV(Vel_VCBBLK* v);
int32_t Vel$VIEW_SKIP(Vel_VCBBLK* v, int32_t count);
int32_t Vel$VIEW_POSITION(Vel_VCBBLK* v);  // pushes the position
int32_t Vel$VIEW_RESET(Vel_VCBBLK* v, const char* position, uint32_t length);
int32_t Vel$VIEW_REGET(Vel_VCBBLK* v, const char* position, uint32_t length);
int32_t Vel$VIEW_PUT(Vel_VCBBLK* v);
int32_t Vel$VIEW_DELETE(Vel_VCBBLK* v);
int32_t Vel$VIEW_RECORDS(Vel_VCBBLK* v);  // the count; errors in the error state
// The filter (property 31928) and the order (31974) while the view is open or not.
int32_t Vel$VIEW_SETFILTER(Vel_VCBBLK* v, const char* text);
int32_t Vel$VIEW_SETORDER(Vel_VCBBLK* v, const char* text);
intptr_t Vel$VIEW_GETSTATE(Vel_VCBBLK* v);  // 0 on failure
int32_t Vel$VIEW_RESTORESTATE(Vel_VCBBLK* v, intptr_t state);
int32_t Vel$VIEW_FREESTATE(Vel_VCBBLK* v, intptr_t state);

}  // extern "C"
