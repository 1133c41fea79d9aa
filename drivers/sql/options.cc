/*
 * Holds the table of driver-string switches and the logic that parses them into a SwitchSet. parse
 * splits the driver string on '/', resolves each name through find_switch, which accepts exact
 * names, names with trailing text and abbreviations, and stores the raw text together with the
 * flag or number its kind calls for. Typed getters such as join_syntax, nesting and zero_date read
 * the stored text later. merge_level copies only the switches of one level from another set, and
 * the *_word helpers turn values back into switch text.
 */
#include "drivers/sql/options.h"

#include <cstdlib>

#include "drivers/common/drv_helpers.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Each entry gives the name, the slot id, the level that merge_level copies at, and the kind that
// decides how set() reads the value. NOVERIFY and TURBOSQL share one slot. Table order matters for
// abbreviations and for switch_def's fallback.
constexpr SwitchDef kSwitches[] = {
    {"AUTOINCUSESSCOPEIDENTITY", Sw::AutoIncScope, Level::File, Kind::Bool},
    {"BINDCONSTANTS", Sw::BindConstants, Level::Database, Kind::Bool},
    {"BINDCOLORDER", Sw::BindColOrder, Level::Database, Kind::Number},
    {"BUSYHANDLING", Sw::BusyHandling, Level::Process, Kind::Number},
    {"BUSYMESSAGE", Sw::BusyMessage, Level::Process, Kind::Text},
    {"BUSYRETRIES", Sw::BusyRetries, Level::Process, Kind::Number},
    {"CLIPSTRINGS", Sw::ClipStrings, Level::Database, Kind::Bool},
    {"FORCEUPPERCASE", Sw::ForceUpperCase, Level::Database, Kind::Bool},
    {"FASTCOLUMNFETCH", Sw::FastColumnFetch, Level::Database, Kind::Bool},
    {"GATHERATOPEN", Sw::GatherAtOpen, Level::File, Kind::Bool},
    {"HINT", Sw::Hint, Level::File, Kind::Text},
    {"ISOLATIONLEVEL", Sw::IsolationLevel, Level::Database, Kind::Number},
    {"IGNORETRUNCATION", Sw::IgnoreTruncation, Level::File, Kind::Bool},
    {"JOINTYPE", Sw::JoinType, Level::Database, Kind::JoinType},
    {"LOGONSCREEN", Sw::LogonScreen, Level::Database, Kind::Bool},
    {"MULTIPLEACTIVERESULTSETS", Sw::Mars, Level::File, Kind::Bool},
    {"NOVERIFY", Sw::NoVerify, Level::File, Kind::Bool},
    {"TURBOSQL", Sw::NoVerify, Level::File, Kind::Bool},
    {"NESTING", Sw::Nesting, Level::Database, Kind::Nesting},
    {"ORDERINSELECT", Sw::OrderInSelect, Level::File, Kind::Bool},
    {"ODBCCALL", Sw::OdbcCall, Level::File, Kind::Bool},
    {"SAVESTOREDPROCEDURES", Sw::SaveStoredProcedures, Level::File, Kind::Bool},
    {"TRUSTEDCONNECTION", Sw::TrustedConnection, Level::File, Kind::Bool},
    {"USEINNERJOIN", Sw::UseInnerJoin, Level::Database, Kind::Bool},
    {"UNICODE", Sw::Unicode, Level::File, Kind::Bool},
    {"VERIFYVIASELECT", Sw::VerifyViaSelect, Level::File, Kind::Bool},
    {"ZERODATE", Sw::ZeroDate, Level::File, Kind::ZeroDate},
    {"ZEROISNULL", Sw::ZeroIsNull, Level::File, Kind::Bool},
    {"AUTOINC", Sw::AutoInc, Level::File, Kind::Text},
    {"PREAUTOINC", Sw::PreAutoInc, Level::File, Kind::Bool},
    {"NOPRIMARY", Sw::NoPrimary, Level::File, Kind::Bool},
    {"USEPRIMARY", Sw::UsePrimary, Level::File, Kind::Bool},
    {"WHERE", Sw::Where, Level::File, Kind::Text},
    {"TIMEPRECISION", Sw::TimePrecision, Level::File, Kind::Number},
};

