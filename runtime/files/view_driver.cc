// VIEWDRIVER2 (drv_services.h): the entry of the generic view engine. It takes a
// view's operations with the view's control block, pops its own string arguments,
// keeps one ViewEngine per open view in Vel_VCBBLK::state and answers in the
// error-result convention (values in Drv_ARG::value).
#include <string>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/view_engine.h"

namespace {

using vel::files::ViewEngine;

intptr_t open_or_close(int op, Vel_VCBBLK* vcb) {
  auto* engine = static_cast<ViewEngine*>(vcb->state);
  if (op == vel::drv::kClose) {
    delete engine;
    vcb->state = nullptr;
    return 0;
  }
  if (engine) return vel::kFileAlreadyOpen;
  auto* fresh = new ViewEngine(vcb);
  const int rc = fresh->open();
  if (rc) delete fresh;
  else vcb->state = fresh;
  return rc;
}

intptr_t string_result(int rc, const std::string& text) {
  if (rc) vel::push_null();
  else vel::push_string(text);
  return rc;
}

intptr_t serve(int op, ViewEngine& engine, Vel_VCBBLK* vcb, Drv_ARG* arg, std::string_view str) {
  switch (op) {
    case vel::drv::kSetFile: return engine.set();
    case vel::drv::kNext: return engine.step(true);
    case vel::drv::kPrevious: return engine.step(false);
    case vel::drv::kSkip: return engine.skip(arg->value);
    case vel::drv::kPositionFile: {
      std::string p;
      const int rc = engine.position(&p);
      return string_result(rc, p);
    }
    case vel::drv::kResetFile: return engine.reset(str);
    case vel::drv::kRegetFile: return engine.reget(str);
    case vel::drv::kPut: return engine.put();
    case vel::drv::kDelete: return engine.erase();
    case vel::drv::kRecords: return engine.records(&arg->value);
    case vel::drv::kSaveState: return engine.save_state(&arg->value);
    case vel::drv::kRestoreState: return engine.restore_state(arg->value);
    case vel::drv::kFreeState: return engine.free_state(arg->value);
    case vel::drv::kSetProperty:
      // A new filter or order is already compiled into the view: start again.
      return (arg->number == vel::drv::kPropFilter || arg->number == vel::drv::kPropOrder)
                 ? engine.set()
                 : 0;
    case vel::drv::kGetProperty: {
      const Vel_VIEW& v = *vcb->view;
      return string_result(0, arg->number == vel::drv::kPropFilter ? v.filter_text
                              : arg->number == vel::drv::kPropOrder ? v.order_text
                                                                     : "");
    }
    case 18: case 19: case 29: case 36: case 43: case 58: case 80: case 81: case 83:
      return 0;  // settings the generic engine has no use for
    default:
      if (vel::drv::has_string_result(op)) vel::push_null();
      return vel::kNotSupported;
  }
}

}  // namespace

extern "C" intptr_t VIEWDRIVER2(int op, Vel_VCBBLK* vcb, void* argument) {
  std::string str[2];
  for (int i = 0; i < vel::drv::string_args(op); ++i) str[i] = vel::pop_string();
  Drv_ARG scratch{};
  Drv_ARG* arg = argument ? static_cast<Drv_ARG*>(argument) : &scratch;
  intptr_t rc;
  if (!vcb || !vcb->view) {
    if (vel::drv::has_string_result(op)) vel::push_null();
    rc = vel::kInvalidParameter;
  } else if (op == vel::drv::kOpen || op == vel::drv::kClose) {
    rc = open_or_close(op, vcb);
  } else if (auto* engine = static_cast<ViewEngine*>(vcb->state)) {
    rc = serve(op, *engine, vcb, arg, str[0]);
  } else {
    if (vel::drv::has_string_result(op)) vel::push_null();
    rc = vel::kFileNotOpen;
  }
  if (rc == 0) vel::files::reset_errors();  // lookups that found nothing are no error
  else if (vel::error_code() != rc) vel::set_error(static_cast<int>(rc));
  return rc;
}
