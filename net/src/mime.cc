/*
 * Builds a whole mail message as one string from MailParts. Headers go through HeaderText, and the
 * body becomes a text/plain part in 7bit or Base64. With an attachment, the body is instead a
 * multipart/mixed one with the file as a second part in Base64 lines. Every text is declared as
 * windows-1250. Base64 output comes from Base64EncodedLength and Base64Encode into a buffer one
 * byte larger, which is then trimmed.
 */
#include "net/src/mime.h"

#include "net/src/base64.h"

namespace vel::net {

namespace {

constexpr char kCharset[] = "windows-1250";

bool IsPlainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t')) return false;
  return true;
}

std::string Base64(const std::string& data) {
  // The buffer is one byte larger than the encoded length; pop_back removes that byte after
  // encoding.
  std::string out(Base64EncodedLength(data.size()) + 1, '\0');
  Base64Encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out.data());
  out.pop_back();
  return out;
}

// A header text: as it is when plain ASCII on one line, else encoded words of
// at most 45 bytes each, folded onto continuation lines.
std::string HeaderText(const std::string& text) {
  if (IsPlainAscii(text) && text.find('\n') == std::string::npos) return text;
  std::string out;
  // 45 bytes encode to 60 Base64 characters, so each word with its =?windows-1250?B? and ?=
  // wrappers is 79 characters; the charset is single-byte, so cutting every 45 bytes never splits
  // a character.
  for (std::size_t i = 0; i < text.size(); i += 45) {
    // A continuation line starting with a space folds it into the same header.
    if (i > 0) out += "\n ";
    out += std::string("=?") + kCharset + "?B?" + Base64(text.substr(i, 45)) + "?=";
  }
  return out;
}

// A body part: 7bit when plain ASCII with short lines, else Base64.
std::string TextPart(const std::string& body) {
  bool short_lines = true;
  std::size_t run = 0;
  for (char c : body) {
    // run counts characters since the last LF; a single line over 900 makes the whole body Base64.
    run = c == '\n' ? 0 : run + 1;
    if (run > 900) short_lines = false;
  }
  std::string out = std::string("Content-Type: text/plain; charset=") + kCharset + "\n";
  if (IsPlainAscii(body) && short_lines)
    return out + "Content-Transfer-Encoding: 7bit\n\n" + body + "\n";
  return out + "Content-Transfer-Encoding: base64\n\n" + Base64Lines(body);
}

// The attachment's file name parameter (RFC 2231 form when not plain ASCII).
std::string FileNameParameter(const std::string& name) {
  bool plain = IsPlainAscii(name);
  for (char c : name)
    if (c == '"' || c == '\\' || c == '\n') plain = false;
  if (plain) return "filename=\"" + name + "\"";
  static const char kHex[] = "0123456789ABCDEF";
  // Every byte outside letters, digits, '.', '-' and '_' becomes %XX; e.g. a space becomes %20.
  std::string out = std::string("filename*=") + kCharset + "''";
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string Base64Lines(const std::string& data) {
  const std::string text = Base64(data);
  std::string out;
  // The last line may be shorter than 76; empty data gives an empty string with no LF.
  for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\n";
  return out;
}

std::string BuildMailMessage(const MailParts& parts, const std::string& boundary) {
  std::string msg;
  if (!parts.recipient.empty()) msg += "To: " + HeaderText(parts.recipient) + "\n";
  if (!parts.subject.empty()) msg += "Subject: " + HeaderText(parts.subject) + "\n";
  msg += "MIME-Version: 1.0\n";
  // Without an attachment name the message is single-part: TextPart supplies the Content-Type
  // header and the body.
  if (parts.attachment_name.empty()) return msg + TextPart(parts.body);
  msg += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  msg += "--" + boundary + "\n" + TextPart(parts.body);
  msg += "--" + boundary + "\n";
  msg += "Content-Type: application/octet-stream\n";
  msg += "Content-Transfer-Encoding: base64\n";
  msg += "Content-Disposition: attachment; " + FileNameParameter(parts.attachment_name) + "\n\n";
  msg += Base64Lines(parts.attachment);
  // The closing delimiter carries two trailing hyphens and ends the multipart body.
  msg += "--" + boundary + "--\n";
  return msg;
}

}  // namespace vel::net
