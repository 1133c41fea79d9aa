/*
 * Serves each operation the runtime sends for a view, either on the server through a cursor that
 * walks one planned SELECT, or by forwarding it to the generic engine VIEWDRIVER2. A ViewState
 * hangs off the block's state pointer: it is created on the view's first operation, and it is
 * deleted after CLOSE or after an OPEN that failed. Once handed_off is set, every later operation
 * is forwarded, with the engine's own state swapped into the block for the call. Other operations
 * pop their string arguments, run serve() under the fault guard, and then trace, report and set
 * errors. OPEN and filter or order writes replan through plan_and_start, whose kHandOff result
 * makes the view reopen in the engine.
 */
#include "drivers/sql/view_entry.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "drivers/common/drv_services.h"
#include "drivers/sql/entry.h"
#include "drivers/sql/view_cursor.h"
#include "drivers/sql/view_plan.h"
#include "runtime/core/error.h"
#include "runtime/core/fault_guard.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

// Services of the runtime, resolved when it loads the driver.
#pragma weak VIEWDRIVER2
#pragma weak drv_update_any_state
#pragma weak drv_update_state

namespace vel::sql {
namespace {

using namespace vel::drv;

// Stamped on every ViewState so that state_of can tell this driver's state from any other pointer
// found in vcb->state.
constexpr uint32_t kMagic = 0x53514C56;  // "SQLV"
// An operation's routine asks for the view to go to the generic engine.
constexpr intptr_t kHandOff = -1000;

struct ViewState {
  uint32_t magic = kMagic;
  bool handed_off = false;
  void* engine_state = nullptr;   // VIEWDRIVER2's own, while it serves the view
  std::unique_ptr<ViewCursor> cursor;
  // Copied into each cursor that plan_and_start creates, and pushed into an open cursor by HOLD,
  // HOLD WAIT and RELEASE.
  bool hold = false;
  // Never below 1: BUFFER turns a value of zero or less into 1.
  int rows_per_fetch = 1;
  std::map<int, intptr_t> settings;                // 43, 81, 83
  std::map<std::string, std::string> properties;   // kept property writes
};

// Yields null both for an empty state and for a foreign one; view_entry rejects the second case as
// an invalid parameter.
ViewState* state_of(Vel_VCBBLK* vcb) {
  auto* s = static_cast<ViewState*>(vcb->state);
  return s && s->magic == kMagic ? s : nullptr;
}

// The primary table is files[0]; view_entry has already refused views with no files before any
// caller gets here.
SqlFile* primary_of(Vel_VCBBLK* vcb) { return sql_file_of(vcb->view->files[0].file, build_variant()); }

TraceFile* trace_of(Vel_VCBBLK* vcb) {
  SqlFile* p = primary_of(vcb);
  return p ? p->trace() : nullptr;
}

// Keeps the runtime's string stack balanced on paths that never read the operation's string
// arguments.
void drop_strings(int op) {
  for (int i = 0; i < string_args(op); ++i) pop_string();
}

// A table counts as foreign when it has no FCB, has no driver name, or names a driver other than
// this build variant.
bool spans_drivers(const Vel_VIEW& v) {
  for (uint16_t i = 0; i < v.file_count; ++i) {
    const Drv_FCB* f = v.files[i].file;
    if (!f || !f->driver_name || compare_text(f->driver_name, build_variant().name, true) != 0)
      return true;
  }
  return false;
}

// A null filter or order text shows as empty quotes, for example: the filter "" could not be
// handled by the server.
std::string handoff_text(PlanFailure kind, const Vel_VIEW& v) {
  const std::string head = "Passing control to ISAM View Engine because ";
  switch (kind) {
    case PlanFailure::Order:
      return head + "the order \"" + (v.order_text ? v.order_text : "") + "\" could not be handled by the server";
    case PlanFailure::Filter:
      return head + "the filter \"" + (v.filter_text ? v.filter_text : "") + "\" could not be handled by the server";
    case PlanFailure::Databases: return head + "the view spans multiple databases";
    case PlanFailure::Joins: return head + "the joins could not be handled by the server";
    default: return head + "the view spans multiple file drivers";
  }
}

void hand_off(ViewState& st, Vel_VCBBLK* vcb, PlanFailure kind, const std::string& why) {
  if (TraceFile* t = trace_of(vcb)) {
    t->Write(handoff_text(kind, *vcb->view));
    // The reason line is skipped for the Drivers case, which view_entry reports with an empty
    // reason anyway.
    if (!why.empty() && kind != PlanFailure::Drivers) t->Write("The server cannot take " + why);
  }
  // Dropping the cursor ends any server walk, so the view is left only to the engine from now on.
  st.cursor.reset();
  st.handed_off = true;
}

// Runs an operation in the generic engine, with the engine's own state in the block.
intptr_t forward(ViewState& st, int op, Vel_VCBBLK* vcb, void* argument) {
  // With no engine loaded, the strings are still popped and a null is pushed for a string result,
  // so the runtime sees the stack it expects.
  if (!VIEWDRIVER2) {
    drop_strings(op);
    if (has_string_result(op)) push_null();
    return kNotSupported;
  }
  // The engine receives its own pointer, null on the first forwarded call, and the block is given
  // &st back afterwards so state_of keeps finding the driver's state.
  vcb->state = st.engine_state;
  const intptr_t rc = VIEWDRIVER2(op, vcb, argument);
  st.engine_state = vcb->state;
  vcb->state = &st;
  // After CLOSE, or an OPEN that failed, the view has nothing left here (a view that
  // failed to open is not closed by the runtime).
  if (op == kClose || (op == kOpen && rc != 0 && !st.engine_state)) {
    // st is freed here, so callers must return at once without touching it.
    vcb->state = nullptr;
    delete &st;
  }
  return rc;
}

// Plans the view (again) and starts its walk; kHandOff when the server cannot take it.
intptr_t plan_and_start(ViewState& st, Vel_VCBBLK* vcb) {
  ViewPlan plan;
  PlanFailure kind = PlanFailure::None;
  std::string why;
  // A planning error is returned as is; a PlanFailure means planning worked but the server cannot
  // run the view.
  if (const int rc = plan_view(*vcb, build_variant(), &plan, &kind, &why)) return rc;
  if (kind != PlanFailure::None) {
    hand_off(st, vcb, kind, why);
    return kHandOff;
  }
  // On a replan the existing cursor is reused and restarted with the new plan; if the start fails
  // the cursor is dropped, so the view counts as not open.
  if (!st.cursor) st.cursor = std::make_unique<ViewCursor>();
  st.cursor->hold = st.hold;
  st.cursor->set_rows_per_fetch(st.rows_per_fetch);
  const int rc = st.cursor->start(std::move(plan));
  if (rc) st.cursor.reset();
  return rc;
}

intptr_t write_primary(ViewCursor& c, int op) {
  c.suspend();  // the SELECT's read locks go before the write
  SqlFile& p = c.primary();
  Drv_ARG a{};
  const intptr_t rc = entry(op, p.fcb(), &a);
  // Reports the write's result for the primary table only when the runtime provides the weak
  // service.
  if (drv_update_state) drv_update_state(p.fcb(), op, static_cast<int32_t>(rc));
  return rc;
}

intptr_t string_result(int rc, const std::string& text) {
  // Exactly one string is pushed: null on an error, the text otherwise.
  if (rc) push_null();
  else push_string(text);
  return rc;
}

std::string property_key(const Drv_ARG& arg, std::string_view name) {
  // A numbered property is keyed by its decimal number and a named one by its upper-cased name,
  // e.g. number 7 gives "7" and number 0 with "MyProp" gives "MYPROP".
  return arg.number ? std::to_string(arg.number) : upper(name);
}

intptr_t property_write(ViewState& st, Vel_VCBBLK* vcb, const Drv_ARG& arg, const std::string* str) {
  // str[0] holds the new text and str[1] the property's name.
  const bool by_name = arg.number == 0;
  const std::string name = upper(str[1]);
  // The runtime has the new text compiled into the view: an open view starts again
  // (a closed one plans it at OPEN).
  if (arg.number == kPropFilter || arg.number == kPropOrder ||
      (by_name && (name == "FILTER" || name == "ORDER")))
    return st.cursor ? plan_and_start(st, vcb) : 0;
  // Filter and order writes are never stored here; property_read takes those from the view itself.
  st.properties[property_key(arg, str[1])] = str[0];
  return 0;
}

// Filter and order come from the view's compiled texts, and a property never written reads as an
// empty string.
intptr_t property_read(ViewState& st, Vel_VCBBLK* vcb, const Drv_ARG& arg, const std::string& name) {
  const Vel_VIEW& v = *vcb->view;
  const std::string n = upper(name);
  if (arg.number == kPropFilter || (!arg.number && n == "FILTER"))
    return string_result(0, v.filter_text ? v.filter_text : "");
  if (arg.number == kPropOrder || (!arg.number && n == "ORDER"))
    return string_result(0, v.order_text ? v.order_text : "");
  const auto it = st.properties.find(property_key(arg, name));
  return string_result(0, it == st.properties.end() ? std::string() : it->second);
}

intptr_t serve(ViewState& st, int op, Vel_VCBBLK* vcb, Drv_ARG* arg, const std::string* str) {
  // A second OPEN on an open view fails and leaves the running cursor alone.
  if (op == kOpen) return st.cursor ? intptr_t{kFileAlreadyOpen} : plan_and_start(st, vcb);
  switch (op) {  // settings, kept whether the view is open or not
    case kHold: case kHoldWait: case kRelease:
      st.hold = op != kRelease;
      if (st.cursor) st.cursor->hold = st.hold;
      return 0;
    case 43: case 81: case 83: st.settings[op] = arg->value; return 0;
    case kFlush: return 0;
    case kBuffer:
      // For example slot[0] = 0 or -3 gives 1 row per fetch, and slot[0] = 20 gives 20.
      st.rows_per_fetch = arg->slot[0] > 0 ? arg->slot[0] : 1;
      if (st.cursor) st.cursor->set_rows_per_fetch(st.rows_per_fetch);
      return 0;
    case kSetProperty: return property_write(st, vcb, *arg, str);
    case kGetProperty: return property_read(st, vcb, *arg, str[0]);
    default: break;
  }
  if (!st.cursor) {
    // Pushing the null here changes the stack depth, so serve_guarded does not push a second one.
    if (has_string_result(op)) push_null();
    return kFileNotOpen;
  }
  ViewCursor& c = *st.cursor;
  switch (op) {
    case kSetFile: return c.set();
    case kNext: return c.step(true);
    case kPrevious: return c.step(false);
    case kSkip: return c.skip(static_cast<long>(arg->value));
    case kPositionFile: {
      std::string p;
      const int rc = c.position(&p);
      return string_result(rc, p);
    }
    case kResetFile: return c.reset(str[0]);
    case kRegetFile: return c.reget(str[0]);
    case kPut: case kDelete: return write_primary(c, op);
    case kWatch: c.primary().watch = true; return 0;
    default:
      if (has_string_result(op)) push_null();
      return kNotSupported;
  }
}

// Runs serve() under the fault guard: a fault or an exception becomes 90.
intptr_t serve_guarded(ViewState& st, int op, Vel_VCBBLK* vcb, Drv_ARG* arg, const std::string* str) {
  intptr_t rc = 0;
  std::string thrown;
  FaultInfo fault;
  // The depth is taken first so that a string-result operation that pushed nothing (a fault, an
  // exception or a path without a push) still leaves exactly one null.
  const size_t depth = Vel$StackDepth();
  const bool ran = run_guarded(
      [&] {
        try {
          rc = serve(st, op, vcb, arg, str);
        } catch (const std::exception& e) {
          thrown = e.what();
          rc = kDriverError;
        }
      },
      &fault);
  // A fault uses its description, or a fixed text when it has none; an exception uses what().
  // Either one is set as file error "90".
  if (!ran || !thrown.empty()) {
    const std::string what =
        !ran ? (fault.description.empty() ? "General Protection Violation" : fault.description) : thrown;
    Vel$setfileerror("90", what.c_str());
    rc = kDriverError;
  }
  if (has_string_result(op) && Vel$StackDepth() == depth) push_null();
  return rc;
}

}  // namespace

intptr_t view_entry(int op, Vel_VCBBLK* vcb, void* argument) {
  Drv_ARG scratch{};
  // A null argument is replaced by a zeroed one so serve can read fields, while forward still gets
  // the caller's original pointer.
  Drv_ARG* arg = argument ? static_cast<Drv_ARG*>(argument) : &scratch;
  if (!vcb || !vcb->view || vcb->view->file_count == 0 || (vcb->state && !state_of(vcb))) {
    drop_strings(op);
    if (has_string_result(op)) push_null();
    return kInvalidParameter;
  }
  ViewState* st = state_of(vcb);
  if (!st) {
    // CLOSE on a view with no state succeeds without creating one.
    if (op == kClose) {
      drop_strings(op);
      return 0;
    }
    st = new ViewState;
    vcb->state = st;
    // A mixed-driver view is handed off at once, so this first operation is already forwarded.
    if (spans_drivers(*vcb->view)) hand_off(*st, vcb, PlanFailure::Drivers, "");
  }
  if (st->handed_off) return forward(*st, op, vcb, argument);

  const auto started = std::chrono::steady_clock::now();
  clear_error();
  std::string str[2];
  // str has room for the two strings that set and get property read.
  for (int i = 0; i < string_args(op); ++i) str[i] = pop_string();
  intptr_t rc;
  if (op == kClose) {
    // Only the cursor is closed here; the state itself is freed further down.
    if (st->cursor) st->cursor->close();
    rc = 0;
  } else {
    rc = serve_guarded(*st, op, vcb, arg, str);
  }
  if (rc == kHandOff)  // OPEN, or a new filter or order, the server cannot take
    return forward(*st, kOpen, vcb, arg);
  if (TraceFile* t = trace_of(vcb)) t->WriteOp(op, started, rc);
  if (drv_update_any_state) drv_update_any_state(1, vcb, op, static_cast<int32_t>(rc));
  // An error already set with the same code, such as serve_guarded's file error 90, is not
  // overwritten.
  if (rc != 0 && error_code() != rc) set_error(static_cast<int>(rc));
  if (op == kClose || (op == kOpen && rc != 0 && !st->cursor)) {
    vcb->state = nullptr;
    delete st;
  }
  return rc;
}

}  // namespace vel::sql
