/*
 * OleSite hosts one automation object for one window field. create_object resolves the class text
 * to a CLSID, creates the object, obtains its IDispatch and connects events and property
 * notifications. Events come through an EventSink that forwards them to deliver_event. Property
 * notifications arrive at the site itself through OnChanged and OnRequestEdit. Each program
 * callback runs under a CurrentSite marker, so OleSite::current() names the site during the call,
 * and inside an AddRef/Release pair. tear_down releases everything and clears the callbacks; it
 * runs before each new creation and on destruction.
 */
#include "ole/site.h"

#include "ole/bstr.h"
#include "ole/invoke.h"
#include "ole/registry.h"
#include "ole/report.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"
#include "runtime/ui/window.h"

namespace vel::ole {

// Receives the object's events and hands them to its site; the site detaches it
// at tear-down, after which it answers calls without acting.
class EventSink final : public Object<IDispatch> {
 public:
  // The sink holds a plain pointer to the site, without a reference; detach nulls it.
  explicit EventSink(OleSite* site) : site_(site) {}
  void detach() { site_ = nullptr; }

  HRESULT QueryInterface(const IID& iid, void** out) override { return query(iid, IID_IDispatch, out); }
  HRESULT GetTypeInfoCount(uint32_t* count) override { return no_type_info_count(count); }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override { return no_type_info(out); }
  HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t count, LCID, DISPID* ids) override {
    return no_ids_of_names(count, ids);
  }
  HRESULT Invoke(DISPID member, const IID& iid, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    // Only IID_NULL is accepted. After detach, events are accepted and ignored.
    if (iid != IID_NULL) return E_INVALIDARG;
    return site_ ? site_->deliver_event(member, params) : S_OK;
  }

 private:
  OleSite* site_;
};

namespace {

// Per thread. Nested callbacks restore the outer site when their marker is destroyed.
thread_local OleSite* t_current = nullptr;

// Marks the site whose callback runs, for as long as the callback runs.
class CurrentSite {
 public:
  explicit CurrentSite(OleSite* s) : saved_(t_current) { t_current = s; }
  ~CurrentSite() { t_current = saved_; }

 private:
  OleSite* saved_;
};

// Splits "Class;storage" (blanks around each part dropped).
void split_class_text(std::string_view text, std::string* class_name, std::string* storage) {
  // "My.Class ; store" gives class "My.Class" and storage "store". Without ';' the whole text is
  // the class and the storage is empty.
  const size_t sep = text.find(';');
  *class_name = clipped(left_justify(text.substr(0, sep)));
  *storage = sep == std::string_view::npos ? std::string() : clipped(left_justify(text.substr(sep + 1)));
}

HRESULT resolve_class(const std::string& name, CLSID* clsid) {
  const std::u16string wide = ansi_to_utf16(name);
  // Text beginning with '{' is parsed as a CLSID string; anything else is looked up as a ProgID.
  if (!name.empty() && name.front() == '{') return CLSIDFromString(wide.c_str(), clsid);
  return CLSIDFromProgID(wide.c_str(), clsid);
}

}  // namespace

IDispatch* OleSite::event_sink() const { return sink_; }

// The site is created on the heap; Release deletes it when the last reference goes.
OleSite* OleSite::make(ui::Window* window, int field) { return new OleSite(window, field); }
OleSite* OleSite::current() { return t_current; }

OleSite::~OleSite() { tear_down(); }

ULONG OleSite::Release() {
  const ULONG n = refs_.drop();
  // The count is taken before the delete, so nothing is read from the freed object.
  if (n == 0) delete this;
  return n;
}

HRESULT OleSite::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown and IPropertyNotifySink return the same pointer, so identity comparisons through
  // IUnknown stay consistent.
  if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) *out = static_cast<IPropertyNotifySink*>(this);
  else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT OleSite::create_object(std::string_view class_text) {
  // tear_down also clears event_proc, change_proc and edit_proc, so callbacks must be set after
  // each creation. Each step below runs only if the previous one succeeded.
  tear_down();
  std::string name, storage;
  split_class_text(class_text, &name, &storage);
  CLSID clsid;
  HRESULT hr = resolve_class(name, &clsid);
  if (succeeded(hr)) hr = CoCreateInstance(clsid, nullptr, 0, IID_IUnknown, reinterpret_cast<void**>(&unknown_));
  if (succeeded(hr)) hr = unknown_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
  if (succeeded(hr)) hr = connect();
  // A failure at any step releases whatever was obtained and reports the class name. The storage
  // name is recorded only on success.
  if (failed(hr)) {
    tear_down();
    report_ole_error("Cannot create '" + name + "'", hr);
    return hr;
  }
  storage_name_ = storage;
  return S_OK;
}

