// How automation failures reach the user and program code: the thread's error
// state (ERRORCODE() kOleErrorCode, ERROR() the text) and a message box.
#pragma once
#include <string_view>

#include "ole/com.h"

namespace vel::ole {

constexpr int kOleErrorCode = 1001;

// Caption "Ole Automation Error": a property or method of an object failed.
void report_automation_error(std::string_view member, HRESULT hr);
// Caption "OLE Error": an object could not be created or connected.
void report_ole_error(std::string_view what, HRESULT hr);
// "0x80020005 (type mismatch)" and the like.
std::string hresult_text(HRESULT hr);

}  // namespace vel::ole
