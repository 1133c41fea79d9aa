/*
 * Builds a view declaration through chained calls (a primary table, nested joins, a projection, a
 * filter, an order and a range), then compiles it at OPEN into a ViewCompiled whose Vel_VIEW is
 * attached to the view's control block, and picks the entry that serves it. Every statement goes
 * through run(), which refuses a closed view, clears the error state, calls the chosen entry with
 * the control block and fills in the error code and file name on failure. Successful moves are
 * noted in last_ and last_forward_. The C functions check state for either a table's control block
 * (kind 0) or a view's.
 */
#include "runtime/files/view.h"

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/state_handles.h"
#include "runtime/files/statement_call.h"
#include "runtime/files/view_compile.h"

namespace vel::files {

View::View(std::string_view name, File& primary) : name_(name) {
  // The primary is spec 0 with parent -1; joins name their parent by its index in specs_.
  specs_.push_back({&primary, -1, 0, false, {}, {}});
  vcb_.flags = kFcbPrivate;  // a view is used by the thread that made it
  // View::of maps the control block back to this object through this pointer.
  vcb_.runtime = this;
}

View::~View() {
  if (open_) {
    push_errors();
    close();
    pop_errors();
  }
  // View::of accepts a block only while magic_ equals kMagic.
  magic_ = 0;
}

View* View::of(const Vel_VCBBLK* vcb) {
  if (!vcb) return nullptr;
  auto* v = static_cast<View*>(vcb->runtime);
  // Both checks are needed: the magic must be intact and the block must be this view's own vcb_,
  // so a block whose runtime points at another view is rejected.
  return v && v->magic_ == kMagic && &v->vcb_ == vcb ? v : nullptr;
}

View& View::join(File& file, int key, std::initializer_list<std::string_view> parent_fields) {
  // The parent is the innermost join not yet ended, else the primary. Example:
  // join(A).join(B).end().join(C) gives A parent 0, B parent 1 (A), and C parent 1 too, because
  // end() popped only B.
  const int parent = open_joins_.empty() ? 0 : open_joins_.back();
  FileSpec s{&file, parent, key, false, {}, {}};
  for (std::string_view f : parent_fields) s.links.emplace_back(f);
  // The spec is still added; open() reports the recorded text, and a later declaration error
  // replaces an earlier one.
  if (key <= 0) declare_error_ = "join of " + file.decl().label() + " without a key";
  specs_.push_back(std::move(s));
  open_joins_.push_back(static_cast<int>(specs_.size() - 1));
  return *this;
}

View& View::join(File& file, std::string_view condition) {
  const int parent = open_joins_.empty() ? 0 : open_joins_.back();
  // Key 0 marks a condition join for compile().
  specs_.push_back({&file, parent, 0, false, std::string(condition), {}});
  open_joins_.push_back(static_cast<int>(specs_.size() - 1));
  return *this;
}

View& View::inner() {
  // Only the primary is present. Otherwise the last spec added is marked, even if end() already
  // closed it, so join(A).end().inner() marks A.
  if (specs_.size() < 2) declare_error_ = "inner() before any join";
  else specs_.back().inner = true;
  return *this;
}

View& View::end() {
  if (open_joins_.empty()) declare_error_ = "end() without an open join";
  else open_joins_.pop_back();
  return *this;
}

View& View::project(std::initializer_list<std::string_view> fields) {
  for (std::string_view f : fields) projected_.emplace_back(f);
  return *this;
}

View& View::filter(std::string_view text) {
  set_filter(text);
  return *this;
}

View& View::order(std::string_view text) {
  set_order(text);
  return *this;
}

View& View::range(std::string_view field, std::string_view low, std::string_view high) {
  // Only one range is kept; a second call replaces it. Example: range("X", "1", "9") gives "(X >=
  // 1 AND X <= 9)".
  range_ = "(" + std::string(field) + " >= " + std::string(low) + " AND " + std::string(field) +
           " <= " + std::string(high) + ")";
  return *this;
}

std::string View::effective_filter() const { return effective_filter_of(filter_); }

std::string View::effective_filter_of(std::string_view filter) const {
  // Example: filter "A > 1" with that range gives "(A > 1) AND (X >= 1 AND X <= 9)"; a blank
  // filter gives the range alone; with no range the filter comes back unchanged, blank or not.
  const bool has_filter = filter.find_first_not_of(" \t") != std::string_view::npos;
  if (range_.empty()) return std::string(filter);
  if (!has_filter) return range_;
  return "(" + std::string(filter) + ") AND " + range_;
}

// Sets the code, the file error text and the view's name as error file, and returns the code so
// callers can write return fail(...).
int View::fail(int code, const std::string& text) {
  set_error(code, text);
  set_file_error("", text);
  set_error_file(name_);
  return code;
}

int View::compile() {
  std::vector<ViewFileInput> inputs;
  // Inputs keep the order of specs_, so the parent indices stay valid.
  for (const FileSpec& s : specs_)
    inputs.push_back({s.file->fcb(), s.parent, s.key, s.inner, s.condition, s.links});
  std::string error;
  compiled_ = ViewCompiled::build(name_, inputs, projected_, effective_filter(), order_, &error);
  if (!compiled_) return fail(kInvalidParameter, "View " + name_ + ": " + error);
  // Entries read the compiled Vel_VIEW through vcb_.view; compiled_ owns it, so it lives until the
  // next compile or the view's destruction.
  vcb_.view = compiled_->view();
  return 0;
}

// The primary driver's view entry when every table of the view uses that driver,
// else the generic engine.
// Whether the view's files use more than one driver: such a view is always served by
// the generic engine in the end (the primary driver's view entry hands it over).
static bool spans_drivers(const std::vector<const LoadedDriver*>& drivers) {
  // specs_ always holds the primary, so front() exists here.
  for (const LoadedDriver* d : drivers)
    if (d != drivers.front()) return true;
  return false;
}

int View::open() {
  clear_error();
  if (open_) return fail(kFileAlreadyOpen, "View " + name_ + " is already open");
  if (!declare_error_.empty()) return fail(kInvalidParameter, "View " + name_ + ": " + declare_error_);
  if (!open_joins_.empty()) return fail(kInvalidParameter, "View " + name_ + ": a join without end()");
  std::vector<const LoadedDriver*> drivers;
  for (const FileSpec& s : specs_) {
    const LoadedDriver* d = s.file->instance().driver();
    // A missing driver returns the code already in the error state; nothing is set here.
    if (!d) return error_code();
    drivers.push_back(d);
  }
  // Compiling comes before choosing an entry, so a bad filter or order fails OPEN without touching
  // any driver.
  if (const int rc = compile()) return rc;
  // The primary table's driver gets the view when it has a view entry, also when the
  // files span drivers: its entry then traces the hand-over and passes every operation
  // to the generic engine. A driver without a view entry leaves the view to the engine.
  Drv_ARG none{};
  Drv_FCB* primary = specs_.front().file->fcb();
  entry_ = reinterpret_cast<DrvViewEntry>(drivers.front()->entry(drv::kViewEntry, primary, &none));
  if (!entry_) entry_ = VIEWDRIVER2;
  // generic_ also turns on when the primary driver has a view entry but the tables span drivers.
  generic_ = entry_ == VIEWDRIVER2 || spans_drivers(drivers);
  Drv_ARG arg{};
  const int rc = run(drv::kOpen, arg);
  // open_ is set only on success, but last_ is reset in either case.
  open_ = rc == 0;
  last_ = Last::Set;  // OPEN starts the walk
  return rc;
}

int View::run(int op, Drv_ARG& arg) {
  if (!open_ && op != drv::kOpen) {
    // Callers such as reset() have already pushed their string arguments; balance_strings is
    // called because the entry that would take them is skipped.
    balance_strings(op);
    return fail(kFileNotOpen, "View " + name_ + " is not open");
  }
  reset_errors();
  const int rc = static_cast<int>(entry_(op, &vcb_, &arg));
  if (rc) {
    // Only fills the code or the file name when the entry left them different or empty.
    if (error_code() != rc) set_error(rc);
    if (error_file().empty()) set_error_file(name_);
  }
  return rc;
}

int View::close() {
  if (!open_) return 0;
  Drv_ARG arg{};
  const int rc = run(drv::kClose, arg);
  // The view counts as closed even when the entry's CLOSE fails, and saved states of this view are
  // dropped.
  open_ = false;
  drop_states_of(this);
  return rc;
}

void View::note(int rc, Last last, bool forward) {
  // A failed move keeps the previous record, so a replay repeats the last successful move.
  if (rc) return;
  last_ = last;
  last_forward_ = forward;
}

int View::set() {
  Drv_ARG arg{};
  const int rc = run(drv::kSetFile, arg);
  note(rc, Last::Set);
  return rc;
}
int View::next() {
  Drv_ARG arg{};
  const int rc = run(drv::kNext, arg);
  note(rc, Last::Step, true);
  return rc;
}
int View::previous() {
  Drv_ARG arg{};
  const int rc = run(drv::kPrevious, arg);
  note(rc, Last::Step, false);
  return rc;
}
int View::skip(int32_t count) {
  Drv_ARG arg{};
  arg.value = count;
  const int rc = run(drv::kSkip, arg);
  // skip(0) has no direction and records nothing.
  if (count) note(rc, Last::Step, count > 0);
  return rc;
}
std::string View::position() {
  Drv_ARG arg{};
  // The return code is not checked: the entry leaves its result on the string stack, and a failure
  // shows only in the error state.
  run(drv::kPositionFile, arg);
  return pop_string();
}
int View::reset(std::string_view p) {
  push_string(p);
  Drv_ARG arg{};
  const int rc = run(drv::kResetFile, arg);
  note(rc, Last::Reset);
  // The position is kept so the runtime's saved states can replay this RESET.
  if (rc == 0) last_reset_ = p;
  return rc;
}
int View::reget(std::string_view p) {
  push_string(p);
  Drv_ARG arg{};
  return run(drv::kRegetFile, arg);
}
int View::put() {
  Drv_ARG arg{};
  return run(drv::kPut, arg);
}
int View::erase() {
  Drv_ARG arg{};
  return run(drv::kDelete, arg);
}

int View::set_filter(std::string_view text) {
  // Before OPEN the text is only stored; compile() parses it with the range added.
  if (!open_) {
    filter_ = text;
    return 0;
  }
  std::string error;
  // The range is combined with the new text before parsing, while filter_ keeps the text alone. On
  // a parse failure neither filter_ nor the compiled view changes.
  if (!compiled_->set_filter(effective_filter_of(text), &error))
    return fail(kInvalidParameter, "View " + name_ + ": " + error);
  filter_ = text;
  // The property operation takes two strings, null and the text; the property number goes in
  // arg.number.
  push_null();
  push_string(text);
  Drv_ARG arg{};
  arg.number = drv::kPropFilter;
  return run(drv::kSetProperty, arg);
}

int View::set_order(std::string_view text) {
  if (!open_) {
    order_ = text;
    return 0;
  }
  std::string error;
  if (!compiled_->set_order(text, &error)) return fail(kInvalidParameter, "View " + name_ + ": " + error);
  order_ = text;
  push_null();
  push_string(text);
  Drv_ARG arg{};
  arg.number = drv::kPropOrder;
  return run(drv::kSetProperty, arg);
}

}  // namespace vel::files

extern "C" {

// Kind 0 is a table's control block; any other kind is taken as a view's.
int32_t drv_check_any_state(int kind, void* block, int op) {
  if (kind == 0) return drv_check_state(static_cast<Drv_FCB*>(block), op);
  const vel::files::View* v = vel::files::View::of(static_cast<Vel_VCBBLK*>(block));
  if (!v) return vel::kInvalidParameter;
  // Op 25 is refused with kFileAlreadyOpen on an open view. Op 7 passes on a closed one, any op
  // passes on an open one, and all others get kFileNotOpen.
  if (op == 25) return v->is_open() ? vel::kFileAlreadyOpen : 0;
  return (v->is_open() || op == 7) ? 0 : vel::kFileNotOpen;
}

void drv_update_any_state(int kind, void* block, int op, int32_t result) {
  if (kind == 0) drv_update_state(static_cast<Drv_FCB*>(block), op, result);
  // A view's open state is kept by the runtime's view statements themselves.
}

}  // extern "C"
