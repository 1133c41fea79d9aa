// Driver-string switches: their names, levels, kinds and defaults, parsing and
// reading back.
//
// A table's driver string is a list of switches, each introduced by "/": NAME or
// NAME=value ("//" inside a value stands for one "/"). Names match without regard
// to case, by prefix (an item may abbreviate a switch or run past its name, as in
// "SAVESTOREDPROC"). Boolean values are on when the value begins with "TRUE"; a
// boolean written without "=" is on. Reading gives "TRUE"/"FALSE", the number or the
// text. A switch no rule knows is ignored; a switch the build does not offer
// (TRUSTEDCONNECTION in the generic build, say) is ignored too.
//
// Levels say where a value lives: the process (busy handling), the database (shared
// by all files of one owner string), the file, or the key (HINT and WHERE after a
// "/" in a key's external name). A SwitchSet holds values of any level; its owner
// decides which it reads. Values not set read as the default given here, or as
// "unset" for defaults that come from the back end (see has()).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/sql/variant.h"

namespace vel::sql {

enum class Sw : uint8_t {
  AutoIncScope,      // AUTOINCUSESSCOPEIDENTITY
  BindConstants,
  BindColOrder,
  BusyHandling,
  BusyMessage,
  BusyRetries,
  ClipStrings,
  ForceUpperCase,
  FastColumnFetch,
  GatherAtOpen,
  Hint,
  IsolationLevel,
  IgnoreTruncation,
  JoinType,
  LogonScreen,
  Mars,              // MULTIPLEACTIVERESULTSETS
  NoVerify,          // also TURBOSQL
  Nesting,
  OrderInSelect,
  OdbcCall,
  SaveStoredProcedures,
  TrustedConnection,
  UseInnerJoin,
  Unicode,
  VerifyViaSelect,
  ZeroDate,
  ZeroIsNull,
  AutoInc,
  PreAutoInc,
  NoPrimary,
  UsePrimary,
  Where,
  TimePrecision,
  kCount
};
constexpr size_t kSwitchCount = static_cast<size_t>(Sw::kCount);

enum class Level : uint8_t { Process, Database, File, Key };
enum class Kind : uint8_t { Bool, Number, Text, JoinType, Nesting, ZeroDate };

// Join syntax of views (JOINTYPE); Odbc30 reads back as "WATCOM".
enum class JoinSyntax : uint8_t { Odbc30, Microsoft, FirstSql, Db2, Inner, Partial, None };
// Nesting of parent-child-grandchild joins on the server (NESTING).
enum class Nesting : uint8_t { None, Partial, Full };

struct SwitchDef {
  const char* name;
  Sw id;
  Level level;
  Kind kind;
};

// The definition of a switch; looks an item name up (exact first, then by prefix
// either way). Null when no switch matches or the build does not offer it.
const SwitchDef* find_switch(std::string_view name, const Variant& variant);
const SwitchDef& switch_def(Sw id);

// ZERODATE: how a cleared DATE or TIME is sent.
struct ZeroDate {
  enum Form : uint8_t { Null, Zero, Date } form = Null;
  int32_t yyyymmdd = 0;  // Date: the date sent (1 means 0001-01-01)
};

class SwitchSet {
 public:
  // Applies every item of a driver string (or a key's switches). Returns the number
  // of items recognised.
  int parse(std::string_view driver_string, const Variant& variant);
  // Sets one switch from its value text (has_value false: written without "=").
  void set(Sw id, std::string_view value, bool has_value = true);
  void clear(Sw id);
  bool has(Sw id) const { return slot(id).set; }

  // Typed reads; `fallback` when the switch was not set.
  bool flag(Sw id, bool fallback) const;
  int64_t number(Sw id, int64_t fallback) const;
  const std::string& text(Sw id) const;  // "" when not set
  JoinSyntax join_syntax(JoinSyntax fallback) const;
  Nesting nesting(Nesting fallback) const;
  ZeroDate zero_date() const;

  // Copies into *this every switch set in `other` at the given level.
  void merge_level(const SwitchSet& other, Level level);

 private:
  struct Slot {
    bool set = false;
    bool flag = false;
    int64_t number = 0;
    std::string text;
  };
  const Slot& slot(Sw id) const { return slots_[static_cast<size_t>(id)]; }
  Slot& slot(Sw id) { return slots_[static_cast<size_t>(id)]; }
  std::array<Slot, kSwitchCount> slots_{};
};

// Boolean value of a switch text: on when it begins with "TRUE" (any case).
bool switch_true(std::string_view value);
// The words of JOINTYPE and NESTING, as read back.
const char* join_syntax_word(JoinSyntax j);
const char* nesting_word(Nesting n);
// The text of a ZERODATE value as read back ("NULL", "0", "1", "20240101").
std::string zero_date_text(const ZeroDate& z);

}  // namespace vel::sql
