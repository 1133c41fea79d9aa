// BUILD (3, 5, 6), PACK (26) and deferred building (property 29446, operation 84).
#include <algorithm>
#include <atomic>

#include "drivers/common/drv_helpers.h"
#include "drivers/dat/driver/deferred.h"
#include "drivers/dat/driver/ops.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

std::atomic<V21DeferredPost> g_post{nullptr};
std::atomic<V21DeferredProgress> g_progress{nullptr};

// Opens the file for a BUILD or PACK when it is not open (access mode 0x22). Its
// key files are not opened: the ones built are made anew, and a damaged one must not
// keep the BUILD that repairs it from running.
Status ensure_open(DatFile& f, bool* opened) {
  *opened = false;
  if (f.is_open()) return {};
  OpenMode m;
  m.ignore_corruptions = true;
  m.for_build = true;
  DAT_TRY(f.table.open(declared_name(f), f.schema, m));
  *opened = true;
  return {};
}

// The key of a dynamic index from its components string ("NAME,-DAY"): fields by
// name with or without prefix, "-" for descending. Unknown names are left out.
KeyDef dynamic_key(const DatFile& f, std::string_view components) {
  KeyDef def;
  def.name = "DYNAMIC";
  def.duplicates = true;
  for (const std::string& item : drv_Split(components, ',')) {
    std::string name = item;
    bool desc = false;
    if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
      desc = name[0] == '-';
      name = name.substr(1);
    }
    const std::string u = upper(name);
    for (size_t i = 0; i < f.schema.fields.size(); ++i) {
      const std::string fn = upper(f.schema.fields[i].name);
      const size_t colon = fn.find(':');
      if (fn == u || (colon != std::string::npos && fn.substr(colon + 1) == u)) {
        const FieldDef& fd = f.schema.fields[i];
        def.parts.push_back({fd.type, fd.offset, fd.size, desc, static_cast<int32_t>(i)});
        break;
      }
    }
  }
  return def;
}

// Sends a progress event each time the work passes another `step` percent.
class ProgressEvents {
 public:
  ProgressEvents(Drv_FCB* fcb, int step, V21DeferredProgress hook) : fcb_(fcb), step_(step), hook_(hook) {}
  bool operator()(Phase phase, uint64_t done, uint64_t total) {
    if (phase != phase_) {
      phase_ = phase;
      sent_ = 0;  // no event at 0 percent
    }
    const int percent = total == 0 || done >= total ? 100 : static_cast<int>(done * 100 / total);
    const int mark = percent >= 100 ? 100 : percent / step_ * step_;
    if (mark <= sent_) return true;
    sent_ = mark;
    const int32_t event = phase == Phase::kPackCopy ? kV21PackProgress : kV21BuildProgress;
    return hook_(fcb_, event, mark) != 0;
  }

 private:
  Drv_FCB* fcb_;
  int step_;
  V21DeferredProgress hook_;
  Phase phase_ = Phase::kBuild;
  int sent_ = 0;
};

Status run_build(DatFile& f, const DeferredOp& op, const Progress& progress) {
  switch (op.op) {
    case 26: return f.table.pack(progress);
    case 3: return f.table.build(-1, progress);
    case 6: {
      const int k = f.table.stored_key(op.key - 1);
      return k < 0 ? Status(kInvalidKeyFile, std::to_string(op.key)) : f.table.build(k, progress);
    }
    default: {  // 5: a dynamic index from its components string
      if (op.components.empty()) return Status(kInvalidIndexString);
      KeyDef def = dynamic_key(f, op.components);
      if (def.parts.empty()) return Status(kInvalidIndexString);
      return f.table.build_dynamic(op.key - 1, def, progress);
    }
  }
}

// Events every 101 - min(v, 100) percent; v below 1 counts as 1.
int deferred_step(long v) { return 101 - static_cast<int>(std::min<long>(std::max<long>(v, 1), 100)); }

}  // namespace

intptr_t op_build(DrvCall& c, DatFile& f) {
  DeferredOp op;
  if (c.op == 84) {
    if (f.pending.op == 0) return 0;
    op = std::move(f.pending);
    f.pending = {};
  } else {
    op.op = c.op;
    op.key = c.arg->key;
    op.components = std::string(c.str[0]);
    if (f.deferred) {
      // Kept for operation 84; the runtime is told to call it.
      f.pending = std::move(op);
      if (V21DeferredPost post = g_post.load()) post(c.file);
      return 0;
    }
  }
  const int step = c.op == 84 ? deferred_step(f.deferred) : 0;
  if (c.op == 84) f.deferred = 0;
  Progress progress;
  if (V21DeferredProgress hook = g_progress.load(); hook && step > 0)
    progress = ProgressEvents(c.file, step, hook);
  bool opened = false;
  Status st = ensure_open(f, &opened);
  if (st.ok()) st = f.table.begin(true);
  if (st.ok()) st = run_build(f, op, progress);
  st = f.table.end(st);
  if (opened) f.table.close();
  // PACK renumbers the records (and leaves none held); BUILD starts every sequence
  // again.
  if (op.op == 26) {
    forget_position(f);
  } else {
    f.current = 0;
    f.seq = SeqKind::kNone;
    f.cursor.clear();
  }
  return report(c, st);
}

}  // namespace vel::dat

extern "C" __attribute__((visibility("default"))) void V21$SetDeferredHooks(V21DeferredPost post,
                                                                           V21DeferredProgress progress) {
  vel::dat::g_post.store(post);
  vel::dat::g_progress.store(progress);
}
