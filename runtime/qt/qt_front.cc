/*
 * Implements the front end on the Qt side. Most calls from the model are queued onto the Qt thread
 * with on_qt, and their replies go back through the supplied callbacks from there. Open windows
 * are kept in hosts_ by id. The first shown Application window becomes frame_, whose MDI area
 * holds MdiChild windows and tracks which one is active. owners_ records the window each nested
 * window disabled, so closing the nested one re-enables it. An application-wide event filter keeps
 * focus moves Qt makes on its own in line with the model's focus.
 */
#include "runtime/qt/qt_front.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QFontMetrics>
#include <QInputDevice>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <string_view>
#include <unordered_map>

#include "runtime/core/error.h"
#include "runtime/qt/form.h"
#include "runtime/qt/icons.h"
#include "runtime/qt/report_render.h"
#include "runtime/qt/units.h"
#include "runtime/qt/window_host.h"

namespace vel::qt {
namespace {

// Runs fn on the Qt thread.
template <class F>
void on_qt(QObject* o, F&& fn) {
  // With QueuedConnection, fn runs later from o's event loop even when called on the Qt thread
  // itself, so the caller never waits.
  QMetaObject::invokeMethod(o, std::forward<F>(fn), Qt::QueuedConnection);
}

QMessageBox::Icon qt_icon(ui::Icon i) {
  switch (i) {
    case ui::Icon::Information: case ui::Icon::Asterisk: return QMessageBox::Information;
    case ui::Icon::Exclamation: return QMessageBox::Warning;
    case ui::Icon::Question: return QMessageBox::Question;
    case ui::Icon::Hand: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

// bit is a ui::button flag, which is also the reply when that button is clicked.
struct StdButton {
  int bit;
  const char* text;
  QMessageBox::ButtonRole role;
};
// Buttons are added in this order; QMessageBox arranges them by role.
constexpr StdButton kButtons[] = {
    {ui::button::Ok, "&OK", QMessageBox::AcceptRole},
    {ui::button::Yes, "&Yes", QMessageBox::YesRole},
    {ui::button::No, "&No", QMessageBox::NoRole},
    {ui::button::Abort, "&Abort", QMessageBox::RejectRole},
    {ui::button::Retry, "&Retry", QMessageBox::AcceptRole},
    {ui::button::Ignore, "&Ignore", QMessageBox::AcceptRole},
    {ui::button::Cancel, "&Cancel", QMessageBox::RejectRole},
    {ui::button::Help, "&Help", QMessageBox::HelpRole},
};

// chosen receives the number of the item triggered (whichever way it was).
void add_items(QMenu* menu, const std::vector<ui::PopupItem>& items, int* chosen) {
  // A non-separator item numbered 0 is a submenu and is filled recursively.
  for (const ui::PopupItem& it : items) {
    if (it.separator) {
      menu->addSeparator();
    } else if (it.number == 0) {
      QMenu* sub = menu->addMenu(qstr(it.text));
      if (!it.icon.empty()) sub->setIcon(find_icon(it.icon));
      sub->setEnabled(!it.disabled);
      add_items(sub, it.items, chosen);
    } else {
      QAction* a = menu->addAction(qstr(it.text));
      if (!it.icon.empty()) a->setIcon(find_icon(it.icon));
      a->setData(it.number);
      a->setEnabled(!it.disabled);
      const int number = it.number;
      // The menu is the connection's context, so the lambda goes with the menu and never writes
      // chosen after popup's local is gone.
      QObject::connect(a, &QAction::triggered, menu, [chosen, number] { *chosen = number; });
      if (it.checked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
  }
}

// Packs the colour as 0x00BBGGRR: pure red gives 255, pure blue gives 16711680.
int32_t windows_color(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// The size of one text, Windows-1250, in a font's metrics, in dialog units.
ui::TextSize text_size(const QFontMetrics& fm, const std::string& text) {
  // Dropping CR makes CRLF and LF break lines alike. The height is one font height plus one line
  // spacing per extra line, e.g. three lines give height + 2 × lineSpacing, rounded up to dialog
  // units.
  const QStringList lines = qstr(text).remove('\r').split('\n');
  int widest = 0;
  for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
  const int height = fm.height() + static_cast<int>(lines.size() - 1) * fm.lineSpacing();
  return {px_to_dlu_x_up(widest), px_to_dlu_y_up(height)};
}

}  // namespace

QtFront::QtFront() {
  // Publishes once now, then again whenever a screen's work area changes, a screen is added or the
  // primary screen changes.
  publish_screen();
  auto watch = [this](QScreen* s) {
    QObject::connect(s, &QScreen::availableGeometryChanged, this, [this] { publish_screen(); });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  // watch is captured by value, so screens added later are watched as well.
  QObject::connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* s) {
    watch(s);
    publish_screen();
  });
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { publish_screen(); });
  // Filtering qApp sees FocusIn for every widget of every window.
  qApp->installEventFilter(this);
}

// The focus entering a control of a window. The user's moves (a click, a mnemonic)
// go to the model, which decides; the focus Qt puts back by itself when a window
// becomes active again or a menu closes is put where the model has it instead.
bool QtFront::eventFilter(QObject* o, QEvent* e) {
  // The filter never consumes an event; it only watches and corrects.
  if (e->type() != QEvent::FocusIn || !o->isWidgetType()) return false;
  auto* now = static_cast<QWidget*>(o);
  Form* form = nullptr;
  // Walks up to the nearest Form, so focus entering an inner widget (such as a list box's table)
  // still counts for its form.
  for (QWidget* w = now; w && !form; w = w->parentWidget()) form = dynamic_cast<Form*>(w);
  if (!form || form->applying_focus()) return false;
  const int control = form->control_of(now);
  // Focus already where the model has it, or on no control, needs nothing; this also keeps the
  // model's own moves from echoing back.
  if (!control || control == form->model_focus()) return false;
  switch (static_cast<QFocusEvent*>(e)->reason()) {
    case Qt::MouseFocusReason: case Qt::TabFocusReason: case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: {
      ui::Input in;
      in.kind = ui::Input::Kind::Focus;
      in.control = control;
      form->send(in);
      break;
    }
    default: {
      QPointer<Form> f(form);
      // The zero timer lets Qt finish its own focus change before it is undone. QPointer skips the
      // call if the form was deleted meanwhile.
      QTimer::singleShot(0, form, [f] {
        if (f) f->set_focus(f->model_focus());
      });
      break;
    }
  }
  return false;
}

QtFront::~QtFront() { ui::reset_screen_info(); }

// What the model may want to know of the screen: its work area, touch input, and
// the colours the desktop draws with (the nearest of the palette to each of the
// Windows system colours the program asks for).
void QtFront::publish_screen() {
  ui::ScreenInfo info;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    info.desktop = {px_to_dlu_x(a.x()), px_to_dlu_y(a.y()), px_to_dlu_x(a.width()), px_to_dlu_y(a.height())};
  }
  // max_touches becomes the largest point count of any touch screen; with none it keeps its
  // default.
  for (const QInputDevice* d : QInputDevice::devices())
    if (d->type() == QInputDevice::DeviceType::TouchScreen)
      info.max_touches = std::max(info.max_touches, static_cast<const QPointingDevice*>(d)->maximumPoints());
  const QPalette pal = QApplication::palette();
  namespace sc = ui::syscolor;
  // The palette roles chosen for each system colour are approximations; several system colours
  // share one role.
  info.colors[sc::ActiveCaption] = windows_color(pal.color(QPalette::Highlight));
  info.colors[sc::Menu] = info.colors[sc::MenuBar] = info.colors[sc::ButtonFace] =
      windows_color(pal.color(QPalette::Window));
  info.colors[sc::Window] = windows_color(pal.color(QPalette::Base));
  info.colors[sc::MenuText] = windows_color(pal.color(QPalette::WindowText));
  info.colors[sc::WindowText] = windows_color(pal.color(QPalette::Text));
  info.colors[sc::Highlight] = info.colors[sc::MenuHighlight] = windows_color(pal.color(QPalette::Highlight));
  info.colors[sc::HighlightText] = windows_color(pal.color(QPalette::HighlightedText));
  info.colors[sc::GrayText] = windows_color(pal.color(QPalette::Disabled, QPalette::Text));
  ui::publish_screen_info(info);
}

void QtFront::measure_texts(ui::Font font, std::vector<std::string> texts,
                            std::function<void(std::vector<ui::TextSize>)> reply) {
  auto work = [font = std::move(font), texts = std::move(texts), reply = std::move(reply)] {
    // The reply is always called on the Qt thread. When already on it, the work runs before
    // measure_texts returns.
    const QFontMetrics fm(font_of(font, QApplication::font()));
    std::vector<ui::TextSize> out;
    out.reserve(texts.size());
    // a column's values repeat (dates, places, amounts): each is measured once
    std::unordered_map<std::string_view, ui::TextSize> seen;
    for (const std::string& t : texts) {
      auto [it, fresh] = seen.try_emplace(t);
      if (fresh) it->second = text_size(fm, t);
      out.push_back(it->second);
    }
    reply(std::move(out));
  };
  if (QThread::currentThread() == thread()) work();
  else on_qt(this, std::move(work));
}

QPrinter& QtFront::printer() {
  // Created on first use and kept, so the print dialog, page setup and preview all share one
  // printer and its settings.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

WindowHost* QtFront::host(uint64_t id) const {
  auto it = hosts_.find(id);
  return it == hosts_.end() ? nullptr : it->second;
}

std::vector<WindowHost*> QtFront::hosts() const {
  std::vector<WindowHost*> v;
  for (const auto& [id, h] : hosts_)
    if (h) v.push_back(h);
  return v;
}

void QtFront::window_opened(ui::WindowView view) {
  on_qt(this, [this, v = std::move(view)] { open_on_qt(v); });
}

void QtFront::place(WindowHost* h, const ui::WindowView& v) {
  const ui::WindowSpec& s = *v.spec;
  // Uses the requested size when both w and h are positive, else the form's natural size.
  // Application windows without a requested width get 1000×700 px.
  QSize client = v.at.w > 0 && v.at.h > 0 ? QSize(dlu_x(v.at.w), dlu_y(v.at.h)) : h->form()->natural_size();
  if (s.kind == ui::WindowKind::Application && !(v.at.w > 0)) client = QSize(1000, 700);
  h->form()->set_preferred_size(client);
  // For a host with an MDI area, the temporary minimum makes adjustSize grow the host around the
  // client size; resetting it lets the user shrink the window later.
  if (h->mdi()) h->mdi()->setMinimumSize(client), h->adjustSize(), h->mdi()->setMinimumSize(0, 0);
  else h->adjustSize();
  // A position counts only when x or y is positive, so (0, 0) means none was given.
  if (v.at.x > 0 || v.at.y > 0) h->move(dlu_x(v.at.x), dlu_y(v.at.y));
}

void QtFront::open_on_qt(const ui::WindowView& v) {
  const ui::WindowSpec& s = *v.spec;
  if (s.hidden) return;  // a working window: nothing to show, its updates go nowhere
  // WindowHost's own standard actions run here with itself as the source window.
  auto* h = new WindowHost(v, [this](ui::StdAction a, WindowHost* from) { do_std_action(a, from); });
  hosts_[v.id] = h;
  // Only the first Application window becomes frame_; a later one is shown as an ordinary
  // top-level window.
  if (s.kind == ui::WindowKind::Application && !frame_) {
    frame_ = h;
    // sub is null when no child is active, which clears the active window.
    QObject::connect(h->mdi(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
      auto* child = sub ? dynamic_cast<ChildFrame*>(sub) : nullptr;
      // the child that was active loses the focus, the new one gains it
      if (WindowHost* old = host(ui::active_window())) old->report_active(false);
      if (child) {
        ui::set_active_window(child->host()->id(), child->host()->thread());
        child->host()->report_active(true);
      } else {
        ui::set_active_window(0, 0);
      }
    });
  }
  // An MdiChild opened with no frame is shown as a top-level window instead.
  if (s.kind == ui::WindowKind::MdiChild && frame_) {
    place(h, v);
    const QSize inner = h->size();
    auto* sub = new ChildFrame(h);
    frame_->mdi()->addSubWindow(sub);
    sub->show();
    sub->adjustSize();
    (void)inner;
    if (v.at.x > 0 || v.at.y > 0) sub->move(dlu_x(v.at.x), dlu_y(v.at.y));
    // The new child is marked active at once.
    ui::set_active_window(v.id, v.thread);
  } else {
    place(h, v);
    if (s.modal) h->setWindowModality(Qt::ApplicationModal);
    // Window flags are set before show, which applies them.
    if (s.frameless) h->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Plain windows without a position are centred over the frame or, with no frame, over the
    // primary screen's work area.
    if (!(v.at.x > 0 || v.at.y > 0) && s.kind == ui::WindowKind::Plain) {
      QWidget* over = frame_.data();
      const QRect area = over ? over->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
      h->move(area.center() - QPoint(h->width() / 2, h->height() / 2));
    }
    h->show();
  }
  // A window nested on the thread of another: the outer one takes no input meanwhile.
  if (v.owner) {
    owners_[v.id] = v.owner;
    // The owner stays disabled until close_on_qt handles this window.
    if (WindowHost* o = host(v.owner)) o->setEnabled(false);
  }
  h->activateWindow();
  // Focus is set after activation so it lands in the active window.
  h->form()->set_focus(v.focus);
}

void QtFront::window_updated(ui::WindowUpdate update) {
  on_qt(this, [this, u = std::move(update)] {
    // Updates for unknown ids, such as hidden or already closed windows, are dropped.
    if (WindowHost* h = host(u.id)) h->update(u);
  });
}

void QtFront::window_closed(uint64_t id) {
  on_qt(this, [this, id] { close_on_qt(id); });
}

void QtFront::close_on_qt(uint64_t id) {
  WindowHost* h = host(id);
  // Removing the entry first means host() no longer finds this window during teardown. Hidden
  // windows never had a host, so only their owners_ entry is dropped.
  hosts_.erase(id);
  if (!h) {
    owners_.erase(id);
    return;
  }
  h->model_closed();
  // The owner regains input and is activated.
  if (auto it = owners_.find(id); it != owners_.end()) {
    if (WindowHost* o = host(it->second)) {
      o->setEnabled(true);
      o->activateWindow();
    }
    owners_.erase(it);
  }
  // Once the frame closes, later MDI children open as top-level windows.
  if (h == frame_) frame_ = nullptr;
  if (ui::active_window() == id) ui::set_active_window(0, 0);
  // An MDI child's host lives inside its ChildFrame, so the frame is closed and deleted instead.
  // deleteLater defers the deletion to the event loop.
  if (auto* sub = dynamic_cast<ChildFrame*>(h->parentWidget())) {
    sub->close();
    sub->deleteLater();
  } else {
    h->close();
    h->deleteLater();
  }
}

void QtFront::message_box(ui::MessageBoxRequest r, std::function<void(int)> reply) {
  on_qt(this, [this, r = std::move(r), reply = std::move(reply)] {
    // exec below runs a nested event loop on the Qt thread until the box closes.
    QMessageBox box(frame_.data());
    box.setIcon(qt_icon(r.icon));
    box.setWindowTitle(r.caption.empty() ? QGuiApplication::applicationDisplayName() : qstr(r.caption));
    QString text;
    for (const std::string& line : r.lines()) text += (text.isEmpty() ? "" : "\n") + qstr(line);
    box.setText(text);
    std::map<QAbstractButton*, int> answers;
    // With custom texts the answer is the 1-based button index, and default_button is read as such
    // an index. Otherwise the answer is the button's flag.
    if (!r.texts.empty()) {
      for (size_t i = 0; i < r.texts.size(); ++i) {
        QPushButton* b = box.addButton(qstr(r.texts[i]), QMessageBox::ActionRole);
        answers[b] = static_cast<int>(i + 1);
        if (static_cast<int>(i + 1) == r.default_button) box.setDefaultButton(b);
      }
    } else {
      for (const StdButton& sb : kButtons) {
        if (!(r.buttons & sb.bit)) continue;
        QPushButton* b = box.addButton(sb.text, sb.role);
        answers[b] = sb.bit;
        if (sb.bit == r.default_button) box.setDefaultButton(b);
        if (sb.bit == ui::button::Cancel) box.setEscapeButton(b);
      }
    }
    box.exec();
    auto it = answers.find(box.clickedButton());
    int answer = it != answers.end() ? it->second : 0;
    // When the clicked button is not one of the answers, the standard set falls back to Cancel if
    // offered, else to default_button; custom texts give 0. For example, Yes|No with default Yes
    // gives Yes.
    if (!answer) answer = r.texts.empty() ? ((r.buttons & ui::button::Cancel) ? ui::button::Cancel : r.default_button) : 0;
    reply(answer);
  });
}

void QtFront::popup(ui::PopupRequest r, std::function<void(int)> reply) {
  on_qt(this, [r = std::move(r), reply = std::move(reply)] {
    QMenu menu;
    int chosen = 0;
    add_items(&menu, r.menu.items, &chosen);
    // A negative x or y places the menu at the cursor.
    const QPoint at = r.x >= 0 && r.y >= 0 ? QPoint(r.x, r.y) : QCursor::pos();
    // A dismissed menu returns null and chosen stays 0.
    if (QAction* a = menu.exec(at)) chosen = a->data().toInt();
    reply(chosen);
  });
}

void QtFront::render_report(std::shared_ptr<const ui::ReportDocument> doc, ui::ReportOutput out,
                            std::function<void(int, std::string)> reply) {
  // Replies with 0 on success or when the print dialog is cancelled, and kDriverError with the
  // converted message on failure; preview always replies 0.
  on_qt(this, [this, doc = std::move(doc), out = std::move(out), reply = std::move(reply)] {
    QString err;
    bool ok = true;
    switch (out.target) {
      case ui::ReportOutput::Target::Pdf:
        ok = write_pdf(*doc, QString::fromStdString(out.path), &err);
        break;
      case ui::ReportOutput::Target::Printer: {
        QPrintDialog dlg(&printer(), frame_.data());
        if (dlg.exec() != QDialog::Accepted) {
          reply(0, {});
          return;
        }
        ok = print_document(*doc, printer(), &err);
        break;
      }
      case ui::ReportOutput::Target::Preview:
        preview(*doc, printer(), frame_.data());
        break;
    }
    reply(ok ? 0 : kDriverError, cp1250(err));
  });
}

void QtFront::std_action(ui::StdAction action, uint64_t window) {
  on_qt(this, [this, action, window] { do_std_action(action, host(window)); });
}

void QtFront::do_std_action(ui::StdAction action, WindowHost* from) {
  // Cut, Copy and Paste act only on a focused QLineEdit or QPlainTextEdit; other widgets ignore
  // them.
  QWidget* focus = QApplication::focusWidget();
  auto* line = qobject_cast<QLineEdit*>(focus);
  auto* text = qobject_cast<QPlainTextEdit*>(focus);
  switch (action) {
    case ui::StdAction::PrintSetup: {
      QPageSetupDialog dlg(&printer(), frame_.data());
      dlg.exec();
      break;
    }
    case ui::StdAction::Cut: if (line) line->cut(); if (text) text->cut(); break;
    case ui::StdAction::Copy: if (line) line->copy(); if (text) text->copy(); break;
    case ui::StdAction::Paste: if (line) line->paste(); if (text) text->paste(); break;
    case ui::StdAction::Tile: if (frame_) frame_->mdi()->tileSubWindows(); break;
    case ui::StdAction::Cascade: if (frame_) frame_->mdi()->cascadeSubWindows(); break;
    // Minimized children are lined up left to right along the bottom of the MDI viewport, in
    // subWindowList order.
    case ui::StdAction::ArrangeIcons:
      if (frame_) {
        int x = 0;
        const int bottom = frame_->mdi()->viewport()->height();
        for (QMdiSubWindow* s : frame_->mdi()->subWindowList())
          if (s->isMinimized()) {
            s->move(x, bottom - s->height());
            x += s->width();
          }
      }
      break;
    // Closing goes through the host's request_close, so the model decides; an unknown window id
    // does nothing.
    case ui::StdAction::Close: if (from) from->request_close(); break;
    case ui::StdAction::Help:
      QMessageBox::information(frame_.data(), "Help", "Help is not available in this version.");
      break;
    case ui::StdAction::None: break;
  }
}

void QtFront::program_ended(int exit_code) {
  // Queued like the rest, so the quit runs only after every call queued before it.
  on_qt(this, [] { QApplication::quit(); });
}

}  // namespace vel::qt
