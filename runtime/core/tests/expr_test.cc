// The expression language of filters: parsing, binding, evaluation over real record
// buffers, errors with their positions, and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/bind.h"
#include "runtime/core/date.h"
#include "runtime/core/expr_eval.h"
#include "runtime/core/expr_parser.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace vel {
namespace {

// Filter texts are Windows-1250; the tests are written in UTF-8.
std::string w(std::string_view utf8) { return utf8_to_cp1250(utf8); }

// A delivery note and a book, laid out as record buffers.
struct NotpRecord {
  // Day number from make_date, written through store_long.
  int32_t datum;
  char naziv[30];        // STRING(30)
  int32_t knjiga;
  // Raw bytes that store_decimal fills. The field is registered with 2 places, so the stored 2.5
  // reads back as "2.50".
  uint8_t rabat[4];      // DECIMAL(7, 2)
  double iznos;          // REAL
  char vozilo[11];       // CSTRING(11)
  char opis[21];         // PSTRING(21)
  uint16_t sifra_mag;    // USHORT
};
struct KotRecord {
  int32_t knjiga;
};

// Fixture that zeroes a record buffer and registers each field with the resolver under tags 1 to
// 9. It also stores known values and binds the two date limits to members. TearDown removes the
// bindings so they don't carry into later tests on the same thread.
class ExprRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&notp_, 0, sizeof notp_);
    // The tag passed here is what field_tag returns for the field's nodes, as the walker test
    // shows with notp:datum#1.
    add("NOTP:Datum", {Type::Date, &notp_.datum, 4, 0}, 1);
    add("NOTP:Naziv", {Type::String, notp_.naziv, 30, 0}, 2);
    add("NOTP:Knjiga", {Type::Long, &notp_.knjiga, 4, 0}, 3);
    add("NOTP:Rabat", {Type::Decimal, notp_.rabat, 4, 2}, 4);
    add("NOTP:Iznos", {Type::Real, &notp_.iznos, 8, 0}, 5);
    add("NOTP:Vozilo", {Type::CString, notp_.vozilo, 11, 0}, 6);
    add("NOTP:Opis", {Type::PString, notp_.opis, 21, 0}, 7);
    add("NOTP:SifraMag", {Type::UShort, &notp_.sifra_mag, 2, 0}, 8);
    add("KOT:Knjiga", {Type::Long, &kot_.knjiga, 4, 0}, 9);

    // Values go through the FieldRef so each buffer gets its type's layout. Texts are first
    // converted by w.
    store_long(field("NOTP:Datum"), make_date(3, 15, 2025));
    store_text(field("NOTP:Naziv"), w("Čačak"));
    notp_.knjiga = 7;
    kot_.knjiga = 7;
    Decimal rabat;
    ASSERT_TRUE(Decimal::parse("2.5", &rabat));
    ASSERT_TRUE(store_decimal(field("NOTP:Rabat"), rabat));
    notp_.iznos = 0.1;
    store_text(field("NOTP:Vozilo"), "BG-123");
    store_text(field("NOTP:Opis"), w("Šabac 2"));
    notp_.sifra_mag = 12;

    od_ = make_date(3, 1, 2025);
    do_ = make_date(3, 31, 2025);
    ASSERT_EQ(bind("OdDatuma", od_), BindStatus::Ok);
    ASSERT_EQ(bind("DoDatuma", do_), BindStatus::Ok);
  }
  void TearDown() override { unbind_all(); }

  void add(const char* name, FieldRef ref, uintptr_t tag) {
    resolver_.add(name, ref, tag);
    fields_.push_back({name, ref});
  }
  // Linear search with exact case, unlike the case-blind expression language. An unknown name
  // fails the test and returns an empty FieldRef.
  FieldRef field(std::string_view name) const {
    for (const auto& [n, ref] : fields_)
      if (n == name) return ref;
    ADD_FAILURE() << "no field " << name;
    return {};
  }
  // A compile failure is reported, but the expression is still returned. Per the empty-expression
  // test, an empty one never matches.
  Expr compile(std::string_view utf8) {
    CompileResult r = compile_expression(w(utf8), &resolver_);
    EXPECT_TRUE(r.ok()) << utf8 << ": " << r.error.to_string();
    return std::move(r.expr);
  }
  bool filter(std::string_view utf8) { return matches(compile(utf8)); }

  NotpRecord notp_;
  KotRecord kot_;
  int32_t od_ = 0, do_ = 0;
  FieldListResolver resolver_;
  std::vector<std::pair<std::string, FieldRef>> fields_;
};

// --- parsing ------------------------------------------------------------------------------

