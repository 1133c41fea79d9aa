/*
 * Runs a program's custom SQL text on a file's main statement. run_custom_sql maps "#" names,
 * splits the text with tokenize, and treats a text opening with CALL, NORESULTCALL or a variable
 * as a call. For a call, rewrite_call builds the statement with "?" placeholders, and
 * bind_call_params binds each named program variable through a CallParam buffer. After execution,
 * copy_outputs reads those buffers back into the variables, and the parameters are reset before
 * the buffers are destroyed. A statement that expects rows gets its row block sized and its
 * columns bound by bind_result; any other statement is closed at once.
 */
#include "drivers/sql/custom_sql.h"

#include <sqlext.h>

#include <cctype>

#include "drivers/sql/binding.h"
#include "drivers/sql/convert.h"
#include "drivers/sql/odbc_api.h"
#include "drivers/sql/sql_file.h"
#include "drivers/sql/temp_tables.h"
#include "runtime/core/bind.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel::sql {
namespace {

// Matches a token against a keyword through compare_text, which is called with true. The size
// check first requires equal lengths, so a longer token such as "CALLS" never matches "CALL".
bool is_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_text(a, b, true) == 0;
}

// These characters end an unquoted word; "=" is not one of them, and neither is a line break. Only
// tokenize's variable branch also stops at "=", so "&v=CALL" splits into v, "=" and CALL.
bool is_stop(char ch) {
  return ch == ',' || ch == ')' || ch == '(' || ch == ' ' || ch == '\'' || ch == '\t';
}

// Returns the index just past the closing quote, treating a doubled quote as text. Example:
// "'it''s' x" from 0 meets quotes at 3 and 4, steps to 5, finds the lone quote at 6 and returns 7.
size_t read_string(std::string_view s, size_t i) {
  ++i;  // the opening quote
  while (i < s.size()) {
    if (s[i] == '\'') {
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return i;  // unterminated: to the end
}

// Reads one optional sign, then blanks or tabs, then digits and dots in any mix. Example: "-
// 12.5)" from 0 returns 6, the index of ")". When only the sign was consumed, tokenize makes the
// token a Word.
size_t read_number(std::string_view s, size_t i) {
  if (s[i] == '-' || s[i] == '+') ++i;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
  return i;
}

// One bound program variable of a call.
struct CallParam {
  std::string name;
  FieldRef ref;
  Column column;   // a column-shaped description of the variable, for conversion
  // The address of this buffer goes to SQLBindParameter, so it must stay alive until
  // run_custom_sql has called reset_params.
  std::unique_ptr<char[]> data;
  // Bound by address as well: ODBC reads it on input and writes the output length or NULL marker
  // into it.
  SQLLEN indicator = 0;
  // Set only for the return-value variable, which is bound for output and never written before
  // execution.
  bool output_only = false;
};

// Splits the tokens between "(" and the matching ")" into arguments.
std::vector<std::vector<const Token*>> split_args(const std::vector<Token>& t, size_t open,
                                                   size_t* close) {
  // The list starts with one empty argument so the first token has a list to land in. It is
  // cleared at the end when the parentheses held nothing, so "p()" yields zero arguments.
  std::vector<std::vector<const Token*>> args(1);
  int depth = 0;
  size_t i = open;
  for (; i < t.size(); ++i) {
    // The outer "(" is skipped and raises depth to 1; inner parentheses stay as tokens of their
    // argument.
    if (t[i].kind == TokenKind::LParen && depth++ == 0) continue;
    // Stops at the ")" that brings depth back to 0, and *close gets its index. When no such ")"
    // exists, *close is t.size().
    if (t[i].kind == TokenKind::RParen && --depth == 0) break;
    // Only commas at depth 1 separate arguments. Example: "f(a,(b,c))" gives "a" and the tokens "(
    // b , c )".
    if (t[i].kind == TokenKind::Comma && depth == 1) {
      args.emplace_back();
      continue;
    }
    args.back().push_back(&t[i]);
  }
  *close = i;
  if (args.size() == 1 && args[0].empty()) args.clear();
  return args;
}

// Each variable becomes "?" and its name is appended, so the names line up with the placeholders'
// parameter numbers. Other tokens, quoted strings included, are copied as written.
std::string token_text(const Token& t, std::vector<std::string>* variables) {
  if (t.kind == TokenKind::Variable) {
    variables->push_back(t.text);
    return "?";
  }
  return t.text;
}

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char ch = s[i];
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      ++i;
      continue;
    }
    size_t end = i + 1;
    TokenKind kind = TokenKind::Word;
    switch (ch) {
      case '(': kind = TokenKind::LParen; break;
      case ')': kind = TokenKind::RParen; break;
      case ',': kind = TokenKind::Comma; break;
      case '=': kind = TokenKind::Equals; break;
      case '\'': kind = TokenKind::String; end = read_string(s, i); break;
      // A variable ends at a stop character or "=". Its token holds the name without "&", which is
      // empty when a stop follows "&" directly. The NULL check is skipped for it.
      case '&':
        kind = TokenKind::Variable;
        while (end < s.size() && !is_stop(s[end]) && s[end] != '=') ++end;
        out.push_back(Token{kind, std::string(s.substr(i + 1, end - i - 1))});
        i = end;
        continue;
      default:
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '+') {
          kind = TokenKind::Number;
          end = read_number(s, i);
          if (end == i + 1 && (ch == '-' || ch == '+')) kind = TokenKind::Word;
        } else {
          while (end < s.size() && !is_stop(s[end])) ++end;
        }
        break;
    }
    std::string text(s.substr(i, end - i));
    // Only an unquoted word spelled NULL becomes Null; a quoted 'NULL' stays a String.
    if (kind == TokenKind::Word && is_word(text, "NULL")) kind = TokenKind::Null;
    out.push_back(Token{kind, std::move(text)});
    i = end;
  }
  return out;
}

