/*
 * Finds the documents folder and creates folders inside it. GETDIR uses XDG_DOCUMENTS_DIR when it
 * is absolute, else the home directory plus "/Documents". CREATEDIRIN checks that a path is
 * relative and stays inside that folder, creates it and remembers it in last_. Failures are
 * reported through the runtime error state and returned as an error number.
 */
#include "bransk/special_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/core/error.h"

namespace bransk {

namespace fs = std::filesystem;

namespace {

std::string home_dir() {
  // An empty HOME counts as unset, and the password database is tried next.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

int fail(int code, const std::string& path, const std::string& why) {
  vel::set_error(code, why + ": " + path);
  vel::set_error_file(path);
  return code;
}

int error_for(const std::error_code& ec) {
  // Permission and read-only errors map to 5, and every other error to 3.
  if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system) return 5;
  return 3;
}

}  // namespace

std::string SPECIALFOLDER::GETDIR(int folder) const {
  // Only kDocuments is supported.
  if (folder != kDocuments) {
    vel::set_error(vel::kInvalidParameter, "No special folder " + std::to_string(folder));
    return "";
  }
  std::string dir;
  // A relative XDG_DOCUMENTS_DIR is ignored.
  if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && x[0] == '/') {
    dir = x;
  } else {
    std::string home = home_dir();
    if (home.empty()) return "";
    dir = home + "/Documents";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

int SPECIALFOLDER::CREATEDIRIN(int folder, std::string_view path) {
  std::string base = GETDIR(folder);
  if (base.empty())
    return folder == kDocuments ? fail(3, "", "No home directory") : vel::kInvalidParameter;
  std::string rel(path);
  // Backslashes become slashes, e.g. "Izvestaji\\Virmani" becomes "Izvestaji/Virmani".
  for (char& c : rel)
    if (c == '\\') c = '/';
  fs::path p(rel);
  if (p.is_absolute()) return fail(45, rel, "Not a folder inside the special folder");
  // Any ".." component is refused, so the result stays under the base folder.
  for (const fs::path& part : p)
    if (part == "..") return fail(45, rel, "Not a folder inside the special folder");
  fs::path full = (fs::path(base) / p).lexically_normal();
  std::string out = full.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  std::error_code ec;
  // An existing folder is no error; a file in its place ends up as not_a_directory.
  fs::create_directories(out, ec);
  if (ec || !fs::is_directory(out, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return fail(error_for(ec), out, "Cannot make the folder (" + ec.message() + ")");
  }
  // last_ changes only on success.
  last_ = out;
  vel::clear_error();
  return 0;
}

}  // namespace bransk