TEST_F(ExprRecord, PrecedenceAndAssociativity) {
  int32_t va = 1, vb = 2, vc = 3;
  // Comma expressions bind the three locals, so a, b and c resolve as bound names in the cases
  // below.
  bind("a", va), bind("b", vb), bind("c", vc);
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      {"1 - 2 - 3", "((1 - 2) - 3)"},
      {"a * b / c % 2", "(((a * b) / c) % 2)"},
      {"2 ^ 3 ^ 2", "(2 ^ (3 ^ 2))"},
      {"-2 ^ 2", "(-2 ^ 2)"},              // unary minus binds tighter than ^
      {"-a ^ 2", "((-a) ^ 2)"},
      {"2 ^ -a", "(2 ^ (-a))"},
      {"a * b ^ c", "(a * (b ^ c))"},
      {"1 + 2 & 'x'", "((1 + 2) & 'x')"},  // & shares the level of + and -
      {"'x' & 1 + 2", "(('x' & 1) + 2)"},
      {"a + b = c", "((a + b) = c)"},
      {"a < b = c", "((a < b) = c)"},
      {"NOT a = b", "(NOT (a = b))"},
      {"NOT a AND b", "((NOT a) AND b)"},
      {"a OR b AND c", "(a OR (b AND c))"},
      {"a AND b OR c AND a", "((a AND b) OR (c AND a))"},
      {"a = 1 OR a = 2 OR a = 3", "((a = 1) OR (a = 2) OR (a = 3))"},
      {"NOT NOT a", "(NOT (NOT a))"},
      {"(a + b) * c", "((a + b) * c)"},
      {"((((a))))", "a"},
      {"- - 3", "3"},
      {"1 - -2", "(1 - -2)"},
      {"+a", "a"},
      {"a ~= 1", "(a <> 1)"},
      {"~a", "(NOT a)"},
      {"a<>b", "(a <> b)"},
      {"a<=b", "(a <= b)"},
      {"a>=b", "(a >= b)"},
      {"a>b", "(a > b)"},
      {"0.50 + .5 + 5.", "((0.50 + 0.5) + 5)"},
      {"UPPER(a) & Lower('X')", "(UPPER(a) & LOWER('X'))"},
      {"INSTRING('a', 'bab', 1, 1) > 0", "(INSTRING('a', 'bab', 1, 1) > 0)"},
      {"DATE(1, 2, 2025) - TODAY()", "(DATE(1, 2, 2025) - TODAY())"},
      {"'it''s'", "'it''s'"},
  };
  // to_text writes every operator inside parentheses and folds what the parser simplified. "- - 3"
  // becomes "3", "+a" becomes "a", "~" becomes NOT, "~=" becomes "<>", and "5." becomes "5". A
  // chain of ORs is written as one flat node. Parsing that output must give back exactly the same
  // text.
  for (const auto& c : cases) {
    const Expr e = compile(c.text);
    EXPECT_EQ(to_text(e), c.tree) << c.text;
    // The written tree reads back as the same tree.
    EXPECT_EQ(to_text(compile(to_text(e))), c.tree) << c.text;
  }
}

TEST_F(ExprRecord, KeywordsFunctionsAndNamesInAnyCase) {
  const char* spellings[] = {
      "NOTP:Knjiga = 7 AND UPPER(NOTP:Naziv) = 'ČAČAK'",
      "notp:knjiga = 7 and upper(notp:naziv) = 'ČAČAK'",
      "NoTp:KnJiGa = 7 aNd UpPeR(nOtP:nAzIv) = 'ČAČAK'",
  };
  for (const char* s : spellings) {
    // Each spelling must compile and match, because Knjiga is 7 and the upper-cased Naziv equals
    // the literal.
    const Expr e = compile(s);
    ASSERT_FALSE(e.empty()) << s;
    EXPECT_TRUE(matches(e)) << s;
  }
  // The name is kept as written; the field is the same.
  const Expr e = compile("notp:knjiga");
  // name() keeps the source spelling, while field_ref still points into the fixture's buffer.
  EXPECT_EQ(e.name(e.root()), "notp:knjiga");
  EXPECT_EQ(e.field_ref(e.root()).address, &notp_.knjiga);
  // A name that begins with a keyword is a name.
  int32_t notar = 5, order = 6, andrija = 7;
  bind("NOTAR", notar), bind("ORDER", order), bind("ANDRIJA", andrija);
  EXPECT_EQ(to_text(compile("NOTAR + order + andrija")), "((NOTAR + order) + andrija)");
  EXPECT_TRUE(filter("notar = 5 and order = 6 or andrija = 0"));
}

TEST_F(ExprRecord, StringAndNumberLiterals) {
  const struct {
    const char* text;
    const char* value;  // UTF-8
  } strings[] = {
      {"'abc'", "abc"}, {"''", ""}, {"'it''s'", "it's"}, {"''''", "'"},
      {"'a''''b'", "a''b"}, {"'Čačak, Šabac'", "Čačak, Šabac"}, {"'  x  '", "  x  "},
  };
  // A doubled quote inside a literal stands for one quote, so "''''" holds a single quote. Stored
  // strings are in the filter encoding, hence the comparison against w.
  for (const auto& c : strings) {
    const Expr e = compile(c.text);
    ASSERT_EQ(e.node(e.root()).op, Op::String) << c.text;
    EXPECT_EQ(e.string(e.root()), w(c.value)) << c.text;
  }
  const struct {
    const char* text;
    const char* value;
  } numbers[] = {
      {"0", "0"}, {"12", "12"}, {"0.5", "0.5"}, {".25", "0.25"}, {"7.", "7"},
      {"-3", "-3"}, {"1234567890123456789012345678901", "1234567890123456789012345678901"},
      {"0.1000", "0.1000"},
  };
  // Numbers keep their written scale: "0.1000" stays as written, ".25" gains its zero and "7."
  // loses its point. A leading minus folds into the literal, and 31 digits before the point are
  // accepted.
  for (const auto& c : numbers) {
    const Expr e = compile(c.text);
    ASSERT_EQ(e.node(e.root()).op, Op::Number) << c.text;
    EXPECT_EQ(e.number(e.root()).to_string(), c.value) << c.text;
  }
}

