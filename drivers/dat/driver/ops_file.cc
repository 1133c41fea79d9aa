// Opening, creating, closing, removing, renaming, copying; EMPTY, BUILD and PACK;
// counts; write policy; LOCK; transactions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "drivers/common/drv_helpers.h"
#include "drivers/common/drv_services.h"
#include "drivers/dat/driver/ops.h"
#include "drivers/dat/file_io.h"
#include "drivers/dat/lock.h"
#include "drivers/dat/txlog.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/core/text.h"

#pragma weak Vel$activate_drv
#pragma weak Vel$addLogoutFile
#pragma weak Vel$deleteLogoutFile
#pragma weak Vel$getLogoutNumber

namespace vel::dat {
namespace {

std::string declared_name(DatFile& f) { return f.state->base.name ? f.state->base.name : ""; }

std::string file_name(DatFile& f) {
  return f.is_open() ? f.table.path() : resolve_path(declared_name(f));
}

void forget_position(DatFile& f) {
  f.current = 0;
  f.seq = SeqKind::kNone;
  f.cursor.clear();
  f.held = 0;
  f.hold_pending = false;
}

// Every file of a table: data, memo, and the key files of all declared keys.
std::vector<std::string> all_files(DatFile& f, const std::string& data) {
  std::vector<std::string> out{data, memo_file_name(data)};
  for (size_t k = 0; k < f.schema.keys.size(); ++k)
    out.push_back(key_file_name(data, static_cast<int>(k + 1), f.schema.keys[k].index));
  return out;
}

Status copy_file(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return Status(kFileNotFound, from);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return Status(kAccessDenied, to);
  out << in.rdbuf();
  return out.good() || in.eof() ? Status{} : Status(kDriverError, to);
}

// Opens the file for a BUILD or PACK when it is not open (access mode 0x22).
Status ensure_open(DrvCall& c, DatFile& f, bool* opened) {
  *opened = false;
  if (f.is_open()) return {};
  OpenMode m;
  m.ignore_corruptions = true;
  m.for_build = c.op == 3 || c.op == 26;
  DAT_TRY(f.table.open(declared_name(f), f.schema, m));
  *opened = true;
  return {};
}

}  // namespace

intptr_t op_open(DrvCall& c, DatFile& f) {
  uint32_t mode = static_cast<uint32_t>(c.arg->value);
  if (mode == 0) mode = 0x40;
  if (!f.schema_status.ok()) return report(c, f.schema_status);
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  parse_driver_string(f, f.state->base.driver_string);
  f.schema.owner = f.state->base.owner ? f.state->base.owner : "";
  OpenMode m;
  m.read_only = (mode & 3) == 0;
  m.shared = (mode & 0xF0) == 0x40;
  m.recover_seconds = f.recover;
  m.ignore_corruptions = f.ignore_corruptions;
  Status st = f.table.open(name, f.schema, m);
  if (st.code == kInvalidRecordDeclaration) {
    DFSetFileerror(c.file, kInvalidRecordDeclaration, st.detail.c_str());
    return 0;
  }
  if (!st.ok()) return report(c, st);
  f.table.set_maintain_header_time(f.maintain_time);
  f.opened_name = f.table.path();
  f.stream = false;
  forget_position(f);
  if (Vel$activate_drv) Vel$activate_drv(c.file, static_cast<int32_t>(mode));
  return 0;
}

intptr_t op_create(DrvCall& c, DatFile& f) {
  if (!(c.file->attributes & kAttrCreate)) return report(c, Status(kNoCreateAttribute));
  if (!f.schema_status.ok()) return report(c, f.schema_status);
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  f.schema.owner = f.state->base.owner ? f.state->base.owner : "";
  return report(c, Table::create(name, f.schema));
}

intptr_t op_close(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return 0;
  if (f.held) f.table.set_status_bits(f.held, 0, kRecHeld);
  forget_position(f);
  return report(c, f.table.close());
}

intptr_t op_remove(DrvCall& c, DatFile& f) {
  const std::string name = declared_name(f);
  if (name.empty()) return report(c, Status(kInvalidFileName));
  if (f.is_open()) op_close(c, f);
  const std::string data = resolve_path(name);
  if (!file_exists(data)) return report(c, Status(kFileNotFound, data));
  for (const std::string& p : all_files(f, data)) ::unlink(resolve_path(p).c_str());
  return 0;
}

intptr_t op_rename(DrvCall& c, DatFile& f) {
  if (f.is_open()) return report(c, Status(kFileAlreadyOpen));
  const std::string from = resolve_path(declared_name(f)), to(c.str[0]);
  if (to.empty()) return report(c, Status(kInvalidFileName));
  auto src = all_files(f, from), dst = all_files(f, to);
  for (size_t i = 0; i < src.size(); ++i) {
    const std::string s = resolve_path(src[i]);
    if (!file_exists(s)) {
      if (i == 0) return report(c, Status(kFileNotFound, s));
      continue;
    }
    if (::rename(s.c_str(), dst[i].c_str()) != 0) return report(c, errno_status(dst[i]));
  }
  return 0;
}

intptr_t op_copy(DrvCall& c, DatFile& f) {
  const std::string from = file_name(f);
  std::string to(c.str[0]);
  for (char& ch : to)
    if (ch == '\\') ch = '/';
  if (to.empty()) return report(c, Status(kInvalidFileName));
  struct stat st;
  if (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const size_t slash = from.find_last_of('/');
    to += "/" + (slash == std::string::npos ? from : from.substr(slash + 1));
  }
  if (f.is_open()) f.table.flush();
  auto src = all_files(f, from), dst = all_files(f, to);
  for (size_t i = 0; i < src.size(); ++i) {
    const std::string s = resolve_path(src[i]);
    if (!file_exists(s)) {
      if (i == 0) return report(c, Status(kFileNotFound, s));
      continue;  // no memo, or an index never built
    }
    Status cs = copy_file(s, dst[i]);
    if (!cs.ok()) return report(c, cs);
  }
  return 0;
}

intptr_t op_empty(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (f.table.mode().shared) return report(c, Status(kExclusiveAccessRequired));
  Status st = f.table.begin(true);
  if (st.ok()) st = f.table.empty();
  forget_position(f);
  return report(c, f.table.end(st));
}

intptr_t op_build(DrvCall& c, DatFile& f) {
  if (c.op != 84 && f.deferred) {
    // Deferred: the runtime runs it later through operation 84.
    f.state->base.reserved = static_cast<uint32_t>(c.op);
    return 0;
  }
  const int op = c.op == 84 ? static_cast<int>(f.state->base.reserved) : c.op;
  if (c.op == 84) {
    f.state->base.reserved = 0;
    f.deferred = 0;
    if (op == 0) return 0;
  }
  bool opened = false;
  Status st = ensure_open(c, f, &opened);
  if (st.ok()) st = f.table.begin(true);
  if (st.ok()) {
    if (op == 26) {
      st = f.table.pack();
    } else if (op == 3) {
      st = f.table.build(-1);
    } else if (op == 6) {
      const int k = f.table.stored_key(c.arg->key - 1);
      st = k < 0 ? Status(kInvalidKeyFile, std::to_string(c.arg->key)) : f.table.build(k);
    } else {  // 5: a dynamic index from its components string
      st = Status(kInvalidIndexString);
      if (!c.str[0].empty()) {
        KeyDef def;
        def.name = "DYNAMIC";
        def.duplicates = true;
        for (const std::string& item : drv_Split(c.str[0], ',')) {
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
        if (!def.parts.empty()) st = f.table.build_dynamic(c.arg->key - 1, def);
      }
    }
  }
  st = f.table.end(st);
  if (opened) f.table.close();
  forget_position(f);
  return report(c, st);
}

intptr_t op_counts(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  Status st = f.table.begin(false);
  intptr_t value = 0;
  if (st.ok()) {
    if (c.op == 33) {
      const int k = stored_key_of(c, f);
      BTree* t = nullptr;
      if (k < 0) st = Status(kInvalidKeyFile, std::to_string(c.arg->key));
      if (st.ok()) st = f.table.tree(k, &t);
      if (st.ok()) value = t->file().header().entries;
    } else if (c.op == 52) {
      uint64_t size = 0;
      st = f.table.file_size(&size);
      value = static_cast<intptr_t>(size);
    } else {
      value = f.table.header().live();
      if (c.op == 95) value = c.arg->value < value ? 1 : 0;
    }
  }
  st = f.table.end(st);
  if (!st.ok()) return report(c, st);
  return value;
}

intptr_t op_name(DrvCall& c, DatFile& f) {
  const std::string name = f.is_open() ? f.opened_name : declared_name(f);
  Vel$PushString(name.data(), static_cast<uint32_t>(name.size()));
  return 0;
}

intptr_t op_write_policy(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (c.op == 56) {
    f.stream = true;
    return report(c, f.table.mode().shared ? Status{} : f.table.set_flush(false));
  }
  f.stream = false;
  return report(c, f.table.flush());
}

intptr_t op_lock(DrvCall& c, DatFile& f) {
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (c.op == 50) return report(c, f.table.unlock());
  // LOCK waits while another program holds the file; LOCK with a wait gives up after
  // the given seconds, tracing each refusal.
  for (int waited = 0;; ++waited) {
    Status st = f.table.lock();
    if (st.code != vel::kFileLocked) return report(c, st);
    if (c.op == 21 && waited >= c.arg->number) return report(c, st);
    sleep_ms(1000);
  }
}

intptr_t op_transaction(DrvCall& c, DatFile& f) {
  Transaction& tx = Transaction::instance();
  if (c.op == 8) return report(c, tx.commit());
  if (c.op == 40) {
    Status st = tx.rollback();
    forget_position(f);
    return report(c, st);
  }
  if (!f.is_open()) return report(c, Status(kFileNotOpen));
  if (!tx.active()) {
    Status st = tx.begin();
    if (!st.ok()) return report(c, st);
  } else if (tx.has(&f.table)) {
    return report(c, Status(kLogoutActive));
  }
  return report(c, f.table.join_transaction());
}

}  // namespace vel::dat
