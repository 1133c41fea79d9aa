/*
 * Provides the shared driver helpers: splitting driver and owner strings, making trimmed
 * NUL-terminated name copies, naming type codes, reading the driver settings file, and setting
 * errors that name a file, field, key, memo or key component. Every error setter except DFSeterror
 * goes through set_named_error, which sets the code, sets the control block's name as the error
 * file, and sets the file error with the attribute or keyword as its code. Settings are read from
 * the INI path again on each call.
 */
#include "drivers/common/drv_helpers.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/types.h"

namespace {

// Only spaces and tabs are removed, from both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string file_label(const Drv_FCB* file) {
  if (!file) return {};
  // A non-empty label wins; otherwise the name is taken by its length.
  if (file->label && *file->label) return file->label;
  return std::string(file->name ? std::string_view(file->name, file->name_length) : "");
}

void set_named_error(Drv_FCB* file, int code, const char* attribute, const std::string& text) {
  vel::set_error(code);
  if (file && file->name) vel::set_error_file(std::string_view(file->name, file->name_length));
  vel::set_file_error(attribute ? attribute : "", text);
}

const char* field_name(const Drv_FCB* file, int field) {
  // Numbers are 1-based, and one out of range yields "?" so the message still builds.
  if (!file || field < 1 || field > file->field_count) return "?";
  return file->fields[field - 1].name;
}

const char* key_name(const Drv_FCB* file, int key) {
  if (!file || key < 1 || key > file->key_count) return "?";
  return file->keys[key - 1].name;
}

}  // namespace

// With the defaults, "a,,b" split at ',' gives "a" and "b". With max_parts 3, "srv,,user" gives
// "srv", "" and "user", while max_parts 2 gives "srv" and ",user". With doubled_is_literal,
// "A=x//y/B" split at '/' gives "A=x/y" and "B".
std::vector<std::string> drv_Split(std::string_view text, char separator, size_t max_parts,
                                   bool doubled_is_literal) {
  std::vector<std::string> parts;
  std::string item;
  // Owner strings (max_parts) keep their items exactly; driver-string items are trimmed.
  auto flush = [&](bool keep_empty) {
    std::string_view t = keep_empty ? std::string_view(item) : trim(item);
    if (!t.empty() || keep_empty) parts.emplace_back(t);
    item.clear();
  };
  const bool keep_empty = max_parts > 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != separator) {
      item += c;
      continue;
    }
    // A doubled separator is checked before the part limit, so it also turns into one character
    // inside the last part.
    if (doubled_is_literal && i + 1 < text.size() && text[i + 1] == separator) {
      item += c;
      ++i;
      continue;
    }
    if (max_parts > 0 && parts.size() + 1 == max_parts) {
      item += c;  // the last part keeps the rest
      continue;
    }
    flush(keep_empty);
  }
  // With kept items, a trailing separator ends in one empty item, so "srv," with max 3 gives "srv"
  // and "". Empty text gives no items.
  if (!item.empty() || (keep_empty && !text.empty())) flush(keep_empty);
  return parts;
}

// Only the first '=' splits, so "A=b=c" gives the name A and the value "b=c".
bool drv_hasEqualSign(std::string_view item, std::string_view* name, std::string_view* value) {
  const size_t eq = item.find('=');
  if (eq == std::string_view::npos) {
    if (name) *name = trim(item);
    if (value) *value = {};
    return false;
  }
  if (name) *name = trim(item.substr(0, eq));
  if (value) *value = trim(item.substr(eq + 1));
  return true;
}