// Positions are 1-based character offsets. An unclosed string is reported at its opening quote.
// Running out of input is reported at size plus one, so "1 +" fails at 4. With a null resolver
// only bound names resolve, which is why a unknown field such as NOTP:Nepoznato fails.
TEST(ExprErrors, PositionsAndMessages) {
  int32_t a = 1;
  ScopedBinding bound("a", {Type::Long, &a, 4, 0});
  const struct {
    const char* text;
    uint32_t position;
    const char* message;
  } cases[] = {
      {"", 1, "empty expression"},
      {"    ", 1, "empty expression"},
      {"'abc", 1, "unclosed string"},
      {"a = 'it''s", 5, "unclosed string"},
      {"a = 'x''", 5, "unclosed string"},
      {"a = 'x''' 1", 11, "unexpected number 1"},
      {"NOTP:Nepoznato = 1", 1, "unknown name 'NOTP:Nepoznato'"},
      {"a + 1 = Foo", 9, "unknown name 'Foo'"},
      {"TODAY = 1", 1, "unknown name 'TODAY' (the function is written TODAY(...))"},
      {"FOO(1)", 1, "unknown function 'FOO'"},
      {"a = UPPER(a, a)", 5, "UPPER takes 1 argument, not 2"},
      {"UPPER()", 1, "UPPER takes 1 argument, not 0"},
      {"SUB('abc', 1)", 1, "SUB takes 3 arguments, not 2"},
      {"INSTRING('a')", 1, "INSTRING takes 2 to 4 arguments, not 1"},
      {"LEFT('a', 1, 2)", 1, "LEFT takes 1 to 2 arguments, not 3"},
      {"TODAY(1)", 1, "TODAY takes 0 arguments, not 1"},
      {"DATE(1, 2)", 1, "DATE takes 3 arguments, not 2"},
      {"a = 1 2", 7, "unexpected number 2"},
      {"a = 1 a", 7, "unexpected name 'a'"},
      {"a = 1 'x'", 7, "unexpected string ''x''"},
      {"a a", 3, "unexpected name 'a'"},
      {"(1 + 2", 7, "')' expected to close the '(' at 1"},
      {"((1 + 2)", 9, "')' expected to close the '(' at 1"},
      {"(1 + (2 * 3) a", 14, "')' expected to close the '(' at 1"},
      {"1 + 2)", 6, "unexpected ')'"},
      {")", 1, "unexpected ')'"},
      {"()", 2, "unexpected ')'"},
      {"1 +", 4, "unexpected end of expression"},
      {"1 +   ", 7, "unexpected end of expression"},
      {"NOT", 4, "unexpected end of expression"},
      {"a = NOT a", 5, "unexpected 'NOT'"},
      {"a AND OR a", 7, "unexpected 'OR'"},
      {"a # 1", 3, "unexpected character '#'"},
      {"a = \x8a", 5, "unexpected character byte 0x8A"},
      {"a = 1\x01", 6, "unexpected character byte 0x01"},
      {"a = \"x\"", 5, "unexpected character '\"'"},
      {"a:", 2, "unexpected character ':'"},
      {"UPPER(1,)", 9, "unexpected ')'"},
      {"UPPER(1 2)", 9, "',' or ')' expected in the arguments of UPPER"},
      {"UPPER(1", 8, "',' or ')' expected in the arguments of UPPER"},
      {"12345678901234567890123456789012 = 1", 1,
       "number with more than 31 digits before the point"},
      {",", 1, "unexpected ','"},
      {"1 = = 1", 5, "unexpected '='"},
  };
  for (const auto& c : cases) {
    Expr e;
    ParseError err;
    // A failed parse must leave the output expression empty.
    EXPECT_FALSE(parse_expression(c.text, nullptr, &e, &err)) << c.text;
    EXPECT_TRUE(e.empty()) << c.text;
    EXPECT_EQ(err.position, c.position) << c.text;
    EXPECT_EQ(err.message, c.message) << c.text;
  }
  Expr e;
  ParseError err;
  // The length limit is checked before any parsing and is reported at position 1.
  EXPECT_FALSE(parse_expression(std::string(kMaxExprLength + 1, ' '), nullptr, &e, &err));
  EXPECT_EQ(err.to_string(), "position 1: expression longer than 1048576 characters");
  // Called without a resolver, so only bindings count and the unbound b fails at its offset 5.
  const CompileResult r = compile_expression("a = b");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.to_string(), "position 5: unknown name 'b'");
}

