// Settings files of the Windows INI form.
//
// A settings file is lines of Windows-1250 text:
//   [Section]
//   Entry=Value
//   ; a comment
// What a caller may rely on:
//   - Section and entry names compare without case (Windows-1250 aware: "Čas" is
//     "ČAS"); blanks and tabs around names and around the value are not part of them.
//     The value is the rest of the line after the first "=", quotes and all.
//   - A section may appear more than once: an entry is looked up through every section
//     of the name in file order and the first one found wins; a write changes that
//     one; a new entry goes at the end of the first section of the name.
//   - Lines that are neither a section header nor an entry (comments, text before the
//     first section, lines without "=", "[" lines without "]") are ignored on read and
//     kept byte for byte on write, as are blank lines, every line ending (CRLF or LF,
//     line by line as the file had them) and a UTF-8 byte-order mark. New lines take
//     the file's first line ending; a new file gets CRLF.
//   - A read of a missing or unreadable file, section or entry gives the default;
//     an entry present with an empty value gives "".
//   - A write replaces the whole file atomically: the new text goes to a temporary
//     file in the same directory, is flushed to disk, and is renamed over the old one
//     (its permission bits kept), so a crash leaves either the old file or the new
//     one, never half of one. A write that changes nothing does not touch the file.
//     A missing file is created (its directory is not); a missing section is added at
//     the end of the file.
//   - Writers are serialised within the process and, through a lock on the file's
//     directory, with other processes; readers take no lock (they see the old or the
//     new file whole).
//   - File names: "\" is read as "/"; relative names are relative to the working
//     directory (".\ZOK.INI"). When no file of the exact name exists, a file of the
//     same name in another case in that directory is used ("zok.INI" finds
//     "ZOK.ini"), as a settings file copied from Windows would need.
//
// Writes return 0 or an error number of error.h and leave the same in the thread's
// error state (0 on success; on failure also the file's name and the system's text):
//   2 / 3  file or directory missing,  5 access denied,  45 empty or unusable name,
//   78 a section, entry or value that cannot be written as one line (a line break or
//      NUL anywhere; "]" in a section name; "=" in an entry name, or an entry name
//      starting with "[" or ";"; an empty section or entry name),
//   90 any other failure of the file system (disk full, I/O error).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct IniEntry {
  std::string name;   // as written in the file
  std::string value;
};

// GETINI: the value of an entry, or default_value when the file, the section or the
// entry is missing or the file cannot be read.
std::string get_ini(std::string_view section, std::string_view entry,
                    std::string_view default_value, std::string_view file);

// Every entry of a section (of all sections of that name, in file order; an entry
// name seen before is skipped). Empty when there is none.
std::vector<IniEntry> get_ini_section(std::string_view section, std::string_view file);

// PUTINI: sets an entry, creating the file, the section and the entry as needed. A
// new entry is written with its name as given (trimmed).
int put_ini(std::string_view section, std::string_view entry, std::string_view value,
            std::string_view file);

// Removes an entry (the first found), or every section of a name with all its lines.
// Removing what does not exist succeeds and leaves the file alone.
int delete_ini_entry(std::string_view section, std::string_view entry, std::string_view file);
int delete_ini_section(std::string_view section, std::string_view file);

// The path a settings-file name resolves to (see File names above).
std::string ini_path(std::string_view file);

}  // namespace vel

extern "C" {
// GETINI into a caller buffer: writes at most out_size - 1 bytes of the value and a
// NUL, and returns the value's whole length (a result >= out_size means it was cut;
// out may be null when out_size is 0). A null section or entry gives the default; a
// null default is "".
size_t Vel$GETINI(const char* section, const char* entry, const char* default_value,
                  const char* file, char* out, size_t out_size);
// PUTINI: a null value removes the entry; a null entry removes the section. Returns 0
// or an error number, as put_ini does.
int Vel$PUTINI(const char* section, const char* entry, const char* value, const char* file);
}
