// The exports of libVelOLE.so that the runtime and program code call by name.
//
// The event and notification API takes the control's field number and acts on the
// OLE control of that number on the calling thread's current window; for any other
// field (no such control, or not an OLE control) it does nothing. Procedures are
// called on the window's thread, inside the object's call.
#pragma once
#include <cstdint>

#include "ole/site.h"
#include "ole/variant.h"

namespace vel {
class Queue;
}

extern "C" {
// Installs the OLE control factory in the window model (Vel$SetOleHook); returns
// that call's result (1).
int32_t Vel$HookOle(void);

// Event procedure: called with the parameter block, the field number and the event's
// DISPID. Property procedures: called with the field number and the property's name
// (or DISPID as a number) on the value stack, which they pop; the edit procedure's
// non-zero result allows the edit.
void OcxRegisterEventProc(int32_t field, vel::ole::OcxEventProc proc);
void OCxUnRegisterEventProc(int32_t field);
void OcxRegisterPropChange(int32_t field, vel::ole::OcxPropProc proc);
void OCxUnRegisterPropChange(int32_t field);
void OcxRegisterPropEdit(int32_t field, vel::ole::OcxPropProc proc);
void OCxUnRegisterPropEdit(int32_t field);

// The number of parameters of an event (0 for a null block).
int32_t OcxGetParamCount(vel::ole::DISPPARAMS* params);
// Pushes parameter n (1 = first) on the value stack and returns 1; a null value and
// 0 when n is outside 1..count.
int32_t OcxGetParam(vel::ole::DISPPARAMS* params, int32_t n);
// Pops a text (at most 1000 characters are used) and stores it into parameter n
// when that is passed by reference; 1 when stored, else 0 (the text is popped in
// every case).
int32_t OcxSetParam(vel::ole::DISPPARAMS* params, int32_t n);

// Pops a file name, loads the picture for the OLE control `field` and pushes a
// reference to a picture object (properties Type, Width, Height, FileName); pushes
// false when there is no such control or the file is not a picture.
void OcxLoadImage(int32_t unused, int32_t field);

// Fills the queue's first three fields (display name, CLSID, ProgID) with the
// classes of the class registry: controls (a Control entry) with an in-process
// server of the asked kind (bit 0: InprocServer, bit 1: InprocServer32; 0 means 2),
// or insertable objects when `controls` is 0. A null queue does nothing.
void Vel$OLEDIRECTORY(vel::Queue* queue, int32_t controls, int32_t server_kind);
}
