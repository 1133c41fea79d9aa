/*
 * Finds the embedded SQLite database file, chooses the SQL driver's settings file and creates
 * missing tables. use_embedded_driver defers to a non-empty VEL_DRIVER_INI or a drivers.ini next
 * to the executable. Otherwise it writes a settings file in the given folder and points the
 * variable at it. make_tables walks the family table list and creates only tables whose open
 * reports them missing.
 */
#include "app/embedded_db.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "bransk/tables.h"
#include "runtime/core/ini.h"

namespace zok {
namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string beside_program(const char* name) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The executable is found through /proc/self/exe. On a read failure the path is empty, so no
  // file is found beside the program and the per-user settings are used.
  return ec ? std::string() : (exe.parent_path() / name).string();
}

}  // namespace

std::string embedded_database(std::string_view dir, std::string_view msbase) {
  std::string path(dir);
  // A slash is added only when missing: "/home/u/ZOK/DEMO_2026" with "DEMO_2026" gives
  // "/home/u/ZOK/DEMO_2026/DEMO_2026.db". An empty dir gives the relative "DEMO_2026.db".
  if (!path.empty() && path.back() != '/') path += '/';
  path += msbase;
  path += ".db";
  return path;
}

int use_embedded_driver(std::string_view settings_dir) {
  if (const char* env = getenv("VEL_DRIVER_INI"); env && *env) return 0;
  if (exists(beside_program("drivers.ini"))) return 0;
  const std::string file = std::string(settings_dir) + "/drivers.ini";
  // An empty DLL value counts as no choice; a value already there is kept.
  if (vel::get_ini("MSSQL", "DLL", "", file).empty())
    if (int rc = vel::put_ini("MSSQL", "DLL", "SQLite3", file); rc != 0) return rc;
  // The variable is set only after the write succeeded, replacing any empty value.
  setenv("VEL_DRIVER_INI", file.c_str(), 1);
  return 0;
}

int make_tables() {
  size_t count = 0;
  const bransk::TableEntry* t = bransk::tables(&count);
  for (size_t i = 0; i < count; ++i) {
    vel::files::File& f = *t[i].file;
    if (&f == &bransk::VUREK) continue;  // the register's work table is made per run
    const int rc = f.open(0x42);
    if (rc == 0) {
      f.close();
      continue;
    }
    // Open error 2 marks a missing table; any other error ends the walk with that number.
    if (rc != 2) return rc;  // only a missing table is made
    if (int made = f.create(); made != 0) return made;
  }
  return 0;
}

}  // namespace zok
