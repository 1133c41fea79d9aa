// The listener and client tables, addressed by the caller's index.
//
// Both tables start with room for 11 entries; an index at or above the size
// grows both to index + 300. Entries are allocated one by one on first use and
// never move or get freed, so a thread may keep using its entry while another
// thread grows the tables. They hang from blocks of 1024 pointers that are
// never moved or freed either: finding an entry that exists takes no lock, and
// creating one (and growing) happens under the table lock.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <mutex>

#include "net/src/framing.h"

namespace vel::net {

// One connection: its socket and the message state of the receive path.
struct Channel {
  std::atomic<int> fd{-1};
  int framed = 0;  // 1: messages go out size-prefixed
  int timeout_ms = 0;
  MessageBuffer message;
};

struct ListenerEntry {
  int port = 0;
  std::atomic<int> listen_fd{-1};
  int timeout_ms = 0;  // applied to every connection accepted from this entry
  sockaddr_in peer{};
  Channel conn;
};

struct ClientEntry {
  int port = 0;
  sockaddr_in server{};
  Channel conn;
};

class Tables {
 public:
  static constexpr std::size_t kInitialSize = 11;
  static constexpr std::size_t kGrowth = 300;
  // Indexes above this are refused (10055): the tables would not fit memory.
  static constexpr int kMaxIndex = 1 << 20;

  // Finds (creating on first use) the entry of index. 0, or 10022 for a
  // negative index, 10055 for one above kMaxIndex.
  int Listener(int index, ListenerEntry** entry);
  int Client(int index, ClientEntry** entry);

  // Current number of entries of each table.
  std::size_t Size() const;

  Tables() = default;
  ~Tables();  // frees every entry: only for tables that no thread uses any more
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

 private:
  static constexpr int kBlockBits = 10;
  static constexpr int kBlockSize = 1 << kBlockBits;
  static constexpr int kBlocks = (kMaxIndex >> kBlockBits) + 1;

  // One table: blocks of entry pointers, published with release stores.
  template <typename Entry>
  struct Table {
    struct Block {
      std::atomic<Entry*> slot[kBlockSize] = {};
    };
    std::atomic<Block*> blocks[kBlocks] = {};
    ~Table();
  };

  int Reserve(int index);  // caller holds mutex_
  template <typename Entry>
  int Find(Table<Entry>& table, int index, Entry** entry);

  mutable std::mutex mutex_;
  std::atomic<std::size_t> size_{kInitialSize};
  Table<ListenerEntry> listeners_;
  Table<ClientEntry> clients_;
};

// The process-wide tables of the exports (never destroyed: threads may still
// be blocked in an export while the process exits).
Tables& GlobalTables();

}  // namespace vel::net
