// Compiling a filter or query text into an expression tree.
//
//   vel::FieldListResolver notp;                 // or a table's own resolver
//   notp.add("NOTP:Datum", {vel::Type::Date, &rec.datum, 4});
//   vel::CompileResult r = vel::compile_expression("NOTP:Datum >= OdDatuma", &notp);
//   if (!r.ok()) report(r.error.to_string());    // "position 15: unknown name 'OdDatuma'"
//   bool keep = vel::matches(r.expr);            // expr_eval.h
//
// Grammar, from the loosest binding to the tightest:
//   OR;  AND;  NOT;  comparison (= <> < > <= >= ~=, left to right);
//   & + - (left to right);  * / % (left to right);  ^ (right to left);  unary minus;
//   then numbers, 'strings', names, function calls and parenthesised expressions.
// So -2 ^ 2 is (-2) ^ 2 = 4, and NOT a = b is NOT (a = b).
// Functions (any case; their argument counts are checked): UPPER(s), LOWER(s),
// CLIP(s), SUB(s, start, length), LEFT(s [, length]), INSTRING(needle, haystack
// [, step [, start]]), DATE(month, day, year), TODAY(), INT(x), ABS(x).
//
// Errors are values, never exceptions or crashes: the first error stops the parse and
// is reported with its 1-based character position. Nesting deeper than kMaxDepth
// levels (parentheses, unary operators, chains of operators) is refused, so neither
// the parser nor the walkers of a tree can exhaust a thread's stack.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/expr_resolver.h"
#include "runtime/core/expr_tree.h"

namespace vel {

constexpr int kMaxExprDepth = 128;
// Longer texts are refused (a query's filter text holds at most 8092 characters).
constexpr size_t kMaxExprLength = 1 << 20;

struct ParseError {
  uint32_t position = 0;  // 1-based character; the length plus one for "at the end"
  std::string message;    // English, without the position
  std::string to_string() const;  // "position 12: unknown name 'FOO'"
};

// Parses Windows-1250 `text`. Names go to `resolver` (may be null) and then to the
// names bound on this thread. On success fills *out and returns true; on failure
// fills *error, leaves *out empty and returns false.
bool parse_expression(std::string_view text, const NameResolver* resolver, Expr* out,
                      ParseError* error);

struct CompileResult {
  Expr expr;
  ParseError error;
  bool ok() const { return !expr.empty(); }
};
CompileResult compile_expression(std::string_view text, const NameResolver* resolver = nullptr);

}  // namespace vel
