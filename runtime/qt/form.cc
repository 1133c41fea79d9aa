/*
 * Builds one Qt widget per control of a window's view and turns what the user does into ui::Input
 * messages for that window. widgets_ and controls_ map control ids to widgets and back; states_
 * keeps the last state of every control, including menus, items and tabs, which have no widget of
 * their own. The constructor makes all widgets, stacks them and links prompts, then applies each
 * state and list page; later apply() calls update a widget or create one for a new id and
 * recompute visibility. Signals are blocked while model state is written into widgets, so those
 * writes do not come back as input.
 */
#include "runtime/qt/form.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

#include "runtime/qt/icons.h"
#include "runtime/qt/list_box.h"
#include "runtime/qt/shapes.h"
#include "runtime/qt/units.h"
#include "runtime/ui/events.h"

namespace vel::qt {

using ui::ControlType;

// Without a spec the form keeps its inherited font and palette; a valid background colour also
// turns on filling so the colour shows.
Form::Form(const ui::WindowView& view, QWidget* parent)
    : QWidget(parent), window_(view.id), spec_(view.spec) {
  if (spec_) {
    setFont(font_of(spec_->font, font()));
    if (const QColor bg = color(spec_->background); bg.isValid()) {
      QPalette pal = palette();
      pal.setColor(QPalette::Window, bg);
      setPalette(pal);
      setAutoFillBackground(true);
    }
  }
  // Menus, items and tabs are recorded here because add_widget returns false for them and so never
  // stores their state.
  for (const ui::ControlState& s : view.controls) {
    if (s.type == ControlType::Menu || s.type == ControlType::Item || s.type == ControlType::Tab)
      states_[s.id] = s;
    add_widget(s);
  }
  restack();
  // prompts point at the control after them, so their mnemonics work
  for (size_t i = 0; i + 1 < view.controls.size(); ++i)
    if (view.controls[i].type == ControlType::Prompt)
      if (auto* label = qobject_cast<QLabel*>(widget(view.controls[i].id)))
        label->setBuddy(widget(view.controls[i + 1].id));
  // States are applied only after every widget exists, so a tab always finds its sheet and
  // visibility can follow any parent, whatever the order of the controls.
  for (const ui::ControlState& s : view.controls) apply(s);
  for (const ui::ListPage& p : view.lists) set_page(p);
}

bool Form::is_toolbar_button(int control) const {
  // False when there is no spec.
  return spec_ && std::any_of(spec_->toolbar.begin(), spec_->toolbar.end(),
                              [&](const ui::ControlSpec& t) { return t.id == control; });
}

// Makes and registers the widget of a control; false for what has no widget of its
// own here (menus and items, tabs, the toolbar's buttons).
bool Form::add_widget(const ui::ControlState& s) {
  if (s.type == ControlType::Menu || s.type == ControlType::Item || s.type == ControlType::Tab)
    return false;
  // A second add of the same id returns false instead of making another widget.
  if (is_toolbar_button(s.id) || widgets_.count(s.id)) return false;
  QWidget* w = make(s);
  if (!w) return false;
  widgets_[s.id] = w;
  controls_[w] = s.id;
  states_[s.id] = s;
  connect_input(w, s);
  return true;
}

void Form::remove_control(int control) {
  const ui::ControlState* s = state(control);
  if (s && s->type == ControlType::Tab) {
    if (auto* tabs = qobject_cast<QTabWidget*>(widget(s->parent)))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->property("vel_tab").toInt() == control) {
          // Signals are blocked so the sheet's currentChanged during removal sends no Choose
          // input.
          const QSignalBlocker block(tabs);
          QWidget* page = tabs->widget(i);
          tabs->removeTab(i);
          page->deleteLater();
          break;
        }
  }
  if (QWidget* w = widget(control)) {
    controls_.erase(w);
    widgets_.erase(control);
    // The widget is hidden at once and deleted later, so it is unregistered before the event loop
    // destroys it.
    w->hide();
    w->deleteLater();
  }
  states_.erase(control);
}

