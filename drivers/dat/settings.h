// The driver settings file and the running program's name and directory.
#pragma once
#include <string>

namespace vel::dat {

// $VEL_DRIVER_INI, else "drivers.ini" beside the executable.
std::string driver_settings_file();
// An entry of the driver settings file ("" when missing).
std::string driver_setting(const std::string& section, const std::string& entry);
// The executable's directory (with a trailing "/") and its name without extension.
std::string program_directory();
std::string program_name();

}  // namespace vel::dat