TEST(ExprErrors, DeepNestingIsRefusedNotFatal) {
  int32_t a = 1;
  ScopedBinding bound("a", {Type::Long, &a, 4, 0});
  // nested(n) wraps "1" in n pairs of parentheses, and chain repeats "op 1" n times after a first
  // "1".
  auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
  auto chain = [](const char* op, int n) {  // "1 op 1 op 1 ..."
    std::string s = "1";
    for (int i = 0; i < n; ++i) (s += op) += "1";
    return s;
  };
  // Each rejected case fails at the first piece that passes the limit. That is the extra '(' at
  // kMaxExprDepth + 1, or the same count of unary operators. With one-character operators,
  // operator k of a chain sits at position 2k, so "+" and "&" fail at 2 * kMaxExprDepth. The
  // right-associative "^" fails one operator later, at 2 * (kMaxExprDepth + 1).
  const struct {
    std::string text;
    uint32_t position;  // 0: parses
  } cases[] = {
      {nested(kMaxExprDepth), 0},
      {nested(kMaxExprDepth + 1), kMaxExprDepth + 1},
      {nested(100000), kMaxExprDepth + 1},
      {std::string(100000, '-') + "1", kMaxExprDepth + 1},
      {std::string(100000, '~') + "a", kMaxExprDepth + 1},
      {"UPPER(" + nested(kMaxExprDepth) + ")", 6 + kMaxExprDepth},  // the call is a level
      // Chains of left-associative operators grow the tree without recursion: the
      // tree's height is limited too, at the operator that would pass the limit.
      {chain("+", kMaxExprDepth - 1), 0},
      {chain("+", 100000), 2 * kMaxExprDepth},
      {chain("&", 100000), 2 * kMaxExprDepth},
      {chain("^", 100000), 2 * (kMaxExprDepth + 1)},
      // AND and OR chains are one node however long.
      {chain(" OR ", 5000), 0},
  };
  for (const auto& c : cases) {
    Expr e;
    ParseError err;
    const bool ok = parse_expression(c.text, nullptr, &e, &err);
    // Position 0 marks texts that must parse. Each of them evaluates to a nonzero number, so
    // matches is true.
    EXPECT_EQ(ok, c.position == 0) << c.text.substr(0, 40);
    if (ok) {
      EXPECT_TRUE(matches(e));
    } else {
      EXPECT_EQ(err.position, c.position) << c.text.substr(0, 40);
      EXPECT_EQ(err.message, "expression nested too deeply (more than 128 levels)");
    }
  }
}

// Random bytes, and random sequences of the language's own pieces, never crash the
// parser; what parses evaluates, and writes back as a text that parses to the same tree.
TEST(ExprFuzz, RandomInputNeverCrashes) {
  int32_t a = 3, b = -2;
  char s[8];
  std::memcpy(s, "Ab c   ", 8);
  ScopedBinding ba("a", {Type::Long, &a, 4, 0});
  ScopedBinding bb("b", {Type::Long, &b, 4, 0});
  ScopedBinding bs("s", {Type::String, s, 8, 0});
  static const char* const kPieces[] = {
      "(", ")", "'", "''", "'x'", "'Ab c'", " ", ",", "=", "<>", "<", ">=", "~", "~=", "+", "-",
      "*", "/", "%", "^", "&", "0", "1", "2.5", "99999999999", ".", "a", "b", "s", ":", "AND",
      "or", "not", "UPPER(", "lower(", "SUB(", "INSTRING(", "DATE(", "TODAY()", "LEFT(", "INT(",
      "ABS(", "CLIP(", "\x8a", "\xe8", "Z", "\t", "\0",
  };
  // A fixed seed makes any failing text reproducible.
  std::mt19937 rng(20250315);
  int parsed = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    const size_t parts = rng() % 24;
    for (size_t k = 0; k < parts; ++k) {
      // Every third text is built from raw bytes. The others are built from language pieces, each
      // text having up to 23 parts.
      if (i % 3 == 0) {
        text += static_cast<char>(rng() % 256);
      } else {
        const char* p = kPieces[rng() % std::size(kPieces)];
        // The "\0" piece has strlen 0, so one byte is appended explicitly to put a real NUL into
        // the text.
        text.append(p, *p ? std::strlen(p) : 1);
      }
    }
    Expr e;
    ParseError err;
    if (!parse_expression(text, nullptr, &e, &err)) {
      // Whatever the failure, the position must stay within 1 to size plus one and the message
      // must say something.
      ASSERT_GE(err.position, 1u) << text;
      ASSERT_LE(err.position, text.size() + 1) << text;
      ASSERT_FALSE(err.message.empty()) << text;
      continue;
    }
    ++parsed;
    EvalStatus status;
    // Only the absence of a crash matters here, so the status and value are ignored. The written
    // form must then parse and write back unchanged.
    evaluate(e, &status);
    const std::string written = to_text(e);
    Expr again;
    ASSERT_TRUE(parse_expression(written, nullptr, &again, &err)) << text << " -> " << written;
    ASSERT_EQ(to_text(again), written) << text;
  }
  EXPECT_GT(parsed, 1000);  // the pieces do make valid expressions
}

// Random well-formed expressions with extreme operands: all parse, write back to the
// same tree, and evaluate without crashing (arithmetic errors become statuses).
class ExprGenerator {
 public:
  // Produces only valid texts. Every binary and unary operator is wrapped in parentheses, and each
  // call gets an argument count inside its function's own minimum and maximum.
  explicit ExprGenerator(uint32_t seed) : rng_(seed) {}
  std::string make(int depth) {
    // Besides depth 0, a quarter of the interior choices stop early at a leaf.
    if (depth == 0 || pick(4) == 0) return leaf();
    // Cases 0 and 1 give binary and unary operators. Values 2 and 3 both fall to the default, so
    // calls make up half of the interior nodes.
    switch (pick(4)) {
      case 0: {
        static const char* const kOps[] = {" = ", " <> ", " < ", " >= ", " + ", " - ", " * ", " / ",
                                           " % ", " ^ ", " & ", " AND ", " OR "};
        return "(" + make(depth - 1) + kOps[pick(std::size(kOps))] + make(depth - 1) + ")";
      }
      case 1: return (pick(2) ? "(-(" : "(NOT (") + make(depth - 1) + "))";
      default: {
        static const char* const kFuncs[] = {"UPPER", "LOWER", "CLIP", "SUB", "LEFT", "INSTRING",
                                             "DATE", "TODAY", "INT", "ABS"};
        const FuncInfo* f = find_function(kFuncs[pick(std::size(kFuncs))]);
        // For INSTRING, which takes 2 to 4 arguments, this is 2 + pick(3), which gives 2, 3 or 4.
        const int n = f->min_args + pick(f->max_args - f->min_args + 1);
        std::string s = std::string(f->name) + "(";
        for (int i = 0; i < n; ++i) s += (i ? ", " : "") + make(depth - 1);
        return s + ")";
      }
    }
  }