// Connects the event sink to the object's default event interface (when it says
// which) and the site to its property notifications (when it has them).
HRESULT OleSite::connect() {
  IConnectionPointContainer* points = nullptr;
  // Lacking a connection point container is not an error: the object simply has no events.
  if (failed(unknown_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))))
    return S_OK;  // an object without events
  IProvideClassInfo2* info = nullptr;
  GUID events;
  HRESULT hr = S_OK;
  // The sink exists only when the object names its default source interface and has a connection
  // point for it; otherwise sink_ stays null.
  if (succeeded(unknown_->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info))) &&
      succeeded(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events)) &&
      succeeded(points->FindConnectionPoint(events, &event_point_))) {
    sink_ = new EventSink(this);
    hr = event_point_->Advise(static_cast<IDispatch*>(sink_), &event_cookie_);
  }
  release(info);
  // A failed event Advise skips the property notifications and is returned to create_object.
  if (succeeded(hr) && succeeded(points->FindConnectionPoint(IID_IPropertyNotifySink, &notify_point_)))
    hr = notify_point_->Advise(static_cast<IPropertyNotifySink*>(this), &notify_cookie_);
  release(points);
  return hr;
}

void OleSite::tear_down() {
  // A cookie of 0 means no Advise succeeded, so only live connections are undone, and before their
  // points are released.
  if (notify_point_ && notify_cookie_) notify_point_->Unadvise(notify_cookie_);
  if (event_point_ && event_cookie_) event_point_->Unadvise(event_cookie_);
  event_cookie_ = notify_cookie_ = 0;
  release(event_point_);
  release(notify_point_);
  if (sink_) {
    // The sink is detached before it is released, so a sink still referenced by the object stops
    // calling this site.
    sink_->detach();
    release(sink_);
  }
  // Held references are dropped before the object's own interfaces are released.
  references_.clear();
  release(dispatch_);
  release(unknown_);
  storage_name_.clear();
  event_proc = nullptr;
  change_proc = edit_proc = nullptr;
  last_event = 0;
}

HRESULT OleSite::deliver_event(DISPID member, DISPPARAMS* params) {
  // last_event is recorded even when no procedure is set.
  last_event = member;
  if (event_proc) {
    // The extra reference keeps the site alive until Release, even if the procedure destroys the
    // control.
    AddRef();  // the procedure may destroy the control
    {
      CurrentSite mark(this);
      event_proc(params, field_, member);
    }
    Release();
  }
  return S_OK;
}

void OleSite::push_member_name(DISPID member) {
  ITypeInfo* info = nullptr;
  BSTR name = nullptr;
  uint32_t count = 0;
  // Exactly one value is pushed: the member's name from type information when available, otherwise
  // its numeric DISPID.
  if (dispatch_ && succeeded(dispatch_->GetTypeInfo(0, 0, &info)) && info &&
      succeeded(info->GetNames(member, &name, 1, &count)) && count == 1) {
    push_string(bstr_to_ansi(name));
  } else {
    push_long(member);
  }
  SysFreeString(name);
  release(info);
}

bool OleSite::is_value_property(DISPID member) {
  if (member == DISPID_VALUE) return true;
  // The name is obtained by pushing and popping it through the value stack.
  push_member_name(member);
  const std::string name = pop_string();
  return name.size() == 5 && compare_text(name, "Value", true) == 0;
}

void OleSite::update_bound_variable(DISPID member) {
  // Nothing happens without a window, an object or an open window.
  if (!window_ || !dispatch_ || !window_->is_open()) return;
  VARIANT v;
  VariantInit(&v);
  if (failed(get_property(dispatch_, member, &v))) return;
  push_variant(v, &references_);
  // The pushed value keeps what it needs, so the variant read from the object is cleared at once.
  VariantClear(&v);
  // Stored only when the control has a use variable; the runtime's Accepted follows.
  if (window_->set_prop(field_, ui::Prop::Use, pop_string())) window_->post(ui::ev::Accepted, field_);
}

HRESULT OleSite::OnChanged(DISPID member) {
  AddRef();
  CurrentSite mark(this);
  // The bound variable is updated before change_proc runs, so the procedure sees the new value.
  // change_proc finds the member name on the stack.
  if (is_value_property(member)) update_bound_variable(member);
  if (change_proc) {
    push_member_name(member);
    change_proc(field_);
  }
  Release();
  return S_OK;
}

HRESULT OleSite::OnRequestEdit(DISPID member) {
  // Without a procedure every edit is allowed.
  if (!edit_proc) return S_OK;
  AddRef();
  CurrentSite mark(this);
  push_member_name(member);
  const int32_t allowed = edit_proc(field_);
  Release();
  // S_FALSE refuses the edit when the procedure returned 0.
  return allowed ? S_OK : S_FALSE;
}

HRESULT OleSite::GetTypeInfoCount(uint32_t* count) { return no_type_info_count(count); }
HRESULT OleSite::GetTypeInfo(uint32_t, LCID, ITypeInfo** out) { return no_type_info(out); }
// The site offers no type information and no names.
HRESULT OleSite::GetIDsOfNames(const IID&, OLECHAR**, uint32_t count, LCID, DISPID* ids) {
  return no_ids_of_names(count, ids);
}

// The site's IDispatch has no members, so every call returns DISP_E_MEMBERNOTFOUND.
HRESULT OleSite::Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) {
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace vel::ole
