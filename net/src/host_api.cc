// Exports of the host utilities: addresses, file times, mail, error texts.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "net/porthol.h"
#include "net/src/addresses.h"
#include "net/src/codes.h"
#include "net/src/error_text.h"
#include "net/src/errors.h"
#include "net/src/file_time.h"
#include "net/src/mail.h"

using namespace vel::net;

namespace {

// GetLastErrorMessage passes this room whenever text is non-null, so callers must supply at least
// 512 bytes there.
constexpr std::size_t kMessageTextRoom = 512;  // 511 characters and the NUL
constexpr std::size_t kHostNameRoom = 256;

int LocalHostAddress(char* text, int index) {
  if (text == nullptr) return Record(kWsaEfault);
  // Emptied first so that a failed lookup leaves an empty string rather than stale text.
  text[0] = '\0';
  // One byte more than gethostname is told about, and zero-filled, so the name stays terminated
  // even if gethostname truncates it without a NUL.
  char name[kHostNameRoom + 1] = {};
  if (::gethostname(name, kHostNameRoom) != 0) return Record(WsaFromErrno(errno));
  return Record(WriteHostAddress(name, index, text));
}

// Reads the whole file as raw bytes into *data; false when it can't be opened or the stream
// reports badbit.
bool ReadFile(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Null pointers from C callers become empty strings, which the mail code treats as absent fields.
std::string Text(const char* s) { return s ? s : ""; }

}  // namespace

extern "C" {

int WSAGetLastError(void) { return LastError(); }

int GetLastErrorMessage(int code, char* text) {
  return FormatMessageText(code, text, text ? kMessageTextRoom : 0);
}

int GetHostAddress(const char* host, char* text, int index) {
  if (host == nullptr || text == nullptr) return Record(kWsaEfault);
  // Unlike LocalHostAddress, text is not emptied first; the result of WriteHostAddress is both
  // recorded as the last error and returned.
  return Record(WriteHostAddress(host, index, text));
}

// Index 0: the first address found for this machine's own host name.
int GetIpAddress(char* text) { return LocalHostAddress(text, 0); }

int GetIpAddressByPosition(char* text, int index) { return LocalHostAddress(text, index); }

int GetMACaddress(char* text) {
  if (text == nullptr) return Record(kWsaEfault);
  text[0] = '\0';
  std::vector<Adapter> adapters;
  if (int rc = ListAdapters(&adapters); rc != kOk) return Record(rc);
  const Adapter* chosen = ChooseAdapter(adapters);
  // No usable adapter is reported as kNoData, with text left empty.
  if (chosen == nullptr) return Record(kNoData);
  const std::string digits = HardwareDigits(*chosen);
  // Copies the terminating NUL as well (size + 1).
  std::memcpy(text, digits.c_str(), digits.size() + 1);
  return kOk;
}

int GetFileWriteTime(const char* file, int* day, int* month, int* year, int* hour, int* minute,
                     int* second, int* milliseconds) {
  // All seven outputs must be non-null before the file is touched; a null file name is left for
  // ReadWriteTime to judge.
  if (!day || !month || !year || !hour || !minute || !second || !milliseconds)
    return Record(kInvalidParameter);
  LocalTime t{};
  // The outputs are written only on success, so on failure the caller's values stay as they were.
  if (int rc = ReadWriteTime(file, &t); rc != kOk) return Record(rc);
  *day = t.day;
  *month = t.month;
  *year = t.year;
  *hour = t.hour;
  *minute = t.minute;
  *second = t.second;
  *milliseconds = t.milliseconds;
  return kOk;
}

int SetFileWriteTime(const char* file, int day, int month, int year, int hour, int minute,
                     int second, int milliseconds) {
  return Record(WriteWriteTime(file, {day, month, year, hour, minute, second, milliseconds}));
}

int SendMail(const char* recipient, const char* subject, const char* body,
             const char* attachment, int no_dialog) {
  const std::string path = Text(attachment);
  // no_dialog 0 opens the composer with the attachment path; any other value reads the attachment
  // and sends silently through sendmail.
  if (no_dialog == 0) {
    return SendThroughComposer(Text(recipient), Text(subject), Text(body), path) ? 1 : 0;
  }
  MailParts parts{Text(recipient), Text(subject), Text(body), "", ""};
  if (!path.empty()) {
    // An unreadable attachment fails the send with 0 before sendmail is started.
    if (!ReadFile(path, &parts.attachment)) return 0;
    const std::size_t slash = path.find_last_of('/');
    // Only the last path component is shown to the receiver, e.g. /tmp/r/a.pdf gives a.pdf; a path
    // without a slash is used whole.
    parts.attachment_name = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  // Mail results are 1 or 0 and are never recorded as the last error.
  return SendThroughSendmail(parts) ? 1 : 0;
}

}  // extern "C"