 private:
  // Returns a value from 0 to n - 1.
  int pick(size_t n) { return static_cast<int>(rng_() % n); }
  std::string leaf() {
    // Leaves include extremes such as 31 nines, the lowest 32-bit integer and a tiny fraction, so
    // evaluation meets overflow and precision limits.
    static const char* const kLeaves[] = {
        "0", "1", "-1", "2.5", "0.0000001", "9999999999999999999999999999999", "-2147483648",
        "1000000000", "''", "'x'", "'Ab c'", "'it''s'", "'  12 '", "'\xc8'", "a", "b", "s"};
    return kLeaves[pick(std::size(kLeaves))];
  }
  std::mt19937 rng_;
};

TEST(ExprFuzz, RandomWellFormedExpressionsEvaluate) {
  int32_t a = 3, b = -2;
  char s[8];
  std::memcpy(s, "Ab c   ", 8);
  ScopedBinding ba("a", {Type::Long, &a, 4, 0});
  ScopedBinding bb("b", {Type::Long, &b, 4, 0});
  ScopedBinding bs("s", {Type::String, s, 8, 0});
  ExprGenerator gen(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = gen.make(6);
    Expr e;
    ParseError err;
    ASSERT_TRUE(parse_expression(text, nullptr, &e, &err)) << text << ": " << err.to_string();
    EvalStatus status;
    const Value v = evaluate(e, &status);
    // Whatever status evaluation ends with, the value's kind must equal the kind the parser gave
    // the root.
    EXPECT_EQ(v.kind, e.node(e.root()).kind) << text;
    Expr again;
    ASSERT_TRUE(parse_expression(to_text(e), nullptr, &again, &err)) << text;
    ASSERT_EQ(to_text(again), to_text(e)) << text;
  }
}

// --- the tree as another component walks it ------------------------------------------------

// A walker of the kind the SQL driver writes: every column the filter reads, with the
// tag its resolver gave, and every bound variable.
void collect(const Expr& e, Expr::NodeId id, std::vector<std::string>* out) {
  // Pre-order and left to right. Field nodes report name#tag, Bound nodes report "bound" and their
  // name, and literals and operators add nothing of their own.
  const Node& n = e.node(id);
  if (n.op == Op::Field) out->push_back(std::string(e.name(id)) + "#" + std::to_string(e.field_tag(id)));
  if (n.op == Op::Bound) out->push_back("bound " + std::string(e.name(id)));
  for (Expr::NodeId c : e.children(id)) collect(e, c, out);
}

TEST_F(ExprRecord, TreeCarriesNamesTagsAndLiteralsForWalkers) {
  const Expr e = compile("notp:datum >= OdDatuma AND UPPER(NOTP:Naziv) = 'ČAČAK' AND 2 < 3");
  std::vector<std::string> seen;
  collect(e, e.root(), &seen);
  // The literals in "2 < 3" contribute no entries, so only the two fields and the one bound name
  // appear, in source order.
  EXPECT_EQ(seen, (std::vector<std::string>{"notp:datum#1", "bound OdDatuma", "NOTP:Naziv#2"}));

  const Node& root = e.node(e.root());
  EXPECT_EQ(root.op, Op::And);
  ASSERT_EQ(e.children(e.root()).size(), 3u);
  const Expr::NodeId cmp = e.children(e.root())[1];
  EXPECT_EQ(e.node(cmp).op, Op::Eq);
  // 46 is the 1-based offset of the '=' in the text, so an operator node carries its operator's
  // position.
  EXPECT_EQ(e.node(cmp).position, 46u);
  const Expr::NodeId call = e.children(cmp)[0];
  EXPECT_EQ(e.node(call).op, Op::Call);
  EXPECT_EQ(e.func(call), Func::Upper);
  EXPECT_STREQ(function_info(e.func(call)).name, "UPPER");
  EXPECT_EQ(e.node(call).kind, ValueKind::Text);
  EXPECT_EQ(e.string(e.children(cmp)[1]), w("ČAČAK"));
  EXPECT_EQ(e.field_ref(e.children(call)[0]).type, Type::String);
  // The comparison's kind is Number even though both sides are text, because truth values are
  // numbers.
  EXPECT_EQ(e.node(cmp).kind, ValueKind::Number);
  // text() keeps the source exactly as given, in the filter encoding.
  EXPECT_EQ(e.text(), w("notp:datum >= OdDatuma AND UPPER(NOTP:Naziv) = 'ČAČAK' AND 2 < 3"));

  // The resolver is asked before the bound names.
  int32_t shadow = 0;
  bind("NOTP:Knjiga", shadow);
  const Expr k = compile("NOTP:Knjiga");
  EXPECT_EQ(k.node(k.root()).op, Op::Field);
  EXPECT_EQ(k.field_ref(k.root()).address, &notp_.knjiga);
}

// --- binding ---------------------------------------------------------------------------------

