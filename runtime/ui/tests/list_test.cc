// List boxes: format strings, rows on demand, scrolling, column properties.
#include <gtest/gtest.h>

#include "runtime/core/queue.h"
#include "runtime/core/text.h"
#include "runtime/ui/tests/test_util.h"

namespace vel::ui {
namespace {

using testing::GeneratedRows;
using testing::next;
using P = std::pair<int, int>;

// Each text is already canonical. print must give it back unchanged, and parsing the printed form
// must give an equal format.
TEST(ListFormatTest, CanonicalFormsRoundTrip) {
  const char* cases[] = {
      "20L(2)~Broj~C(0)|M@n05@",
      "80L(2)~NAZIV KUPCA~@s30@",
      "[40R(2)~DATUM~@D5B@40R(2)~BROJ~@N05B@](80)|M~FAKTURISANO~C",
      "30L*IYP@s10@",
      "0R@n6.2b@#5#",
      "10C~a~~b~@s3@",  // a "~" inside a header
      "12D(4)~Iznos~R(1)F_@n-17.2@",
  };
  for (const char* text : cases) {
    ListFormat f;
    std::string err;
    // On failure err holds the reason, which is printed to help find the broken case.
    ASSERT_TRUE(ListFormat::parse(text, &f, &err)) << text << ": " << err;
    EXPECT_EQ(f.print(), text);
    ListFormat again;
    ASSERT_TRUE(ListFormat::parse(f.print(), &again));
    EXPECT_EQ(again, f);
  }
}

TEST(ListFormatTest, LenientInputPrintsCanonically) {
  ListFormat f;
  // Blanks are skipped and lower-case letters are accepted. print writes capitals and puts "|M"
  // after the header even though it was written before it here.
  ASSERT_TRUE(ListFormat::parse(" 20l m | ~Broj~ @n05@ 30r ~X~c ", &f));
  EXPECT_EQ(f.print(), "20L~Broj~|M@n05@30R~X~C");
}

TEST(ListFormatTest, ErrorsNameTheFaultAndPosition) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"L~x~", "column width expected"},
      {"20~x~", "alignment"},
      {"20L~unterminated", "unterminated header"},
      {"20L@s20", "unterminated picture"},
      {"[20L~a~", "']' expected"},
      {"[20L[10L]]", "do not nest"},
      {"[]", "empty group"},
      {"20L#x#", "field number"},
      {"20L(3", "indent"},
  };
  for (const Case& c : cases) {
    ListFormat f;
    std::string err;
    // Every refusal must name the fault and also give the position where it was found.
    EXPECT_FALSE(ListFormat::parse(c.text, &f, &err)) << c.text;
    EXPECT_NE(err.find(c.fault), std::string::npos) << c.text << " gave: " << err;
    EXPECT_NE(err.find("position"), std::string::npos);
  }
}

TEST(ListFormatTest, CompanionFieldsAndGroupsAreNumbered) {
  ListFormat f;
  // Fields are numbered in order and each companion takes the next ones. Column 1 is field 1 with
  // four colour fields 2..5; column 2 is 6 with icon 7; column 3 is 8 with style 9. "#20#" moves
  // column 4 to field 20 with tip 21, and column 5 carries on at 22.
  ASSERT_TRUE(ListFormat::parse("20L*@s5@[10LI@n3@10LY@n3@]~G~20LP@s5@#20#10L@s1@", &f));
  const auto& c = f.columns();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].field, 1);
  EXPECT_EQ(c[0].color_field, 2);  // 2..5
  EXPECT_EQ(c[1].field, 6);
  EXPECT_EQ(c[1].icon_field, 7);
  EXPECT_EQ(c[2].field, 8);
  EXPECT_EQ(c[2].style_field, 9);
  EXPECT_EQ(c[3].field, 20);
  EXPECT_EQ(c[3].tip_field, 21);
  EXPECT_EQ(c[4].field, 22);
  EXPECT_EQ(f.fields_used(), 22);
  ASSERT_EQ(f.groups().size(), 1u);
  // A group's first column and columns are counted from 1. Columns outside any group have group 0.
  EXPECT_EQ(f.groups()[0].first, 2);
  EXPECT_EQ(f.groups()[0].count, 2);
  EXPECT_EQ(f.groups()[0].header, "G");
  EXPECT_EQ(c[1].group, 1);
  EXPECT_EQ(c[3].group, 0);
}

