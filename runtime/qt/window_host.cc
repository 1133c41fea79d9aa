/*
 * Builds one window's Qt widgets from the model's view and turns what the user does to them into
 * inputs sent to the model under the window's id. The constructor builds menus, toolbar and status
 * labels, filling `actions_` with every menu and toolbar action by control id, then applies the
 * initial states of those ids; `update()` later sends each changed state to `apply_item` when its
 * id is in `actions_`, else to the Form. Geometry runs both ways: `apply_geometry` records what
 * the model asked in `told_size_`/`told_pos_`, so the move and resize events it causes are not
 * reported back by `report_geometry`. Close requests from the window or its ChildFrame become
 * Close inputs until `model_closed()` has been called.
 */
#include "runtime/qt/window_host.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "runtime/qt/form.h"
#include "runtime/qt/icons.h"
#include "runtime/qt/units.h"

namespace vel::qt {

WindowHost::WindowHost(const ui::WindowView& view, StdActionFn std_action, QWidget* parent)
    : QMainWindow(parent), id_(view.id), thread_(view.thread), spec_(view.spec),
      std_action_(std::move(std_action)) {
  // Closing only hides the host; it is not deleted with it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  form_ = new Form(view, this);
  // The application frame shows the MDI area instead; its Form still exists hidden, so `update()`
  // can pass control states to it as for any window.
  if (spec_->kind == ui::WindowKind::Application) {
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    form_->hide();
  } else {
    setCentralWidget(form_);
  }
  // Menus and toolbar come before the loop below, which only finds controls through the `actions_`
  // entries they make.
  build_menus(spec_->menubar, menuBar());
  if (spec_->menubar.empty()) menuBar()->hide();
  build_toolbar();
  if (!spec_->status_widths.empty()) {
    for (int w : spec_->status_widths) {
      auto* l = new QLabel(this);
      // A positive width is a minimum in dialog units with stretch 0; zero or less gives stretch
      // 1, so that section takes the room left over.
      if (w > 0) l->setMinimumWidth(dlu_x(w));
      statusBar()->addWidget(l, w > 0 ? 0 : 1);
      status_.push_back(l);
    }
  }
  // Only ids with an entry in `actions_` are changed here; `apply_item` returns at once for any
  // other.
  for (const ui::ControlState& s : view.controls)
    if (s.type == ui::ControlType::Item || s.type == ui::ControlType::Menu || actions_.count(s.id))
      apply_item(s);
  set_header(view.caption, view.status);
  if (!spec_->icon.empty()) setWindowIcon(find_icon(spec_->icon));
  apply_menu_style(view.menu_style);
}

// `into` is the menu bar at the top level and a QMenu below it; a separator is dropped when `into`
// is the bar.
void WindowHost::build_menus(const std::vector<ui::MenuSpec>& items, QWidget* into) {
  for (const ui::MenuSpec& m : items) {
    if (m.is_separator()) {
      if (auto* menu = qobject_cast<QMenu*>(into)) menu->addSeparator();
      continue;
    }
    if (!m.items.empty()) {
      QMenu* sub = nullptr;
      if (auto* bar = qobject_cast<QMenuBar*>(into)) sub = bar->addMenu(qstr(m.text));
      else sub = static_cast<QMenu*>(into)->addMenu(qstr(m.text));
      // The submenu's own action goes under its id, so a later state can rename, disable or hide
      // the whole submenu.
      actions_[m.id] = sub->menuAction();
      build_menus(m.items, sub);
      continue;
    }
    // Parented to the host, so the action lives as long as the window.
    QAction* a = new QAction(qstr(m.text), this);
    if (!m.icon.empty()) a->setIcon(find_icon(m.icon));
    a->setStatusTip(qstr(m.tip));
    a->setToolTip(qstr(m.tip));
    connect_press(a, m.id, m.action);
    into->addAction(a);
    actions_[m.id] = a;
  }
}

// A menu item or toolbar button: a standard action runs here, anything else is a
// press of its control for the window's thread.
void WindowHost::connect_press(QAction* a, int id, ui::StdAction action) {
  connect(a, &QAction::triggered, this, [this, id, action] {
    // Standard actions other than Close are carried out locally through `std_action_`; None and
    // Close become a Press of the control, so the model decides, for example, whether the window
    // closes.
    if (action != ui::StdAction::None && action != ui::StdAction::Close) {
      std_action_(action, this);
      return;
    }
    ui::Input in;
    in.kind = ui::Input::Kind::Press;
    in.control = id;
    ui::send_input(id_, in);
  });
}

void WindowHost::build_toolbar() {
  if (spec_->toolbar.empty()) return;
  QToolBar* bar = addToolBar("toolbar");
  bar->setMovable(false);
  // a button with an icon shows the icon alone (its text is the tip's stand-in),
  // one without shows its text
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ui::ControlSpec& c : spec_->toolbar) {
    QAction* a = bar->addAction(qstr(c.text));
    // With no icon the action's icon is null, and the button is switched to show its text instead.
    const QIcon icon = c.icon.empty() ? QIcon() : find_icon(c.icon);
    a->setIcon(icon);
    if (icon.isNull())
      if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An empty tip falls back to the button text.
    a->setToolTip(qstr(c.tip.empty() ? c.text : c.tip));
    connect_press(a, c.id, c.action);
    actions_[c.id] = a;
  }
}

