/*
 * Reads and edits INI settings files by working on the file's bytes directly. parse splits the
 * text into Line records of offsets into it, classify marks each line as a section header, an
 * entry or other, and every lookup and edit works from those offsets, so bytes they do not touch
 * are kept as they were. A public write checks its arguments, then edit_file resolves the path,
 * takes the process mutex and then the directory lock, reads the file, runs one edit on the text
 * and, only when the edit reports a change, replaces the file through a temporary file and a
 * rename. Reads take no lock. Write failures go through fail, which leaves the error in the
 * thread's error state.
 */
#include "runtime/core/ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

// --- the text model: lines, sections and entries ----------------------------------------

constexpr std::string_view kBlanks = " \t";
// Skipped only at the very start of the first line, so a mark before the first header does not
// hide it; the mark itself stays in the text and is written back.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Strips blanks and tabs from both ends; all-blank input gives an empty view. Example: "  Key \t"
// gives "Key". The result points into s.
std::string_view trim(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// Matches one byte at a time through upper_char, so names of different byte lengths never match.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_char(static_cast<uint8_t>(a[i])) != upper_char(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

enum class Kind : uint8_t { Other, Section, Entry };

// Offsets are into the text given to parse, and name points into that text, so a Line is stale
// once the text changes; each edit therefore parses again.
struct Line {
  size_t start = 0;        // first byte of the line
  size_t end = 0;          // end of its text, before CR LF or LF
  size_t next = 0;         // first byte of the next line
  Kind kind = Kind::Other;
  std::string_view name;   // Section and Entry: the trimmed name
  size_t value_start = 0;  // Entry: first byte after "=" and the blanks that follow it
};

// A header needs '[' as its first non-blank byte and a ']' somewhere after it; the name is what
// lies between '[' and the first ']', and the rest is ignored ("[ Main ] ;x" gives "Main").
// Otherwise the first '=' splits name from value, and an empty name leaves the line as Other.
void classify(std::string_view text, size_t from, Line& l) {
  const std::string_view s = trim(text.substr(from, l.end - from));
  if (s.empty() || s[0] == ';') return;
  if (s[0] == '[') {
    const size_t close = s.find(']');
    if (close == std::string_view::npos) return;
    l.kind = Kind::Section;
    l.name = trim(s.substr(1, close - 1));
    return;
  }
  const size_t eq = s.find('=');
  if (eq == std::string_view::npos) return;
  l.name = trim(s.substr(0, eq));
  if (l.name.empty()) return;
  l.kind = Kind::Entry;
  // The offset of the trimmed text within the whole text, plus eq + 1, is the byte after '='.
  // Example: "  Key = v" at offset 0 has s at 2 and eq 4, so v starts at 7 and the blank moves it
  // to 8.
  size_t v = static_cast<size_t>(s.data() - text.data()) + eq + 1;
  while (v < l.end && (text[v] == ' ' || text[v] == '\t')) ++v;
  l.value_start = v;
}

// One Line per LF; a last line without LF gets next equal to the text size, and empty text gives
// no lines. Example: "a=1\r\nb" gives start/end/next 0/3/5 and 5/6/6.
std::vector<Line> parse(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    Line l;
    l.start = pos;
    const size_t lf = text.find('\n', pos);
    l.end = lf == std::string_view::npos ? text.size() : lf;
    l.next = lf == std::string_view::npos ? text.size() : lf + 1;
    // The CR is left out of the line's text so it never ends up in a value, while next stays past
    // the LF, so splices keep the whole ending.
    if (l.end > pos && text[l.end - 1] == '\r') --l.end;
    const size_t from = (pos == 0 && text.starts_with(kBom)) ? kBom.size() : pos;
    classify(text, std::min(from, l.end), l);
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

// Values are trimmed on read, so "v \t" in the file reads as "v".
std::string_view value_of(std::string_view text, const Line& l) {
  return trim(text.substr(l.value_start, l.end - l.value_start));
}

constexpr long kNone = -1;

// Index of the first entry of that name in any section of that name.
long find_entry(const std::vector<Line>& lines, std::string_view section, std::string_view entry) {
  // inside is set again at each header, so every later section of the same name is searched too;
  // entries before the first header never match.
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section) inside = same_name(lines[i].name, section);
    else if (inside && lines[i].kind == Kind::Entry && same_name(lines[i].name, entry))
      return static_cast<long>(i);
  }
  return kNone;
}

