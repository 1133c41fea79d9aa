// Evaluating a compiled expression over the current record buffers and bound
// variables.
//
// The evaluator reads every field through its FieldRef at each call, so one compiled
// filter serves every record a view walks: fill the buffer, call matches(). The
// rules of values, comparison and arithmetic are in expr_value.h.
//
// Speed: an evaluation allocates nothing on the heap once the thread's scratch memory
// is warm (the first evaluations that make texts, through UPPER, & or a number
// written as text, size it). Comparisons of integer fields (LONG, DATE, ...) with
// each other or with integer constants skip decimal arithmetic.
//
// Threads: evaluation uses memory of the calling thread only; one Expr may be
// evaluated by several threads at once, each over its own buffers.
#pragma once
#include <string>

#include "runtime/core/expr_tree.h"
#include "runtime/core/expr_value.h"

namespace vel {

// The value of `e`; an empty Expr gives the number 0. A Text result points into a
// record buffer, into `e` or into this thread's scratch memory: it stays valid until
// the next evaluation on this thread, and while the buffers and `e` are unchanged.
// `status`, when given, receives the first arithmetic error met (the value of the
// failed operation was taken as 0).
Value evaluate(const Expr& e, EvalStatus* status = nullptr);

// A filter's verdict: true when the value is a non-zero number or a non-blank text.
bool matches(const Expr& e, EvalStatus* status = nullptr);

// The value as a text of its own (a number in its plain form) or as a number.
std::string evaluate_text(const Expr& e);
Decimal evaluate_number(const Expr& e);

}  // namespace vel
