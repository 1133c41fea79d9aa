#include "ole/ole_control.h"

#include <new>

#include "ole/bstr.h"
#include "ole/invoke.h"
#include "ole/report.h"
#include "runtime/core/stack.h"
#include "runtime/ui/window.h"

namespace vel::ole {
namespace {

// The id of a member, or Unknown when the object has no such name (or no object).
bool lookup(OleSite* site, std::string_view name, DISPID* id) {
  return site->object() && succeeded(id_of_name(site->object(), name, id));
}

// An argument from program code: a reference text the site handed out stands for
// its object, anything else is text.
VARIANT arg_variant(std::string_view text, const ReferenceTable& refs) {
  VARIANT v;
  VariantInit(&v);
  if (IDispatch* object = refs.find(text)) {
    object->AddRef();
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
  }
  v.vt = VT_BSTR;
  v.bstrVal = bstr_from_ansi(text);
  return v;
}

}  // namespace

OleControl::OleControl(ui::Window* window, int field) : site_(OleSite::make(window, field)) {}

OleControl::~OleControl() {
  site_->tear_down();
  site_->Release();
}

bool OleControl::create(std::string_view class_name) { return succeeded(site_->create_object(class_name)); }

namespace {

// Program code called from inside the object (an event procedure) may destroy
// the control, and with it this object and the site's last reference on the
// object; a call therefore holds the site and the object until it is done and
// touches nothing of `this` after the object returns.
class KeepAlive {
 public:
  explicit KeepAlive(OleSite* site) : site_(site), object_(site->object()) {
    site_->AddRef();
    if (object_) object_->AddRef();
  }
  ~KeepAlive() {
    if (object_) object_->Release();
    site_->Release();
  }
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  OleSite* site() const { return site_; }
  IDispatch* object() const { return object_; }

 private:
  OleSite* site_;
  IDispatch* object_;
};

}  // namespace

ui::OleResult OleControl::get_property(std::string_view name) {
  DISPID id;
  if (!lookup(site_, name, &id)) return ui::OleResult::Unknown;
  const KeepAlive hold(site_);
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = vel::ole::get_property(hold.object(), id, &v);
  if (failed(hr)) {
    push_null();
    report_automation_error(name, hr);
    return ui::OleResult::Failed;
  }
  push_variant(v, &hold.site()->references());
  VariantClear(&v);
  return ui::OleResult::Done;
}

ui::OleResult OleControl::set_property(std::string_view name, std::string_view value) {
  DISPID id;
  if (!lookup(site_, name, &id)) return ui::OleResult::Unknown;
  const KeepAlive hold(site_);
  VARIANT v = arg_variant(value, hold.site()->references());
  const HRESULT hr = put_property(hold.object(), id, v);
  VariantClear(&v);
  if (hr == DISP_E_MEMBERNOTFOUND) return ui::OleResult::Unknown;  // not a writable property
  if (failed(hr)) {
    report_automation_error(name, hr);
    return ui::OleResult::Failed;
  }
  return ui::OleResult::Done;
}

ui::OleResult OleControl::call(std::string_view method, const std::vector<std::string>& args) {
  DISPID id;
  if (!lookup(site_, method, &id)) return ui::OleResult::Unknown;
  const KeepAlive hold(site_);
  std::vector<VARIANT> v;
  v.reserve(args.size());
  for (const std::string& a : args) v.push_back(arg_variant(a, hold.site()->references()));
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = call_method(hold.object(), id, v.data(), static_cast<uint32_t>(v.size()), &result);
  for (VARIANT& a : v) VariantClear(&a);
  if (failed(hr)) {
    VariantClear(&result);
    report_automation_error(method, hr);
    return ui::OleResult::Failed;
  }
  push_variant(result, &hold.site()->references());
  VariantClear(&result);
  return ui::OleResult::Done;
}

ui::OleControl* make_ole_control(const ui::OleCreateRecord* record) {
  if (!record) return nullptr;
  return new (std::nothrow) OleControl(record->window, record->field);
}

OleControl* find_ole_control(int field) {
  ui::Window* w = ui::Window::current();
  return w ? dynamic_cast<OleControl*>(w->ole(field)) : nullptr;
}

}  // namespace vel::ole
