/*
 * Supplies the function table, case-blind name comparison and operator symbols, the ExprBuilder
 * that appends nodes to an Expr's flat vectors, and to_text, which walks a finished tree back into
 * text. The builder puts each literal or name in a side table (numbers_, pool_, fields_) and
 * stores that table's index in the node's first. Operator and call nodes copy their child ids into
 * kids_ as one contiguous run, which first and count describe. Children are added before their
 * parent, so a parent's id is always larger than its children's ids.
 */
#include "runtime/core/expr_tree.h"

namespace vel {
namespace {

// Argument bounds are inclusive: LEFT takes one or two arguments and INSTRING two to four. The
// last column is the static kind that add_call gives the call node.
constexpr FuncInfo kFunctions[] = {
    {Func::Upper, "UPPER", 1, 1, ValueKind::Text},
    {Func::Lower, "LOWER", 1, 1, ValueKind::Text},
    {Func::Clip, "CLIP", 1, 1, ValueKind::Text},
    {Func::Sub, "SUB", 3, 3, ValueKind::Text},
    {Func::Left, "LEFT", 1, 2, ValueKind::Text},
    {Func::Instring, "INSTRING", 2, 4, ValueKind::Number},
    {Func::Date, "DATE", 3, 3, ValueKind::Number},
    {Func::Today, "TODAY", 0, 0, ValueKind::Number},
    {Func::Int, "INT", 1, 1, ValueKind::Number},
    {Func::Abs, "ABS", 1, 1, ValueKind::Number},
};

// A name node's static kind follows the field's storage type: a text type gives Text and every
// other type gives Number.
ValueKind kind_of_field(const FieldRef& f) {
  return is_text_type(f.type) ? ValueKind::Text : ValueKind::Number;
}

}  // namespace

// Only a to z are folded, so Windows-1250 letters above the ASCII range must match byte for byte.
// Texts of different lengths are unequal before any byte is read.
bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const FuncInfo* find_function(std::string_view name) {
  for (const FuncInfo& f : kFunctions)
    if (names_equal(name, f.name)) return &f;
  return nullptr;
}

const FuncInfo& function_info(Func f) {
  for (const FuncInfo& info : kFunctions)
    if (info.func == f) return info;
  // Func::None, or any value not in the table, gets an entry with an empty name, so write_node and
  // add_call can read a name and a result kind without a null check.
  static const FuncInfo kNoFunction = {Func::None, "", 0, 0, ValueKind::Number};
  return kNoFunction;
}

const char* op_symbol(Op op) {
  switch (op) {
    case Op::Neg: return "-";
    case Op::Not: return "NOT";
    case Op::And: return "AND";
    case Op::Or: return "OR";
    case Op::Eq: return "=";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "^";
    case Op::Concat: return "&";
    default: return "";
  }
}

// --- building ---------------------------------------------------------------------------

Expr::NodeId ExprBuilder::push(Node n) {
  // A node's id is its index in nodes_, so ids are handed out in order of creation.
  e_->nodes_.push_back(n);
  return static_cast<Expr::NodeId>(e_->nodes_.size() - 1);
}

Expr::NodeId ExprBuilder::add_number(uint32_t position, const Decimal& v) {
  e_->numbers_.push_back(v);
  return push({Op::Number, Func::None, ValueKind::Number, position,
               static_cast<uint32_t>(e_->numbers_.size() - 1), 0});
}

Expr::NodeId ExprBuilder::add_string(uint32_t position, std::string_view value) {
  // The offset is taken before appending, so it points at this literal's first byte in the shared
  // pool; its length goes in count.
  const auto offset = static_cast<uint32_t>(e_->pool_.size());
  e_->pool_.append(value);
  return push({Op::String, Func::None, ValueKind::Text, position, offset,
               static_cast<uint32_t>(value.size())});
}

Expr::NodeId ExprBuilder::add_name(uint32_t position, Op op, std::string_view name,
                                   const ResolvedName& r) {
  const auto offset = static_cast<uint32_t>(e_->pool_.size());
  e_->pool_.append(name);
  // A name gets a slot in fields_ that holds its pool range and the resolver's result; the node's
  // first is that slot's index.
  e_->fields_.push_back({offset, static_cast<uint32_t>(name.size()), r});
  return push({op, Func::None, kind_of_field(r.ref), position,
               static_cast<uint32_t>(e_->fields_.size() - 1), 0});
}

Expr::NodeId ExprBuilder::add_operator(uint32_t position, Op op,
                                       std::span<const Expr::NodeId> children) {
  const auto first = static_cast<uint32_t>(e_->kids_.size());
  e_->kids_.insert(e_->kids_.end(), children.begin(), children.end());
  // Only & gets Text here. Every other operator gets Number, and add_call overrides the kind
  // afterwards.
  const ValueKind kind = op == Op::Concat ? ValueKind::Text : ValueKind::Number;
  return push({op, Func::None, kind, position, first, static_cast<uint32_t>(children.size())});
}

Expr::NodeId ExprBuilder::add_call(uint32_t position, Func f, std::span<const Expr::NodeId> args) {
  const Expr::NodeId id = add_operator(position, Op::Call, args);
  // A call is built as an operator node over its arguments, then retagged with the function and
  // that function's result kind from the table.
  e_->nodes_[id].func = f;
  e_->nodes_[id].kind = function_info(f).result;
  return id;
}

void ExprBuilder::set_number(Expr::NodeId id, const Decimal& v) {
  // For a Number leaf, first indexes numbers_, so the literal is replaced in place and the node
  // keeps its id: folding -5 turns the literal 5 into -5.
  e_->numbers_[e_->nodes_[id].first] = v;
}

// --- writing back -----------------------------------------------------------------------

namespace {

void write_node(const Expr& e, Expr::NodeId id, std::string& out) {
  const Node& n = e.node(id);
  switch (n.op) {
    case Op::Number:
      out += e.number(id).to_string();
      return;
    case Op::String:
      // Inner quotes are doubled so the text parses back to the same literal: a value it's is
      // written as 'it''s'.
      out += '\'';
      for (char c : e.string(id)) {
        out += c;
        if (c == '\'') out += '\'';
      }
      out += '\'';
      return;
    case Op::Field:
    case Op::Bound:
      out += e.name(id);
      return;
    case Op::Call: {
      out += function_info(n.func).name;
      out += '(';
      bool first = true;
      for (Expr::NodeId c : e.children(id)) {
        if (!first) out += ", ";
        first = false;
        write_node(e, c, out);
      }
      out += ')';
      return;
    }
    case Op::Neg:
    case Op::Not:
      // Unary nodes are parenthesised too. NOT needs a space before its operand and minus does
      // not, which gives (NOT a) and (-x).
      out += '(';
      out += op_symbol(n.op);
      if (n.op == Op::Not) out += ' ';
      write_node(e, e.children(id)[0], out);
      out += ')';
      return;
    // Every remaining op has its children joined by the spaced symbol inside one pair of
    // parentheses, so a chain becomes (a AND b AND c) and a comparison becomes (a = b).
    default: {
      out += '(';
      bool first = true;
      for (Expr::NodeId c : e.children(id)) {
        if (!first) {
          out += ' ';
          out += op_symbol(n.op);
          out += ' ';
        }
        first = false;
        write_node(e, c, out);
      }
      out += ')';
      return;
    }
  }
}

}  // namespace

std::string to_text(const Expr& e) {
  std::string out;
  // An empty Expr has the root kNone, which cannot be indexed, so the tree is walked only when it
  // is not empty.
  if (!e.empty()) write_node(e, e.root(), out);
  return out;
}

}  // namespace vel