void WindowHost::apply_item(const ui::ControlState& s) {
  auto it = actions_.find(s.id);
  if (it == actions_.end()) return;
  QAction* a = it->second;
  a->setText(qstr(s.text));
  a->setEnabled(s.enabled);
  a->setVisible(s.visible);
  // Once checkable an action stays so: a first state with `checked` true makes it checkable; a
  // later `checked` false then unchecks it rather than being ignored.
  if (s.checked || a->isCheckable()) {
    a->setCheckable(true);
    a->setChecked(s.checked);
  }
}

void WindowHost::set_header(const std::string& caption, const std::vector<std::string>& status) {
  setWindowTitle(qstr(caption));
  // Inside the MDI area the frame around the host shows the title, so it gets the caption too.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(qstr(caption));
  // Texts and labels are paired by index up to the shorter list; extra texts are dropped and extra
  // labels keep their text.
  for (size_t i = 0; i < status.size() && i < status_.size(); ++i) status_[i]->setText(qstr(status[i]));
}

// The program moved or sized the window: its place and its client area's size.
void WindowHost::apply_geometry(const ui::Rect& at) {
  // A child window is moved and sized through its MDI frame, not the host inside it.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QWidget* outer = sub ? static_cast<QWidget*>(sub) : this;
  const QSize client = centralWidget()->size();
  // A width or height of zero or less keeps the client's current size in that direction.
  const QSize want(at.w > 0 ? dlu_x(at.w) : client.width(), at.h > 0 ? dlu_y(at.h) : client.height());
  // what the program asks for is no news to it: told before the move and resize
  // events come (they may come at once)
  told_size_ = QSize(px_to_dlu_x(want.width()), px_to_dlu_y(want.height()));
  // The position goes through pixels and back, so it rounds the same way as the position
  // `report_geometry` later computes from the moved widget's pixels.
  told_pos_ = QPoint(px_to_dlu_x(dlu_x(at.x)), px_to_dlu_y(dlu_y(at.y)));
  applying_geometry_ = true;  // the steps between are not reported either
  if (want != client) {
    form_->set_preferred_size(want);
    // The outer widget grows by the client's difference, keeping frame, menu and toolbar sizes:
    // client 400x300, want 500x300, outer 420x360 becomes 520x360.
    outer->resize(outer->size() + (want - client));
  }
  outer->move(dlu_x(at.x), dlu_y(at.y));
  applying_geometry_ = false;
}

// The menu bar's colours; the menus opened from it take them over.
void WindowHost::apply_menu_style(const ui::MenuStyle& m) {
  // Without a menu bar there is nothing to style.
  if (spec_->menubar.empty()) return;
  if (m.is_default()) {
    menuBar()->setStyleSheet({});
    return;
  }
  // Each colour becomes its "#rrggbb" name for the style sheet.
  auto c = [](int32_t v) { return color(v).name(); };
  QString css;
  if (m.bar != ui::kNoColor || m.text != ui::kNoColor) {
    css += "QMenuBar {";
    if (m.bar != ui::kNoColor) css += " background-color: " + c(m.bar) + ";";
    if (m.text != ui::kNoColor) css += " color: " + c(m.text) + ";";
    css += " }\n";
  }
  // Hovered bar items take `hot_item`, pressed ones `selected_item`.
  if (m.hot_item != ui::kNoColor) css += "QMenuBar::item:selected { background-color: " + c(m.hot_item) + "; }\n";
  if (m.selected_item != ui::kNoColor) css += "QMenuBar::item:pressed { background-color: " + c(m.selected_item) + "; }\n";
  // The text colour is set on the opened menus as well as on the bar.
  if (m.text != ui::kNoColor) css += "QMenu { color: " + c(m.text) + "; }\n";
  if (m.selection_bar != ui::kNoColor || m.selection_border != ui::kNoColor) {
    css += "QMenu::item:selected {";
    if (m.selection_bar != ui::kNoColor) css += " background-color: " + c(m.selection_bar) + ";";
    if (m.selection_border != ui::kNoColor) css += " border: 1px solid " + c(m.selection_border) + ";";
    if (m.text != ui::kNoColor) css += " color: " + c(m.text) + ";";
    css += " }\n";
  }
  menuBar()->setStyleSheet(css);
}

