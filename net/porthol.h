// VelPortholNet: the remote-session network library (libVelPortholNet.so).
//
// Plain C exports that a program loads at run time and calls by name: a TCP
// listener and client with optional size-prefixed framing, Base64 and zlib
// helpers, and host utilities. Every integer is 32 bits; buffers belong to the
// caller and the library never allocates memory for the caller.
//
// Results: 0 is success unless a function says otherwise. Network failures are
// Winsock's numbers (10060 timed out, 10061 refused, ...), host failures the
// Windows numbers (2 file not found, 1326 logon failure, ...), zlib failures
// the negative zlib codes. Every failure is also kept as the process-wide last
// error, read with WSAGetLastError(); GetLastErrorMessage() gives its text.
#ifndef VEL_NET_PORTHOL_H
#define VEL_NET_PORTHOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PORTHOL_API __attribute__((visibility("default")))

// Size of every message buffer: a raw payload holds at most this many bytes,
// a framed payload 10 fewer. GetRecvDataServer/Client and the text buffers of
// the address functions must be at least as large as documented per function.
enum { PORTHOL_BUFFER_SIZE = 6800, PORTHOL_FRAME_HEADER = 10 };

// ---- Listener (server) side ------------------------------------------------
// Listens on every local IPv4 address; the timeout (ms, 0 = none) becomes the
// send and receive time-out of every connection it accepts.
PORTHOL_API int CreateLissener(int port, int index, int timeout_ms);
// Blocks until a client connects; the connection belongs to the same index.
PORTHOL_API int Lissen(int index);
// Accepts on the listening socket of listener_index and stores the connection
// in the entry of index: one listening entry serves many connection entries.
PORTHOL_API int LissenThread(int index, int listener_index);
// Receives one message (framed or raw): 0 received, 1 peer closed or empty
// message, else the Winsock error. Fetch it with GetRecvDataServer.
PORTHOL_API int WaitDataOnLissener(int index);
// One raw receive of at most *size bytes straight into buffer; *size becomes
// the count. 0, 1 when the peer closed, or the Winsock error.
PORTHOL_API int WaitDataOnLissenerPredefined(int index, char* buffer, int* size);
// Copies the last message into buffer (room for PORTHOL_BUFFER_SIZE bytes),
// stores its length in *length and returns it. No NUL is appended.
PORTHOL_API int GetRecvDataServer(int index, char* buffer, int* length);
// Sends one message, framed once the peer has sent a framed message.
// 0, 1 when the peer accepted nothing, 10040 when data is over the limit,
// else the Winsock error.
PORTHOL_API int SendDataFromLissener(int index, const char* data, int length);
PORTHOL_API int StopLissen(int index);
PORTHOL_API int DestroyLissener(int index);
// Writes the connection's peer address "a.b.c.d" (room for 16 bytes).
PORTHOL_API int GetPeerAddress(int index, char* text);

// ---- Client side -----------------------------------------------------------
// Waits at most 2.5 s for the connection (10060 when it does not complete).
PORTHOL_API int ConnectToServer(const char* host, int port, int index, int timeout_ms);
PORTHOL_API int SetConnectionTimeout(int index, int timeout_ms);
// 1 turns size-prefixed framing on for this client, any other value off.
PORTHOL_API void SetChannelOption(int index, int option);
PORTHOL_API int SendDataFromClient(int index, const char* data, int length);
PORTHOL_API int WaitDataOnClient(int index);
PORTHOL_API int WaitDataOnClientPredefined(int index, char* buffer, int* size);
PORTHOL_API int GetRecvDataClient(int index, char* buffer, int* length);
PORTHOL_API int Disconnect(int index);

// The process-wide last error (the code of the latest failure of any export).
PORTHOL_API int WSAGetLastError(void);

// ---- Encoding and compression ----------------------------------------------
// 0 done (*size = text length without the NUL); 16 too small (*size = needed).
PORTHOL_API int base_encode(char* out, int* size, const unsigned char* in, int in_length);
// 0 done (*size = bytes); 16 too small (*size = needed); 18 not Base64.
PORTHOL_API int base_decode(unsigned char* out, int* size, const char* in, int in_length);
// zlib format, default level. 0 done (*capacity = length), -5 output too small.
PORTHOL_API int DoCompress(const unsigned char* in, unsigned char* out, int in_length, int* capacity);
// format 1: zlib or gzip; other: zlib only. 0 done, -3 damaged or truncated
// stream, -5 output too small.
PORTHOL_API int DoDecompress(const unsigned char* in, unsigned char* out, int in_length,
                             int* capacity, int format);

// ---- Host utilities ----------------------------------------------------------
// priority: 1 idle, 2 normal (0 too), 3 high, 4 real-time, other: inherited.
// wait 1: wait (ms <= 0 without limit); other wait: ms > 0 still waits.
// show 1: the program's output goes to ours; otherwise to /dev/null.
// Returns the process id, 0 when it could not be started; for a command line
// containing "Rundock.exe /routed" its exit code (0 while still running).
PORTHOL_API int StartProcess(char* command_line, int wait, int show, int ms,
                             const char* window_station, const char* desktop,
                             const char* working_dir, int priority);
PORTHOL_API int StartProcessAsUser(const char* user, const char* password, const char* domain,
                                   const char* command_line, int wait, int show, int ms,
                                   const char* working_dir, int priority);
PORTHOL_API int StartProcessInSession(const char* user, const char* password, const char* domain,
                                      int session_id, const char* command_line, int wait, int show,
                                      int ms, const char* working_dir, int priority);
// 0 when the credentials are good, else the Windows logon error (1326, ...).
PORTHOL_API int GetUserToken(const char* user, const char* password, const char* domain);
// 1 when the message was handed over, 0 when not.
PORTHOL_API int SendMail(const char* recipient, const char* subject, const char* body,
                         const char* attachment, int no_dialog);
// Address texts need room for 16 bytes.
PORTHOL_API int GetHostAddress(const char* host, char* text, int index);
PORTHOL_API int GetIpAddress(char* text);
PORTHOL_API int GetIpAddressByPosition(char* text, int index);
// Decimal bytes of the hardware address, no separators (room for 64 bytes).
PORTHOL_API int GetMACaddress(char* text);
PORTHOL_API int GetFileWriteTime(const char* file, int* day, int* month, int* year, int* hour,
                                 int* minute, int* second, int* milliseconds);
PORTHOL_API int SetFileWriteTime(const char* file, int day, int month, int year, int hour,
                                 int minute, int second, int milliseconds);
// Writes the text for a code (room for 512 bytes); returns its length.
PORTHOL_API int GetLastErrorMessage(int code, char* text);
PORTHOL_API int ApplySkin(const char* skin, intptr_t window);

#ifdef __cplusplus
}
#endif

#endif
