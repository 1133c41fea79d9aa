#include "net/src/error_text.h"

#include <cstdio>
#include <cstring>

#include "net/src/codes.h"

namespace vel::net {

namespace {

struct Text {
  int code;
  const char* text;
};

// Library statuses first, then Windows and Winsock codes in ascending order.
constexpr Text kTexts[] = {
    {-6, "The compression library version is incompatible."},
    {-5, "The output buffer is too small for the result."},
    {-4, "There was not enough memory for the compression library."},
    {-3, "The compressed data is damaged or incomplete."},
    {-2, "The compression stream was given invalid arguments."},
    {kStartFailed, "The window station or desktop could not be set up."},
    {kOk, "The operation completed successfully."},
    {kPeerClosed, "The peer closed the connection, or the message was empty."},
    {kFileNotFound, "The system cannot find the file specified."},
    {kPathNotFound, "The system cannot find the path specified."},
    {kTooManyOpenFiles, "The system cannot open the file: too many files are open."},
    {kAccessDenied, "Access is denied."},
    {kInvalidHandle, "The handle is invalid."},
    {kNotEnoughMemory, "Not enough memory is available to process this command."},
    {kOutputTooSmall, "The output buffer is too small; the size needed has been returned."},
    {kNotBase64, "The input is not valid Base64 text."},
    {kInvalidParameter, "The parameter is incorrect."},
    {kFilenameTooLong, "The file name or extension is too long."},
    {kNoData, "No network adapter was found."},
    {kNoMessageText, "The system cannot find message text for this message number."},
    {kNoToken, "No user is logged on to the given session."},
    {kPrivilegeNotHeld, "A required privilege is not held by the client: starting a process "
                        "as another user needs root."},
    {kNoSuchUser, "The specified account does not exist."},
    {kLogonFailure, "The user name or password is incorrect."},
    {kAccountRestriction, "Account restrictions are preventing this user from signing in."},
    {kPasswordExpired, "The password for this account has expired."},
    {kAccountDisabled, "This user can't sign in because this account is currently disabled."},
    {kAccountExpired, "The user's account has expired."},
    {kWsaEintr, "A blocking operation was interrupted."},
    {kWsaEbadf, "The file handle supplied is not valid."},
    {kWsaEacces, "An attempt was made to access a socket in a way forbidden by its access "
                 "permissions."},
    {kWsaEfault, "The system detected an invalid pointer address in attempting to use a "
                 "pointer argument in a call."},
    {kWsaEinval, "An invalid argument was supplied."},
    {kWsaEmfile, "Too many open sockets."},
    {kWsaEwouldblock, "A non-blocking socket operation could not be completed immediately."},
    {kWsaEinprogress, "A blocking operation is currently executing."},
    {kWsaEalready, "An operation was attempted on a non-blocking socket that already had an "
                   "operation in progress."},
    {kWsaEnotsock, "An operation was attempted on something that is not a socket."},
    {kWsaEdestaddrreq, "A required address was omitted from an operation on a socket."},
    {kWsaEmsgsize, "The message is larger than the message buffer (6800 bytes, or 6790 bytes "
                   "of payload when framed)."},
    {kWsaEprototype, "A protocol was specified that does not support the semantics of the "
                     "socket type requested."},
    {kWsaEnoprotoopt, "An unknown, invalid, or unsupported option or level was specified."},
    {kWsaEprotonosupport, "The requested protocol has not been configured into the system."},
    {kWsaEsocktnosupport, "The support for the specified socket type does not exist in this "
                          "address family."},
    {kWsaEopnotsupp, "The attempted operation is not supported for the type of object "
                     "referenced."},
    {kWsaEpfnosupport, "The protocol family has not been configured into the system."},
    {kWsaEafnosupport, "An address incompatible with the requested protocol was used."},
    {kWsaEaddrinuse, "Only one usage of each socket address (protocol/network address/port) "
                     "is normally permitted."},
    {kWsaEaddrnotavail, "The requested address is not valid in its context."},
    {kWsaEnetdown, "A socket operation encountered a dead network."},
    {kWsaEnetunreach, "A socket operation was attempted to an unreachable network."},
    {kWsaEnetreset, "The connection has been broken due to keep-alive activity detecting a "
                    "failure while the operation was in progress."},
    {kWsaEconnaborted, "An established connection was aborted by the software in your host "
                       "machine."},
    {kWsaEconnreset, "An existing connection was forcibly closed by the remote host."},
    {kWsaEnobufs, "An operation on a socket could not be performed because the system lacked "
                  "sufficient buffer space or because a queue was full."},
    {kWsaEisconn, "A connect request was made on an already connected socket."},
    {kWsaEnotconn, "A request to send or receive data was disallowed because the socket is "
                   "not connected."},
    {kWsaEshutdown, "A request to send or receive data was disallowed because the socket had "
                    "already been shut down."},
    {kWsaEtoomanyrefs, "Too many references to some kernel object."},
    {kWsaEtimedout, "A connection attempt failed because the connected party did not properly "
                    "respond after a period of time."},
    {kWsaEconnrefused, "No connection could be made because the target machine actively "
                       "refused it."},
    {kWsaEloop, "Cannot translate name."},
    {kWsaEnametoolong, "Name component or name was too long."},
    {kWsaEhostdown, "A socket operation failed because the destination host was down."},
    {kWsaEhostunreach, "A socket operation was attempted to an unreachable host."},
    {kWsaEnotempty, "Cannot remove a directory that is not empty."},
    {kWsaEusers, "Ran out of quota."},
    {kWsaEdquot, "Ran out of disk quota."},
    {kWsaEstale, "File handle reference is no longer available."},
    {kWsaEremote, "Item is not available locally."},
    {kWsaSyscallFailure, "A system call that should never fail has failed."},
    {kWsaHostNotFound, "No such host is known."},
    {kWsaTryAgain, "This is usually a temporary error during hostname resolution."},
    {kWsaNoRecovery, "A non-recoverable error occurred during a database lookup."},
    {kWsaNoData, "The requested name is valid, but no data of the requested type was found."},
};

}  // namespace

const char* FindMessageText(int code) {
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

int FormatMessageText(int code, char* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  char fallback[128];
  const char* text = FindMessageText(code);
  if (text == nullptr) {
    std::snprintf(fallback, sizeof fallback,
                  "The system cannot find message text for message number 0x%X.",
                  static_cast<unsigned>(code));
    text = fallback;
  }
  std::size_t n = std::strlen(text);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace vel::net
