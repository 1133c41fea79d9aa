/*
 * Provides TraceFile, a per-driver, per-file trace log appended to one file descriptor. Each line
 * goes through write_line with the mutex held and is prefixed with a timestamp, the runtime's
 * thread number, the driver name and the file label. Start, Add and EndTime build one line per
 * thread across a call, keyed by the pthread id, and EndTime appends the elapsed time when
 * profiling is on. Parse handles the LOGFILE, DETAILS and PROFILE switches, and nothing is written
 * until StartLogging opens a path.
 */
#include "drivers/common/drv_trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"

namespace {

// Per-thread pending lines are keyed by this value.
uint64_t thread_key() { return static_cast<uint64_t>(pthread_self()); }

// The timestamp is local time with milliseconds, e.g. "2000-01-02 03:04:05.006".
std::string stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

std::string elapsed(std::chrono::steady_clock::time_point since) {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
  char buf[48];
  std::snprintf(buf, sizeof buf, " (%.3f ms)", ms);
  return buf;
}

bool switch_on(std::string_view value) {
  // An empty value counts as on, so a bare "DETAILS" enables it; any other word, such as OFF,
  // turns it off.
  return value.empty() || vel::compare_text(value, "ON", true) == 0 ||
         vel::compare_text(value, "TRUE", true) == 0 || value == "1";
}

}  // namespace

TraceFile::TraceFile(const char* driver, const Drv_FCB* file) : driver_(driver ? driver : "") {
  if (file && file->label && *file->label) label_ = file->label;
  else if (file && file->name) label_.assign(file->name, file->name_length);
}

TraceFile::~TraceFile() { StopLogging(); }

// This reads the TraceFile entry of the driver's own settings section; an empty entry falls back
// to "<driver>.log", and an entry is cut at 1023 bytes.
std::string TraceFile::default_path() const {
  char buf[1024];
  const std::string fallback = driver_ + ".log";
  DrvGetProfileString(driver_.c_str(), "TraceFile", fallback.c_str(), buf, sizeof buf);
  return buf[0] ? std::string(buf) : fallback;
}

bool TraceFile::OpenFile(const char* path) {
  return StartLogging(path && *path ? std::string(path) : default_path());
}

bool TraceFile::StartLogging(std::string_view path) {
  std::lock_guard lock(m_);
  // Any previous log is closed first, so an empty path just stops logging and still reports
  // success.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
  if (path.empty()) return true;
  const std::string p(path);
  // If the open fails, fd_ stays -1 and path_ stays empty, and the result is false.
  fd_ = open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  path_ = p;
  return true;
}

void TraceFile::StopLogging() { StartLogging({}); }

bool TraceFile::Logging() const {
  std::lock_guard lock(m_);
  return fd_ >= 0;
}

bool TraceFile::Parse(std::string_view switches) {
  bool understood = true;
  // A text that starts with "/" is a list of switches ("//" for a "/" in a value, as
  // in driver strings); any other text is one switch, so a path needs no doubling.
  std::vector<std::string> items;
  // "/LOGFILE=//tmp//x.log/PROFILE" yields the switches "LOGFILE=/tmp/x.log" and "PROFILE", while
  // "LOGFILE=/tmp/x.log" without a leading slash is one switch.
  if (!switches.empty() && switches.front() == '/') items = drv_Split(switches, '/', 0, true);
  else items.emplace_back(switches);
  for (const std::string& item : items) {
    std::string_view name, value;
    const bool has_value = drv_hasEqualSign(item, &name, &value);
    if (vel::compare_text(name, "LOGFILE", true) == 0) {
      // Without a value, the path comes from the settings file; the result turns false only when
      // the open fails.
      if (!has_value) understood &= OpenFile(nullptr);
      else understood &= StartLogging(value);
    } else if (vel::compare_text(name, "DETAILS", true) == 0) {
      details_ = switch_on(value);
    } else if (vel::compare_text(name, "PROFILE", true) == 0) {
      profile_ = switch_on(value);
    } else {
      // An unknown switch marks the text as not understood, but the other switches still take
      // effect.
      understood = false;
    }
  }
  return understood;
}

void TraceFile::write_line(std::string_view text) {
  // Called with m_ held.
  if (fd_ < 0) return;
  std::string line = stamp();
  // A line reads "<stamp> T<thread> <driver> <label> <text>", and the label is left out when
  // empty.
  line += " T" + std::to_string(vel::current_thread()) + " " + driver_;
  if (!label_.empty()) line += " " + label_;
  line += " ";
  line += text;
  line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  // The loop resumes after short writes; an error or a zero write drops the rest of the line.
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n <= 0) return;  // a log that cannot be written is not the program's failure
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void TraceFile::Write(std::string_view text) {
  std::lock_guard lock(m_);
  write_line(text);
}

void TraceFile::Writef(const char* format, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, format);
  // Text is cut at 2047 bytes.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  Write(buf);
}

void TraceFile::Start(std::string_view text) {
  std::lock_guard lock(m_);
  if (fd_ < 0) return;
  // A second Start on the same thread replaces that thread's unfinished text.
  Pending& p = pending_[thread_key()];
  p.text.assign(text);
  p.started = std::chrono::steady_clock::now();
}

void TraceFile::Add(std::string_view text) {
  std::lock_guard lock(m_);
  if (fd_ < 0) return;
  auto it = pending_.find(thread_key());
  // Add without a pending Start writes its text at once as its own line.
  if (it == pending_.end()) write_line(text);
  else it->second.text.append(text);
}

void TraceFile::EndTime() {
  std::lock_guard lock(m_);
  auto it = pending_.find(thread_key());
  // The pending entry is erased even when the log has closed since Start, and write_line then
  // writes nothing.
  if (it == pending_.end()) return;
  std::string text = std::move(it->second.text);
  if (profile_) text += elapsed(it->second.started);
  pending_.erase(it);
  write_line(text);
}

void TraceFile::WriteOp(int operation, std::chrono::steady_clock::time_point started,
                        intptr_t result) {
  std::lock_guard lock(m_);
  if (fd_ < 0) return;
  // This line reads "<name> (<op>)", then " (<ms> ms)" when profiling is on, then " Return Code:
  // <result>".
  std::string text = std::string(vel::drv::op_name(operation)) + " (" +
                     std::to_string(operation) + ")";
  if (profile_) text += elapsed(started);
  text += " Return Code: " + std::to_string(result);
  write_line(text);
}
