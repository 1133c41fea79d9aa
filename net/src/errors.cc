#include "net/src/errors.h"

#include <netdb.h>

#include <atomic>
#include <cerrno>

#include "net/src/codes.h"

namespace vel::net {

namespace {
std::atomic<int> g_last_error{0};
}

int WsaFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case EINTR: return kWsaEintr;
    case EBADF: return kWsaEbadf;
    case EACCES:
    case EPERM: return kWsaEacces;
    case EFAULT: return kWsaEfault;
    case EINVAL: return kWsaEinval;
    case EMFILE:
    case ENFILE: return kWsaEmfile;
    case EAGAIN: return kWsaEwouldblock;
    case EINPROGRESS: return kWsaEinprogress;
    case EALREADY: return kWsaEalready;
    case ENOTSOCK: return kWsaEnotsock;
    case EDESTADDRREQ: return kWsaEdestaddrreq;
    case EMSGSIZE: return kWsaEmsgsize;
    case EPROTOTYPE: return kWsaEprototype;
    case ENOPROTOOPT: return kWsaEnoprotoopt;
    case EPROTONOSUPPORT: return kWsaEprotonosupport;
    case ESOCKTNOSUPPORT: return kWsaEsocktnosupport;
    case EOPNOTSUPP: return kWsaEopnotsupp;
    case EPFNOSUPPORT: return kWsaEpfnosupport;
    case EAFNOSUPPORT: return kWsaEafnosupport;
    case EADDRINUSE: return kWsaEaddrinuse;
    case EADDRNOTAVAIL: return kWsaEaddrnotavail;
    case ENETDOWN: return kWsaEnetdown;
    case ENETUNREACH: return kWsaEnetunreach;
    case ENETRESET: return kWsaEnetreset;
    case ECONNABORTED: return kWsaEconnaborted;
    case ECONNRESET:
    case EPIPE: return kWsaEconnreset;  // writing to a connection the peer has closed
    case ENOBUFS:
    case ENOMEM: return kWsaEnobufs;
    case EISCONN: return kWsaEisconn;
    case ENOTCONN: return kWsaEnotconn;
    case ESHUTDOWN: return kWsaEshutdown;
    case ETOOMANYREFS: return kWsaEtoomanyrefs;
    case ETIMEDOUT: return kWsaEtimedout;
    case ECONNREFUSED: return kWsaEconnrefused;
    case ELOOP: return kWsaEloop;
    case ENAMETOOLONG: return kWsaEnametoolong;
    case EHOSTDOWN: return kWsaEhostdown;
    case EHOSTUNREACH: return kWsaEhostunreach;
    case ENOTEMPTY: return kWsaEnotempty;
    case EUSERS: return kWsaEusers;
    case EDQUOT: return kWsaEdquot;
    case ESTALE: return kWsaEstale;
    case EREMOTE: return kWsaEremote;
    default: return kWsaSyscallFailure;
  }
}

int WsaFromGai(int gai_result, int sys_errno) {
  switch (gai_result) {
    case 0: return kOk;
    case EAI_NONAME: return kWsaHostNotFound;
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_FAIL: return kWsaNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA: return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return kWsaNoData;
#endif
    case EAI_FAMILY: return kWsaEafnosupport;
    case EAI_SOCKTYPE: return kWsaEsocktnosupport;
    case EAI_SERVICE: return kWsaEinval;
    case EAI_MEMORY: return kWsaEnobufs;
    case EAI_SYSTEM: return WsaFromErrno(sys_errno);
    default: return kWsaNoRecovery;
  }
}

int WinFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case ENAMETOOLONG: return kFilenameTooLong;
    default: return kInvalidParameter;
  }
}

void SetLastError(int code) { g_last_error.store(code, std::memory_order_relaxed); }

int LastError() { return g_last_error.load(std::memory_order_relaxed); }

int Record(int code) {
  if (code != kOk && code != kPeerClosed) SetLastError(code);
  return code;
}

}  // namespace vel::net
