// Vel.Counter: a small counter control of our own, for programs and for testing the
// container path end to end.
//
// Properties: Value (DISPID 0, LONG, the bindable value: asks OnRequestEdit before
// a change and tells OnChanged after it), Step (1, LONG, default 1), Caption (2,
// BSTR, bindable like Value), Enabled (3, BOOL), LastNote (4, BSTR, read only: the
// note the last Changing event left), Picture (5, an object, e.g. a loaded picture).
// Methods: Increment() (10) adds Step, Add(n) (11) adds n, both return the new
// Value; Reset() (12) sets 0.
// Events, on the dispatch interface kCounterEventsIID: Changing(OldValue, NewValue*,
// Cancel*, Note*) (100) before a change by Increment or Add: a handler may change
// the new value (VT_I4 by reference), cancel (VT_BOOL by reference) or leave a note
// (VT_BSTR by reference); Changed(Value) (101) after it. PictureChanged(Picture*)
// (102) when Picture is set: the handler may put another object in its place
// (VT_DISPATCH by reference).
// A disabled counter (Enabled false) refuses Increment and Add with E_ACCESSDENIED;
// a change refused by OnRequestEdit fails with E_ACCESSDENIED and changes nothing.
#pragma once

#include "ole/com.h"

namespace vel::ole {

constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);

extern const CLSID kCounterCLSID;
extern const IID kCounterEventsIID;

enum CounterDispid : DISPID {
  kCounterValue = 0, kCounterStep = 1, kCounterCaption = 2, kCounterEnabled = 3, kCounterLastNote = 4, kCounterPicture = 5,
  kCounterIncrement = 10, kCounterAdd = 11, kCounterReset = 12,
  kCounterChanging = 100, kCounterChanged = 101, kCounterPictureChanged = 102,
};

// A new counter (one reference).
IUnknown* new_counter();

}  // namespace vel::ole
