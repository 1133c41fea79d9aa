/*
 * Locates the driver settings file and reads entries from it. The program's directory and name are
 * derived from the /proc/self/exe link, which is read again on every call.
 */
#include "drivers/dat/settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "runtime/core/ini.h"

namespace vel::dat {
namespace {

std::string executable() {
  char buf[PATH_MAX];
  // readlink does not add a terminator, so its returned length builds the string; a failure or
  // empty result gives "".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::string program_directory() {
  std::string exe = executable();
  size_t slash = exe.find_last_of('/');
  // With no slash (as after a failed readlink), the current directory is used.
  return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

std::string program_name() {
  std::string exe = executable();
  size_t slash = exe.find_last_of('/');
  std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // The dot > 0 test keeps a leading-dot name such as ".tool" whole, while "/usr/bin/app.bin"
  // gives "app".
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  return base.empty() ? "program" : base;
}

std::string driver_settings_file() {
  const char* env = getenv("VEL_DRIVER_INI");
  // A set but empty variable counts as unset.
  if (env && *env) return env;
  return program_directory() + "drivers.ini";
}

std::string driver_setting(const std::string& section, const std::string& entry) {
  return get_ini(section, entry, "", driver_settings_file());
}

}  // namespace vel::dat
