/*
 * Splits expression text into tokens on demand. next skips blanks and, from the first character,
 * hands off to the number, string, name or symbol scanner; each of these ends in make, which moves
 * pos_ past the token. Tokens are views into the text, so the text must outlive them. An error
 * token moves pos_ to the end, so every later call gives End. peek runs next and then restores
 * pos_.
 */
#include "runtime/core/expr_lexer.h"

#include <string>

#include "runtime/core/expr_tree.h"

namespace vel {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

}  // namespace

Token Lexer::make(Tok kind, size_t start, size_t end) {
  pos_ = end;
  // Converts to a 1-based position: a token at offset 0 reports position 1.
  return {kind, static_cast<uint32_t>(start + 1), text_.substr(start, end - start), nullptr};
}

Token Lexer::error(size_t at, const char* message) {
  pos_ = text_.size();  // nothing after an error is read
  return {Tok::Error, static_cast<uint32_t>(at + 1), text_.substr(at, 1), message};
}

Token Lexer::peek() {
  const size_t saved = pos_;
  Token t = next();
  pos_ = saved;
  return t;
}

Token Lexer::next() {
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  // End reports the text's length plus one, which points just past the last character.
  if (pos_ >= text_.size()) return {Tok::End, static_cast<uint32_t>(text_.size() + 1), {}, nullptr};
  const size_t start = pos_;
  const char c = text_[start];
  // A leading '.' counts only when a digit follows. So ".5" is a number, while a lone '.' falls to
  // lex_symbol and becomes an unexpected character.
  if (is_digit(c) || (c == '.' && start + 1 < text_.size() && is_digit(text_[start + 1])))
    return lex_number(start);
  if (c == '\'') return lex_string(start);
  if (is_name_start(c)) return lex_name(start);
  return lex_symbol(start);
}

Token Lexer::lex_number(size_t start) {
  size_t i = start;
  while (i < text_.size() && is_digit(text_[i])) ++i;
  // "5." is a number with an empty fraction. A second point ends the token, so "1.2.3" lexes as
  // 1.2 and then .3.
  if (i < text_.size() && text_[i] == '.') {
    ++i;
    while (i < text_.size() && is_digit(text_[i])) ++i;
  }
  return make(Tok::Number, start, i);
}

Token Lexer::lex_string(size_t start) {
  size_t i = start + 1;
  while (i < text_.size()) {
    if (text_[i] == '\'') {
      // A doubled quote is skipped as a pair, so 'it''s' is read as one String token of seven
      // characters.
      if (i + 1 < text_.size() && text_[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return make(Tok::String, start, i + 1);
    }
    ++i;
  }
  // The error is reported at the opening quote.
  return error(start, "unclosed string");
}

Token Lexer::lex_name(size_t start) {
  size_t i = start;
  while (i < text_.size() && is_name_char(text_[i])) ++i;
  // A label prefix: "PRE:" followed by the name.
  if (i + 1 < text_.size() && text_[i] == ':' && is_name_start(text_[i + 1])) {
    i += 2;
    while (i < text_.size() && is_name_char(text_[i])) ++i;
    return make(Tok::Name, start, i);
  }
  const std::string_view word = text_.substr(start, i - start);
  Tok kind = Tok::Name;
  // Keywords are matched against the whole word only, so "ANDY" is a Name.
  if (names_equal(word, "AND")) kind = Tok::And;
  else if (names_equal(word, "OR")) kind = Tok::Or;
  else if (names_equal(word, "NOT")) kind = Tok::Not;
  return make(kind, start, i);
}

Token Lexer::lex_symbol(size_t start) {
  const char c = text_[start];
  // At the end of the text d is '\0', so a final '<' becomes Lt.
  const char d = start + 1 < text_.size() ? text_[start + 1] : '\0';
  switch (c) {
    case '=': return make(Tok::Eq, start, start + 1);
    case '<':
      if (d == '>') return make(Tok::Ne, start, start + 2);
      if (d == '=') return make(Tok::Le, start, start + 2);
      return make(Tok::Lt, start, start + 1);
    case '>':
      if (d == '=') return make(Tok::Ge, start, start + 2);
      return make(Tok::Gt, start, start + 1);
    case '~':
      if (d == '=') return make(Tok::Ne, start, start + 2);
      return make(Tok::Not, start, start + 1);
    case '+': return make(Tok::Plus, start, start + 1);
    case '-': return make(Tok::Minus, start, start + 1);
    case '*': return make(Tok::Star, start, start + 1);
    case '/': return make(Tok::Slash, start, start + 1);
    case '%': return make(Tok::Percent, start, start + 1);
    case '^': return make(Tok::Caret, start, start + 1);
    case '&': return make(Tok::Amp, start, start + 1);
    case '(': return make(Tok::LParen, start, start + 1);
    case ')': return make(Tok::RParen, start, start + 1);
    case ',': return make(Tok::Comma, start, start + 1);
    default: return error(start, "unexpected character");
  }
}

bool is_expression_name(std::string_view text) {
  if (text.empty() || !is_name_start(text[0])) return false;
  Lexer lexer(text);
  const Token t = lexer.next();
  // The single token must cover the whole text. "A B" fails, and so does a keyword, because its
  // kind is not Name.
  return t.kind == Tok::Name && t.text.size() == text.size();
}

void unquote(std::string_view token, std::string* out) {
  // A token shorter than two characters appends nothing.
  if (token.size() < 2) return;
  const std::string_view body = token.substr(1, token.size() - 2);
  for (size_t i = 0; i < body.size(); ++i) {
    out->push_back(body[i]);
    // Skipping the second quote turns the body it''s into it's.
    if (body[i] == '\'') ++i;  // the second quote of a doubled pair
  }
}

}  // namespace vel
