// Growth of the connection tables.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "net/src/codes.h"
#include "net/src/tables.h"

namespace vel::net {
namespace {

// A fresh table holds 11 entries, so index 10 needs no growth. Index 500 grows both tables to 500
// + 300 = 800, after which index 799 fits. Index 800 grows them again to 1100. A negative index
// gives kWsaEinval and one past kMaxIndex gives kWsaEnobufs, and neither grows anything.
TEST(Tables, IndexAtOrAboveTheSizeGrowsBothTablesToIndexPlus300) {
  Tables t;
  EXPECT_EQ(t.Size(), 11u);
  ListenerEntry* l = nullptr;
  ASSERT_EQ(t.Listener(10, &l), kOk);
  EXPECT_EQ(t.Size(), 11u);
  ASSERT_EQ(t.Listener(500, &l), kOk);
  EXPECT_EQ(t.Size(), 800u);
  ClientEntry* c = nullptr;
  ASSERT_EQ(t.Client(799, &c), kOk);
  EXPECT_EQ(t.Size(), 800u);
  ASSERT_EQ(t.Client(800, &c), kOk);
  EXPECT_EQ(t.Size(), 1100u);
  EXPECT_EQ(t.Client(-1, &c), kWsaEinval);
  EXPECT_EQ(t.Client(Tables::kMaxIndex + 1, &c), kWsaEnobufs);
}

TEST(Tables, EntriesKeepTheirPlaceAndContentWhenTheTablesGrow) {
  Tables t;
  ListenerEntry* first = nullptr;
  ASSERT_EQ(t.Listener(3, &first), kOk);
  first->port = 4242;
  // Threads use their entries while another keeps growing the tables.
  std::atomic<bool> stop{false};
  std::vector<std::thread> users;
  for (int i = 0; i < 2; ++i) {
    // Each user thread bumps its own client entry (index 0 or 1) and checks that listener 3 still
    // resolves to the same address. Meanwhile the main thread asks for indexes 11, 108, … up to
    // 19,994, forcing repeated growth, so any growth that moved entries would show up as a changed
    // pointer.
    users.emplace_back([&, i] {
      while (!stop) {
        ClientEntry* c = nullptr;
        ASSERT_EQ(t.Client(i, &c), kOk);
        c->port++;
        ListenerEntry* again = nullptr;
        ASSERT_EQ(t.Listener(3, &again), kOk);
        ASSERT_EQ(again, first);
      }
    });
  }
  for (int index = 11; index < 20000; index += 97) {
    ClientEntry* c = nullptr;
    ASSERT_EQ(t.Client(index, &c), kOk);
  }
  stop = true;
  for (auto& u : users) u.join();
  ListenerEntry* again = nullptr;
  ASSERT_EQ(t.Listener(3, &again), kOk);
  EXPECT_EQ(again, first);
  // Both the address and the contents written before all the growth must survive it.
  EXPECT_EQ(again->port, 4242);
}

}  // namespace
}  // namespace vel::net
