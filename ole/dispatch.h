// Dispatch, type-information, connection and property-notification interfaces.
//
// IDispatch::Invoke takes its arguments in a DISPPARAMS, last argument first; a
// property write passes the value with the named argument DISPID_PROPERTYPUT.
// Events travel the other way: an object keeps the sinks advised on its connection
// points and invokes them. Everything runs on the caller's thread.
#pragma once
#include <cstdint>

#include "ole/com.h"
#include "ole/variant.h"

namespace vel::ole {

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct EXCEPINFO {
  uint16_t wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  SCODE scode = 0;
};

// Type information, as far as a container needs it: the names of members.
class ITypeInfo : public IUnknown {
 public:
  // names[0] receives the member's name (a new BSTR); *count is 1, or 0 with
  // TYPE_E_ELEMENTNOTFOUND when the object has no member of that id.
  virtual HRESULT GetNames(DISPID member, BSTR* names, uint32_t max_names, uint32_t* count) = 0;
};
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** out) = 0;
  // One id per name (names compared without case); DISP_E_UNKNOWNNAME, with
  // DISPID_UNKNOWN in the place of each unknown one, when any is not known.
  virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, uint32_t count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, const IID& iid, LCID lcid, uint16_t flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                         uint32_t* arg_error) = 0;
};

class IConnectionPoint;

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
};


class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* out) = 0;
  // The point keeps one reference on the sink until Unadvise (or until the object
  // goes). Cookies are never 0.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

class IPropertyNotifySink : public IUnknown {
 public:
  virtual HRESULT OnChanged(DISPID member) = 0;
  // S_OK allows the change, S_FALSE refuses it.
  virtual HRESULT OnRequestEdit(DISPID member) = 0;
};

}  // namespace vel::ole