int Form::depth(int control) const {
  // Counts parent links up to a limit of 16, which also ends a loop in the links; a control in a
  // group on a sheet has depth 2.
  int d = 0;
  for (const ui::ControlState* s = state(control); s && s->parent && d < 16; s = state(s->parent)) ++d;
  return d;
}

// Containers go behind everything, the outermost lowest; boxes, lines and ellipses
// sit over them and behind the controls (a frame drawn around a control at run time
// stays behind it).
void Form::restack() {
  std::vector<int> containers;
  for (auto& [id, w] : widgets_) {
    const ControlType t = states_[id].type;
    // Shapes are lowered first, so the containers lowered after them end up underneath.
    if (t == ControlType::Box || t == ControlType::Line || t == ControlType::Ellipse) w->lower();
    if (t == ControlType::Group || t == ControlType::Option || t == ControlType::Sheet || t == ControlType::Panel)
      containers.push_back(id);
  }
  // Deepest containers are lowered first and the outermost last, so it ends lowest: with a panel
  // at depth 0 holding a group at depth 1, the group is lowered, then the panel goes below it.
  std::sort(containers.begin(), containers.end(), [&](int a, int b) { return depth(a) > depth(b); });
  for (int id : containers) widgets_[id]->lower();
}

QWidget* Form::make(const ui::ControlState& s) {
  switch (s.type) {
    case ControlType::String: case ControlType::Prompt: return new QLabel(this);
    case ControlType::Image: return new QLabel(this);
    case ControlType::Entry: {
      auto* e = new QLineEdit(this);
      // Password echo comes from the spec entry with the same id.
      if (spec_)
        for (const ui::ControlSpec& c : spec_->controls)
          if (c.id == s.id && c.password) e->setEchoMode(QLineEdit::Password);
      return e;
    }
    case ControlType::Text: return new QPlainTextEdit(this);
    case ControlType::Button: return new QPushButton(this);
    case ControlType::Check: return new QCheckBox(this);
    case ControlType::Radio: {
      auto* r = new QRadioButton(this);
      r->setAutoExclusive(false);  // the model decides which one is on
      return r;
    }
    case ControlType::Group: case ControlType::Option: return new QGroupBox(this);
    case ControlType::List:
      // A list box sends its own input through this callback; connect_input adds no signals for
      // it, and it gets no key filter.
      return new ListBox(s.id, [this](ui::Input in) { send(std::move(in)); }, this);
    case ControlType::DropList: return new QComboBox(this);
    case ControlType::Combo: case ControlType::DropCombo: {
      auto* c = new QComboBox(this);
      c->setEditable(true);
      return c;
    }
    case ControlType::Spin: return new QSpinBox(this);
    case ControlType::Progress: return new QProgressBar(this);
    case ControlType::Sheet: return new QTabWidget(this);
    case ControlType::Box: case ControlType::Line: case ControlType::Ellipse:
      return new ShapeWidget(s.type, this);
    case ControlType::Panel: {
      auto* f = new QFrame(this);
      f->setFrameShape(QFrame::Panel);
      return f;
    }
    case ControlType::Region: return new QWidget(this);
    case ControlType::Ole: {
      // the hosted object draws nothing of its own here: a sunken frame marks its place
      auto* f = new QFrame(this);
      f->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      return f;
    }
    default: return nullptr;
  }
}

void Form::send(ui::Input in) const { ui::send_input(window_, std::move(in)); }