class ListWindowTest : public ::testing::Test {
 protected:
  // No front, so windows run headless and their lists are read through list_page.
  void SetUp() override { set_front(nullptr); }
  WindowSpec spec(RowSource* rows, const char* format) {
    WindowSpec s;
    ControlSpec list{ControlType::List, 1};
    list.at = {0, 0, 200, 100};  // ten rows
    list.from = rows;
    list.format = format;
    s.controls = {list, ControlSpec{ControlType::Button, 2, "&Close"}};
    return s;
  }
};

// GeneratedRows counts its fetches, so the limits below show that only the shown page of rows was
// read, not the million.
TEST_F(ListWindowTest, MillionRowsAreReadOnlyAsShown) {
  GeneratedRows rows(1000000);
  Window w(spec(&rows, "40R~Broj~@n_8@80L~Naziv~@s20@"));
  // Skip the window's first two events before sending input.
  next(w), next(w);
  ListPage p = w.list_page(1);
  EXPECT_EQ(p.count, 1000000);
  ASSERT_EQ(p.rows.size(), 10u);
  // "@n_8@" fills the number out to 8 characters from the right and "@s20@" pads the text to 20:
  // "Row 10" plus 14 blanks.
  EXPECT_EQ(p.rows[0][0].text, "       1");
  EXPECT_EQ(p.rows[9][1].text, "Row 10              ");
  EXPECT_LE(rows.fetches, 10);
  rows.fetches = 0;
  // Ctrl+End selects the last row and puts it at the foot of the ten-row page, so top = 1000000 -
  // 10 + 1 = 999991.
  input_key(w.id(), key::CtrlEnd, 1);
  EXPECT_EQ(next(w), P(ev::ScrollBottom, 1));
  EXPECT_EQ(next(w), P(ev::NewSelection, 1));
  EXPECT_EQ(w.prop_int(1, Prop::Selected), 1000000);
  p = w.list_page(1);
  EXPECT_EQ(p.top, 999991);
  EXPECT_EQ(p.rows.back()[0].text, " 1000000");
  EXPECT_LE(rows.fetches, 10);
}

TEST_F(ListWindowTest, KeysAndScrollInputMoveSelectionAndPage) {
  GeneratedRows rows(100);
  Window w(spec(&rows, "40R@n3@"));
  next(w), next(w);
  struct Step {
    int key;
    int event;
    int64_t selected, top;
  } steps[] = {
      {key::Down, ev::ScrollDown, 1, 1},  // nothing selected yet: the first row
      {key::Down, ev::ScrollDown, 2, 1},
      {key::PgDn, ev::PageDown, 12, 11},
      {key::Up, ev::ScrollUp, 11, 11},
      {key::PgUp, ev::PageUp, 1, 1},
      {key::CtrlEnd, ev::ScrollBottom, 100, 91},
      {key::CtrlHome, ev::ScrollTop, 1, 1},
  };
  for (const Step& s : steps) {
    input_key(w.id(), s.key, 1);
    EXPECT_EQ(next(w), P(s.event, 1)) << s.key;
    EXPECT_EQ(next(w), P(ev::NewSelection, 1)) << s.key;
    EXPECT_EQ(w.prop_int(1, Prop::Selected), s.selected) << s.key;
    EXPECT_EQ(w.prop_int(1, Prop::Top), s.top) << s.key;
  }
  Input thumb;
  thumb.kind = Input::Kind::Scroll;
  thumb.control = 1;
  thumb.a = -1;
  thumb.b = 50;
  // This scroll input sets top to b, 50, and gives ScrollDrag with no NewSelection.
  send_input(w.id(), thumb);
  EXPECT_EQ(next(w), P(ev::ScrollDrag, 1));
  EXPECT_EQ(w.prop_int(1, Prop::Top), 50);
  EXPECT_EQ(w.prop_int(1, Prop::Selected), 1);  // the thumb leaves the selection alone
  // Choosing a row directly gives only NewSelection.
  input_choose(w.id(), 1, 55);
  EXPECT_EQ(next(w), P(ev::NewSelection, 1));
  // A printable key on the list gives Locate and carries the key in event_data().a.
  input_key(w.id(), 'K', 1);
  EXPECT_EQ(next(w), P(ev::Locate, 1));
  EXPECT_EQ(w.event_data().a, 'K');
}