bool rewrite_call(const std::vector<Token>& t, bool odbc_syntax, std::string* sql,
                  std::vector<std::string>* variables, bool* returns_value, bool* expects_rows) {
  size_t i = 0;
  *returns_value = false;
  variables->clear();
  if (!t.empty() && t[0].kind == TokenKind::Variable) {
    // A return value needs at least "&v = x": the variable, "=", and one more token.
    if (t.size() < 3 || t[1].kind != TokenKind::Equals) return false;
    variables->push_back(t[0].text);
    *returns_value = true;
    i = 2;
  }
  if (i >= t.size() || t[i].kind != TokenKind::Word) return false;
  // *expects_rows is changed only when the keyword matches, so a failed rewrite leaves it as the
  // caller set it.
  if (is_word(t[i].text, "CALL")) *expects_rows = true;
  else if (is_word(t[i].text, "NORESULTCALL")) *expects_rows = false;
  else return false;
  if (++i >= t.size() || t[i].kind != TokenKind::Word) return false;
  std::string call = t[i].text + "(";
  ++i;
  // Without a "(" the call still gets "()", so "CALL p" becomes "{call p()}".
  if (i < t.size() && t[i].kind == TokenKind::LParen) {
    size_t close = 0;
    const auto args = split_args(t, i, &close);
    for (size_t a = 0; a < args.size(); ++a) {
      if (a) call += ",";
      for (size_t k = 0; k < args[a].size(); ++k) {
        if (k) call += " ";
        call += token_text(*args[a][k], variables);
      }
    }
    i = close + 1;
  }
  call += ")";
  if (i < t.size()) return false;  // text after the argument list
  // Example: "&r = CALL p(&a, 5)" with odbc_syntax gives "{? = call p(?,5)}", and the variables r
  // and a.
  if (odbc_syntax) *sql = std::string(*returns_value ? "{? = call " : "{call ") + call + "}";
  else *sql = std::string(*returns_value ? "? = CALL " : "CALL ") + call;
  return true;
}

namespace {

// Works in two passes. The first looks up every variable, describes it as a column at offset 0 of
// its own storage, chooses a binding and writes the current value. Binding waits until the vector
// has stopped growing, because SQLBindParameter keeps &p.indicator, which moves when push_back
// reallocates.
int bind_call_params(SqlFile& f, const std::vector<std::string>& names, bool returns_value,
                     std::vector<CallParam>* params) {
  const Caller c = f.caller();
  const OdbcApi* api = odbc();
  BindEnvironment env;
  env.text_utf8 = f.db()->text_utf8();
  for (size_t i = 0; i < names.size(); ++i) {
    CallParam p;
    p.name = names[i];
    if (!find_binding(names[i], &p.ref)) {
      const std::string why = "Variable " + names[i] + " is not bound";
      Vel$setfileerror("&", why.c_str());
      return kInvalidParameter;
    }
    p.column.type = p.ref.type;
    p.column.size = p.ref.size;
    p.column.places = p.ref.places;
    p.column.offset = 0;
    if (!choose_binding(&p.column, env)) return kInvalidFieldType;
    p.data = std::make_unique<char[]>(p.column.bind.width + 8);
    p.output_only = returns_value && i == 0;
    if (!p.output_only) {
      int32_t not_null = 0;
      p.indicator = write_value(p.column, static_cast<const char*>(p.ref.address), not_null,
                                p.data.get(), f.write_options());
    }
    params->push_back(std::move(p));
  }
  for (size_t i = 0; i < params->size(); ++i) {
    CallParam& p = (*params)[i];
    // The return value is output only; every argument is in/out, so the procedure may change it.
    const SQLSMALLINT direction = p.output_only ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT_OUTPUT;
    const std::string text =
        c.ctx.trace ? "Binding ? " + std::to_string(i + 1) + " for " +
                          (p.output_only ? "output" : "in/output") + " with C type " +
                          c_type_name(p.column.bind.c_type) + " as " +
                          sql_type_name(p.column.bind.sql_type)
                    : std::string();
    const SQLRETURN r = odbc_call(c.ctx, text, Handles{c.env, c.dbc, f.main().handle()}, [&] {
      return api->SQLBindParameter(f.main().handle(), static_cast<SQLUSMALLINT>(i + 1), direction,
                                   p.column.bind.c_type, p.column.bind.sql_type,
                                   p.column.bind.column_size, p.column.bind.digits, p.data.get(),
                                   static_cast<SQLLEN>(p.column.bind.width), &p.indicator);
    });
    // Parameters bound before a failure stay bound; run_custom_sql resets them.
    if (!ok(r)) return f.failure();
  }
  return 0;
}

// Converts every parameter buffer back into its variable's storage, inputs included, using the
// indicator the driver left. The NULL flag read_value sets is not kept.
void copy_outputs(SqlFile& f, std::vector<CallParam>& params) {
  for (CallParam& p : params) {
    int32_t null_flag = 0;
    read_value(p.column, p.data.get(), p.indicator, static_cast<char*>(p.ref.address), &null_flag,
               f.write_options());
  }
}

// Binds the result columns of the custom statement to the record's columns in order.
int bind_result(SqlFile& f) {
  const Caller c = f.caller();
  const OdbcApi* api = odbc();
  SQLSMALLINT n = 0;
  const SQLRETURN r = odbc_call(c.ctx, "Getting Number of columns for",
                                Handles{c.env, c.dbc, f.main().handle()},
                                [&] { return api->SQLNumResultCols(f.main().handle(), &n); });
  if (!ok(r)) return f.failure();
  ReadState& rd = f.rd();
  // At most as many result columns as the record has are bound; extra server columns are left
  // unbound.
  rd.custom_columns = std::min<int>(n, static_cast<int>(f.columns().size()));
  if (n > 0 && !f.main().bind_columns(c, f.columns(), static_cast<size_t>(rd.custom_columns), &f.rows()))
    return f.failure();
  rd.custom = n > 0;
  rd.direction = 24;
  rd.exhausted = n == 0;
  rd.block_row = rd.block_rows = 0;
  return 0;
}

bool first_word_is(const std::vector<Token>& t, std::string_view word) {
  return !t.empty() && t[0].kind == TokenKind::Word && is_word(t[0].text, word);
}

}  // namespace