void Form::connect_input(QWidget* w, const ui::ControlState& s) {
  const int id = s.id;
  // Each handler sends one input for control id: Press, Choose with the value in a, or Text
  // converted with cp1250.
  auto press = [this, id] {
    ui::Input in;
    in.kind = ui::Input::Kind::Press;
    in.control = id;
    send(in);
  };
  auto choose = [this, id](int64_t v) {
    ui::Input in;
    in.kind = ui::Input::Kind::Choose;
    in.control = id;
    in.a = v;
    send(in);
  };
  auto text = [this, id](const QString& t) {
    ui::Input in;
    in.kind = ui::Input::Kind::Text;
    in.control = id;
    in.text = cp1250(t);
    send(in);
  };
  if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textEdited, this, text);
  if (auto* b = qobject_cast<QPushButton*>(w)) connect(b, &QPushButton::clicked, this, press);
  if (auto* c = qobject_cast<QCheckBox*>(w)) connect(c, &QCheckBox::clicked, this, press);
  if (auto* r = qobject_cast<QRadioButton*>(w))
    connect(r, &QRadioButton::clicked, this, [r, choose] {
      // Radios are not auto-exclusive, so a click checks this one and sends Choose 0; apply()
      // later sets every radio's checked state from the model.
      r->setChecked(true);
      choose(0);
    });
  if (auto* t = qobject_cast<QPlainTextEdit*>(w))
    connect(t, &QPlainTextEdit::textChanged, this, [t, text] {
      // textChanged also fires on setPlainText; only a modified document counts as a user edit,
      // and apply() clears the flag after writing.
      if (t->document()->isModified()) text(t->toPlainText());
    });
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Choices are 1-based: the first item, index 0, sends 1; apply() and set_page subtract 1
    // again.
    connect(c, &QComboBox::activated, this, [choose](int i) { choose(i + 1); });
    if (c->lineEdit()) connect(c->lineEdit(), &QLineEdit::textEdited, this, text);
  }
  if (auto* sp = qobject_cast<QSpinBox*>(w))
    connect(sp, &QSpinBox::valueChanged, this, [choose](int v) { choose(v); });
  if (auto* tabs = qobject_cast<QTabWidget*>(w))
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, choose](int i) {
      // A tab change sends the id of the tab control stored in the page's vel_tab property, not
      // its index; -1 means no page is left.
      if (i >= 0) choose(tabs->widget(i)->property("vel_tab").toInt());
    });
  if (ui::takes_focus(s.type) && s.type != ControlType::List) {
    w->installEventFilter(this);
    // An editable combo's keys reach its inner line edit, so that widget is filtered too.
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->installEventFilter(this);
  }
}

// Keys the runtime handles itself (alert keys, Enter, Esc, Tab) go to the model;
// the rest stay with the widget.
bool Form::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
  auto* w = qobject_cast<QWidget*>(o);
  while (w && !controls_.count(w)) w = w->parentWidget();
  if (!w) return false;
  const int id = controls_.at(w);
  const ui::ControlState& s = states_.at(id);
  const int code = key_code(static_cast<QKeyEvent*>(e));
  if (!code) return false;
  // Alert keys come from the control's own list or the window's.
  const bool alert = std::count(s.alerts.begin(), s.alerts.end(), code) ||
                     (spec_ && std::count(spec_->alerts.begin(), spec_->alerts.end(), code));
  const bool runtime_key = code == ui::key::Tab || code == ui::key::ShiftTab ||
                           code == ui::key::Esc ||
                           (code == ui::key::Enter && s.type != ControlType::Text);
  if (!alert && !runtime_key) return false;
  ui::Input in;
  in.kind = ui::Input::Kind::Key;
  in.control = id;
  in.a = code;
  send(in);
  // Returning true keeps the key from the widget.
  return true;
}

QWidget* Form::widget(int control) const {
  auto it = widgets_.find(control);
  return it == widgets_.end() ? nullptr : it->second;
}

const ui::ControlState* Form::state(int control) const {
  auto it = states_.find(control);
  return it == states_.end() ? nullptr : &it->second;
}

int Form::control_of(const QWidget* w) const {
  for (; w; w = w->parentWidget()) {
    auto it = controls_.find(w);
    if (it != controls_.end()) return it->second;
    // Returns 0 for the form itself or for a widget with no registered ancestor.
    if (w == this) return 0;
  }
  return 0;
}