// The line after which a new entry of the first section of that name goes: its last
// entry, or its header when it has none. kNone when there is no such section.
long insertion_line(const std::vector<Line>& lines, std::string_view section) {
  long at = kNone;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section) {
      if (at != kNone) break;
      if (same_name(lines[i].name, section)) at = static_cast<long>(i);
    } else if (at != kNone && lines[i].kind == Kind::Entry) {
      at = static_cast<long>(i);
    }
  }
  return at;
}

// The line ending of new lines: the file's first one, CRLF for a file without any.
std::string_view line_ending(std::string_view text) {
  const size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return "\r\n";
  return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// What must precede text inserted at `at` (the start of a line, or the end of the
// text) so that the line before it is ended: nothing, the LF of a lone CR, or a
// whole line ending.
std::string_view break_before(std::string_view text, size_t at) {
  // Example: for "a=1" and at 3 a whole line ending is added; for "a=1\r" only "\n" is.
  if (at == 0 || text[at - 1] == '\n') return {};
  return text[at - 1] == '\r' ? "\n" : line_ending(text);
}

void splice(std::string& text, size_t from, size_t to, std::string_view insert) {
  text.replace(from, to - from, insert);
}

// The edits. Each returns false when the text needs no change.

bool set_entry(std::string& text, std::string_view section, std::string_view entry,
               std::string_view value) {
  const auto lines = parse(text);
  const long found = find_entry(lines, section, entry);
  if (found != kNone) {
    const Line& l = lines[found];
    // Compares with the stored bytes up to the line end without trimming, so "v " in the file and
    // "v" as value count as a change, and the rewrite leaves "v".
    if (std::string_view(text).substr(l.value_start, l.end - l.value_start) == value)
      return false;
    // Only the value's bytes are replaced; the name, the blanks around "=" and the line ending
    // stay as they were.
    splice(text, l.value_start, l.end, value);
    return true;
  }
  const std::string eol(line_ending(text));
  const long after = insertion_line(lines, section);
  if (after != kNone) {
    // When that line has no line ending, next is the text size and break_before supplies one
    // before the new entry.
    const size_t at = lines[after].next;
    std::string add(break_before(text, at));
    add.append(entry).append("=").append(value).append(eol);
    splice(text, at, at, add);
    return true;
  }
  // No section of the name exists, so a header and the entry are appended at the end of the text.
  std::string add(break_before(text, text.size()));
  add.append("[").append(section).append("]").append(eol);
  add.append(entry).append("=").append(value).append(eol);
  text += add;
  return true;
}

bool remove_entry(std::string& text, std::string_view section, std::string_view entry) {
  const auto lines = parse(text);
  const long found = find_entry(lines, section, entry);
  if (found == kNone) return false;
  // start to next removes the line together with its line ending.
  splice(text, lines[found].start, lines[found].next, {});
  return true;
}

// Copies the runs of text outside matching sections: at a matching header after a kept run it
// copies from keep_from up to the header, and at the next non-matching header keep_from moves
// there. Example: removing A from "[A]\na=1\n[B]\nb=2\n[A]\nc=3\n" keeps only "[B]\nb=2\n". Text
// before the first header survives because keep_from starts at 0.
bool remove_section(std::string& text, std::string_view section) {
  const auto lines = parse(text);
  std::string kept;
  bool dropping = false, changed = false;
  size_t keep_from = 0;
  for (const Line& l : lines) {
    if (l.kind != Kind::Section) continue;
    const bool match = same_name(l.name, section);
    if (match && !dropping) kept.append(text, keep_from, l.start - keep_from);
    if (!match && dropping) keep_from = l.start;
    dropping = match;
    changed |= match;
  }
  if (!changed) return false;
  // The last header did not match, so everything from keep_from to the end is kept.
  if (!dropping) kept.append(text, keep_from, std::string::npos);
  text = std::move(kept);
  return true;
}

// --- arguments ----------------------------------------------------------------------------

bool has_line_break(std::string_view s) {
  // The explicit length of 3 keeps the NUL in the set; a bare literal would end at it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A ']' in the name would end the header early on the next read.
bool bad_section(std::string_view s) {
  return has_line_break(s) || trim(s).empty() || s.find(']') != std::string_view::npos;
}

// An '=' would split the line elsewhere on read, and a leading '[' or ';' would turn the line into
// a header or a comment.
bool bad_entry(std::string_view s) {
  const std::string_view t = trim(s);
  return has_line_break(s) || t.empty() || t[0] == '[' || t[0] == ';' ||
         t.find('=') != std::string_view::npos;
}

// --- files --------------------------------------------------------------------------------

bool same_file_name(std::string_view a, std::string_view b) {
  // Folds only ASCII A to Z, unlike same_name.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Examples: "ZOK.INI" gives ".", "/ZOK.INI" gives "/", and "a/b/ZOK.INI" gives "a/b".
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string error_text(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);
}

// Reads a whole regular file. Returns 0 or an errno value (EISDIR for anything that
// is not a regular file).
int read_file(const std::string& path, std::string* text, struct stat* st) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG check then refuses with
  // EISDIR.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int err = 0;
  if (fstat(fd, st) != 0) err = errno;
  else if (!S_ISREG(st->st_mode)) err = EISDIR;
  text->clear();
  char buf[16384];
  while (err == 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text->append(buf, static_cast<size_t>(n));
    else if (n == 0) break;
    else if (errno != EINTR) err = errno;
  }
  close(fd);
  return err;
}

// Loops because write may take only part of the text; EINTR retries, and any other error ends it
// with errno.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes text to a new file beside path and renames it over path. `old` is the stat
// of the file replaced (its permission bits and owner carry over), null for a new one.
int replace_file(int dir_fd, const std::string& path, std::string_view text,
                 const struct stat* old) {
  // The process id and the serial make the name differ between processes and between calls in this
  // one, and O_EXCL makes the open fail rather than reuse a file already there. Example:
  // "d/ZOK.INI" with pid 42 and serial 1 gives "d/.ZOK.INI.42.1.tmp".
  static std::atomic<unsigned> serial{0};
  const size_t slash = path.rfind('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                          "." + base.substr(0, 120) + "." + std::to_string(getpid()) + "." +
                          std::to_string(++serial) + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = 0;
  if (old) {
    // The 07777 mask takes the permission bits with setuid, setgid and sticky, and leaves out the
    // file-type bits.
    if (fchmod(fd, old->st_mode & 07777) != 0) err = errno;
    if (!err && (old->st_uid != geteuid() || old->st_gid != getegid()))
      (void)!fchown(fd, old->st_uid, old->st_gid);  // keeps what it may; not an error
  }
  if (!err) err = write_all(fd, text);
  // The data is flushed before the rename, so the name never points at a file whose contents are
  // not yet on disk.
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  // The rename is the last step, so on any failure the old file is untouched and only the
  // temporary file needs removing.
  if (err) {
    unlink(tmp.c_str());
    return err;
  }
  if (dir_fd >= 0) fsync(dir_fd);  // makes the rename itself durable
  return 0;
}

// EISDIR comes from read_file's refusal of anything that is not a regular file and so counts as
// access denied.
int code_for(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return kPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return kAccessDenied;
    case ENAMETOOLONG: case EINVAL: case ELOOP: return kInvalidFileName;
    case ENOMEM: return kNoMemory;
    case EMFILE: case ENFILE: return kTooManyFiles;
    default: return kDriverError;
  }
}

// Returns the code so a caller can return fail(...) directly; the errno number and text are
// recorded only when err is non-zero.
int fail(int code, std::string_view file, int err = 0) {
  set_error(code);
  set_error_file(file);
  if (err) set_file_error(std::to_string(err), error_text(err));
  return code;
}

std::mutex& writer_lock() {
  static std::mutex m;
  return m;
}

// Holds the directory's lock for the life of the object (best effort: a directory
// that cannot be opened is not locked; the writes that follow will report why).
class DirectoryLock {
 public:
  // flock is retried only on EINTR; any other failure leaves the directory unlocked.
  explicit DirectoryLock(const std::string& dir)
      : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~DirectoryLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads the file, applies the edit, and writes the result back when it changed.
template <class Edit>
int edit_file(std::string_view file, Edit edit) {
  if (file.empty()) return fail(kInvalidFileName, file);
  std::string path = ini_path(file);
  struct stat st{};
  // The link's target is what gets replaced, since a rename over the link would replace the link
  // itself; when realpath fails the link's own path is used.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {  // write the file the link names
      path = real;
      std::free(real);
    }
  }
  // Both locks are held from the read to the rename, so no other writer can change the file
  // between them and have its change lost.
  std::lock_guard<std::mutex> in_process(writer_lock());
  DirectoryLock between_processes(directory_of(path));
  std::string text;
  int err = read_file(path, &text, &st);
  const bool existed = err == 0;
  // A missing file is edited as empty text; existed stays false, so no old stat is passed on and
  // the permission check below is skipped.
  if (err == ENOENT) text.clear();
  else if (err) return fail(code_for(err), file, err);
  if (edit(text)) {
    // A rename needs write permission only on the directory, so without this check a read-only
    // file would still be replaced.
    if (existed && (access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
      return fail(kAccessDenied, file, EACCES);  // a read-only settings file stays as it is
    err = replace_file(between_processes.fd(), path, text, existed ? &st : nullptr);
    if (err) return fail(code_for(err), file, err);
  }
  // A successful call clears the error state even when nothing was written.
  clear_error();
  return kNoError;
}

bool read_text(std::string_view file, std::string* text) {
  if (file.empty()) return false;
  struct stat st{};
  return read_file(ini_path(file), text, &st) == 0;
}

}  // namespace

// Backslashes become slashes; a name that exists as given (links included) is used unchanged.
// Otherwise the directory is scanned for a name equal but for ASCII case, and the smallest in byte
// order wins: "zok.INI" with "ZOK.ini" and "Zok.ini" present picks "ZOK.ini".
std::string ini_path(std::string_view file) {
  std::string path(file);
  std::replace(path.begin(), path.end(), '\\', '/');
  struct stat st{};
  if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
  const size_t slash = path.rfind('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // These have no other spelling to look for.
  if (base.empty() || base == "." || base == "..") return path;
  DIR* dir = opendir(directory_of(path).c_str());
  if (!dir) return path;
  std::string best;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (same_file_name(name, base) && (best.empty() || name < best)) best = name;
  }
  closedir(dir);
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

std::string get_ini(std::string_view section, std::string_view entry,
                    std::string_view default_value, std::string_view file) {
  std::string text;
  if (!read_text(file, &text)) return std::string(default_value);
  const auto lines = parse(text);
  const long found = find_entry(lines, trim(section), trim(entry));
  if (found == kNone) return std::string(default_value);
  return std::string(value_of(text, lines[found]));
}

std::vector<IniEntry> get_ini_section(std::string_view section, std::string_view file) {
  std::vector<IniEntry> out;
  std::string text;
  if (!read_text(file, &text)) return out;
  section = trim(section);
  // The first entry of a name wins, the one get_ini would return.
  std::unordered_set<std::string> seen;  // names in upper case
  bool inside = false;
  for (const Line& l : parse(text)) {
    if (l.kind == Kind::Section) inside = same_name(l.name, section);
    if (inside && l.kind == Kind::Entry && seen.insert(upper(l.name)).second)
      out.push_back({std::string(l.name), std::string(value_of(text, l))});
  }
  return out;
}

int put_ini(std::string_view section, std::string_view entry, std::string_view value,
            std::string_view file) {
  // Arguments are checked before trimming; the value may hold '=' and blanks, and only line breaks
  // and NUL are refused.
  if (bad_section(section) || bad_entry(entry) || has_line_break(value))
    return fail(kInvalidParameter, file);
  return edit_file(file, [&](std::string& text) {
    return set_entry(text, trim(section), trim(entry), value);
  });
}

int delete_ini_entry(std::string_view section, std::string_view entry, std::string_view file) {
  if (bad_section(section) || bad_entry(entry)) return fail(kInvalidParameter, file);
  return edit_file(file, [&](std::string& text) {
    return remove_entry(text, trim(section), trim(entry));
  });
}

int delete_ini_section(std::string_view section, std::string_view file) {
  if (bad_section(section)) return fail(kInvalidParameter, file);
  return edit_file(file, [&](std::string& text) { return remove_section(text, trim(section)); });
}

}  // namespace vel

extern "C" {

size_t Vel$GETINI(const char* section, const char* entry, const char* default_value,
                  const char* file, char* out, size_t out_size) {
  const std::string_view def = default_value ? default_value : "";
  const std::string value = section && entry && file ? vel::get_ini(section, entry, def, file)
                                                     : std::string(def);
  if (out && out_size > 0) {
    // Example: value "hello" with out_size 3 writes "he" and a NUL and returns 5.
    const size_t n = std::min(value.size(), out_size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
  }
  return value.size();
}

int Vel$PUTINI(const char* section, const char* entry, const char* value, const char* file) {
  // The null checks choose the operation: no file or no section is an error, then a null entry
  // deletes the section and a null value deletes the entry.
  if (!file) return vel::fail(vel::kInvalidFileName, "");
  if (!section) return vel::fail(vel::kInvalidParameter, file);
  if (!entry) return vel::delete_ini_section(section, file);
  if (!value) return vel::delete_ini_entry(section, entry, file);
  return vel::put_ini(section, entry, value, file);
}

}  // extern "C"
