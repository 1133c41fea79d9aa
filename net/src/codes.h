// The numbers this library reports: Winsock's and Windows' own, so that callers
// written for them see the same values here. One list, used by the mapping, the
// message texts and the tests.
#pragma once

namespace vel::net {

// Library statuses that are not system codes.
inline constexpr int kOk = 0;
inline constexpr int kPeerClosed = 1;       // receive/send: peer closed, or empty message
inline constexpr int kStartFailed = -1;     // StartProcess window-station/desktop step
inline constexpr int kOutputTooSmall = 16;  // base_encode/base_decode
inline constexpr int kNotBase64 = 18;       // base_decode

// Windows system error codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kFilenameTooLong = 206;
inline constexpr int kNoData = 232;
inline constexpr int kNoMessageText = 317;
inline constexpr int kNoToken = 1008;
inline constexpr int kPrivilegeNotHeld = 1314;
inline constexpr int kNoSuchUser = 1317;
inline constexpr int kLogonFailure = 1326;
inline constexpr int kAccountRestriction = 1327;
inline constexpr int kPasswordExpired = 1330;
inline constexpr int kAccountDisabled = 1331;
inline constexpr int kAccountExpired = 1793;

// Winsock codes.
inline constexpr int kWsaEintr = 10004;
inline constexpr int kWsaEbadf = 10009;
inline constexpr int kWsaEacces = 10013;
inline constexpr int kWsaEfault = 10014;
inline constexpr int kWsaEinval = 10022;
inline constexpr int kWsaEmfile = 10024;
inline constexpr int kWsaEwouldblock = 10035;
inline constexpr int kWsaEinprogress = 10036;
inline constexpr int kWsaEalready = 10037;
inline constexpr int kWsaEnotsock = 10038;
inline constexpr int kWsaEdestaddrreq = 10039;
inline constexpr int kWsaEmsgsize = 10040;
inline constexpr int kWsaEprototype = 10041;
inline constexpr int kWsaEnoprotoopt = 10042;
inline constexpr int kWsaEprotonosupport = 10043;
inline constexpr int kWsaEsocktnosupport = 10044;
inline constexpr int kWsaEopnotsupp = 10045;
inline constexpr int kWsaEpfnosupport = 10046;
inline constexpr int kWsaEafnosupport = 10047;
inline constexpr int kWsaEaddrinuse = 10048;
inline constexpr int kWsaEaddrnotavail = 10049;
inline constexpr int kWsaEnetdown = 10050;
inline constexpr int kWsaEnetunreach = 10051;
inline constexpr int kWsaEnetreset = 10052;
inline constexpr int kWsaEconnaborted = 10053;
inline constexpr int kWsaEconnreset = 10054;
inline constexpr int kWsaEnobufs = 10055;
inline constexpr int kWsaEisconn = 10056;
inline constexpr int kWsaEnotconn = 10057;
inline constexpr int kWsaEshutdown = 10058;
inline constexpr int kWsaEtoomanyrefs = 10059;
inline constexpr int kWsaEtimedout = 10060;
inline constexpr int kWsaEconnrefused = 10061;
inline constexpr int kWsaEloop = 10062;
inline constexpr int kWsaEnametoolong = 10063;
inline constexpr int kWsaEhostdown = 10064;
inline constexpr int kWsaEhostunreach = 10065;
inline constexpr int kWsaEnotempty = 10066;
inline constexpr int kWsaEusers = 10068;
inline constexpr int kWsaEdquot = 10069;
inline constexpr int kWsaEstale = 10070;
inline constexpr int kWsaEremote = 10071;
inline constexpr int kWsaSyscallFailure = 10107;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaTryAgain = 11002;
inline constexpr int kWsaNoRecovery = 11003;
inline constexpr int kWsaNoData = 11004;

}  // namespace vel::net