int run_custom_sql(SqlFile& f, std::string_view program_text) {
  if (!f.is_open()) return kFileNotOpen;
  // "#" names become the back end's temporary tables (temp_tables.h).
  const std::string mapped = rewrite_temp_names(program_text, f.db()->kind());
  const std::string_view text = mapped;
  // Ends any walk on the file before its main statement is reused.
  f.close_walk();
  Statement& st = f.main();
  Caller c = f.caller();
  if (!st.allocate(c)) return f.failure();
  // Drops the bindings of earlier statements, so the custom text starts with none.
  st.unbind(c);
  st.reset_params(c);
  const std::vector<Token> tokens = tokenize(text);
  // A leading variable counts as a call, so "&v = ..." reaches rewrite_call, which rejects it
  // unless CALL or NORESULTCALL follows.
  const bool is_call = first_word_is(tokens, "CALL") || first_word_is(tokens, "NORESULTCALL") ||
                       (!tokens.empty() && tokens[0].kind == TokenKind::Variable);
  std::string sql(text);
  std::vector<CallParam> params;
  bool expects_rows = first_word_is(tokens, "SELECT");
  if (is_call) {
    std::vector<std::string> names;
    bool returns_value = false;
    if (!rewrite_call(tokens, f.switches().flag(Sw::OdbcCall, true), &sql, &names, &returns_value,
                      &expects_rows)) {
      Vel$setfileerror("CALL", "The procedure call is not well formed");
      return kInvalidParameter;
    }
    if (int rc = bind_call_params(f, names, returns_value, &params); rc != 0) {
      st.reset_params(c);
      return rc;
    }
  }
  // NOVERIFY is off by default, so the statement is normally prepared and then executed.
  const bool direct = f.switches().flag(Sw::NoVerify, false);
  const bool done = direct ? st.execute_direct(c, sql) : (st.prepare(c, sql) && st.execute(c));
  if (!params.empty()) {
    // Outputs are copied only after a successful execution; they must be copied before
    // reset_params.
    if (done) copy_outputs(f, params);
    st.reset_params(c);  // the buffers go away with `params`
  }
  st.forget();
  if (!done) return f.failure();
  if (expects_rows) {
    // The fetched block is sized to rows_per_fetch, and the file's row buffer is laid out again
    // only when the row count changed.
    const int rows = st.set_rows(c, f.rows_per_fetch());
    if (f.rows().rows() != rows) f.rows().layout(f.columns(), rows);
    return bind_result(f);
  }
  // The affected-row count is asked for only when tracing, and a failure to get it is ignored.
  if (c.ctx.trace) {
    const OdbcApi* api = odbc();
    SQLLEN count = 0;
    if (ok(odbc_call(c.ctx, "Number of rows effected by", Handles{c.env, c.dbc, st.handle()},
                     [&] { return api->SQLRowCount(st.handle(), &count); })))
      c.ctx.trace->Write("Number of rows effected by the statement was " + std::to_string(count));
  }
  st.close(c);
  return 0;
}

}  // namespace vel::sql
