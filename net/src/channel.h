// Operations on one connection entry, shared by the listener and client exports.
// Each returns the export's result (0, 1 for peer closed, or a Winsock code).
#pragma once

#include "net/src/tables.h"

namespace vel::net {

// Receives one message into the channel; *framed tells whether it was framed.
int ChannelReceive(Channel& ch, bool* framed);
// One raw read straight into the caller's buffer (WaitData...Predefined).
int ChannelReceiveRaw(Channel& ch, char* buffer, int* size);
// Copies the last message out (GetRecvData...): returns its length.
int ChannelCopyOut(Channel& ch, char* buffer, int* length);
// Sends one message, framed when the channel's flag is 1.
int ChannelSend(Channel& ch, const char* data, int length);
// Takes a new connected socket, closing the one it replaces.
void ChannelAttach(Channel& ch, int fd);
// Closes the socket (waking a thread blocked on it); 10038 when there is none.
int ChannelClose(Channel& ch);

// Shuts a socket down, so that threads blocked on it return, then closes it.
int ShutdownAndClose(int fd);

}  // namespace vel::net