// Four switches exist only in some build variants; everywhere else find_switch treats them as
// unknown.
bool offered(Sw id, const Variant& v) {
  switch (id) {
    case Sw::TrustedConnection: return v.trusted_connection;
    case Sw::SaveStoredProcedures: return v.stored_procedures;
    case Sw::Hint: return v.hints;
    case Sw::TimePrecision: return v.time_precision_switch;
    default: return true;
  }
}

// The length check comes first, so a text shorter than the prefix is never cut.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         compare_text(text.substr(0, prefix.size()), prefix, true) == 0;
}

int64_t to_number(std::string_view value) {
  // The copy gives strtoll a terminated string. Text that is not a number reads as 0, and "12abc"
  // reads as 12.
  const std::string s(value);
  return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace

// Any value starting with TRUE counts: "TRUE" and "TRUEX" are true, while "YES" and "1" are false.
bool switch_true(std::string_view value) { return starts_with_nocase(value, "TRUE"); }

const SwitchDef& switch_def(Sw id) {
  for (const SwitchDef& d : kSwitches)
    if (d.id == id) return d;
  // An id missing from the table gets the first entry, AUTOINCUSESSCOPEIDENTITY.
  return kSwitches[0];
}

const SwitchDef* find_switch(std::string_view name, const Variant& variant) {
  if (name.empty()) return nullptr;
  const SwitchDef* found = nullptr;
  for (const SwitchDef& d : kSwitches) {
    // An exact match wins first, so "AUTOINC" finds AUTOINC and not AUTOINCUSESSCOPEIDENTITY.
    if (compare_text(name, d.name, true) == 0 && name.size() == std::string_view(d.name).size()) {
      found = &d;
      break;
    }
  }
  if (!found) {
    // The longest switch name the item begins with (WHERE before W...), else the
    // first switch the item abbreviates.
    size_t best = 0;
    for (const SwitchDef& d : kSwitches) {
      const std::string_view n(d.name);
      // The second pass takes the longest switch name the item begins with, so extra trailing text
      // is allowed: "ZEROISNULLX" finds ZEROISNULL.
      if (n.size() > best && starts_with_nocase(name, n)) {
        found = &d;
        best = n.size();
      }
    }
    if (!found) {
      // The last pass takes abbreviations, using the first table entry the item begins: "PREAUTO"
      // finds PREAUTOINC, and "BIND" finds BINDCONSTANTS because it comes before BINDCOLORDER.
      for (const SwitchDef& d : kSwitches)
        if (starts_with_nocase(d.name, name)) {
          found = &d;
          break;
        }
    }
  }
  // A switch the variant does not offer is refused even when the name matched, and no other match
  // is tried.
  if (found && !offered(found->id, variant)) return nullptr;
  return found;
}

int SwitchSet::parse(std::string_view driver_string, const Variant& variant) {
  int recognised = 0;
  // Items that name no switch are skipped, and only recognised items count toward the result.
  for (const std::string& item : drv_Split(driver_string, '/', 0, true)) {
    std::string_view name, value;
    const bool has_value = drv_hasEqualSign(item, &name, &value);
    const SwitchDef* def = find_switch(name, variant);
    if (!def) continue;
    set(def->id, value, has_value);
    ++recognised;
  }
  return recognised;
}

void SwitchSet::set(Sw id, std::string_view value, bool has_value) {
  Slot& s = slot(id);
  s.set = true;
  s.text.assign(value);
  switch (switch_def(id).kind) {
    // A bare boolean switch ("/NOVERIFY") is true; "/NOVERIFY=FALSE" is false. The raw text is
    // kept for every kind.
    case Kind::Bool: s.flag = has_value ? switch_true(value) : true; break;
    case Kind::Number: s.number = to_number(value); break;
    default: break;
  }
}

// Resets the slot completely, so flag() and number() return their fallbacks again.
void SwitchSet::clear(Sw id) { slot(id) = Slot{}; }

bool SwitchSet::flag(Sw id, bool fallback) const {
  const Slot& s = slot(id);
  return s.set ? s.flag : fallback;
}

int64_t SwitchSet::number(Sw id, int64_t fallback) const {
  const Slot& s = slot(id);
  return s.set ? s.number : fallback;
}

const std::string& SwitchSet::text(Sw id) const { return slot(id).text; }

JoinSyntax SwitchSet::join_syntax(JoinSyntax fallback) const {
  const Slot& s = slot(Sw::JoinType);
  if (!s.set) return fallback;
  struct Word { const char* w; JoinSyntax j; };
  static constexpr Word kWords[] = {
      {"MICROSOFT", JoinSyntax::Microsoft}, {"FIRSTSQL", JoinSyntax::FirstSql},
      {"DB2", JoinSyntax::Db2},             {"INNER", JoinSyntax::Inner},
      {"PARTIAL", JoinSyntax::Partial},     {"NONE", JoinSyntax::None}};
  for (const Word& w : kWords)
    if (compare_text(s.text, w.w, true) == 0) return w.j;
  // Any word outside the list, "WATCOM" included, selects Odbc30, which join_syntax_word writes
  // back as "WATCOM".
  return JoinSyntax::Odbc30;  // any other word: the ODBC 3.0 syntax
}

Nesting SwitchSet::nesting(Nesting fallback) const {
  const Slot& s = slot(Sw::Nesting);
  if (!s.set) return fallback;
  if (compare_text(s.text, "FALSE", true) == 0) return Nesting::None;
  if (compare_text(s.text, "PARTIAL", true) == 0) return Nesting::Partial;
  // Every value other than FALSE or PARTIAL, including TRUE or an unknown word, means full
  // nesting.
  return Nesting::Full;
}

ZeroDate SwitchSet::zero_date() const {
  const Slot& s = slot(Sw::ZeroDate);
  ZeroDate z;
  // An unset switch or the text NULL leaves the default-constructed ZeroDate.
  if (!s.set || compare_text(s.text, "NULL", true) == 0) return z;
  const int64_t n = to_number(s.text);
  // A value reading as 0, including non-numeric text, selects Zero; "19000101" selects Date with
  // yyyymmdd 19000101.
  if (n == 0) {
    z.form = ZeroDate::Zero;
  } else {
    z.form = ZeroDate::Date;
    z.yyyymmdd = static_cast<int32_t>(n);
  }
  return z;
}

// Only slots that are set in other and belong to the given level are copied; all other slots keep
// their values.
void SwitchSet::merge_level(const SwitchSet& other, Level level) {
  for (const SwitchDef& d : kSwitches)
    if (d.level == level && other.has(d.id)) slot(d.id) = other.slot(d.id);
}

const char* join_syntax_word(JoinSyntax j) {
  switch (j) {
    case JoinSyntax::Odbc30: return "WATCOM";
    case JoinSyntax::Microsoft: return "MICROSOFT";
    case JoinSyntax::FirstSql: return "FIRSTSQL";
    case JoinSyntax::Db2: return "DB2";
    case JoinSyntax::Inner: return "INNER";
    case JoinSyntax::Partial: return "PARTIAL";
    case JoinSyntax::None: return "NONE";
  }
  return "WATCOM";
}

const char* nesting_word(Nesting n) {
  switch (n) {
    case Nesting::None: return "FALSE";
    case Nesting::Partial: return "PARTIAL";
    case Nesting::Full: return "TRUE";
  }
  return "TRUE";
}

// The inverse of zero_date(): Zero gives "0", and Date gives its number as decimal text.
std::string zero_date_text(const ZeroDate& z) {
  switch (z.form) {
    case ZeroDate::Null: return "NULL";
    case ZeroDate::Zero: return "0";
    case ZeroDate::Date: return std::to_string(z.yyyymmdd);
  }
  return "NULL";
}

}  // namespace vel::sql