TEST(ExprBind, BindUnbindAndStatuses) {
  unbind_all();
  int32_t od = 10;
  char text[10] = "abc      ";
  // Vel$BindV returns the BindStatus as an int, with 0 for Ok. Lookup ignores case, so "oddatuma"
  // finds OdDatuma.
  EXPECT_EQ(Vel$BindV("OdDatuma", static_cast<int32_t>(Type::Long), &od, 4, 0), 0);
  EXPECT_EQ(Vel$BindV("Tekst", static_cast<int32_t>(Type::String), text, 9, 0), 0);
  FieldRef f;
  ASSERT_TRUE(find_binding("oddatuma", &f));  // without case
  EXPECT_EQ(f.address, &od);
  EXPECT_EQ(binding_count(), 2u);

  // Binding a name again replaces the earlier binding.
  int32_t other = 20;
  // Binding a name again replaces the earlier binding, so the count stays 2 and evaluation reads
  // 20.
  EXPECT_EQ(bind("ODDATUMA", other), BindStatus::Ok);
  EXPECT_EQ(binding_count(), 2u);
  EXPECT_EQ(evaluate_number(compile_expression("OdDatuma").expr).to_long(), 20);

  Vel$UnbindV("oddatuma");
  EXPECT_FALSE(find_binding("OdDatuma", &f));
  // Unbinding a name never bound, or a null name, does nothing.
  Vel$UnbindV("never bound");
  Vel$UnbindV(nullptr);
  Vel$ClearBindV();
  EXPECT_EQ(binding_count(), 0u);

  const struct {
    const char* name;
    int32_t type;
    void* address;
    uint32_t size, places;
    BindStatus status;
  } cases[] = {
      {"LOC:Iznos", 10, text, 5, 2, BindStatus::Ok},
      {"_x1", 6, &od, 4, 0, BindStatus::Ok},
      {"", 6, &od, 4, 0, BindStatus::BadName},
      {"1abc", 6, &od, 4, 0, BindStatus::BadName},
      {"a b", 6, &od, 4, 0, BindStatus::BadName},
      {"AND", 6, &od, 4, 0, BindStatus::BadName},
      {"not", 6, &od, 4, 0, BindStatus::BadName},
      {"a:b:c", 6, &od, 4, 0, BindStatus::BadName},
      {"x", 6, nullptr, 4, 0, BindStatus::NullAddress},
      {"x", 6, &od, 3, 0, BindStatus::BadSize},
      {"x", 10, text, 17, 0, BindStatus::BadSize},
      {"x", 10, text, 2, 4, BindStatus::BadSize},
      {"x", 18, text, 0, 0, BindStatus::BadSize},
      {"x", 24, text, 4, 0, BindStatus::BadType},
      {"x", 99, text, 4, 0, BindStatus::BadType},
      {"x", -1, text, 4, 0, BindStatus::BadType},
  };
  // From these rows: names may start with a letter or an underscore and may hold one colon, but
  // not blanks, a leading digit or a keyword in any case. A null address and sizes that don't fit
  // the type are refused. Only the first two rows succeed, hence the count of 2.
  for (const auto& c : cases) {
    EXPECT_EQ(Vel$BindV(c.name, c.type, c.address, c.size, c.places), static_cast<int32_t>(c.status))
        << c.name << " type " << c.type;
  }
  EXPECT_EQ(Vel$BindV(nullptr, 6, &od, 4, 0), static_cast<int32_t>(BindStatus::BadName));
  EXPECT_EQ(binding_count(), 2u);
  unbind_all();
}

// Bindings are per thread. The new thread doesn't see this thread's binding, and its own bind and
// unbind_all leave this thread's binding in place.
TEST(ExprBind, BindingsBelongToTheirThread) {
  unbind_all();
  int32_t mine = 1;
  bind("Zajednicko", mine);
  bool seen_there = true;
  size_t count_there = 99;
  std::thread t([&] {
    FieldRef f;
    seen_there = find_binding("Zajednicko", &f);
    int32_t theirs = 2;
    bind("Zajednicko", theirs);
    count_there = binding_count();
    unbind_all();
  });
  t.join();
  EXPECT_FALSE(seen_there);
  EXPECT_EQ(count_there, 1u);
  FieldRef f;
  ASSERT_TRUE(find_binding("Zajednicko", &f));  // untouched by the other thread
  EXPECT_EQ(f.address, &mine);
  unbind_all();
}

TEST(ExprBind, CompiledExpressionKeepsTheVariableNotTheName) {
  int32_t period = 5;
  bind("Period", period);
  // Compiling records the variable's address, so the value is read when the expression is
  // evaluated.
  const Expr e = compile_expression("Period * 2").expr;
  period = 6;  // the value is read at each evaluation
  EXPECT_EQ(evaluate_number(e).to_long(), 12);
  unbind("Period");  // unbinding does not change what was compiled
  EXPECT_EQ(evaluate_number(e).to_long(), 12);
  EXPECT_FALSE(compile_expression("Period * 2").ok());
  {
    // ScopedBinding unbinds when it goes out of scope, so the compile after the block fails again.
    ScopedBinding scoped("Period", {Type::Long, &period, 4, 0});
    EXPECT_EQ(scoped.status(), BindStatus::Ok);
    EXPECT_TRUE(compile_expression("Period").ok());
  }
  EXPECT_FALSE(compile_expression("Period").ok());
}

// --- evaluation over record buffers -----------------------------------------------------------

