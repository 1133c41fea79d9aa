// One table instance: the control block a driver sees, the record buffer, memo
// buffers and NULL indicators, and the runtime's bookkeeping of the file's state.
//
// A table declared once per process has one instance; a table declared per thread has
// one per runtime thread, made on the thread's first use and destroyed (the file
// closed and the driver's state released) when the thread ends. The control block
// stays at one address for the instance's life; its `runtime` member points back here.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/drv.h"
#include "runtime/files/driver_loader.h"
#include "runtime/files/table_decl.h"
#include "runtime/files/table_state.h"

namespace vel::files {

class TableInstance {
 public:
  explicit TableInstance(const TableDecl& decl);
  // Closes the file if open and releases the driver's state (operation 104), and
  // frees the instance's saved states; the caller's error state is kept.
  ~TableInstance();
  TableInstance(const TableInstance&) = delete;
  TableInstance& operator=(const TableInstance&) = delete;

  // The instance of a control block, or null when it is not one of ours.
  static TableInstance* of(const Drv_FCB* fcb);

  Drv_FCB* fcb() { return &fcb_; }
  const TableDecl& decl() const { return decl_; }
  char* record() { return fcb_.record; }
  char* memo(size_t i) { return memos_[i].buffer; }

  // The driver, loaded on first need. Null with the error set (90 and the loader's
  // text, or 47 for a declaration that failed its checks).
  const LoadedDriver* driver();
  const LoadedDriver* loaded_driver() const { return driver_; }

  // The runtime's bookkeeping (drv_services.h): kDrvState* bits.
  uint32_t state = 0;
  bool active = false;    // the driver announced state for this file
  int32_t logout = 0;     // the transaction the file belongs to, 0 none
  SeqMemory seq;          // how the file's walk started and went (table_state.h)

  // Reads the name and owner from their program variables (when declared so);
  // marks the block kFcbReinit when either changed.
  void refresh_names();
  // Closes every process-wide instance whose driver holds state (CLOSE, then 104)
  // and lets no instance call a driver afterwards. Runs once, at normal process exit
  // before the drivers' own statics go (the loader registers it when it loads the
  // first driver), so files are closed properly (headers written, buffers flushed).
  // Per-thread instances are their threads' to close.
  static void close_all_at_exit();

  // Gives the instance a name of its own (a property write or a NAME change).
  void set_name(std::string_view name);
  const std::string& name() const { return name_; }

 private:
  static constexpr uint32_t kMagic = 0x54424C49;  // "TBLI"
  void release_driver_state();
  uint32_t magic_ = kMagic;
  const TableDecl& decl_;
  const LoadedDriver* driver_ = nullptr;
  Drv_FCB fcb_{};
  std::unique_ptr<char[]> record_;
  std::vector<int32_t> nulls_;
  std::vector<Drv_MCB> memos_;
  std::vector<std::unique_ptr<char[]>> memo_buffers_;
  std::string name_, owner_;
};

}  // namespace vel::files
