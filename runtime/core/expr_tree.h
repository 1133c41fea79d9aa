// The tree of a compiled filter or query expression.
//
// The parser (expr_parser.h) builds an Expr; the evaluator (expr_eval.h) and the SQL
// driver's writer both walk it. Nodes live in one vector and refer to each other by
// index, literals and names live in tables of the Expr, so an Expr is one value that
// can be copied or moved and allocates nothing after the parse.
//
// Walking: start at root(), switch on node(id).op, and use the accessors below for
// the node's children, literal value, function or field. Every id an accessor
// returns is valid for the same Expr. Nothing here changes after the parse, so a
// walker may keep references into the Expr while it lives.
//
//   void write(const Expr& e, Expr::NodeId id, std::string& out) {
//     const Node& n = e.node(id);
//     switch (n.op) {
//       case Op::Number: out += e.number(id).to_string(); break;
//       case Op::And: ... for (Expr::NodeId c : e.children(id)) write(e, c, out); ...
//       ...
//     }
//   }
//
// to_text() below is a complete walker that writes the tree back as fully
// parenthesised text; it is the model for other writers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/value.h"

namespace vel {

// What a node is. The leaves come first (Number, String, Field, Bound); everything
// else has children.
enum class Op : uint8_t {
  Number,  // exact decimal literal: number(id)
  String,  // string literal, quotes removed and doubled quotes collapsed: string(id)
  Field,   // a name the caller's resolver knew: name(id), field_ref(id), field_tag(id)
  Bound,   // a name bound with Vel$BindV on the parsing thread: name(id), field_ref(id)
  Call,    // function call: func(id), children are the arguments in order
  Neg,     // unary minus, one child (a minus before a number literal is folded into it)
  Not,     // one child
  And,     // two or more children, left to right (a chain a AND b AND c is one node)
  Or,      // two or more children
  Eq, Ne, Lt, Gt, Le, Ge,      // comparisons, two children
  Add, Sub, Mul, Div, Mod, Pow, // arithmetic, two children
  Concat,                       // '&', two children
};

// Names of the language (keywords, functions, fields, bound names) are ASCII and
// compared without case.
bool names_equal(std::string_view a, std::string_view b);

enum class Func : uint8_t { None, Upper, Lower, Clip, Sub, Left, Instring, Date, Today, Int, Abs };

// What a node yields when evaluated: comparisons and logic give the numbers 1 and 0.
enum class ValueKind : uint8_t { Number, Text };

struct FuncInfo {
  Func func;
  const char* name;  // upper case, as written back
  uint8_t min_args, max_args;
  ValueKind result;
};
// The function table; nullptr when `name` (any case) is not a function.
const FuncInfo* find_function(std::string_view name);
const FuncInfo& function_info(Func f);

const char* op_symbol(Op op);  // "=", "<>", "AND", "&", ... ; "" for leaves and Call
inline bool is_comparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }
inline bool is_arithmetic(Op op) { return op >= Op::Add && op <= Op::Pow; }

struct Node {
  Op op = Op::Number;
  Func func = Func::None;             // Call only
  ValueKind kind = ValueKind::Number; // static kind of the result
  // 1-based character in the text of the node's token: the operator (the first one
  // of an AND or OR chain), the function's name, the literal or the name.
  uint32_t position = 0;
  uint32_t first = 0;     // internal: children / literal / field index
  uint32_t count = 0;     // internal: number of children / literal length
};

// What the resolver reported for a name.
struct ResolvedName {
  FieldRef ref;
  uintptr_t tag = 0;  // opaque to the expression code: the resolver's own reference
};

class Expr {
 public:
  using NodeId = uint32_t;
  static constexpr NodeId kNone = UINT32_MAX;

  bool empty() const { return root_ == kNone; }
  NodeId root() const { return root_; }
  std::string_view text() const { return text_; }  // the source as parsed
  size_t node_count() const { return nodes_.size(); }

  const Node& node(NodeId id) const { return nodes_[id]; }
  std::span<const NodeId> children(NodeId id) const {
    const Node& n = nodes_[id];
    if (n.op <= Op::Bound) return {};  // the leaves
    return {kids_.data() + n.first, n.count};
  }
  // Op::Number
  const Decimal& number(NodeId id) const { return numbers_[nodes_[id].first]; }
  // Op::String
  std::string_view string(NodeId id) const {
    return std::string_view(pool_).substr(nodes_[id].first, nodes_[id].count);
  }
  Func func(NodeId id) const { return nodes_[id].func; }
  // Op::Field and Op::Bound: the name as written (prefix included), where the value
  // lives, and the resolver's tag (0 for Bound).
  std::string_view name(NodeId id) const {
    const FieldSlot& f = fields_[nodes_[id].first];
    return std::string_view(pool_).substr(f.name_offset, f.name_length);
  }
  const FieldRef& field_ref(NodeId id) const { return fields_[nodes_[id].first].resolved.ref; }
  uintptr_t field_tag(NodeId id) const { return fields_[nodes_[id].first].resolved.tag; }

 private:
  friend class ExprBuilder;
  struct FieldSlot {
    uint32_t name_offset, name_length;
    ResolvedName resolved;
  };
  std::vector<Node> nodes_;
  std::vector<NodeId> kids_;
  std::vector<Decimal> numbers_;
  std::vector<FieldSlot> fields_;
  std::string pool_;  // string literals and names
  std::string text_;
  NodeId root_ = kNone;
};

// Adds nodes to an Expr; used by the parser. Each add returns the new node's id.
// Children must already be in the Expr.
class ExprBuilder {
 public:
  explicit ExprBuilder(Expr* e) : e_(e) {}
  void set_text(std::string_view text) { e_->text_ = std::string(text); }
  Expr::NodeId add_number(uint32_t position, const Decimal& v);
  Expr::NodeId add_string(uint32_t position, std::string_view value);
  Expr::NodeId add_name(uint32_t position, Op op, std::string_view name, const ResolvedName& r);
  Expr::NodeId add_operator(uint32_t position, Op op, std::span<const Expr::NodeId> children);
  Expr::NodeId add_call(uint32_t position, Func f, std::span<const Expr::NodeId> args);
  // Replaces a Number leaf's value (used to fold a unary minus into its literal).
  void set_number(Expr::NodeId id, const Decimal& v);
  void set_root(Expr::NodeId id) { e_->root_ = id; }
  const Expr& expr() const { return *e_; }

 private:
  Expr::NodeId push(Node n);
  Expr* e_;
};

// The tree written back as text: every operator node in parentheses, names as
// written, strings in single quotes with inner quotes doubled, functions in upper
// case. Parsing the result gives the same tree. Empty for an empty Expr.
std::string to_text(const Expr& e);

}  // namespace vel