TEST_F(ExprRecord, FiltersOverTheRecord) {
  const struct {
    const char* filter;
    bool expected;
  } cases[] = {
      // Dates compare as day numbers, against bound names and DATE().
      {"NOTP:Datum >= OdDatuma AND NOTP:Datum <= DoDatuma", true},
      {"(notp:datum>=OdDatuma and notp:datum<=DoDatuma)", true},
      {"NOTP:Datum > DATE(3,15,2025)", false},
      {"NOTP:Datum = DATE(3,15,2025)", true},
      {"NOTP:Datum = DATE(15,15,2024)", true},  // month 15 of 2024 is March 2025
      {"NOTP:Datum - OdDatuma = 14", true},
      {"NOTP:Knjiga = KOT:Knjiga", true},
      {"(KOT:Knjiga=NOTP:Knjiga)", true},
      {"(NOTP:Datum>DATE(1,1,1980) AND NOTP:Datum<DATE(12,31,2039))", true},
      {"KOT:Knjiga <> 99", true},
      // Strings: blank padded, case-sensitive unless UPPER/LOWER.
      {"UPPER(NOTP:Naziv) = 'ČAČAK'", true},
      {"LOWER(NOTP:Naziv) = 'čačak'", true},
      {"NOTP:Naziv = 'Čačak'", true},
      {"NOTP:Naziv = 'Čačak     '", true},
      {"NOTP:Naziv = 'ČAČAK'", false},
      {"NOTP:Naziv < 'Čačaka'", true},
      {"NOTP:Naziv & '!' = 'Čačak!'", false},  // & keeps the padding
      {"CLIP(NOTP:Naziv) & '!' = 'Čačak!'", true},
      {"SUB(NOTP:Naziv, 2, 3) = 'ača'", true},
      {"INSTRING('AČ', UPPER(NOTP:Naziv), 1, 1) = 2", true},
      {"INSTRING('x', NOTP:Naziv) = 0", true},
      {"NOTP:Vozilo = 'BG-123'", true},
      {"NOTP:Opis = 'Šabac 2'", true},
      {"NOTP:Naziv", true},  // a non-blank text is true
      {"NOT NOTP:Naziv", false},
      // Decimals and reals are exact.
      {"NOTP:Rabat = 2.5", true},
      {"NOTP:Rabat = 2.50", true},
      {"NOTP:Rabat * 2 = 5", true},
      {"NOTP:Iznos = 0.1", true},
      {"NOTP:Iznos * 3 = 0.3", true},
      // The query list's fields: UPPER of a number is its text, and a number compared
      // with a text that reads as one compares as numbers.
      {"UPPER(NOTP:Rabat) = '2.50'", true},
      {"UPPER(NOTP:Rabat) = 2.5", true},
      {"UPPER(NOTP:SifraMag) = 12", true},
      {"UPPER(NOTP:SifraMag) = '12'", true},
      {"UPPER(NOTP:SifraMag) = '012'", false},  // two texts
      {"UPPER(NOTP:Knjiga) >= 7", true},
      {"NOTP:Knjiga = '  7 '", true},
      {"NOTP:Knjiga < '10'", true},  // as numbers (as texts '7' > '10')
      {"NOTP:Naziv > 5", true},      // not a number: as texts
  };
  // Each filter is compiled against the fixture record and matched. Texts compare with the shorter
  // side padded by blanks, which is why the 30-byte Naziv equals its literal with or without
  // trailing blanks. The same padding leaves 25 blanks before the '!' in the & case. When one side
  // is a number and the text reads as one after trimming, they compare as numbers, so 7 < '10'
  // holds.
  for (const auto& c : cases) EXPECT_EQ(filter(c.filter), c.expected) << c.filter;
}

