// REMOVE, RENAME and COPY: the files of a table as one set (data, memo, key files).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/dat/driver/ops.h"
#include "drivers/dat/file_io.h"

namespace vel::dat {
namespace {

struct SetMember {
  std::string name;
  bool required;  // data, memo and maintained key files must be there
};

// The table's files named after the data file `data`: the data file, the memo file
// when the table has one, a key file per declared key with components (an index's
// may be missing: it is built on first use).
std::vector<SetMember> file_set(const DatFile& f, const std::string& data) {
  std::vector<SetMember> out{{data, true}};
  if (f.schema.has_memo) out.push_back({memo_file_name(data), true});
  for (size_t k = 0; k < f.schema.keys.size(); ++k) {
    const KeyDef& key = f.schema.keys[k];
    if (key.stored()) out.push_back({key_file_name(data, static_cast<int>(k + 1), key.index), !key.index});
  }
  return out;
}

std::string normal(std::string name) {
  for (char& ch : name)
    if (ch == '\\') ch = '/';
  return name;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Copies one file over `to` (made or replaced); a copy cut short is removed.
Status copy_file(const std::string& from, const std::string& to) {
  if (same_file(from, to)) return Status(kAccessDenied, to + ": the file itself");
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno_status(from);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    Status st = errno == ENOENT ? Status(kPathNotFound, to) : errno_status(to);
    ::close(in);
    return st;
  }
  Status st;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) st = errno_status(from);
    if (n <= 0) break;
    for (ssize_t done = 0; st.ok() && done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) st = errno_status(to);
      else done += w;
    }
    if (!st.ok()) break;
  }
  ::close(in);
  if (::close(out) != 0 && st.ok()) st = errno_status(to);
  if (!st.ok()) ::unlink(to.c_str());
  return st;
}

// The files of the set that exist, or the first required one missing (2).
Status present(const std::vector<SetMember>& set, std::vector<bool>* here) {
  here->clear();
  for (const SetMember& m : set) {
    const bool exists = file_exists(m.name);
    if (!exists && m.required) return Status(kFileNotFound, m.name);
    here->push_back(exists);
  }
  return {};
}

}  // namespace

intptr_t op_remove(DrvCall& c, DatFile& f) {
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  const std::string data = resolve_path(name);
  if (!file_exists(data)) return report(c, Status(kFileNotFound, data));
  for (const SetMember& m : file_set(f, data)) {
    const std::string p = resolve_path(m.name);
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) return report(c, errno_status(p));
  }
  return 0;
}

// RENAME: every file or none. A name already taken by a data file is refused (5),
// and a failure part way puts back the files already renamed.
intptr_t op_rename(DrvCall& c, DatFile& f) {
  if (f.is_open()) return report(c, Status(kFileAlreadyOpen));
  const std::string from = resolve_path(declared_name(f)), to = normal(std::string(c.str[0]));
  if (from.empty() || to.empty()) return report(c, Status(kInvalidFileName));
  std::vector<SetMember> src = file_set(f, from), dst = file_set(f, to);
  for (SetMember& m : src) m.name = resolve_path(m.name);
  std::vector<bool> here;
  Status st = present(src, &here);
  if (st.ok() && file_exists(dst[0].name) && !same_file(src[0].name, dst[0].name))
    st = Status(kAccessDenied, dst[0].name + ": exists");
  size_t done = 0;
  for (; st.ok() && done < src.size(); ++done)
    if (here[done] && ::rename(src[done].name.c_str(), dst[done].name.c_str()) != 0) st = errno_status(dst[done].name);
  if (!st.ok()) {
    while (done-- > 0)
      if (here[done]) ::rename(dst[done].name.c_str(), src[done].name.c_str());
    return report(c, st);
  }
  return 0;
}

// COPY to a file name or into a directory (keeping the data file's name). An open
// file is flushed and copied under the update lock, so the copy is of one moment.
intptr_t op_copy(DrvCall& c, DatFile& f) {
  const std::string from = f.is_open() ? f.table.path() : resolve_path(declared_name(f));
  std::string to = normal(std::string(c.str[0]));
  if (from.empty() || to.empty()) return report(c, Status(kInvalidFileName));
  struct stat sb;
  if (::stat(to.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    const size_t slash = from.find_last_of('/');
    to += "/" + (slash == std::string::npos ? from : from.substr(slash + 1));
  }
  Status st;
  if (f.is_open()) {
    st = f.table.flush();
    if (st.ok()) st = f.table.begin(false);
    if (!st.ok()) return report(c, f.table.end(st));
  }
  std::vector<SetMember> src = file_set(f, from), dst = file_set(f, to);
  for (SetMember& m : src) m.name = resolve_path(m.name);
  std::vector<bool> here;
  st = present(src, &here);
  for (size_t i = 0; st.ok() && i < src.size(); ++i)
    if (here[i]) st = copy_file(src[i].name, dst[i].name);
  if (f.is_open()) st = f.table.end(st);
  return report(c, st);
}

}  // namespace vel::dat
