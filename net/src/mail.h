// Handing a message to the system's mail facilities.
#pragma once

#include <string>
#include <vector>

#include "net/src/mime.h"

namespace vel::net {

// Runs a program found on PATH with input on its standard input and waits for
// it. Its exit status, or -1 when it could not be started.
int RunWithInput(const std::vector<std::string>& argv, const std::string& input);

// Sends the message without asking anybody: sendmail -t -oi, found on PATH or
// in /usr/sbin or /usr/lib. True when sendmail accepted it (exit status 0).
bool SendThroughSendmail(const MailParts& parts);

// Opens the desktop's mail composer with the message filled in (xdg-email).
// True when the composer was started.
bool SendThroughComposer(const std::string& recipient, const std::string& subject,
                         const std::string& body, const std::string& attachment_path);

}  // namespace vel::net
