// TraceFile: the drivers' trace log.
//
// A driver keeps one TraceFile per environment and one per file. Lines look like
//   2026-12-12 15:11:24.123 T3 MSSQL NOTP Executing Statement 0x5581 (0.42 ms)
// (date and time, runtime thread, driver name, the file's label, the text). A line is
// written with one write() on a file opened for appending, so lines of several
// TraceFiles and processes sharing a log never mix. Everything is thread-safe; a line
// that is built in steps (Start, Add, EndTime) is kept per thread until it ends.
//
// Switches (Parse, from SEND or a property): a text starting with "/" is a list of
// switches as in driver strings ("//" stands for a "/" inside a value, so a path is
// written "/LOGFILE=//tmp//x.log/DETAILS"); any other text is one switch
// ("LOGFILE=/tmp/x.log"). The switches:
//   LOGFILE=path   log into path (appending);  LOGFILE  log into the default file;
//   LOGFILE=       stop logging;
//   DETAILS[=ON|OFF]  data values in the lines (drivers read Details());
//   PROFILE[=ON|OFF]  elapsed times on EndTime and WriteOp (on by default).
// The default file is the settings file's entry "TraceFile" of the driver's section,
// else "<driver>.log" in the working directory.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "drivers/common/drv.h"

class TraceFile {
 public:
  // `driver` names the driver ("MSSQL"); `file` is the traced table (null for the
  // environment). Nothing is opened yet.
  explicit TraceFile(const char* driver, const Drv_FCB* file = nullptr);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Opens the log: `path`, or the default file when null or empty. False (and not
  // logging) when it cannot be opened.
  bool OpenFile(const char* path = nullptr);
  // Applies trace switches; true when every item was understood.
  bool Parse(std::string_view switches);
  // Starts logging into `path`; an empty path stops logging.
  bool StartLogging(std::string_view path);
  void StopLogging();
  bool Logging() const;
  bool Details() const { return details_; }
  const std::string& Path() const { return path_; }

  // Writes one whole line.
  void Write(std::string_view text);
  void Writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line in steps: Start begins it (and the clock), Add appends, EndTime appends
  // the elapsed time and writes it. Add without Start writes a line of its own.
  void Start(std::string_view text);
  void Add(std::string_view text);
  void EndTime();
  // One line for a finished operation: its name and code, the elapsed time since
  // `started`, and "Return Code: " with the result.
  void WriteOp(int operation, std::chrono::steady_clock::time_point started, intptr_t result);

 private:
  struct Pending {
    std::string text;
    std::chrono::steady_clock::time_point started;
  };
  void write_line(std::string_view text);
  std::string default_path() const;

  std::string driver_;
  std::string label_;
  std::string path_;
  mutable std::mutex m_;
  int fd_ = -1;
  bool details_ = false;
  bool profile_ = true;
  std::unordered_map<uint64_t, Pending> pending_;  // by OS thread
};
