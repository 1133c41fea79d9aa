// uidemo under the Qt front on the offscreen platform: the frame, the list over
// 100,000 queue rows and the form, checked widget by widget against what their
// procedures put in the model; keys and clicks go back through the model.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <atomic>
#include <set>

#include "examples/uidemo/demo.h"
#include "runtime/core/text.h"
#include "runtime/qt/form.h"
#include "runtime/qt/list_box.h"
#include "runtime/qt/qt_front.h"
#include "runtime/qt/shapes.h"
#include "runtime/qt/tests/qt_test_util.h"
#include "runtime/qt/window_host.h"

namespace uidemo {
namespace {

using vel::qt::WindowHost;
using vel::qt::testing::pump_until;
namespace ui = vel::ui;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class UidemoTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_front(&front_); }
  void TearDown() override { ui::set_front(nullptr); }

  WindowHost* host(const char* caption) {
    for (WindowHost* h : front_.hosts())
      if (h->windowTitle() == u(caption)) return h;
    return nullptr;
  }
  template <class W>
  W* widget(WindowHost* h, int id) {
    return dynamic_cast<W*>(h->form()->widget(id));
  }
  // Looks at a window as a person would: its picture must show something (more
  // than a few colours); kept when VEL_KEEP_SCREENSHOTS names a folder.
  void look_at(QWidget* w, const char* name) {
    const QImage img = w->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
      for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 8u) << name;
    vel::qt::testing::keep_screenshot(w, name);
  }

  QApplication* app_ = vel::qt::testing::app();
  vel::qt::QtFront front_;
};

