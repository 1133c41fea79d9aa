// The in-memory store behind the test driver: tables by name, rows by number.
//
// Test code only. Rows are numbered from 1 in the order they were added; a deleted
// row keeps its number and is skipped. One mutex guards the whole store; no lock is
// held across a driver operation's return.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/common/drv.h"

namespace memtest {

// The values of one record's blobs, by 1-based memo/blob number (0 unused).
using Blobs = std::vector<std::string>;

struct Table {
  uint32_t record_length = 0;
  std::vector<std::string> rows;   // row n is rows[n - 1]
  std::vector<char> live;
  std::vector<Blobs> blobs;        // row n's blobs are blobs[n - 1]
  // LOGOUT: the rows as they were at the start, restored by ROLLBACK.
  int32_t snapshot_of = 0;
  std::vector<std::string> saved_rows;
  std::vector<char> saved_live;
  std::vector<Blobs> saved_blobs;
  size_t live_count() const;
};

struct Store {
  std::mutex m;
  std::map<std::string, Table> tables;  // by upper-case name
  // Changes whenever a table is made or removed: a file state that cached its
  // Table* looks it up again (std::map keeps other entries where they are).
  uint64_t generation = 1;
};
Store& store();
std::string table_key(const char* name);

// Orders two records by a key of `file` (1-based); <0, 0, >0. With `limit` only the
// first components are compared.
int compare_key(const Drv_FCB* file, int key, const char* a, const char* b, int limit = 0xFFFF);

// Row numbers of live rows in the order of `key` (0: row order), ties by row number.
std::vector<int32_t> ordered_rows(const Drv_FCB* file, const Table& t, int key);

}  // namespace memtest