TEST_F(ListWindowTest, MouseHeaderAndDoubleClick) {
  GeneratedRows rows(5);
  Window w(spec(&rows, "40R~A~@n3@40L~B~@s5@"));
  next(w), next(w);
  // With MouseLeft2 made an alert key, the double click comes to the code as AlertKey instead of
  // being handled by the list.
  w.set_alert(1, key::MouseLeft2);
  Input m;
  m.kind = Input::Kind::Mouse;
  m.control = 1;
  m.a = key::MouseLeft2;
  m.x = 70;
  m.y = 4;
  m.zone = 1;
  m.column = 2;
  send_input(w.id(), m);
  EXPECT_EQ(next(w), P(ev::AlertKey, 1));
  EXPECT_EQ(w.keycode(), key::MouseLeft2);
  // The mouse x is kept on the window (control 0), while the zone and column are kept on the list.
  EXPECT_EQ(w.prop_int(0, Prop::MouseX), 70);
  EXPECT_EQ(w.prop_int(1, Prop::ListZone), 1);
  EXPECT_EQ(w.prop_int(1, Prop::ListColumn), 2);
  m.a = key::MouseRight;
  m.zone = 2;
  send_input(w.id(), m);
  // A right click is not an alert key here, so it gives MouseDown with the x in event_data().a.
  EXPECT_EQ(next(w), P(ev::MouseDown, 1));
  EXPECT_EQ(w.event_data().a, 70);
  Input h;
  h.kind = Input::Kind::Header;
  h.control = 1;
  h.column = 2;
  h.modifiers = key::Ctrl;
  send_input(w.id(), h);
  // A header press gives HeaderPressed with the column in event_data().a, and the modifiers are
  // kept as the window's KeyState.
  EXPECT_EQ(next(w), P(ev::HeaderPressed, 1));
  EXPECT_EQ(w.event_data().a, 2);
  EXPECT_EQ(w.prop_int(0, Prop::KeyState), key::Ctrl);
  w.clear_alerts(1);
  m.a = key::MouseLeft2;
  send_input(w.id(), m);
  EXPECT_EQ(next(w), P(ev::Accepted, 1));  // a plain double click accepts the row
}

TEST_F(ListWindowTest, ColumnsAndGroupsThroughProperties) {
  GeneratedRows rows(3);
  // Fields: Broj 1, Naziv 2, Boja 3 with colours from 4..7. Naziv and Boja make group 1, starting
  // at column 2.
  Window w(spec(&rows, "40R(2)~Broj~@n05@|M[80L~Naziv~@s20@40R~Boja~*@n5@]~Grupa~"));
  EXPECT_EQ(w.prop_int(1, Prop::ColumnCount), 3);
  EXPECT_EQ(w.prop_int(1, Prop::GroupCount), 1);
  EXPECT_EQ(w.prop(1, Prop::ColHeader, 2), "Naziv");
  // Column properties take a 1-based column index, and the picture is given without its '@' marks.
  EXPECT_EQ(w.prop(1, Prop::ColPicture, 1), "n05");
  EXPECT_EQ(w.prop(1, Prop::ColAlign, 1), "R");
  EXPECT_EQ(w.prop(1, Prop::ColResize, 1), "1");
  EXPECT_EQ(w.prop_int(1, Prop::ColFieldNo, 3), 3);
  EXPECT_EQ(w.prop_int(1, Prop::ColGroup, 3), 1);
  EXPECT_EQ(w.prop(1, Prop::GroupHeader, 1), "Grupa");
  EXPECT_EQ(w.prop_int(1, Prop::GroupFirst, 1), 2);
  EXPECT_EQ(w.prop_int(1, Prop::GroupColumns, 1), 2);
  EXPECT_EQ(w.prop(1, Prop::ColFormat, 2), "80L~Naziv~@s20@");
  // A column number past the last gives an empty text.
  EXPECT_EQ(w.prop(1, Prop::ColHeader, 9), "");

  EXPECT_TRUE(w.set_prop(1, Prop::ColWidth, "0", 1));  // hide a column
  EXPECT_TRUE(w.set_prop(1, Prop::ColHeader, "NAZIV KUPCA", 2));
  EXPECT_TRUE(w.set_prop(1, Prop::GroupHeader, "G2", 1));
  // The changed width, header and group header all show in the printed format, and width 0 prints
  // as "0R".
  EXPECT_EQ(w.prop(1, Prop::Format), "0R(2)~Broj~|M@n05@[80L~NAZIV KUPCA~@s20@40R~Boja~*@n5@]~G2~");
  EXPECT_FALSE(w.set_prop(1, Prop::ColWidth, "-3", 1));
  EXPECT_FALSE(w.set_prop(1, Prop::ColAlign, "Q", 1));
  EXPECT_FALSE(w.set_prop(1, Prop::Format, "20L~broken"));
  EXPECT_EQ(w.prop_int(1, Prop::ColumnCount), 3);  // a refused format changes nothing

  // The colour companions of column 3 come from fields 4..7; row r's field 3 is r*10.
  EXPECT_TRUE(w.set_prop(1, Prop::ColFormat, "40R*@n5@#1#", 3));
  ListPage p = w.list_page(1);
  EXPECT_EQ(p.rows[1][2].text, "    2");
  EXPECT_EQ(p.rows[1][2].fg, 0);  // field 2 is text: 0
  // Column 1 reads field 2, the text "Row r", and column 2 reads field 1 with colours from 2..5.
  // The background comes from the second colour field, field 3.
  EXPECT_TRUE(w.set_prop(1, Prop::Format, "40R~A~@n3@#2#40L*@n3@#1#"));
  p = w.list_page(1);
  EXPECT_EQ(p.rows[0][0].text, "  0");  // text "Row 1" read as a number
  EXPECT_EQ(p.rows[0][1].bg, 10);      // field 3 of row 1
  EXPECT_EQ(w.prop_int(1, Prop::ColFieldNo, 2), 1);
}