TEST_F(UidemoTest, WindowsShowTheirModelsAndTakeInput) {
  std::atomic<bool> frame_done{false};
  const int frame_thread = vel::start_thread([&] {
    frame_main(true);
    frame_done = true;
  });
  ASSERT_TRUE(pump_until([&] {
    return host("uidemo - prozori i izveštaji") && host("Lista kupaca (100.000)") && host("Obrazac kupca");
  }, 20000));
  WindowHost* frame = host("uidemo - prozori i izveštaji");
  WindowHost* list = host("Lista kupaca (100.000)");
  WindowHost* form = host("Obrazac kupca");

  // --- the frame: menus, toolbar, status bar as its spec has them
  QStringList menus;
  for (QAction* a : frame->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Demo", "&Window", "&Help"}));
  auto* bar = frame->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 6);
  EXPECT_EQ(bar->actions()[0]->toolTip(), "Go to the First Page");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(bar->actions()[i]->icon().isNull()) << i;  // the browse arrows
  EXPECT_TRUE(bar->actions()[4]->icon().isNull());  // "Lista": its text
  EXPECT_TRUE(pump_until([&] { return !frame->menuBar()->styleSheet().isEmpty(); }));  // colours of the caption
  // the splash: over the others, without a frame
  WindowHost* splash = nullptr;
  EXPECT_TRUE(pump_until([&] {
    for (WindowHost* h : front_.hosts())
      if (h->windowFlags() & Qt::FramelessWindowHint) splash = h;
    return splash != nullptr;
  }));
  const int splash_thread = splash ? splash->thread() : 0;
  EXPECT_TRUE(pump_until([&] {
    for (QLabel* l : frame->statusBar()->findChildren<QLabel*>())
      if (l->text() == "Spreman. Izaberite Demo u meniju.") return true;
    return false;
  }));

  // --- the list: the first rows of the queue, formatted by the format string
  auto* box = widget<vel::qt::ListBox>(list, kList);
  ASSERT_NE(box, nullptr);
  QTableWidget* table = box->table();
  ASSERT_TRUE(pump_until([&] { return table->rowCount() > 5 && table->item(0, 0); }));
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, QStringList({u("Šifra"), "Naziv", "Mesto", "Datum", "Iznos"}));
  EXPECT_EQ(table->item(0, 0)->text(), "000001");
  EXPECT_EQ(table->item(0, 1)->text(), u("Jovanović d.o.o. 1"));
  EXPECT_EQ(table->item(0, 3)->text(), "08.01.2024");
  EXPECT_EQ(table->item(0, 4)->text(), "-220.81");
  EXPECT_EQ(table->item(0, 4)->foreground().color(), QColor(0xC0, 0, 0));  // colour companions
  EXPECT_EQ(box->page().count, 100000);
  // the list tells the model how many rows fit; the model then sends that many
  EXPECT_TRUE(pump_until([&] { return static_cast<int>(box->page().rows.size()) == box->rows_that_fit(); }));
  auto* row_text = widget<QLabel>(list, kRowText);
  ASSERT_TRUE(pump_until([&] { return row_text->text() == "Red: 1 od 100000"; }));

  // keys go to the model, which moves the selection; the procedure updates its text
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(table, &down);
  ASSERT_TRUE(pump_until([&] { return row_text->text() == "Red: 2 od 100000"; }));
  EXPECT_TRUE(pump_until([&] { return table->currentRow() == 1 || table->item(1, 0)->isSelected(); }));
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(table, &end);
  ASSERT_TRUE(pump_until([&] { return row_text->text() == "Red: 100000 od 100000"; }));
  EXPECT_TRUE(pump_until([&] {
    const int last = table->rowCount() - 1;
    return last >= 0 && table->item(last, 0) && table->item(last, 0)->text() == "100000";
  }));
  look_at(list, "uidemo_list.png");

  // a double click on the "Naziv" header fits the column to its values
  QHeaderView* header = table->horizontalHeader();
  const int before = header->sectionSize(1);
  emit header->sectionDoubleClicked(1);
  // the new width arrives from the list's thread: wait until it is there rather than
  // for any change, since a late layout pass on a busy machine also moves the sections
  const QFontMetrics fm(table->font());
  auto all_fit = [&] {
    if (header->sectionSize(1) == before) return false;
    for (int r = 0; r < table->rowCount(); ++r)
      if (table->item(r, 1) && fm.horizontalAdvance(table->item(r, 1)->text()) > header->sectionSize(1)) return false;
    return true;
  };
  EXPECT_TRUE(pump_until(all_fit, 10000)) << "column 1 is " << header->sectionSize(1) << " px wide";
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 1)) EXPECT_LE(fm.horizontalAdvance(table->item(r, 1)->text()), header->sectionSize(1)) << r;
  EXPECT_LT(header->sectionSize(1), before);  // "Jovanović d.o.o. 100000" is narrower than 30 letters

  // --- the form: entries through their pictures, check, radios, tabs
  EXPECT_EQ(widget<QLineEdit>(form, kSifra)->text(), "00042");
  EXPECT_EQ(widget<QLineEdit>(form, kNaziv)->text(), u("Mlekara Šabac"));
  EXPECT_EQ(widget<QLineEdit>(form, kDatum)->text(), "05.03.2024");
  EXPECT_EQ(widget<QLineEdit>(form, kIznos)->text(), "12,345.67");
  EXPECT_TRUE(widget<QCheckBox>(form, kAktivan)->isChecked());
  EXPECT_TRUE(widget<QRadioButton>(form, kVrstaB)->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(form, kVrstaA)->isChecked());
  auto* tabs = widget<QTabWidget>(form, kSheet);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), u("&1) Opšte"));
  EXPECT_FALSE(form->form()->widget(kSifra)->isHidden());
  EXPECT_TRUE(form->form()->widget(kKolicina)->isHidden());  // on the second tab
  // the focused field is marked: yellow and bold, a frame around it, "»" to its left
  auto* sifra = widget<QLineEdit>(form, kSifra);
  sifra->setFocus();
  auto frame_around = [&](QWidget* w) -> vel::qt::ShapeWidget* {
    for (QWidget* c : form->form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* f = dynamic_cast<vel::qt::ShapeWidget*>(c); f && f->isVisible() && f->geometry().contains(w->geometry()))
        return f;
    return nullptr;
  };
  ASSERT_TRUE(pump_until([&] { return frame_around(sifra) != nullptr; }));
  EXPECT_EQ(sifra->palette().color(QPalette::Base), QColor(255, 255, 0));
  EXPECT_TRUE(sifra->font().bold());
  EXPECT_EQ(frame_around(sifra)->fill(), QColor(255, 255, 0));
  bool sign = false;
  for (QLabel* l : form->form()->findChildren<QLabel*>())
    sign = sign || (l->isVisible() && l->text() == u("»") && l->geometry().right() < sifra->geometry().left());
  EXPECT_TRUE(sign);
  // Down moves on like Tab: to the required name, whose frame is red
  auto* naziv = widget<QLineEdit>(form, kNaziv);
  QKeyEvent key_down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(sifra, &key_down);
  ASSERT_TRUE(pump_until([&] { return frame_around(naziv) != nullptr && naziv->hasFocus(); }));
  EXPECT_EQ(frame_around(naziv)->fill(), QColor(255, 0, 0));
  EXPECT_FALSE(sifra->font().bold());  // the field left is itself again
  EXPECT_EQ(frame_around(sifra), nullptr);
  look_at(form, "uidemo_form.png");

  // a choice of radio is the model's: the option's use variable follows, then the screen
  widget<QRadioButton>(form, kVrstaC)->click();
  ASSERT_TRUE(pump_until([&] { return !widget<QRadioButton>(form, kVrstaB)->isChecked(); }));
  EXPECT_TRUE(widget<QRadioButton>(form, kVrstaC)->isChecked());

  // the modal dialog nests on the form's thread: the form takes no input meanwhile
  widget<QPushButton>(form, kDialog)->click();
  ASSERT_TRUE(pump_until([&] { return host("Broj kopija") != nullptr; }));
  EXPECT_FALSE(form->isEnabled());
  WindowHost* dialog = host("Broj kopija");
  look_at(dialog, "uidemo_dialog.png");
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "&OK") b->click();
  ASSERT_TRUE(pump_until([&] { return host("Broj kopija") == nullptr && form->isEnabled(); }));

  look_at(frame, "uidemo_frame.png");

  // --- the end: the children close on their threads, then the frame
  if (splash_thread) ui::post(ui::ev::CloseWindow, 0, splash_thread);  // if its time is not up yet
  ui::post(ui::ev::CloseWindow, 0, list->thread());
  ui::post(ui::ev::CloseWindow, 0, form->thread());
  ui::post(ui::ev::CloseWindow, 0, frame_thread);
  ASSERT_TRUE(pump_until([&] { return frame_done.load() && front_.hosts().empty(); }, 10000));
  vel::join_thread(frame_thread, 5000);
}

}  // namespace
}  // namespace uidemo
