/*
 * Checks a user name and password through PAM. CheckCredentials starts a transaction for
 * kPamService and answers its prompts through Converse from the Answers it points to. It then runs
 * authentication and, if that passes, account management, and LogonCode turns the last PAM result
 * into a Windows logon code. Answers only points into the caller's strings, which outlive the
 * transaction.
 */
#include "net/src/pam_check.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

#include "net/src/codes.h"

namespace vel::net {

namespace {

struct Answers {
  const char* user;
  const char* password;
};

// Answers PAM's questions: hidden ones with the password, shown ones with the
// user name; messages need no answer.
int Converse(int count, const pam_message** msgs, pam_response** out, void* data) {
  const auto* a = static_cast<const Answers*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count),
                                                         sizeof(pam_response)));
  // PAM frees the reply array and each resp, hence calloc and strdup; messages that need no answer
  // keep a null resp.
  if (replies == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = msgs[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF) replies[i].resp = ::strdup(a->password);
    else if (style == PAM_PROMPT_ECHO_ON) replies[i].resp = ::strdup(a->user);
  }
  *out = replies;
  return PAM_SUCCESS;
}

int LogonCode(int pam_result) {
  switch (pam_result) {
    // Any PAM result not listed here, including failures of pam_start's caller-side steps, ends up
    // as kLogonFailure.
    case PAM_SUCCESS: return kOk;
    case PAM_ACCT_EXPIRED: return kAccountExpired;
    case PAM_NEW_AUTHTOK_REQD:
    case PAM_AUTHTOK_EXPIRED: return kPasswordExpired;
    case PAM_PERM_DENIED: return kAccountRestriction;
    default: return kLogonFailure;
  }
}

}  // namespace

int CheckCredentials(const std::string& user, const std::string& password) {
  // An empty user or password is refused before PAM is started.
  if (user.empty() || password.empty()) return kLogonFailure;
  Answers answers{user.c_str(), password.c_str()};
  const pam_conv conv{Converse, &answers};
  pam_handle_t* pam = nullptr;
  int rc = ::pam_start(kPamService, user.c_str(), &conv, &pam);
  if (rc != PAM_SUCCESS) return kLogonFailure;
  // PAM_DISALLOW_NULL_AUTHTOK makes modules refuse accounts with an empty stored password;
  // PAM_SILENT suppresses their informational messages.
  rc = ::pam_authenticate(pam, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // Expiry and restriction checks run only after the password was accepted, and rc keeps whichever
  // step failed.
  if (rc == PAM_SUCCESS) rc = ::pam_acct_mgmt(pam, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  ::pam_end(pam, rc);
  return LogonCode(rc);
}

}  // namespace vel::net
