// A view whose tables use two drivers: delivery notes on the server, partners in a
// flat file ("Velmora"). The SQL driver's view entry cannot make one SELECT of it: it
// says so in the trace and hands the view to the runtime's engine, which gives the
// rows it gives the runtime's own view of the same tables.
#include <unistd.h>

#include "drivers/sql/tests/backend/view_fixture.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/files/driver_loader.h"

namespace vel::sqltest {
namespace {

using Rows = std::vector<std::string>;

TEST_F(ViewTest, SpanningTheFlatFileDriverGoesToTheEngineWithTheTraceLine) {
  std::string error;
  if (!vel::files::find_driver("Velmora", &error)) GTEST_SKIP() << "libVelDAT.so is not built: " << error;
  const std::string path = work_dir() + "/nazivi_" + std::to_string(getpid());
  const vel::files::TableDecl dd = naz_decl(path, "", "Velmora");
  vel::files::Table<NazRec> dat(dd);
  dat.remove();
  ASSERT_EQ(dat.create(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(dat.open(0x42), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(fill_partners(dat), 0) << Vel$FILEERRORMSG();
  const auto mixed_row = [&] {
    return std::to_string((*notp)->broj) + "/" + cp1250_to_utf8(clip(cstring_field(dat->naziv1, sizeof dat->naziv1)));
  };

  // The runtime gives the view to the primary table's driver, whose view entry traces
  // the hand-over and passes it to the generic engine.
  vel::files::View runtime_view("MIX", *notp);
  runtime_view.join(dat, dat.key("PO_KONTU"), {"NOTP:ANALITIKA"}).end();
  runtime_view.order("-NOTP:BROJ");
  ASSERT_EQ(runtime_view.open(), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(runtime_view.generic());
  Rows expected;
  while (runtime_view.next() == 0) expected.push_back(mixed_row());
  runtime_view.close();
  ASSERT_EQ(expected.size(), 12u);
  const char* kLine = "Passing control to ISAM View Engine because the view spans multiple file drivers";
  EXPECT_EQ(trace_count(trace_path, kLine), 1);
  EXPECT_EQ(expected.front(), "12/O'Brien");
  EXPECT_EQ(expected[5], "7/");  // no partner 00006

  // The same view handed to the SQL driver's view entry directly, with a control block
  // made here.
  const uint16_t analitika = 3;  // NOTP:ANALITIKA, the fourth field
  Vel_VIEWFILE files[2]{};
  files[0].file = notp->fcb();
  files[0].parent = -1;
  files[1].file = dat.fcb();
  files[1].parent = 0;
  files[1].key = dat.key("PO_KONTU");
  files[1].link_fields = &analitika;
  files[1].link_count = 1;
  const Vel_VIEWORDER order{0, 1, 1, 0, 0};  // -NOTP:BROJ
  Vel_VIEW view{};
  view.name = "MIX";
  view.file_count = 2;
  view.order_count = 1;
  view.files = files;
  view.order = &order;
  view.filter_text = "";
  view.order_text = "-NOTP:BROJ";
  view.group_text = "";
  view.having_text = "";
  Vel_VCBBLK vcb{};
  vcb.view = &view;
  vcb.flags = kFcbPrivate;
  Drv_ARG none{};
  const auto entry = reinterpret_cast<DrvViewEntry>(notp->instance().driver()->entry(74, notp->fcb(), &none));
  ASSERT_NE(entry, nullptr);
  Drv_ARG arg{};
  ASSERT_EQ(entry(25, &vcb, &arg), 0) << Vel$FILEERRORMSG();
  Rows got;
  while (entry(24, &vcb, &arg) == 0) got.push_back(mixed_row());
  EXPECT_EQ(got, expected);
  Rows back;
  while (entry(31, &vcb, &arg) == 0) back.insert(back.begin(), mixed_row());
  back.push_back(expected.back());  // the last row stood in the buffers when PREVIOUS began
  EXPECT_EQ(back, expected);
  EXPECT_EQ(entry(7, &vcb, &arg), 0);
  EXPECT_EQ(vcb.state, nullptr);
  EXPECT_EQ(trace_count(trace_path, kLine), 2);  // once more for the block made here
  dat.close();
  dat.remove();
}

}  // namespace
}  // namespace vel::sqltest
