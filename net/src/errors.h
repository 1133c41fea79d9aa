// Turning POSIX failures into the Winsock and Windows numbers callers expect,
// and the process-wide last error that every failing export records.
#pragma once

namespace vel::net {

// errno of a socket call -> Winsock code (ETIMEDOUT -> 10060, ...). Unknown
// values become 10107 (a system call failed). EAGAIN maps to 10035.
int WsaFromErrno(int err);
// getaddrinfo() result -> Winsock host-lookup code (11001 ...); EAI_SYSTEM
// goes through WsaFromErrno(sys_errno).
int WsaFromGai(int gai_result, int sys_errno);
// errno of a file or process call -> Windows system code (ENOENT -> 2, ...).
int WinFromErrno(int err);

// The last error: written on every failure, read by WSAGetLastError().
void SetLastError(int code);
int LastError();

// Records code as the last error when it is a failure (non-zero) and returns it,
// so that an export can end with `return Fail(code);` or `return Record(rc);`.
int Record(int code);

}  // namespace vel::net
