// Custom SQL: statements the program sends through the SQL property (0x7200), the
// property 29279, or SEND.
//
// The text is split into tokens first (tokenize). Then:
//   - a text beginning with CALL or NORESULTCALL (any case), or with "&" (a return
//     value: "&v = CALL name(...)"), is a stored-procedure call: it is rewritten in
//     the ODBC call syntax ("{call name(args)}", "{? = call ...}") when ODBCCALL is on
//     (a name without arguments gets "()"), every "&name" becomes a parameter bound to
//     the program variable of that name (runtime/core/bind.h), and the variables
//     receive the output values after execution. CALL expects a result set that NEXT
//     reads into the record buffer; NORESULTCALL expects none;
//   - a SELECT has its result columns bound to the record's columns in order, and NEXT
//     reads its rows into the record buffer (PREVIOUS on it is 80);
//   - anything else is executed as it stands.
// Returns 0 or an error number.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vel::sql {

class SqlFile;

enum class TokenKind : uint8_t {
  Word, String, Number, Null, Variable, LParen, RParen, Comma, Equals
};

struct Token {
  TokenKind kind;
  std::string text;  // as written; a Variable's name without "&"
};

// Blanks and tabs separate tokens; "'...'" is one token ("''" inside stands for a
// quote); "(", ")", "," and "=" stand alone; "NULL" is its own kind; a token beginning
// with a digit, "-" or "+" is a number (sign, blanks, digits and "."); "&name" is a
// variable; anything else runs to the next character of ",)( '".
std::vector<Token> tokenize(std::string_view sql);

// The call rewritten for ODBC (or as written when `odbc_syntax` is off), with "?" for
// each variable; *variables gets the variables' names in parameter order and
// *returns_value whether the first is the return value. False when the text is not a
// well-formed call.
bool rewrite_call(const std::vector<Token>& tokens, bool odbc_syntax, std::string* sql,
                  std::vector<std::string>* variables, bool* returns_value, bool* expects_rows);

int run_custom_sql(SqlFile& f, std::string_view text);

}  // namespace vel::sql
