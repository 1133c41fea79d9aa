// Deferred building (property 29446, operation 84) with hooks set by the test in
// place of the window layer: the post of the deferred operation, the progress events
// and a cancel in the middle, which must leave correct files.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "drivers/dat/bytes.h"
#include "drivers/dat/driver/deferred.h"
#include "drivers/dat/tests/kes_fixture.h"

namespace vel::dat::testing {
namespace {

// Records what the hooks saw. The progress hook cancels once an event equal to cancel_event
// reaches cancel_at percent; the default 101 is never reached, since the percents end at 100.
struct Seen {
  std::vector<Drv_FCB*> posts;
  std::vector<std::pair<int32_t, int32_t>> events;  // event, percent
  int32_t cancel_event = 0;                         // cancel at this event ...
  int32_t cancel_at = 101;                          // ... from this percent on
};
// The hooks are plain functions, so what they see is kept at namespace scope and reset by SetUp
// and by the tests before each run.
Seen g_seen;

void post_hook(Drv_FCB* f) { g_seen.posts.push_back(f); }
int32_t progress_hook(Drv_FCB*, int32_t event, int32_t percent) {
  g_seen.events.push_back({event, percent});
  // Nonzero lets the work go on, zero cancels it.
  return !(event == g_seen.cancel_event && percent >= g_seen.cancel_at);
}

using SetHooks = void (*)(V21DeferredPost, V21DeferredProgress);

// The setter exported by libVelDAT.so (the one the runtime loaded).
SetHooks set_hooks() {
  // Looks for the library next to the test program; RTLD_NOLOAD only returns a handle when it is
  // already loaded, so the hooks go to the instance the runtime uses, and a null setter fails
  // SetUp.
  const std::string lib = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/libVelDAT.so";
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  return h ? reinterpret_cast<SetHooks>(dlsym(h, "V21$SetDeferredHooks")) : nullptr;
}

class Deferred : public KesTest {
 protected:
  void SetUp() override {
    KesTest::SetUp();
    hooks_ = set_hooks();
    ASSERT_NE(hooks_, nullptr);
    hooks_(post_hook, progress_hook);
    g_seen = Seen{};
    // 1000 records: enough for a step of every percent.
    ASSERT_EQ(t_->stream(), 0);
    for (int i = 1; i <= 1000; ++i) {
      t_->clear();
      (*t_)->id = i;
      vel::set_string_field((*t_)->naziv, 30, "ime " + std::to_string(i % 37));
      vel::set_string_field(t_->memo(0), 300, std::string(i % 300, 'm'));
      ASSERT_EQ(t_->append(), 0);
    }
    ASSERT_EQ(t_->flush(), 0);
    // Builds the keys once, so each test starts from complete key files.
    ASSERT_EQ(t_->build(), 0);
  }
  void TearDown() override {
    if (hooks_) hooks_(nullptr, nullptr);
    KesTest::TearDown();
  }
  // Returns the operation's error code; 0 also when nothing waits.
  int run_deferred() { return run_op(*t_, 84); }
  // Every file of the table read whole, so comparing two snapshots shows whether a run changed any
  // byte.
  std::vector<std::vector<uint8_t>> all_files() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& f : files_of("kestrane")) out.push_back(read_file(f));
    return out;
  }
  // Closes the table so datutil checks the files on disk, then reopens it for the rest of the test
  // and for TearDown.
  void expect_sound_file() {
    t_->close();
    std::string out;
    EXPECT_EQ(run_tool("datutil", "check " + path_, &out), 0) << out;
    ASSERT_EQ(t_->open(0x22), 0) << vel::error_text() << vel::file_error_text();
  }
  SetHooks hooks_ = nullptr;
};

TEST_F(Deferred, ProgressEventsEveryStep) {
  struct Case {
    const char* value;
    size_t events;  // BUILD of 1000 records: one every 101 - min(v, 100) percent, and 100
  };
  // Traced with the rule above: "91" steps 10 percent, giving 10 events; "51" steps 50, giving 50
  // and 100; "1" steps 100, giving 1; "500" is held at 100, stepping 1 for 100 events; "-7" steps
  // 108, so only 100 is reported.
  const Case cases[] = {{"100", 100}, {"500", 100}, {"91", 10}, {"51", 2}, {"1", 1}, {"-7", 1}};
  for (const Case& c : cases) {
    g_seen = Seen{};
    ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, c.value), 0);
    const auto before = all_files();
    ASSERT_EQ(t_->build(), 0) << c.value;
    // The build only posts this table's FCB and leaves every file untouched until the deferred
    // run.
    EXPECT_EQ(g_seen.posts, std::vector<Drv_FCB*>{t_->fcb()}) << c.value;
    EXPECT_EQ(all_files(), before) << c.value << ": not built before 84";
    EXPECT_TRUE(g_seen.events.empty());
    ASSERT_EQ(run_deferred(), 0) << c.value << ": " << vel::error_text();
    ASSERT_EQ(g_seen.events.size(), c.events) << c.value;
    int32_t last = 0;
    for (const auto& [event, percent] : g_seen.events) {
      EXPECT_EQ(event, kV21BuildProgress);
      // Percents rise strictly and the last must be 100.
      EXPECT_GT(percent, last);
      last = percent;
    }
    EXPECT_EQ(last, 100);
    // The mark is gone: the next BUILD runs at once.
    g_seen = Seen{};
    ASSERT_EQ(t_->build(), 0);
    EXPECT_TRUE(g_seen.posts.empty());
    EXPECT_TRUE(g_seen.events.empty());
    EXPECT_EQ(run_deferred(), 0) << "nothing waits";
  }
  // 0 clears the mark.
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "0"), 0);
  ASSERT_EQ(t_->build(), 0);
  EXPECT_TRUE(g_seen.posts.empty());
  expect_sound_file();
}

