// famhost: the family's host program in its least form. It loads one procedure module
// by file name, initialises it with the host's error and settings managers, runs one
// of its exported procedures on the main thread and ends the module:
//
//   famhost [--owner CON] [--set PREFIX:FIELD=NUMBER]... [--entry NAME] MODULE PROCEDURE [DATE]
//
//   famhost --owner ",/data/ABC_2024.db,," --set KAMOBR:BROJ=12 ./libLorvik.so OBRACUNKAM
//
// MODULE is a file name as dlopen takes it; a bare name is looked for beside this
// program first. The entries are "<NAME>:INIT" and "<NAME>:KILL", NAME being the file
// name without "lib" and extension, in upper case ("libLorvik.so": LORVIK), or --entry.
// --owner sets the owner string CON of the family's SQL tables; --set puts a whole
// number into a numeric field of a table's record buffer (the record the procedure is
// to act on, as a browse leaves it). The procedure is called without arguments, or
// with the day number DATE, and gives a LONG result, printed as "PROCEDURE=result".
//
// Exit status: 0 the procedure ran (whatever its result), 1 bad arguments, 2 the
// module cannot be loaded or lacks its entries, 3 the module has no such procedure,
// 4 a --set names no numeric field of a table of the family.
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bransk/error_class.h"
#include "bransk/globals.h"
#include "bransk/ini_class.h"
#include "bransk/interest_tables.h"
#include "bransk/payorder_tables.h"
#include "bransk/tables.h"
#include "drivers/common/drv.h"
#include "runtime/core/types.h"

namespace {

using InitEntry = void (*)(bransk::ERRORCLASS*, bransk::INICLASS*);
using KillEntry = void (*)();
using LongProcedure = int32_t (*)();
using DateFunction = int32_t (*)(int32_t);

struct Arguments {
  std::string owner;
  bool has_owner = false;
  std::vector<std::string> sets;
  std::string entry;
  std::string module;
  std::string procedure;
  std::string date;
};

int usage() {
  std::fprintf(stderr,
               "usage: famhost [--owner CON] [--set PREFIX:FIELD=NUMBER]... [--entry NAME] "
               "MODULE PROCEDURE [DATE]\n");
  return 1;
}

bool parse(int argc, char** argv, Arguments* a) {
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--owner" && has_value) {
      a->owner = argv[++i];
      a->has_owner = true;
    } else if (arg == "--set" && has_value) {
      a->sets.push_back(argv[++i]);
    } else if (arg == "--entry" && has_value) {
      a->entry = argv[++i];
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      plain.push_back(arg);
    }
  }
  if (plain.size() < 2 || plain.size() > 3) return false;
  a->module = plain[0];
  a->procedure = plain[1];
  if (plain.size() == 3) a->date = plain[2];
  return !a->module.empty() && !a->procedure.empty();
}

// "libLorvik.so" -> "LORVIK".
std::string entry_name(const std::string& module) {
  std::string name = module.substr(module.find_last_of('/') + 1);
  if (name.starts_with("lib")) name.erase(0, 3);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string program_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

void* load(const std::string& module) {
  if (module.find('/') == std::string::npos) {
    const std::string beside = program_dir() + "/" + module;
    if (void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool whole_number(const std::string& text, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

vel::files::File* find_table(std::string_view prefix) {
  using List = const bransk::TableEntry* (*)(size_t*);
  for (List list : {List{bransk::tables}, List{bransk::interest_tables},
                    List{bransk::interest_ledger_tables}, List{bransk::payorder_tables}}) {
    size_t n = 0;
    const bransk::TableEntry* all = list(&n);
    for (size_t i = 0; i < n; ++i) {
      const std::string& p = all[i].file->decl().prefix();
      if (p.size() == prefix.size() && strncasecmp(p.data(), prefix.data(), p.size()) == 0)
        return all[i].file;
    }
  }
  return nullptr;
}

template <typename T>
bool store(char* at, long long v) {
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
      v > static_cast<long long>(std::numeric_limits<T>::max()))
    return false;
  const T t = static_cast<T>(v);
  std::memcpy(at, &t, sizeof t);
  return true;
}

// PREFIX:FIELD=NUMBER into the calling thread's record buffer of the table.
bool set_field(const std::string& item) {
  const size_t colon = item.find(':'), eq = item.find('=');
  long long v = 0;
  if (colon == std::string::npos || eq == std::string::npos || eq < colon ||
      !whole_number(item.substr(eq + 1), &v))
    return false;
  vel::files::File* file = find_table(std::string_view(item).substr(0, colon));
  if (!file) return false;
  const int index = file->field(item.substr(0, eq));
  if (index == 0) return false;
  const Drv_FLD& f = file->decl().field(static_cast<size_t>(index - 1));
  char* at = file->record() + f.offset;
  switch (static_cast<vel::Type>(f.type)) {
    case vel::Type::Byte: return store<uint8_t>(at, v);
    case vel::Type::Short: return store<int16_t>(at, v);
    case vel::Type::UShort: return store<uint16_t>(at, v);
    case vel::Type::Date:
    case vel::Type::Time:
    case vel::Type::Long: return store<int32_t>(at, v);
    case vel::Type::ULong: return store<uint32_t>(at, v);
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  if (!parse(argc, argv, &a)) return usage();
  long long date = 0;
  if (!a.date.empty() && (!whole_number(a.date, &date) || date < INT32_MIN || date > INT32_MAX))
    return usage();
  if (a.has_owner && !bransk::set_owner(a.owner)) {
    std::fprintf(stderr, "famhost: the owner string is not valid\n");
    return 1;
  }
  for (const std::string& s : a.sets)
    if (!set_field(s)) {
      std::fprintf(stderr, "famhost: %s names no numeric field of a table of the family\n", s.c_str());
      return 4;
    }

  void* module = load(a.module);
  if (!module) {
    std::fprintf(stderr, "famhost: %s\n", dlerror());
    return 2;
  }
  const std::string name = a.entry.empty() ? entry_name(a.module) : a.entry;
  auto init = reinterpret_cast<InitEntry>(dlsym(module, (name + ":INIT").c_str()));
  auto kill = reinterpret_cast<KillEntry>(dlsym(module, (name + ":KILL").c_str()));
  if (!init || !kill) {
    std::fprintf(stderr, "famhost: %s has no entries %s:INIT and %s:KILL\n", a.module.c_str(),
                 name.c_str(), name.c_str());
    dlclose(module);
    return 2;
  }
  void* procedure = dlsym(module, a.procedure.c_str());

  // The host's managers, shared with the module from INIT to KILL.
  bransk::ERRORSTATUSCLASS status;
  bransk::ERRORCLASS errors;
  errors.INIT(&status);
  bransk::INICLASS ini;
  ini.INIT("./famhost.INI");

  int rc = 0;
  init(&errors, &ini);
  if (!procedure) {
    std::fprintf(stderr, "famhost: %s exports no procedure %s\n", a.module.c_str(), a.procedure.c_str());
    rc = 3;
  } else {
    const int32_t result = a.date.empty()
                               ? reinterpret_cast<LongProcedure>(procedure)()
                               : reinterpret_cast<DateFunction>(procedure)(static_cast<int32_t>(date));
    std::printf("%s=%d\n", a.procedure.c_str(), result);
    std::fflush(stdout);
  }
  kill();
  dlclose(module);
  ini.KILL();
  return rc;
}