std::string drv_ProfilePath() {
  if (const char* env = std::getenv("VEL_DRIVER_INI"); env && *env) return env;
  char exe[PATH_MAX];
  // Readlink writes no NUL, so its length builds the string; if the call fails, the bare relative
  // name is used.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "drivers.ini";
  std::string dir(exe, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  // The trailing slash is kept, so /opt/app/bin/prog leads to /opt/app/bin/drivers.ini.
  dir.resize(slash == std::string::npos ? 0 : slash + 1);
  return dir + "drivers.ini";
}

extern "C" {

char* drv_MakeCSTRING(const char* text, uint32_t length) {
  size_t n = text ? length : 0;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
  return out;
}

const char* drv_GetTypeName(int type) {
  switch (static_cast<vel::Type>(type)) {
    case vel::Type::Byte: return "BYTE";
    case vel::Type::Short: return "SHORT";
    case vel::Type::UShort: return "USHORT";
    case vel::Type::Date: return "DATE";
    case vel::Type::Time: return "TIME";
    case vel::Type::Long: return "LONG";
    case vel::Type::ULong: return "ULONG";
    case vel::Type::SReal: return "SREAL";
    case vel::Type::Real: return "REAL";
    case vel::Type::Decimal: return "DECIMAL";
    case vel::Type::PDecimal: return "PDECIMAL";
    case vel::Type::BFloat4: return "BFLOAT4";
    case vel::Type::BFloat8: return "BFLOAT8";
    case vel::Type::String: return "STRING";
    case vel::Type::CString: return "CSTRING";
    case vel::Type::PString: return "PSTRING";
    case vel::Type::Memo: return "MEMO";
    case vel::Type::Group: return "GROUP";
    case vel::Type::Blob: return "BLOB";
    case vel::Type::AString: return "ASTRING";
  }
  // Codes that match no case fall out of the switch to this.
  return "UNKNOWN";
}

int32_t DrvGetProfileInt(const char* section, const char* entry, int32_t default_value) {
  // A null section or entry never reads the file.
  if (!section || !entry) return default_value;
  const std::string text = vel::get_ini(section, entry, "", drv_ProfilePath());
  const std::string_view t = trim(text);
  if (t.empty()) return default_value;
  const std::string s(t);
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtol take "0x" hex and also reads a leading 0 as octal, so "010" gives 8.
  const long v = std::strtol(s.c_str(), &end, 0);
  // Text is trimmed first, so " 42 " parses, but "12abc", an overflow or a value outside int32
  // returns the default.
  if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return default_value;
  return static_cast<int32_t>(v);
}

size_t DrvGetProfileString(const char* section, const char* entry, const char* default_value,
                           char* out, size_t size) {
  const char* def = default_value ? default_value : "";
  // A null section or entry yields the default without reading the file.
  const std::string value = (section && entry)
                                ? vel::get_ini(section, entry, def, drv_ProfilePath())
                                : std::string(def);
  if (out && size > 0) {
    // For the value "abcdef" and size 4, out gets "abc" and 6 is returned, so a return of size or
    // more means the text was cut.
    const size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
  }
  return value.size();
}

// Only the code and the error file are set here; the file error text is left as it was.
void DFSeterror(Drv_FCB* file, int code) {
  vel::set_error(code);
  if (file && file->name) vel::set_error_file(std::string_view(file->name, file->name_length));
}

void DFSetFileerror(Drv_FCB* file, int code, const char* keyword) {
  // The text reads "File <label> (<keyword>)".
  set_named_error(file, code, keyword,
                  "File " + file_label(file) + " (" + (keyword ? keyword : "") + ")");
}

void DFSetFielderror(Drv_FCB* file, int code, int field, const char* attribute) {
  set_named_error(file, code, attribute,
                  std::string("Field ") + field_name(file, field) + " (" +
                      (attribute ? attribute : "") + ")");
}

void DFSetKeyerror(Drv_FCB* file, int code, int key, const char* attribute) {
  set_named_error(file, code, attribute,
                  std::string("Key ") + key_name(file, key) + " (" + (attribute ? attribute : "") +
                      ")");
}

void DFSetMemoerror(Drv_FCB* file, int code, int memo, const char* attribute) {
  // Same 1-based lookup with a "?" fallback as for fields and keys.
  const char* name = (file && memo >= 1 && memo <= file->memo_count) ? file->memos[memo - 1].name
                                                                      : "?";
  set_named_error(file, code, attribute,
                  std::string("Memo ") + name + " (" + (attribute ? attribute : "") + ")");
}

void DFSetComponentError(Drv_FCB* file, int code, int key, int component, const char* attribute,
                         const char* text) {
  std::string message = std::string("Key ") + key_name(file, key) + " component " +
                        std::to_string(component) + " (" + (attribute ? attribute : "") + ")";
  // The detail is appended only when non-empty, as in "Key K1 component 2 (ATTR): text".
  if (text && *text) message += std::string(": ") + text;
  set_named_error(file, code, attribute, message);
}

}  // extern "C"