TEST_F(Deferred, CancelledBuildLeavesTheKeysAsTheyWere) {
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  ASSERT_EQ(t_->build(), 0);
  g_seen.cancel_event = kV21BuildProgress;
  g_seen.cancel_at = 30;
  t_->close();  // a file not open is opened for the build and closed again
  const auto before = all_files();
  // The hook cancels at 30 percent, so the last event seen is that one, and every file must be
  // byte for byte as before the run.
  EXPECT_EQ(run_deferred(), vel::kBuildCancelled);
  EXPECT_EQ(g_seen.events.back().second, 30);
  EXPECT_EQ(all_files(), before);
  ASSERT_EQ(t_->open(0x22), 0);
  expect_sound_file();
  // All 1000 records are still there after the cancelled build.
  EXPECT_EQ(t_->records(), 1000);
}

TEST_F(Deferred, OneKeyKeepsItsNumber) {
  t_->close();
  // Kept so the rebuild of key 2 alone can be shown to leave key 1's file unchanged.
  auto k1 = read_file(dir_.file("kestrane.K01"));
  write_file(dir_.file("kestrane.K02"), std::vector<uint8_t>(1024, 0));  // damaged
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  // Only key 2 is marked for the deferred build, and the damaged K02 is rebuilt by the run.
  ASSERT_EQ(t_->build(2), 0);
  ASSERT_EQ(run_deferred(), 0) << vel::error_text() << vel::file_error_text();
  EXPECT_EQ(read_file(dir_.file("kestrane.K01")), k1);
  ASSERT_EQ(t_->open(0x22), 0) << vel::file_error_text();
  expect_sound_file();
}

TEST_F(Deferred, PackReportsCopyThenKeysAndCancelsOnlyWhileCopying) {
  // Erases records 1, 4, ..., 1000, which is 334 of them, leaving 666.
  for (int r = 1; r <= 1000; r += 3) {
    ASSERT_EQ(t_->get_pointer(r), 0);
    ASSERT_EQ(t_->erase(), 0);
  }
  // Cancelled while the slots are copied: nothing changes.
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  ASSERT_EQ(t_->pack(), 0);
  g_seen.cancel_event = kV21PackProgress;
  g_seen.cancel_at = 50;
  const auto before = all_files();
  EXPECT_EQ(run_deferred(), vel::kBuildCancelled);
  EXPECT_EQ(all_files(), before);
  // The cancelled copy also leaves no .T00 or .M00 file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("kestrane.T00")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("kestrane.M00")));
  EXPECT_EQ(t_->records(), 666);
  // A cancel once the keys are being built is too late: the PACK completes.
  g_seen = Seen{};
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  ASSERT_EQ(t_->pack(), 0);
  g_seen.cancel_event = kV21BuildProgress;
  g_seen.cancel_at = 10;
  EXPECT_EQ(run_deferred(), 0) << vel::error_text();
  size_t copy = 0, build = 0;
  for (const auto& [event, percent] : g_seen.events) {
    if (event == kV21PackProgress) {
      EXPECT_EQ(build, 0u) << "the copy comes first";
      ++copy;
    } else {
      ++build;
    }
  }
  // Every percent is reported once per phase, all copy events before the first build event.
  EXPECT_EQ(copy, 100u);
  EXPECT_EQ(build, 100u);
  EXPECT_EQ(t_->records(), 666);
  // The expected size is the 32-bit value at offset 21 of the data file plus 666 times the 16-bit
  // value at offset 19.
  EXPECT_EQ(t_->bytes(), static_cast<int32_t>(get32(read_file(path_).data() + 21) +
                                              666u * get16(read_file(path_).data() + 19)));
  expect_sound_file();
}

TEST_F(Deferred, WithoutHooksTheOperationWaitsForTheNext84) {
  // With the hooks cleared nothing is posted, so the build waits: open fails on the zeroed K01
  // until the deferred run builds it.
  hooks_(nullptr, nullptr);
  ASSERT_EQ(t_->set_property(vel::drv::kPropDeferredBuild, "100"), 0);
  t_->close();
  write_file(dir_.file("kestrane.K01"), std::vector<uint8_t>(1024, 0));
  ASSERT_EQ(t_->build(), 0);
  EXPECT_EQ(t_->open(0x22), vel::kInvalidKeyFile) << "not built yet";
  ASSERT_EQ(run_deferred(), 0);
  EXPECT_TRUE(g_seen.posts.empty());
  EXPECT_TRUE(g_seen.events.empty());
  ASSERT_EQ(t_->open(0x22), 0);
  expect_sound_file();
}

}  // namespace
}  // namespace vel::dat::testing
