/*
 * Hands mail to local programs in one of two ways. The silent way builds a MIME message and feeds
 * it to sendmail through a socket pair. The interactive way starts xdg-email with the fields as
 * arguments. Both start children with posix_spawnp and collect them with WaitExit, which turns the
 * wait status into an exit code or -1. Texts arrive as Windows-1250 bytes; only the composer's
 * arguments are converted to UTF-8, while the sendmail message keeps the bytes and declares their
 * charset.
 */
#include "net/src/mail.h"

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>

extern char** environ;

namespace vel::net {

namespace {

// The pointers borrow from strings, so strings must outlive the result; the trailing null ends the
// list as exec requires.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Starts argv with stdin_fd as its standard input (-1: /dev/null).
int StartWithInput(const std::vector<std::string>& argv, int stdin_fd, pid_t* pid) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdin becomes a copy of stdin_fd; without one it reads /dev/null rather than
  // sharing this process's stdin.
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
  else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args = Pointers(argv);
  // posix_spawnp returns an errno value instead of setting errno; 0 means the child was started
  // and *pid is set.
  const int rc = posix_spawnp(pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal gives -1, the same as a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Boundary() {
  std::random_device rd;
  // Two random numbers keep the boundaries of separate messages apart.
  return "=_VelPorthol_" + std::to_string(rd()) + "_" + std::to_string(rd());
}

// The texts are Windows-1250 bytes; the composer takes UTF-8.
std::string ToUtf8(const std::string& text) {
  // When the converter can't be opened, or conversion fails, the bytes are returned unchanged.
  iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // Each Windows-1250 byte becomes at most three UTF-8 bytes, so this room always suffices; e.g.
  // 10 bytes get 34 bytes of room.
  std::string out(text.size() * 3 + 4, '\0');
  char* in_p = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_p = out.data();
  std::size_t out_left = out.size();
  const std::size_t rc = ::iconv(cd, &in_p, &in_left, &out_p, &out_left);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return text;
  // Trims the unused tail that iconv left in out_left.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

int RunWithInput(const std::vector<std::string>& argv, const std::string& input) {
  // A socket rather than a pipe: writing to a reader that has gone away then
  // fails with an error instead of a signal that would end this process.
  int sv[2];
  // Close-on-exec keeps sv[0] out of the child; sv[1] reaches it only through the dup2 onto its
  // stdin.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  pid_t pid = 0;
  const int rc = StartWithInput(argv, sv[1], &pid);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    return -1;
  }
  std::size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = ::send(sv[0], input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send that returns 0 or fails stops feeding, but the child is still waited for below so it
    // does not stay a zombie.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(sv[0]);
  const int status = WaitExit(pid);
  // Input only partly delivered counts as failure (-1), even when the program then exited 0.
  return sent == input.size() ? status : -1;
}

bool SendThroughSendmail(const MailParts& parts) {
  const std::string message = BuildMailMessage(parts, Boundary());
  // Candidates are tried in order; -1 (not started, or not exited normally) moves on, while any
  // real exit status ends the search.
  for (const char* program : {"sendmail", "/usr/sbin/sendmail", "/usr/lib/sendmail"}) {
    const int status = RunWithInput({program, "-t", "-oi"}, message);
    if (status >= 0) return status == 0;
  }
  return false;
}

bool SendThroughComposer(const std::string& recipient, const std::string& subject,
                         const std::string& body, const std::string& attachment_path) {
  // --utf8 declares the arguments as UTF-8, hence ToUtf8 on the texts; the attachment path is
  // passed as the bytes it was given.
  std::vector<std::string> argv = {"xdg-email", "--utf8"};
  if (!subject.empty()) argv.insert(argv.end(), {"--subject", ToUtf8(subject)});
  if (!body.empty()) argv.insert(argv.end(), {"--body", ToUtf8(body)});
  if (!attachment_path.empty()) argv.insert(argv.end(), {"--attach", attachment_path});
  if (!recipient.empty()) argv.push_back(ToUtf8(recipient));
  pid_t pid = 0;
  // No input fd: the composer's stdin is /dev/null.
  if (StartWithInput(argv, -1, &pid) != 0) return false;
  return WaitExit(pid) == 0;
}

}  // namespace vel::net