void Form::apply_common(QWidget* w, const ui::ControlState& s) {
  QRect r = dlu_rect(s.at);
  // A zero width or height takes the widget's size hint; a line's hint is a square of its line
  // width.
  const QSize hint = s.type == ControlType::Line ? QSize(s.line_width, s.line_width) : w->sizeHint();
  if (r.width() == 0) r.setWidth(hint.width());
  if (r.height() == 0) r.setHeight(hint.height());
  w->setGeometry(r);
  w->setEnabled(s.enabled);
  w->setToolTip(qstr(s.tip));
  w->setFont(font_of(s.font, font()));
  QPalette pal = w->palette();
  const QColor fg = color(s.color), bg = color(s.background);
  // The palette is rebuilt from the form's each time, so a colour cleared in the state falls back
  // to the form's colour.
  pal = QWidget::palette();
  if (fg.isValid()) {
    pal.setColor(QPalette::WindowText, fg);
    pal.setColor(QPalette::Text, fg);
    pal.setColor(QPalette::ButtonText, fg);
  }
  if (bg.isValid()) {
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::Button, bg);
  }
  // Entries and shapes never fill their background from the colour; a list box always fills.
  const bool shape = dynamic_cast<ShapeWidget*>(w) != nullptr;  // draws its own fill
  // a list stays opaque over what is drawn behind it (a focus frame)
  w->setAutoFillBackground((bg.isValid() && s.type != ControlType::Entry && !shape) ||
                           dynamic_cast<ListBox*>(w) != nullptr);
  w->setPalette(pal);
  // the list part of a combo or drop list takes the same colours
  if (auto* cb = qobject_cast<QComboBox*>(w)) cb->view()->setPalette(pal);
}

void Form::apply(const ui::ControlState& s) {
  // An id seen for the first time gets its widget here, and stacking is redone for it.
  if (!states_.count(s.id) && add_widget(s)) restack();
  states_[s.id] = s;
  if (s.type == ControlType::Tab) {
    // a tab is a page of its sheet
    if (auto* tabs = qobject_cast<QTabWidget*>(widget(s.parent))) {
      int index = -1;
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->property("vel_tab").toInt() == s.id) index = i;
      // Signals are blocked so adding or renaming a page sends no Choose input.
      const QSignalBlocker block(tabs);
      if (index < 0) {
        // A missing page is created and tagged with the tab's id, which is how tabs are found
        // again.
        auto* page = new QWidget;
        page->setProperty("vel_tab", s.id);
        index = tabs->addTab(page, qstr(s.text));
      }
      tabs->setTabText(index, qstr(s.text));
      tabs->setTabEnabled(index, s.enabled);
    }
    refresh_visibility();
    return;
  }
  QWidget* w = widget(s.id);
  if (!w) return;
  const QSignalBlocker block(w);
  const QString text = qstr(s.text);
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (s.type == ControlType::Image) {
      if (QFile::exists(text)) l->setPixmap(QPixmap(text).scaled(dlu_rect(s.at).size(), Qt::KeepAspectRatio));
    } else {
      l->setText(text);
      // The picture's first letter, after an optional '@', sets alignment: "@n10.2" gives 'n' and
      // right alignment; an empty picture counts as 's', left.
      const char first = s.picture.empty() ? 's' : static_cast<char>(std::tolower(s.picture[s.picture[0] == '@' ? 1 : 0]));
      l->setAlignment((first == 'n' ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Text is written only when it differs, so the cursor is not reset while the user types.
    if (e->text() != text) e->setText(text);
    e->setReadOnly(s.read_only);
    const char first = s.picture.empty() ? 's' : static_cast<char>(std::tolower(s.picture[s.picture[0] == '@' ? 1 : 0]));
    e->setAlignment(first == 'n' ? Qt::AlignRight : Qt::AlignLeft);
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
    if (t->toPlainText() != text) t->setPlainText(text);
    t->document()->setModified(false);
    t->setReadOnly(s.read_only);
  } else if (auto* b = qobject_cast<QPushButton*>(w)) {
    b->setText(text);
    b->setDefault(s.is_default);
    b->setIcon(s.icon.empty() ? QIcon() : find_icon(s.icon));
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    c->setText(text);
    c->setChecked(s.checked);
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    r->setText(text);
    r->setChecked(s.checked);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
    sp->setRange(s.range_low, s.range_high);
    sp->setSingleStep(std::max(1, s.step));
    sp->setValue(static_cast<int>(s.progress));
  } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
    p->setRange(s.range_low, s.range_high);
    p->setValue(static_cast<int>(s.progress));
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // Editable combos show the state's text; drop lists select selected - 1, so 0 clears the
    // selection.
    if (cb->isEditable() && cb->currentText() != text) cb->setEditText(text);
    else if (!cb->isEditable()) cb->setCurrentIndex(static_cast<int>(s.selected) - 1);
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->property("vel_tab").toInt() == s.selected) tabs->setCurrentIndex(i);
  } else if (auto* shape = dynamic_cast<ShapeWidget*>(w)) {
    shape->set_look(color(s.color), color(s.background), s.line_width);
  }
  apply_common(w, s);
  refresh_visibility();
}

