// Threads sharing a database: in busy-handling modes 3 and 4 they share one connection
// and the calls on it are serialised; in mode 2 each thread gets a connection of its
// own.
#include <latch>
#include <thread>

#include "drivers/sql/tests/backend/walk_fixture.h"

namespace vel::sqltest {
namespace {

class ThreadsTest : public WalkTest {
 protected:
  // Two threads open the table (both files open at once), then walk it 20 times in
  // two orders. Returns how many connections they made between them.
  int walk_in_two_threads(const std::string& mode) {
    const vel::files::TableDecl d =
        walk_decl(table_name, "MSSQL", mss_owner(), "/BUSYHANDLING=" + mode);
    std::latch opened(2);
    long sums[2] = {0, 0};
    std::string traces[2];
    auto body = [&](int k) {
      vel::files::Table<WalkRec> tb(d);
      traces[k] = start_trace(tb, "thread" + std::to_string(k) + "_" + mode);
      const int rc = tb.open(0x42);
      opened.arrive_and_wait();
      if (rc != 0) {
        sums[k] = -1;
        return;
      }
      for (int round = 0; round < 20; ++round) {
        tb.set_key(round % 2 ? 4 : 1);
        while (tb.next() == 0) sums[k] += tb->id;
        if (Vel$ERRORCODE() != 33) {
          ADD_FAILURE() << "thread " << k << " round " << round << ": " << Vel$ERRORCODE() << " "
                        << Vel$FILEERRORCODE() << " " << Vel$FILEERRORMSG();
          sums[k] = -1000000;
        }
      }
      tb.close();
    };
    std::thread a(body, 0), b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ(sums[0], 20L * 465) << mode;
    EXPECT_EQ(sums[1], 20L * 465) << mode;
    return trace_count(traces[0], "Connecting to") + trace_count(traces[1], "Connecting to");
  }
  void TearDown() override {
    // The busy mode is the process's: back to the default.
    const vel::files::TableDecl d = walk_decl(table_name, "MSSQL", mss_owner(), "/BUSYHANDLING=3");
    vel::files::Table<WalkRec> reset(d);
    reset.open(0x42);
    reset.close();
    WalkTest::TearDown();
  }
};

TEST_F(ThreadsTest, SharedConnectionLockedPerCall) {
  EXPECT_EQ(walk_in_two_threads("4"), 1);
  EXPECT_EQ(walk_in_two_threads("3"), 1);  // the default mode shares the connection too
}

TEST_F(ThreadsTest, ConnectionPerThreadInModeTwo) { EXPECT_EQ(walk_in_two_threads("2"), 2); }

}  // namespace
}  // namespace vel::sqltest
