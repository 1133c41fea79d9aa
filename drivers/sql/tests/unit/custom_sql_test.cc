// The tokenizer of custom SQL and the rewriting of procedure calls.
#include <gtest/gtest.h>

#include "drivers/sql/custom_sql.h"

namespace vel::sql {
namespace {

// The helper renders each token kind as one character, so a token sequence can be compared as a
// short string. Null is shown as '0'.
std::string kinds(const std::vector<Token>& t) {
  std::string out;
  for (const Token& k : t) {
    switch (k.kind) {
      case TokenKind::Word: out += 'W'; break;
      case TokenKind::String: out += 'S'; break;
      case TokenKind::Number: out += 'N'; break;
      case TokenKind::Null: out += '0'; break;
      case TokenKind::Variable: out += 'V'; break;
      case TokenKind::LParen: out += '('; break;
      case TokenKind::RParen: out += ')'; break;
      case TokenKind::Comma: out += ','; break;
      case TokenKind::Equals: out += '='; break;
    }
  }
  return out;
}

// A Variable's text drops the '&', so "&a" gives "a". A String keeps its quotes and its doubled
// quote. "-5" is one Number including the sign, "null" is recognised regardless of case, and a tab
// counts as whitespace.
TEST(Tokenizer, Kinds) {
  const auto t = tokenize("CALL p(&a, 'it''s', -5, null,x)\t= 3.5");
  EXPECT_EQ(kinds(t), "WW(V,S,N,0,W)=N");
  EXPECT_EQ(t[3].text, "a");
  EXPECT_EQ(t[5].text, "'it''s'");
  EXPECT_EQ(t[7].text, "-5");
  // A minus sign followed by a space and digits still forms one Number. An unterminated quote
  // still yields a String token.
  EXPECT_EQ(kinds(tokenize("- 12.5")), "N");
  EXPECT_EQ(kinds(tokenize("'unterminated")), "S");
  EXPECT_EQ(kinds(tokenize("SELECT a,b FROM t")), "WW,WWW");
}

// With odbc true, rewrite_call wraps the call in braces and adds empty parentheses when none are
// given. Each &variable becomes '?' and its name is collected in order, while literals stay
// inline. NORESULTCALL clears rows, and "&r = CALL" adds a leading "? =" with r as the first
// variable. With odbc false the markers are still placed, but there are no braces.
TEST(Calls, RewrittenForOdbc) {
  struct Case {
    const char* text;
    bool odbc;
    const char* sql;
    std::vector<std::string> vars;
    bool rows;
  };
  const Case cases[] = {
      {"CALL proc", true, "{call proc()}", {}, true},
      {"call proc()", true, "{call proc()}", {}, true},
      {"NORESULTCALL p(&a, 'x''y', 5)", true, "{call p(?,'x''y',5)}", {"a"}, false},
      {"&r = CALL f(&x, &y)", true, "{? = call f(?,?)}", {"r", "x", "y"}, true},
      {"CALL p(&a)", false, "CALL p(?)", {"a"}, true},
  };
  for (const Case& c : cases) {
    std::string sql;
    std::vector<std::string> vars;
    bool returns = false, rows = false;
    ASSERT_TRUE(rewrite_call(tokenize(c.text), c.odbc, &sql, &vars, &returns, &rows)) << c.text;
    EXPECT_EQ(sql, c.sql);
    EXPECT_EQ(vars, c.vars);
    EXPECT_EQ(rows, c.rows);
  }
  std::string sql;
  std::vector<std::string> vars;
  bool returns = false, rows = false;
  // Refused calls: CALL with no procedure name, tokens after the closing parenthesis, and a return
  // variable without '='.
  EXPECT_FALSE(rewrite_call(tokenize("CALL"), true, &sql, &vars, &returns, &rows));
  EXPECT_FALSE(rewrite_call(tokenize("CALL p(1) extra"), true, &sql, &vars, &returns, &rows));
  EXPECT_FALSE(rewrite_call(tokenize("&r CALL p"), true, &sql, &vars, &returns, &rows));
}

}  // namespace
}  // namespace vel::sql
