// The OLE site: the container's side of one OLE control.
//
// A site holds the control's object (its IUnknown and IDispatch), the connections
// it made to the object's event interface (through a separate event sink) and to
// its property notifications (the site itself is the IPropertyNotifySink), the
// procedures program code registered, the last event, the storage name given at
// creation, and the references handed to program code. It runs on the window's
// thread.
//
// What a caller may rely on:
//   - Event delivery: the sink's Invoke accepts only IID_NULL (else E_INVALIDARG),
//     stores the DISPID as the last event and calls the event procedure with the
//     parameter block, the field number and the DISPID; by-reference parameters
//     changed meanwhile are seen by the object when Invoke returns.
//   - OnRequestEdit: allowed without an edit procedure; otherwise the property's
//     name (its DISPID as a number when the object has no name for it) is pushed on
//     the value stack and the procedure's non-zero result allows it.
//   - OnChanged: for the value property (DISPID 0 or a property named "Value") of
//     a control bound to a use variable, the value is read and stored into the
//     variable and Accepted is posted for the control; then the change procedure
//     (if any) is called as above.
//   - tear_down() releases everything in order (connections, object, references)
//     and resets the procedures and the last event; it may be called twice.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ole/dispatch.h"
#include "ole/object.h"
#include "ole/stack_value.h"

namespace vel::ui {
class Window;
}

namespace vel::ole {

using OcxEventProc = void (*)(DISPPARAMS* params, int32_t field, int32_t dispid);
using OcxPropProc = int32_t (*)(int32_t field);

class EventSink;

class OleSite final : public IPropertyNotifySink, public IDispatch {
 public:
  // A new site (one reference) for a control of a window.
  static OleSite* make(ui::Window* window, int field);

  // Creates the object from "ProgID" or "{CLSID}", optionally followed by ";" and a
  // storage name; an object created before is torn down first. Failures are
  // reported (caption "OLE Error") and returned.
  HRESULT create_object(std::string_view class_text);
  void tear_down();

  IDispatch* object() const { return dispatch_; }
  // The sink connected to the object's events (null without one).
  IDispatch* event_sink() const;
  int field() const { return field_; }
  ui::Window* window() const { return window_; }
  ReferenceTable& references() { return references_; }
  const std::string& storage_name() const { return storage_name_; }

  OcxEventProc event_proc = nullptr;
  OcxPropProc change_proc = nullptr;
  OcxPropProc edit_proc = nullptr;
  DISPID last_event = 0;
  uint32_t flags = 0;

  // The site whose event or notification is being delivered on this thread (null
  // outside one): OcxSetParam finds the references there.
  static OleSite* current();

  // Called by the event sink.
  HRESULT deliver_event(DISPID member, DISPPARAMS* params);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return refs_.add(); }
  ULONG Release() override;
  HRESULT OnChanged(DISPID member) override;
  HRESULT OnRequestEdit(DISPID member) override;
  // Ambient properties: none are offered.
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override;

 private:
  OleSite(ui::Window* window, int field) : window_(window), field_(field) {}
  ~OleSite();
  HRESULT connect();
  void push_member_name(DISPID member);
  bool is_value_property(DISPID member);
  void update_bound_variable(DISPID member);

  RefCount refs_;
  ui::Window* window_;
  int field_;
  IUnknown* unknown_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  EventSink* sink_ = nullptr;
  IConnectionPoint* event_point_ = nullptr;
  IConnectionPoint* notify_point_ = nullptr;
  uint32_t event_cookie_ = 0, notify_cookie_ = 0;
  std::string storage_name_;
  ReferenceTable references_;
};

}  // namespace vel::ole