void WindowHost::update(const ui::WindowUpdate& u) {
  // Removals come first, before any states are applied; focus is set last, after the controls it
  // may land on have their new states.
  for (int id : u.destroyed) form_->remove_control(id);
  if (u.header_changed) set_header(u.caption, u.status);
  if (u.geometry_changed) apply_geometry(u.at);
  if (u.menu_style_changed) apply_menu_style(u.menu_style);
  for (const ui::ControlState& s : u.controls) {
    if (actions_.count(s.id)) apply_item(s);
    else form_->apply(s);
  }
  for (const ui::ListPage& p : u.lists) form_->set_page(p);
  if (u.focus_changed) form_->set_focus(u.focus);
}

void WindowHost::request_close() {
  ui::Input in;
  in.kind = ui::Input::Kind::Close;
  ui::send_input(id_, in);
}

// Unless the model has closed the window, the close is refused and passed to the model as a Close
// input.
void WindowHost::closeEvent(QCloseEvent* e) {
  if (model_closed_) {
    e->accept();
    return;
  }
  e->ignore();
  request_close();
}

void WindowHost::report_geometry(QPoint pos) {
  // Nothing is reported while hidden, after the model closed the window, or between the steps of
  // `apply_geometry`.
  if (!isVisible() || model_closed_ || applying_geometry_) return;
  const QWidget* client = centralWidget();
  // The size reported is the client area's (the central widget), in dialog units, not the outer
  // frame's.
  const QSize size(px_to_dlu_x(client->width()), px_to_dlu_y(client->height()));
  if (size != told_size_) {
    const bool first = !told_size_.isValid();
    told_size_ = size;
    if (!first) {  // the first size is the one the model asked for
      ui::Input in;
      in.kind = ui::Input::Kind::Size;
      in.a = size.width();
      in.b = size.height();
      ui::send_input(id_, in);
    }
  }
  const QPoint at(px_to_dlu_x(pos.x()), px_to_dlu_y(pos.y()));
  if (at != told_pos_) {
    // `told_pos_` starts at (-1, -1); the first position seen is only recorded, like the first
    // size.
    const bool first = told_pos_ == QPoint(-1, -1);
    told_pos_ = at;
    if (!first) {
      ui::Input in;
      in.kind = ui::Input::Kind::Move;
      in.a = at.x();
      in.b = at.y();
      ui::send_input(id_, in);
    }
  }
}

void WindowHost::report_active(bool active) {
  // `told_active_` starts at -1, matching neither 0 nor 1, so the first report is always sent.
  if (model_closed_ || told_active_ == int(active)) return;
  told_active_ = active;
  ui::Input in;
  in.kind = ui::Input::Kind::Activate;
  in.a = active ? 1 : 0;
  ui::send_input(id_, in);
}

void WindowHost::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Inside the MDI area the host sits at a fixed spot in its frame, so the frame's position is the
  // one reported.
  report_geometry(sub ? sub->pos() : pos());
}

void WindowHost::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  // A child window's moves are reported by its ChildFrame, whose position is the one that changes.
  if (isWindow()) report_geometry(pos());
}

void WindowHost::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // Activation is reported only for top-level windows.
  if (e->type() == QEvent::ActivationChange && isWindow()) report_active(isActiveWindow());
}

void ChildFrame::moveEvent(QMoveEvent* e) {
  QMdiSubWindow::moveEvent(e);
  host_->report_geometry(pos());
}

ChildFrame::ChildFrame(WindowHost* host) : host_(host) {
  setWidget(host);
  // Like the host, the frame is hidden, not deleted, when it closes.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

// Same rule as `WindowHost::closeEvent`: only a close the model already made gets through.
void ChildFrame::closeEvent(QCloseEvent* e) {
  if (host_->is_model_closed()) {
    e->accept();
    return;
  }
  e->ignore();
  host_->request_close();
}

}  // namespace vel::qt
