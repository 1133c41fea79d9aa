/*
 * Implements the Vel.Counter object behind one dispatch interface, with connection points and
 * class info. Invoke sends each call by its flags to put, get or method. Every change of Value
 * goes through change_value, which asks the property-notify sinks before the change and tells them
 * after it. Increment and Add also fire Changing before the change and Changed after it on the
 * event sinks. The two ConnectionPoint members hold the advised sinks, and the member table maps
 * names to DISPIDs for GetIDsOfNames and GetTypeInfo. Objects come from new_counter, which
 * register_builtin_classes gives to the class registry as "Vel.Counter".
 */
#include "ole/counter.h"

#include <limits>

#include "ole/bstr.h"
#include "ole/builtin.h"
#include "ole/invoke.h"
#include "ole/object.h"
#include "ole/registry.h"

namespace vel::ole {

const CLSID kCounterCLSID{0x6B1E2A40, 0x5C3D, 0x4E7F, {0x9A, 0x21, 0x0C, 0x4D, 0x5E, 0x6F, 0x7A, 0x81}};
// The events IID is what FindConnectionPoint accepts for dispatch event sinks and what GetGUID
// reports as the default source.
const IID kCounterEventsIID{0x6B1E2A41, 0x5C3D, 0x4E7F, {0x9A, 0x21, 0x0C, 0x4D, 0x5E, 0x6F, 0x7A, 0x81}};

namespace {

// Built once on first use and shared by all counters; ids_of_names and table_type_info both read
// it, so a member missing here cannot be found by name.
const MemberTable& members() {
  static const MemberTable table({{kCounterValue, "Value"}, {kCounterStep, "Step"}, {kCounterCaption, "Caption"},
                                  {kCounterEnabled, "Enabled"}, {kCounterLastNote, "LastNote"},
                                  {kCounterPicture, "Picture"}, {kCounterPictureChanged, "PictureChanged"},
                                  {kCounterIncrement, "Increment"}, {kCounterAdd, "Add"},
                                  {kCounterReset, "Reset"}, {kCounterChanging, "Changing"},
                                  {kCounterChanged, "Changed"}});
  return table;
}

class Counter final : public IDispatch, public IConnectionPointContainer, public IProvideClassInfo2 {
 public:
  // Both points get the same IUnknown identity that QueryInterface returns for IID_IUnknown, so
  // sinks can compare objects.
  Counter() : events_(as_unknown(), kCounterEventsIID), notify_(as_unknown(), IID_IPropertyNotifySink) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and IDispatch give the same pointer, keeping COM identity; any other IID leaves
    // *out null.
    if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo2) *out = static_cast<IProvideClassInfo2*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.add(); }
  // The destructor is private, so the object is only destroyed here, when the last reference goes.
  ULONG Release() override {
    const ULONG n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }

  HRESULT GetTypeInfoCount(uint32_t* count) override { return table_type_info_count(count); }
  HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** out) override {
    return table_type_info(members(), index, out);
  }
  HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override {
    return members().ids_of_names(names, count, ids);
  }
  HRESULT Invoke(DISPID member, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, uint32_t* arg_error) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    // A null params is replaced by a local DISPPARAMS, so put and method always get a non-null
    // pointer to pass to get_arg.
    DISPPARAMS none;
    if (!params) params = &none;
    // A put is tried first; a get that fails, such as a get of Increment, falls through to the
    // method call when DISPATCH_METHOD is also set.
    if (flags & DISPATCH_PROPERTYPUT) return put(member, params, arg_error);
    if ((flags & DISPATCH_PROPERTYGET) && get(member, result) == S_OK) return S_OK;
    if (flags & DISPATCH_METHOD) return method(member, params, result, arg_error);
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = iid == kCounterEventsIID ? &events_ : iid == IID_IPropertyNotifySink ? &notify_ : nullptr;
    if (!*out) return CONNECT_E_NOCONNECTION;
    (*out)->AddRef();
    return S_OK;
  }

  HRESULT GetGUID(uint32_t kind, GUID* out) override {
    if (!out) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *out = kCounterEventsIID;
    return S_OK;
  }

 private:
  ~Counter() {
    // Drops the references the points keep on advised sinks, then frees the owned strings and the
    // picture.
    events_.unadvise_all();
    notify_.unadvise_all();
    SysFreeString(caption_);
    SysFreeString(last_note_);
    release(picture_);
  }
  IUnknown* as_unknown() { return static_cast<IDispatch*>(this); }

  HRESULT get(DISPID member, VARIANT* result) {
    if (!result) return E_POINTER;
    VariantClear(result);
    switch (member) {
      case kCounterValue: result->vt = VT_I4, result->lVal = value_; return S_OK;
      case kCounterStep: result->vt = VT_I4, result->lVal = step_; return S_OK;
      case kCounterEnabled: result->vt = VT_BOOL, result->boolVal = enabled_ ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
      case kCounterPicture:
        result->vt = VT_DISPATCH;
        result->pdispVal = picture_;
        if (picture_) picture_->AddRef();
        return S_OK;
      case kCounterCaption: case kCounterLastNote: {
        BSTR s = member == kCounterCaption ? caption_ : last_note_;
        result->vt = VT_BSTR;
        // The caller gets its own copy of the stored text, so it can free the result without
        // touching caption_ or last_note_.
        result->bstrVal = SysAllocStringLen(s, SysStringLen(s));
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT put(DISPID member, DISPPARAMS* params, uint32_t* arg_error) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr;
    switch (member) {
      case kCounterValue:
        // get_arg position 0 finds the value passed under DISPID_PROPERTYPUT and converts it, for
        // example the text "7" to 7.
        if (failed(hr = get_arg(params, 0, VT_I4, &v, arg_error))) return hr;
        return change_value(v.lVal);
      case kCounterStep:
        if (failed(hr = get_arg(params, 0, VT_I4, &v, arg_error))) return hr;
        // Step and Enabled are not bindable, so they change without OnRequestEdit or OnChanged;
        // any Step, negative or zero, is kept.
        step_ = v.lVal;
        return S_OK;
      case kCounterEnabled:
        if (failed(hr = get_arg(params, 0, VT_BOOL, &v, arg_error))) return hr;
        enabled_ = v.boolVal != 0;
        return S_OK;
      case kCounterPicture:
        if (failed(hr = get_arg(params, 0, VT_DISPATCH, &v, arg_error))) return hr;
        // The handler sees the new object in the slot and may replace it before it is stored; the
        // old picture is released only afterwards.
        fire_picture_changed(&v.pdispVal);
        release(picture_);
        picture_ = v.pdispVal;  // taken over from v
        return S_OK;
      case kCounterCaption:
        if (failed(hr = get_arg(params, 0, VT_BSTR, &v, arg_error))) return hr;
        // The caption is asked for before the old one is freed; on refusal the converted string in
        // v is freed and caption_ is left as it was.
        if (!request_edit(kCounterCaption)) {
          VariantClear(&v);
          return E_ACCESSDENIED;
        }
        SysFreeString(caption_);
        caption_ = v.bstrVal;  // taken over from v
        changed(kCounterCaption);
        return S_OK;
      // LastNote has no case here, which makes it read only.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT method(DISPID member, DISPPARAMS* params, VARIANT* result, uint32_t* arg_error) {
    int64_t delta = step_;
    // Reset skips the Enabled check and the events; it only notifies through change_value.
    if (member == kCounterReset) return change_value(0);
    if (member == kCounterAdd) {
      VARIANT v;
      VariantInit(&v);
      if (HRESULT hr = get_arg(params, 0, VT_I4, &v, arg_error); failed(hr)) return hr;
      delta = v.lVal;
    } else if (member != kCounterIncrement) {
      return DISP_E_MEMBERNOTFOUND;
    }
    if (!enabled_) return E_ACCESSDENIED;
    // The sum is taken in 64 bits so it cannot overflow: value 2147483647 with step 1 gives
    // 2147483648, which is DISP_E_OVERFLOW with the value unchanged.
    const int64_t target = int64_t(value_) + delta;
    if (target < std::numeric_limits<int32_t>::min() || target > std::numeric_limits<int32_t>::max())
      return DISP_E_OVERFLOW;
    int32_t proposed = static_cast<int32_t>(target);
    // A handler may have rewritten proposed. When it cancels, nothing changes and Changed is not
    // fired, but the result still reports the current value.
    if (fire_changing(&proposed)) {
      if (HRESULT hr = change_value(proposed); failed(hr)) return hr;
      fire_changed();
    }
    if (result) {
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = value_;
    }
    return S_OK;
  }

  HRESULT change_value(int32_t v) {
    // Storing the same value does nothing at all: Reset on 0 asks no sink and tells no sink.
    if (v == value_) return S_OK;
    if (!request_edit(kCounterValue)) return E_ACCESSDENIED;
    value_ = v;
    changed(kCounterValue);
    return S_OK;
  }

  bool request_edit(DISPID id) {
    bool allowed = true;
    // Each sink given out by sinks() must be released, so the loop keeps going after a refusal;
    // sinks after the first refusal are not asked.
    for (IUnknown* s : notify_.sinks()) {
      if (allowed && static_cast<IPropertyNotifySink*>(s)->OnRequestEdit(id) == S_FALSE) allowed = false;
      s->Release();
    }
    return allowed;
  }

  void changed(DISPID id) {
    for (IUnknown* s : notify_.sinks()) {
      static_cast<IPropertyNotifySink*>(s)->OnChanged(id);
      s->Release();
    }
  }

  // Changing(OldValue, NewValue*, Cancel*, Note*): true unless a handler cancelled.
  bool fire_changing(int32_t* proposed) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BSTR note = nullptr;
    // Invoke takes arguments last first, so args[3] is OldValue and args[0] is Note.
    VARIANT args[4];  // last first
    for (VARIANT& a : args) VariantInit(&a);
    args[3].vt = VT_I4, args[3].lVal = value_;
    args[2].vt = VT_I4 | VT_BYREF, args[2].plVal = proposed;
    args[1].vt = VT_BOOL | VT_BYREF, args[1].pboolVal = &cancel;
    args[0].vt = VT_BSTR | VT_BYREF, args[0].pbstrVal = &note;
    DISPPARAMS params{args, nullptr, 4, 0};
    fire(kCounterChanging, &params);
    // A note left by a handler is taken over as LastNote; when no handler leaves one, the earlier
    // note stays.
    if (note) {
      SysFreeString(last_note_);
      last_note_ = note;
    }
    return cancel == VARIANT_FALSE;
  }

  // PictureChanged(Picture*): the handler may replace the object in *slot.
  void fire_picture_changed(IDispatch** slot) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH | VT_BYREF, arg.ppdispVal = slot;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    fire(kCounterPictureChanged, &params);
  }

  void fire(DISPID event, DISPPARAMS* params) {
    for (IUnknown* s : events_.sinks()) {
      // Results of the sinks are ignored; each sink is released after its call, as in
      // request_edit.
      static_cast<IDispatch*>(s)->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
      s->Release();
    }
  }

  void fire_changed() {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4, arg.lVal = value_;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    fire(kCounterChanged, &params);
  }

  RefCount refs_;
  ConnectionPoint events_, notify_;
  int32_t value_ = 0, step_ = 1;
  bool enabled_ = true;
  BSTR caption_ = nullptr, last_note_ = nullptr;
  IDispatch* picture_ = nullptr;
};

}  // namespace

IUnknown* new_counter() { return static_cast<IDispatch*>(new Counter()); }

void register_builtin_classes() {
  // The static is initialised only on the first call, so the factory is registered once however
  // often this runs.
  static const bool once = register_class_factory("Vel.Counter", &new_counter);
  (void)once;
}

}  // namespace vel::ole
