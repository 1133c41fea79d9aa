// The window control object of an OLE control: what the window model holds for a
// control of type OLE once the library's hook is installed (Vel$HookOle).
//
// Property reads and writes by name and method calls go to the object through
// IDispatch; a value that is a reference text the site handed out ("`" and a
// number) passes its object, any other value passes as text. A name the object does not know (or a control without an object) is
// left to the window's own handling; a known name that fails is reported
// ("Ole Automation Error") and, for reads, leaves a null value. Destroying the
// control tears its site down.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ole/site.h"
#include "runtime/ui/ole_hook.h"

namespace vel::ole {

class OleControl final : public ui::OleControl {
 public:
  OleControl(ui::Window* window, int field);
  ~OleControl() override;

  bool create(std::string_view class_name) override;
  ui::OleResult get_property(std::string_view name) override;
  ui::OleResult set_property(std::string_view name, std::string_view value) override;
  ui::OleResult call(std::string_view method, const std::vector<std::string>& args) override;

  OleSite* site() const { return site_; }

 private:
  OleSite* site_;
};

// The factory Vel$HookOle installs.
ui::OleControl* make_ole_control(const ui::OleCreateRecord* record);

// The OLE control `field` on the calling thread's current window, null when there
// is no such control or it is not an OLE control of this library.
OleControl* find_ole_control(int field);

}  // namespace vel::ole
