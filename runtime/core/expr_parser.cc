/*
 * Compiles expression text into an Expr by recursive descent. From loosest to tightest, the levels
 * are OR, AND, NOT, comparison, additive (+, -, &), multiplicative, power, unary and primary. The
 * Parser keeps the lookahead in token_ and adds nodes through ExprBuilder. On the first error it
 * fills ParseError and replaces the token with End, so every loop unwinds. Depth is bounded two
 * ways against kMaxExprDepth: Nest counts recursion of the descent, and heights_ tracks each
 * node's tree height. Names resolve through the NameResolver first, then through bindings.
 */
#include "runtime/core/expr_parser.h"

#include <algorithm>
#include <vector>

#include "runtime/core/bind.h"
#include "runtime/core/expr_lexer.h"

namespace vel {
namespace {

using NodeId = Expr::NodeId;
constexpr NodeId kNone = Expr::kNone;

// A 40-character text gives a quote, its first 32 characters, "..." and a closing quote.
std::string quoted_excerpt(std::string_view s) {
  constexpr size_t kMax = 32;
  std::string out = "'";
  out.append(s.substr(0, kMax));
  if (s.size() > kMax) out += "...";
  out += '\'';
  return out;
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "end of expression";
    case Tok::Number: return "number " + std::string(t.text.substr(0, 32));
    case Tok::String: return "string " + quoted_excerpt(t.text);
    case Tok::Name: return "name " + quoted_excerpt(t.text);
    default: return quoted_excerpt(t.text);
  }
}

std::string describe_character(std::string_view c) {
  const auto byte = static_cast<unsigned char>(c.empty() ? 0 : c[0]);
  // Printable ASCII is shown quoted and any other byte in hex, so byte 0xE8 reads "byte 0xE8".
  if (byte >= 0x20 && byte < 0x7f) return "'" + std::string(c) + "'";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

Op binary_op(Tok t) {
  switch (t) {
    case Tok::Eq: return Op::Eq;
    case Tok::Ne: return Op::Ne;
    case Tok::Lt: return Op::Lt;
    case Tok::Gt: return Op::Gt;
    case Tok::Le: return Op::Le;
    case Tok::Ge: return Op::Ge;
    case Tok::Plus: return Op::Add;
    case Tok::Minus: return Op::Sub;
    case Tok::Amp: return Op::Concat;
    case Tok::Star: return Op::Mul;
    case Tok::Slash: return Op::Div;
    case Tok::Percent: return Op::Mod;
    // Op::Number serves as the answer for a token that is not a binary operator. Callers pass only
    // tokens that passed an is_*_token check.
    default: return Op::Number;  // not a binary operator
  }
}

// Relies on Eq through Ge being declared together in Tok.
bool is_comparison_token(Tok t) { return t >= Tok::Eq && t <= Tok::Ge; }
// & shares the additive level, so 'A' & 'B' = X compares the joined text with X.
bool is_additive_token(Tok t) { return t == Tok::Plus || t == Tok::Minus || t == Tok::Amp; }
bool is_multiplicative_token(Tok t) { return t == Tok::Star || t == Tok::Slash || t == Tok::Percent; }

class Parser {
 public:
  Parser(std::string_view text, const NameResolver* resolver, Expr* out, ParseError* error)
      : text_(text), lexer_(text), builder_(out), resolver_(resolver), error_(error) {}

  bool run();

 private:
  // One level of nesting: refused beyond kMaxExprDepth.
  class Nest {
   public:
    Nest(Parser& p, uint32_t position) : p_(p) {
      // Increments even when it fails, so the destructor's decrement stays balanced.
      if (++p_.depth_ > kMaxExprDepth) p_.fail_too_deep(position);
    }
    ~Nest() { --p_.depth_; }

   private:
    Parser& p_;
  };

  void advance();
  void fail(uint32_t position, std::string message);
  void fail_unexpected() { fail(token_.position, "unexpected " + describe(token_)); }
  void fail_too_deep(uint32_t position);

  NodeId parse_or();
  NodeId parse_and();
  NodeId parse_list(Tok separator, Op op, NodeId (Parser::*item)());
  NodeId parse_not();
  NodeId parse_binary_level(bool (*is_op)(Tok), NodeId (Parser::*operand)());
  NodeId parse_comparison();
  NodeId parse_additive();
  NodeId parse_multiplicative();
  NodeId parse_power();
  NodeId parse_unary();
  NodeId parse_primary();
  NodeId parse_number();
  NodeId parse_parenthesised();
  NodeId parse_call(const Token& name_token);
  NodeId parse_name(const Token& name_token);

  // Node makers that track each node's height.
  NodeId added(NodeId id, std::span<const NodeId> children);
  NodeId make_operator(uint32_t position, Op op, std::span<const NodeId> children) {
    // Once parsing has failed, no node is built and kNone comes back, so children may be kNone
    // only on that path.
    return failed_ ? kNone : added(builder_.add_operator(position, op, children), children);
  }

  std::string_view text_;
  Lexer lexer_;
  ExprBuilder builder_;
  const NameResolver* resolver_;
  ParseError* error_;
  Token token_;
  bool failed_ = false;
  int depth_ = 0;
  std::vector<uint16_t> heights_;  // by node id
};

bool Parser::run() {
  // Checked before any lexing, and reported at position 1.
  if (text_.size() > kMaxExprLength) {
    fail(1, "expression longer than " + std::to_string(kMaxExprLength) + " characters");
    return false;
  }
  builder_.set_text(text_);
  advance();
  // A blank text is reported as an empty expression rather than as an unexpected end.
  if (!failed_ && token_.kind == Tok::End) fail(1, "empty expression");
  NodeId root = failed_ ? kNone : parse_or();
  // A leftover token is an error: "A B" reports unexpected name 'B'.
  if (!failed_ && token_.kind != Tok::End) fail_unexpected();
  if (failed_) return false;
  builder_.set_root(root);
  return true;
}

void Parser::advance() {
  token_ = lexer_.next();
  if (token_.kind != Tok::Error) return;
  std::string message = token_.error;
  // Adds the offending character to the lexer's message, e.g. unexpected character '$'.
  if (message == "unexpected character") message += " " + describe_character(token_.text);
  fail(token_.position, std::move(message));
}

void Parser::fail(uint32_t position, std::string message) {
  if (failed_) return;  // the first error is the one reported
  failed_ = true;
  error_->position = position;
  error_->message = std::move(message);
  token_ = {Tok::End, position, {}, nullptr};  // stops every loop of the descent
}

void Parser::fail_too_deep(uint32_t position) {
  fail(position, "expression nested too deeply (more than " + std::to_string(kMaxExprDepth) +
                     " levels)");
}

NodeId Parser::added(NodeId id, std::span<const NodeId> children) {
  uint16_t height = 1;
  // A leaf has height 1, and a node one more than its tallest child. In (A+B)*C, the + has height
  // 2 and the * height 3.
  for (NodeId c : children) height = std::max<uint16_t>(height, heights_[c] + 1);
  heights_.resize(id + 1, 1);
  heights_[id] = height;
  // This catches trees too tall for Nest to see. Long left-associative chains such as A+B+C+...
  // deepen the tree one level per operator without any recursion.
  if (height > kMaxExprDepth) fail_too_deep(builder_.expr().node(id).position);
  return id;
}

// --- the levels of the grammar -----------------------------------------------------------

NodeId Parser::parse_or() { return parse_list(Tok::Or, Op::Or, &Parser::parse_and); }
NodeId Parser::parse_and() { return parse_list(Tok::And, Op::And, &Parser::parse_not); }

// a OP b OP c as one node with every operand as a child.
NodeId Parser::parse_list(Tok separator, Op op, NodeId (Parser::*item)()) {
  // A single item with no separator after it is returned unwrapped.
  const NodeId first = (this->*item)();
  if (failed_ || token_.kind != separator) return first;
  // The node takes the position of the first separator.
  const uint32_t position = token_.position;
  std::vector<NodeId> items{first};
  while (!failed_ && token_.kind == separator) {
    advance();
    items.push_back((this->*item)());
  }
  // A OR B OR C becomes one Or node with three children, not nested pairs.
  return make_operator(position, op, items);
}

NodeId Parser::parse_not() {
  if (token_.kind != Tok::Not) return parse_comparison();
  const uint32_t position = token_.position;
  advance();
  Nest nest(*this, position);
  // NOT NOT A recurses, and Nest counts each NOT.
  const NodeId operand = failed_ ? kNone : parse_not();
  const NodeId children[] = {operand};
  return make_operator(position, Op::Not, children);
}

// Left-associative binary operators of one level.
NodeId Parser::parse_binary_level(bool (*is_op)(Tok), NodeId (Parser::*operand)()) {
  // Left to right: A-B-C builds (A-B)-C, and A<B<C builds (A<B)<C.
  NodeId left = (this->*operand)();
  while (!failed_ && is_op(token_.kind)) {
    const Op op = binary_op(token_.kind);
    const uint32_t position = token_.position;
    advance();
    const NodeId right = failed_ ? kNone : (this->*operand)();
    const NodeId children[] = {left, right};
    left = make_operator(position, op, children);
  }
  return left;
}

NodeId Parser::parse_comparison() {
  return parse_binary_level(is_comparison_token, &Parser::parse_additive);
}
NodeId Parser::parse_additive() {
  return parse_binary_level(is_additive_token, &Parser::parse_multiplicative);
}
NodeId Parser::parse_multiplicative() {
  return parse_binary_level(is_multiplicative_token, &Parser::parse_power);
}

NodeId Parser::parse_power() {
  const NodeId base = parse_unary();
  if (failed_ || token_.kind != Tok::Caret) return base;
  const uint32_t position = token_.position;
  advance();
  Nest nest(*this, position);
  // Right to left: 2^3^2 is 2^(3^2).
  const NodeId exponent = failed_ ? kNone : parse_power();  // right to left
  const NodeId children[] = {base, exponent};
  return make_operator(position, Op::Pow, children);
}

NodeId Parser::parse_unary() {
  // Unary sits below power, so -2^2 parses as (-2)^2 and 2^-1 is allowed.
  if (token_.kind != Tok::Minus && token_.kind != Tok::Plus) return parse_primary();
  const bool minus = token_.kind == Tok::Minus;
  const uint32_t position = token_.position;
  advance();
  Nest nest(*this, position);
  const NodeId operand = failed_ ? kNone : parse_unary();
  // A unary plus builds no node and returns its operand.
  if (failed_ || !minus) return operand;
  const Node& n = builder_.expr().node(operand);
  if (n.op == Op::Number) {  // -5 is the literal -5
    // Negating in place means - -5 folds to the literal 5.
    builder_.set_number(operand, builder_.expr().number(operand).negated());
    return operand;
  }
  const NodeId children[] = {operand};
  return make_operator(position, Op::Neg, children);
}

NodeId Parser::parse_primary() {
  // A copy, because advance overwrites token_.
  const Token t = token_;
  switch (t.kind) {
    case Tok::Number:
      return parse_number();
    case Tok::String: {
      std::string value;
      unquote(t.text, &value);
      advance();
      return added(builder_.add_string(t.position, value), {});
    }
    case Tok::LParen:
      return parse_parenthesised();
    case Tok::Name:
      // peek looks for '(' without consuming it, so the name is still the current token and
      // parse_call advances past both.
      if (lexer_.peek().kind == Tok::LParen) return parse_call(t);
      advance();
      return parse_name(t);
    default:
      fail_unexpected();
      return kNone;
  }
}

NodeId Parser::parse_number() {
  const Token t = token_;
  Decimal v;
  // Decimal::parse failing is reported as a number with too many digits before the point.
  if (!Decimal::parse(t.text, &v)) {
    fail(t.position, "number with more than " + std::to_string(Decimal::kMaxDigits) +
                         " digits before the point");
    return kNone;
  }
  advance();
  return added(builder_.add_number(t.position, v), {});
}

NodeId Parser::parse_parenthesised() {
  const uint32_t open = token_.position;
  advance();
  // The Nest is taken after '(', so each level of parentheses counts toward the depth limit.
  Nest nest(*this, open);
  const NodeId inner = failed_ ? kNone : parse_or();
  if (failed_) return kNone;
  if (token_.kind != Tok::RParen) {
    // For "(A", the message names the position of the '(' that stays open.
    fail(token_.position, "')' expected to close the '(' at " + std::to_string(open));
    return kNone;
  }
  advance();
  return inner;
}

NodeId Parser::parse_call(const Token& name_token) {
  const FuncInfo* f = find_function(name_token.text);
  if (!f) {
    fail(name_token.position, "unknown function " + quoted_excerpt(name_token.text));
    return kNone;
  }
  advance();  // the name
  advance();  // '('
  Nest nest(*this, name_token.position);
  std::vector<NodeId> args;
  // "F()" gives zero arguments, and the count check decides whether that is allowed.
  if (!failed_ && token_.kind != Tok::RParen) {
    for (;;) {
      args.push_back(parse_or());
      if (failed_) return kNone;
      if (token_.kind == Tok::RParen) break;
      if (token_.kind != Tok::Comma) {
        fail(token_.position, "',' or ')' expected in the arguments of " + std::string(f->name));
        return kNone;
      }
      advance();
    }
  }
  if (failed_) return kNone;
  advance();  // ')'
  const size_t n = args.size();
  // Arity is checked once all arguments are parsed. With min and max both 1 and two arguments
  // given, the message reads "... takes 1 argument, not 2".
  if (n < f->min_args || n > f->max_args) {
    std::string expected = std::to_string(f->min_args);
    if (f->max_args != f->min_args) expected += " to " + std::to_string(f->max_args);
    fail(name_token.position, std::string(f->name) + " takes " + expected +
                                  (f->max_args == 1 ? " argument" : " arguments") + ", not " +
                                  std::to_string(n));
    return kNone;
  }
  return failed_ ? kNone : added(builder_.add_call(name_token.position, f->func, args), args);
}

NodeId Parser::parse_name(const Token& t) {
  ResolvedName r;
  Op op = Op::Field;
  // A missing resolver, or a name it does not know, falls through to the bindings, and the node
  // becomes Bound.
  if (!resolver_ || !resolver_->resolve(t.text, &r)) {
    op = Op::Bound;
    r = ResolvedName{};
    if (!find_binding(t.text, &r.ref)) {
      std::string message = "unknown name " + quoted_excerpt(t.text);
      // Adds a hint when the name is a function written without parentheses.
      if (const FuncInfo* f = find_function(t.text))
        message += std::string(" (the function is written ") + f->name + "(...))";
      fail(t.position, std::move(message));
      return kNone;
    }
  }
  // A name with a null address, or of type Blob, is refused even once resolved.
  if (!r.ref.address || r.ref.type == Type::Blob) {
    fail(t.position, quoted_excerpt(t.text) + " cannot be used in an expression");
    return kNone;
  }
  return added(builder_.add_name(t.position, op, t.text, r), {});
}

}  // namespace

std::string ParseError::to_string() const {
  return "position " + std::to_string(position) + ": " + message;
}

bool parse_expression(std::string_view text, const NameResolver* resolver, Expr* out,
                      ParseError* error) {
  *out = Expr{};
  *error = ParseError{};
  Parser parser(text, resolver, out, error);
  // On failure out is reset, so a failed parse leaves an empty Expr, which evaluate treats as 0
  // and matches as false.
  if (parser.run()) return true;
  *out = Expr{};
  return false;
}

CompileResult compile_expression(std::string_view text, const NameResolver* resolver) {
  CompileResult r;
  // The boolean is dropped; success shows in r.error as an empty message, since every failure sets
  // a non-empty one.
  parse_expression(text, resolver, &r.expr, &r.error);
  return r;
}

}  // namespace vel