// A control shows when it is visible, its containers are, and the tab it sits on is
// its sheet's current one.
void Form::refresh_visibility() {
  for (auto& [id, w] : widgets_) {
    bool shown = true;
    int cur = id;
    // Walks up at most 16 parents: any invisible one hides the control, and so does a parent tab
    // that is not its sheet's selected tab.
    for (int depth = 0; cur && depth < 16 && shown; ++depth) {
      const ui::ControlState* s = state(cur);
      if (!s) break;
      if (!s->visible) shown = false;
      const ui::ControlState* parent = state(s->parent);
      if (parent && parent->type == ControlType::Tab) {
        const ui::ControlState* sheet = state(parent->parent);
        if (sheet && sheet->selected != parent->id) shown = false;
      }
      cur = s->parent;
    }
    w->setVisible(shown);
  }
}

// Combos get one item per row, the row's trimmed cells joined by two spaces; an editable combo
// keeps the text it had.
void Form::set_page(const ui::ListPage& p) {
  QWidget* w = widget(p.control);
  if (auto* l = dynamic_cast<ListBox*>(w)) {
    l->set_page(p);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const QSignalBlocker block(c);
    const QString edit = c->isEditable() ? c->currentText() : QString();
    c->clear();
    for (const auto& row : p.rows) {
      QStringList cells;
      for (const auto& cell : row) cells << qstr(cell.text).trimmed();
      c->addItem(cells.join("  "));
    }
    if (c->isEditable()) c->setEditText(edit);
    else c->setCurrentIndex(static_cast<int>(p.selected) - 1);
  }
}

void Form::set_focus(int control) {
  // The model's focus is recorded even when the control has no widget or already has focus.
  model_focus_ = control;
  QWidget* w = widget(control);
  if (!w || w->hasFocus()) return;
  // applying_focus_ is true only while the focus change comes from the model.
  applying_focus_ = true;
  // A list box's focus goes to its inner table.
  if (auto* l = dynamic_cast<ListBox*>(w)) l->table()->setFocus(Qt::OtherFocusReason);
  else w->setFocus(Qt::OtherFocusReason);
  applying_focus_ = false;
}

QSize Form::natural_size() const {
  QRect all;
  for (const auto& [id, w] : widgets_) all = all.united(w->geometry());
  // The size covers every widget's geometry plus a margin of 6 dialog units to the right and
  // below.
  return QSize(all.right() + dlu_x(6), all.bottom() + dlu_y(6));
}

}  // namespace vel::qt
