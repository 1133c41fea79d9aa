/*
 * Turns an HRESULT into text of the form "0x80020005 (type mismatch)" and reports automation
 * failures to the user and to program code. Both public report functions go through one private
 * report that builds "what: text". It sets the thread's error state with kOleErrorCode before
 * showing an exclamation message box with an OK button, so the error state is already set while
 * the box is up.
 */
#include "ole/report.h"

#include <cstdio>
#include <string>

#include "runtime/core/error.h"
#include "runtime/ui/dialogs.h"

namespace vel::ole {
namespace {

// A fixed table of short meanings; any code not listed reads "failed", so the hexadecimal part is
// the only exact identification.
const char* meaning(HRESULT hr) {
  switch (hr) {
    case E_NOINTERFACE: return "no such interface";
    case E_OUTOFMEMORY: return "out of memory";
    case E_INVALIDARG: return "invalid argument";
    case DISP_E_MEMBERNOTFOUND: return "member not found";
    case DISP_E_PARAMNOTFOUND: return "parameter not found";
    case DISP_E_TYPEMISMATCH: return "type mismatch";
    case DISP_E_UNKNOWNNAME: return "unknown name";
    case DISP_E_OVERFLOW: return "overflow";
    case DISP_E_BADPARAMCOUNT: return "wrong number of parameters";
    case REGDB_E_CLASSNOTREG: return "class not registered";
    case CO_E_CLASSSTRING: return "invalid class string";
    case CLASS_E_CLASSNOTAVAILABLE: return "class not available";
    case static_cast<HRESULT>(0x80070005): return "access denied";
    default: return "failed";
  }
}

// The text is built once and used both as the error text and the message, so ERROR() and the box
// always agree.
void report(std::string_view caption, std::string_view what, HRESULT hr) {
  std::string text = std::string(what) + ": " + hresult_text(hr);
  vel::set_error(kOleErrorCode, text);
  vel::ui::message_box(text, caption, vel::ui::Icon::Exclamation, vel::ui::button::Ok);
}

}  // namespace

std::string hresult_text(HRESULT hr) {
  char buf[24];
  // The value is printed unsigned with eight zero-padded hex digits; "0x" plus eight digits plus
  // the terminator fits easily in 24 bytes.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
  return std::string(buf) + " (" + meaning(hr) + ")";
}

void report_automation_error(std::string_view member, HRESULT hr) { report("Ole Automation Error", member, hr); }
void report_ole_error(std::string_view what, HRESULT hr) { report("OLE Error", what, hr); }

}  // namespace vel::ole