TEST_F(ListWindowTest, QueueRowsShowTheQueueWithoutTouchingItsBuffer) {
  struct Rec {
    int32_t id;
    char name[10];
  } buf{};
  // Each add stores a copy of buf's current contents as a new record described by the two field
  // entries.
  auto q = Queue::create(&buf, sizeof buf,
                         {{"Q:ID", Type::Long, 0, 4, 0}, {"Q:NAME", Type::String, 4, 10, 0}});
  ASSERT_TRUE(q);
  for (int i = 1; i <= 30; ++i) {
    buf.id = i;
    set_string_field(buf.name, sizeof buf.name, "N" + std::to_string(i));
    q->add();
  }
  // Setting the buffer to a value no record holds shows whether listing the rows writes into it.
  buf.id = 999;
  QueueRows rows(q.get());
  Window w(spec(&rows, "20R@n3@40L@s10@"));
  ListPage p = w.list_page(1);
  EXPECT_EQ(p.count, 30);
  EXPECT_EQ(p.rows[2][0].text, "  3");
  // The rows are read from the stored records, so buf keeps 999.
  EXPECT_EQ(buf.id, 999);
  buf.id = 31;
  q->add();
  // The list sees the added record at once; the window is not rebuilt.
  EXPECT_EQ(w.prop_int(1, Prop::Items), 31);
}

TEST_F(ListWindowTest, DropListCopiesTheChosenRowIntoItsUse) {
  GeneratedRows rows(20);
  int32_t chosen = 7;
  WindowSpec s;
  ControlSpec drop{ControlType::DropList, 1};
  drop.from = &rows;
  drop.format = "20R@n2@80L@s20@";
  // The use variable holds the value the drop list selects by and is written when a row is chosen.
  drop.use = {Type::Long, &chosen, 4, 0};
  s.controls = {drop};
  Window w(s);
  // Row 7 is the one whose first field equals chosen's 7.
  EXPECT_EQ(w.prop_int(1, Prop::Selected), 7);  // the row holding the use value
  EXPECT_EQ(w.list_page(1).rows.size(), 20u);   // a drop list sends its whole list
  next(w), next(w);
  // Choosing row 12 writes 12 into chosen, gives Accepted then NewSelection, and makes the
  // control's text "12".
  input_choose(w.id(), 1, 12);
  EXPECT_EQ(next(w), P(ev::Accepted, 1));
  EXPECT_EQ(next(w), P(ev::NewSelection, 1));
  EXPECT_EQ(chosen, 12);
  EXPECT_EQ(w.prop(1, Prop::Text), "12");
}

}  // namespace
}  // namespace vel::ui
