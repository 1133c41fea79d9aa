// Building a mail message in MIME form for sendmail(8).
#pragma once

#include <string>

namespace vel::net {

struct MailParts {
  std::string recipient;  // the "To" text as given: a name or an address
  std::string subject;
  std::string body;
  std::string attachment_name;  // file name shown to the receiver; empty: none
  std::string attachment;       // the file's bytes
};

// The whole message with LF line ends: headers (empty texts left out), a plain
// text body and, when there is an attachment, a second part in Base64. Texts
// are Windows-1250 bytes and are declared so; non-ASCII header texts become
// encoded words. The boundary must not occur in the parts (it never does for
// a boundary that contains "=_", which neither Base64 nor headers produce).
std::string BuildMailMessage(const MailParts& parts, const std::string& boundary);

// Base64 of data in lines of 76 characters, each ending in LF.
std::string Base64Lines(const std::string& data);

}  // namespace vel::net