TEST_F(ExprRecord, ValuesOfOperatorsAndFunctions) {
  const struct {
    const char* expr;
    const char* value;  // UTF-8 text of the result
  } cases[] = {
      {"7 % 3", "1"}, {"-7 % 3", "-1"}, {"7 % -3", "1"}, {"7.5 % 2", "1.5"},
      {"2 ^ 10", "1024"}, {"2 ^ -2", "0.25"}, {"4 ^ 0.5", "2"}, {"1.5 ^ 2", "2.25"},
      {"0 ^ 0", "1"}, {"-2 ^ 2", "4"}, {"-(2 ^ 2)", "-4"}, {"2 ^ 3 ^ 2", "512"},
      {"10 / 4", "2.5"}, {"1 / 3", "0.3333333333333333333333333333333"},
      {"2 / 3", "0.6666666666666666666666666666667"},
      {"1 + 2 * 3", "7"}, {"(1 + 2) * 3", "9"}, {"0.1 + 0.2", "0.3"},
      {"INT(-2.7)", "-2"}, {"INT(2.7)", "2"}, {"ABS(-3.25)", "3.25"},
      {"'a' & 1 & 'b'", "a1b"}, {"'x' & 2.50", "x2.50"}, {"'5' + 1", "6"}, {"'abc' + 1", "1"},
      {"UPPER('čćžšđ ČĆŽŠĐ abc')", "ČĆŽŠĐ ČĆŽŠĐ ABC"},
      {"LOWER('ČĆŽŠĐ ABC')", "čćžšđ abc"},
      {"CLIP('ab  ')", "ab"}, {"LEFT('  ab')", "ab  "}, {"LEFT('  ab', 3)", "ab "},
      {"LEFT('  ab', 1)", "a"}, {"SUB('abcdef', -2, 5)", "ef"}, {"SUB('abc', 5, 1)", ""},
      {"INSTRING('b', 'abcb', 1, 3)", "4"}, {"INSTRING('c', 'abcb', 2)", "3"}, {"INSTRING('b', 'abcb', 2)", "0"},
      {"DATE(1, 1, 1801)", "4"}, {"DATE(13, 1, 2023) = DATE(1, 1, 2024)", "1"},
      {"1 = 1", "1"}, {"1 = 2", "0"}, {"1 AND 0", "0"}, {"0 OR 'x'", "1"}, {"NOT ''", "1"},
      {"NOT '   '", "1"}, {"'' = 0", "0"}, {"'   ' = ''", "1"}, {"5 < '10'", "1"},
      {"'abc' < 5", "0"}, {"' 12 ' = 12", "1"},
  };
  // Results are turned into text through a Scratch buffer and compared in the filter encoding. %
  // takes the sign of the left operand: -7 % 3 is -1 and 7 % -3 is 1. Division keeps 31
  // significant digits and rounds, so 2/3 ends in 7. Text that isn't a number counts as 0 in
  // arithmetic, so 'abc' + 1 is 1. SUB with a negative start counts from the end, so SUB('abcdef',
  // -2, 5) gives "ef".
  for (const auto& c : cases) {
    const Expr e = compile(c.expr);
    EvalStatus status;
    const Value v = evaluate(e, &status);
    EXPECT_EQ(status, EvalStatus::Ok) << c.expr;
    Scratch scratch;
    EXPECT_EQ(std::string(to_text(v, scratch)), w(c.value)) << c.expr;
    EXPECT_EQ(v.kind, e.node(e.root()).kind) << c.expr;  // the static kind holds
  }
  EXPECT_EQ(evaluate_number(compile("TODAY()")).to_long(), today());
  // evaluate_text of the decimal field keeps its two registered places.
  EXPECT_EQ(evaluate_text(compile("NOTP:Rabat")), "2.50");
}

TEST_F(ExprRecord, ArithmeticErrorsGiveZeroAndAStatus) {
  const struct {
    const char* expr;
    EvalStatus status;
    const char* value;
  } cases[] = {
      {"1 / 0", EvalStatus::DivideByZero, "0"},
      {"5 % 0", EvalStatus::DivideByZero, "0"},
      {"0 ^ -1", EvalStatus::DivideByZero, "0"},
      {"1 / 0 = 0", EvalStatus::DivideByZero, "1"},
      {"9999999999999999999999999999999 * 10", EvalStatus::Overflow, "0"},
      {"9999999999999999999999999999999 + 1", EvalStatus::Overflow, "0"},
      {"10 ^ 40", EvalStatus::Overflow, "0"},
      {"2 ^ 999999999", EvalStatus::Overflow, "0"},
      {"10 ^ 40.5", EvalStatus::Overflow, "0"},
      {"(-8) ^ 0.5", EvalStatus::Invalid, "0"},
      {"1 OR 1 / 0", EvalStatus::Ok, "1"},  // OR stops at the first true operand
  };
  // A failed operation yields 0 and sets the status, and evaluation goes on with that 0. That is
  // why "1 / 0 = 0" is true while the status still says DivideByZero.
  for (const auto& c : cases) {
    EvalStatus status;
    Scratch scratch;
    const Value v = evaluate(compile(c.expr), &status);
    EXPECT_EQ(status, c.status) << c.expr;
    EXPECT_EQ(std::string(to_text(v, scratch)), c.value) << c.expr;
  }
}

TEST_F(ExprRecord, EachEvaluationReadsTheCurrentRecord) {
  // Compiled once and evaluated per row, because fields are read from the buffers at each
  // evaluation. The row "čačak  " still matches because UPPER is applied and trailing blanks don't
  // count in the comparison.
  const Expr e = compile("NOTP:Datum >= OdDatuma AND NOTP:Datum <= DoDatuma AND "
                         "UPPER(NOTP:Naziv) = 'ČAČAK'");
  const struct {
    int month, day;
    const char* naziv;
    bool expected;
  } rows[] = {
      {3, 15, "Čačak", true}, {2, 28, "Čačak", false}, {3, 1, "ČAČAK", true},
      {3, 31, "čačak  ", true}, {4, 1, "Čačak", false}, {3, 20, "Šabac", false},
  };
  for (const auto& r : rows) {
    store_long(field("NOTP:Datum"), make_date(r.month, r.day, 2025));
    store_text(field("NOTP:Naziv"), w(r.naziv));
    EXPECT_EQ(matches(e), r.expected) << r.month << "/" << r.day << " " << r.naziv;
  }
  // A changed bound variable changes the verdict too.
  store_long(field("NOTP:Datum"), make_date(4, 1, 2025));
  // do_ is the variable bound as DoDatuma, so raising it lets a date that failed before pass.
  do_ = make_date(4, 30, 2025);
  store_text(field("NOTP:Naziv"), w("Čačak"));
  EXPECT_TRUE(matches(e));
}

TEST(ExprEval, EmptyExpressionIsZero) {
  const Expr e;
  EXPECT_TRUE(e.empty());
  // A default Expr is empty. It evaluates to a number, never matches, and writes as empty text.
  EXPECT_EQ(evaluate(e).kind, ValueKind::Number);
  EXPECT_FALSE(matches(e));
  EXPECT_EQ(to_text(e), "");
}

}  // namespace
}  // namespace vel
