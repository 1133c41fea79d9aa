/*
 * Reads a connection's capabilities once, one SQLGetInfo item at a time, into Capabilities. Each
 * read goes through Reader, which runs the call with a private DiagState and with set_file_error
 * off, so an item the driver rejects leaves its default and touches neither the caller's
 * diagnostics nor the file error. Text items come back as strings, and numeric items as 16- or
 * 32-bit values with a fallback. Some answers are then normalised, such as the quote character,
 * the outer join letter and the statement limit.
 */
#include "drivers/sql/info.h"

#include <cstring>

#include "drivers/sql/connect_options.h"
#include "drivers/sql/odbc_api.h"

namespace vel::sql {
namespace {

constexpr const char* kInfoText = "Getting Connection Information for";

// Information items read here.
enum : SQLUSMALLINT {
  kInfoActiveStatements = 1,
  kInfoDriverName = 6,
  kInfoDriverVersion = 7,
  kInfoSearchEscape = 14,
  kInfoDbmsName = 17,
  kInfoDbmsVersion = 18,
  kInfoCursorCommit = 23,
  kInfoCursorRollback = 24,
  kInfoIdentifierCase = 28,
  kInfoQuoteChar = 29,
  kInfoOuterJoins = 38,
  kInfoQualifierSeparator = 41,
  kInfoTxnCapable = 46,
  kInfoCorrelationName = 74,
  kInfoNonNullable = 75,
  kInfoOdbcVersion = 77,
  kInfoGetDataExtensions = 81,
  kInfoQuotedCase = 93,
};

// Wraps the caller's context and handles; every read it makes is traced with the text its caller
// passes.
struct Reader {
  const CallContext& ctx;
  const Handles& h;
  const OdbcApi* api;
  // A reading that fails is not the connection's failure.
  DiagState* saved;

  // The buffer is zero-filled and one byte shorter is offered to the driver, so the text stays
  // terminated even when the answer is cut short.
  std::string text(SQLUSMALLINT item, const char* trace_text) {
    char buf[512] = {0};
    SQLSMALLINT len = 0;
    const SQLRETURN r = call(trace_text, [&] {
      return api->SQLGetInfo(h.dbc, item, buf, sizeof buf - 1, &len);
    });
    return ok(r) ? std::string(buf) : std::string();
  }
  // SQLGetInfo writes an unsigned 16-bit value here, which is then cast to int16_t; a failed call
  // returns the fallback instead.
  int16_t small(SQLUSMALLINT item, const char* trace_text, int16_t fallback) {
    SQLUSMALLINT v = 0;
    const SQLRETURN r = call(trace_text, [&] {
      return api->SQLGetInfo(h.dbc, item, &v, sizeof v, nullptr);
    });
    return ok(r) ? static_cast<int16_t>(v) : fallback;
  }
  uint32_t word(SQLUSMALLINT item, const char* trace_text, uint32_t fallback) {
    SQLUINTEGER v = 0;
    const SQLRETURN r = call(trace_text, [&] {
      return api->SQLGetInfo(h.dbc, item, &v, sizeof v, nullptr);
    });
    return ok(r) ? v : fallback;
  }
  template <class F>
  SQLRETURN call(const char* trace_text, F&& fn) {
    DiagState local;
    CallContext c = ctx;
    c.diag = &local;
    c.set_file_error = false;
    return odbc_call(c, trace_text, h, fn);
  }
};

}  // namespace

void read_capabilities(const CallContext& ctx, const Handles& h, Capabilities* caps) {
  Reader rd{ctx, h, odbc(), ctx.diag};
  caps->txn_capable = rd.small(kInfoTxnCapable, "Getting Transaction capacity for", 0);
  {
    // The isolation level is read as a connection option rather than an info item, again with
    // private diagnostics; when the read fails, caps->isolation keeps its previous value.
    DiagState local;
    CallContext c = ctx;
    c.diag = &local;
    c.set_file_error = false;
    SQLULEN iso = 0;
    if (ok(get_connect_option(c, h, kOptIsolation, &iso))) caps->isolation = static_cast<int>(iso);
  }
  caps->identifier_case = rd.small(kInfoIdentifierCase, kInfoText, 4);
  caps->correlation_names = rd.small(kInfoCorrelationName, "Getting Correlation name support for", 0);
  caps->non_nullable = rd.small(kInfoNonNullable, kInfoText, 1);
  caps->quote = rd.text(kInfoQuoteChar, "Getting Quote character for");
  // A single space is how ODBC reports that identifier quoting is not supported, so it becomes an
  // empty quote string.
  if (caps->quote == " ") caps->quote.clear();
  caps->quoted_case = rd.small(kInfoQuotedCase, kInfoText, 3);
  caps->qualifier_separator = rd.text(kInfoQualifierSeparator, "Getting Qualifier Seperator for");
  const std::string oj = rd.text(kInfoOuterJoins, "Getting Outer Join support for");
  // Only a first letter of 'F' or 'P' is kept, and anything else, including an empty answer,
  // becomes 'N': "F" gives 'F', while "Y" gives 'N'.
  caps->outer_join = oj.empty() ? 'N' : (oj[0] == 'F' || oj[0] == 'P' ? oj[0] : 'N');
  const int16_t active = rd.small(kInfoActiveStatements, "Getting number of statements per connection for", 0);
  // Zero means the driver sets no limit, and it is stored as 255, as is a failed read, which falls
  // back to 0.
  caps->max_statements = active <= 0 ? 255 : active;
  const std::string odbc_version = rd.text(kInfoOdbcVersion, "Getting ODBC Version for");
  // True only when the version text begins with "01": "01.00" gives true and "03.80" gives false.
  caps->odbc1 = odbc_version.rfind("01", 0) == 0;
  caps->cursor_commit = rd.small(kInfoCursorCommit, kInfoText, 0);
  caps->cursor_rollback = rd.small(kInfoCursorRollback, kInfoText, 0);
  // Only bit value 2 of the GetData extensions mask is tested; a failed read gives 0, so the flag
  // stays false.
  caps->getdata_any_order = (rd.word(kInfoGetDataExtensions, kInfoText, 0) & 2u) != 0;
  caps->search_escape = rd.text(kInfoSearchEscape, kInfoText);
  caps->driver_file = rd.text(kInfoDriverName, "Getting Driver Name for");
  caps->driver_version = rd.text(kInfoDriverVersion, "Getting Driver Version for");
  caps->dbms_name = rd.text(kInfoDbmsName, kInfoText);
  caps->dbms_version = rd.text(kInfoDbmsVersion, "Getting DBMS Version for");
}

}  // namespace vel::sql
