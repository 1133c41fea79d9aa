// Tokens of the expression language.
//
// The text is Windows-1250, one byte a character, so a token's position is its
// 1-based byte offset. Blanks, tabs and line ends separate tokens.
//
//   numbers   digits with an optional "." and fraction ("12", "0.5", ".5", "5.")
//   strings   'text' in single quotes; '' inside stands for one quote
//   names     a letter or "_", then letters, digits and "_"; optionally a label prefix
//             and ":" before the name ("NOTP:Knjiga"). ASCII letters only.
//   keywords  AND, OR, NOT in any case (whole names only: "NOTP:X" is a name)
//   symbols   = <> < > <= >= ~= ~ + - * / % ^ & ( ) ,
//             "~=" is another spelling of "<>" and "~" of NOT, as program code
//             writes them.
#pragma once
#include <cstdint>
#include <string_view>

namespace vel {

enum class Tok : uint8_t {
  End, Error,
  Number, String, Name,
  And, Or, Not,
  Eq, Ne, Lt, Gt, Le, Ge,
  Plus, Minus, Star, Slash, Percent, Caret, Amp,
  LParen, RParen, Comma,
};

struct Token {
  Tok kind = Tok::End;
  uint32_t position = 0;    // 1-based; for End, the length of the text plus one
  std::string_view text;    // the token as written (a String with its quotes)
  const char* error = nullptr;  // Tok::Error: what is wrong
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  Token next();
  // The next token without consuming it.
  Token peek();

 private:
  Token make(Tok kind, size_t start, size_t end);
  Token error(size_t at, const char* message);
  Token lex_number(size_t start);
  Token lex_string(size_t start);
  Token lex_name(size_t start);
  Token lex_symbol(size_t start);

  std::string_view text_;
  size_t pos_ = 0;
};

// True when `text` is exactly one name token (not a keyword): what may be bound.
bool is_expression_name(std::string_view text);

// The value of a String token: quotes removed, doubled quotes collapsed, appended to *out.
void unquote(std::string_view token, std::string* out);

}  // namespace vel
