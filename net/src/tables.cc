/*
 * Finds listener and client entries by index. An entry that already exists is reached with acquire
 * loads alone. Only a missing entry takes the mutex, where Reserve grows the size that both tables
 * share and the block and entry are created.
 */
#include "net/src/tables.h"

#include "net/src/codes.h"

namespace vel::net {

template <typename Entry>
Tables::Table<Entry>::~Table() {
  for (auto& b : blocks) {
    Block* block = b.load();
    if (block == nullptr) continue;
    for (auto& e : block->slot) delete e.load();
    delete block;
  }
}

Tables::~Tables() = default;

int Tables::Reserve(int index) {
  if (index < 0) return kWsaEinval;
  if (index > kMaxIndex) return kWsaEnobufs;
  const auto wanted = static_cast<std::size_t>(index);
  // The size only grows: with size 11, index 500 makes it 800.
  if (wanted >= size_.load(std::memory_order_relaxed)) size_.store(wanted + kGrowth);
  return kOk;
}

template <typename Entry>
int Tables::Find(Table<Entry>& table, int index, Entry** entry) {
  // The common case: an entry in use, reached without the lock.
  if (index >= 0 && index <= kMaxIndex &&
      static_cast<std::size_t>(index) < size_.load(std::memory_order_acquire)) {
    // Index 1500 is block 1 (1500 >> 10) and slot 476 (1500 & 1023).
    if (auto* block = table.blocks[index >> kBlockBits].load(std::memory_order_acquire)) {
      if (Entry* e = block->slot[index & (kBlockSize - 1)].load(std::memory_order_acquire)) {
        *entry = e;
        return kOk;
      }
    }
  }
  // Another thread may have created the block or entry since the unlocked check, so both are
  // loaded again under the lock and reused if present.
  std::lock_guard lock(mutex_);
  if (int rc = Reserve(index); rc != kOk) return rc;
  auto& block_slot = table.blocks[index >> kBlockBits];
  auto* block = block_slot.load(std::memory_order_relaxed);
  if (block == nullptr) {
    block = new typename Table<Entry>::Block();
    // The release stores let the lock-free path above see only fully built objects.
    block_slot.store(block, std::memory_order_release);
  }
  auto& slot = block->slot[index & (kBlockSize - 1)];
  Entry* e = slot.load(std::memory_order_relaxed);
  if (e == nullptr) {
    e = new Entry;
    slot.store(e, std::memory_order_release);
  }
  *entry = e;
  return kOk;
}

int Tables::Listener(int index, ListenerEntry** entry) { return Find(listeners_, index, entry); }

int Tables::Client(int index, ClientEntry** entry) { return Find(clients_, index, entry); }

std::size_t Tables::Size() const { return size_.load(); }

Tables& GlobalTables() {
  static Tables* tables = new Tables;
  return *tables;
}

}  // namespace vel::net
