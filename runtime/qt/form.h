// The client area of one window: its controls as Qt widgets, placed where the model
// says, showing what the model's control states say, and reporting user input as
// Input for the window's runtime thread.
#pragma once
#include <QWidget>
#include <map>
#include <memory>

#include "runtime/ui/front.h"
#include "runtime/ui/input.h"

namespace vel::qt {

class ListBox;

class Form : public QWidget {
 public:
  Form(const ui::WindowView& view, QWidget* parent);

  uint64_t window() const { return window_; }
  // Shows a control's state; a control the form does not know yet (made at run
  // time) gets its widget first.
  void apply(const ui::ControlState& s);
  // Drops the widget of a control the model removed.
  void remove_control(int control);
  void set_page(const ui::ListPage& p);
  // Puts the focus where the model has it (remembered even when the control has
  // no widget).
  void set_focus(int control);
  int model_focus() const { return model_focus_; }
  QWidget* widget(int control) const;
  const ui::ControlState* state(int control) const;
  // The control a widget shows (0 when none of this form's).
  int control_of(const QWidget* w) const;
  // Sends input to the window's runtime thread.
  void send(ui::Input in) const;
  // True while the form itself moves the focus (the move is the model's, not input).
  bool applying_focus() const { return applying_focus_; }
  QSize natural_size() const;
  // The client size the window asks for; the host sizes itself around it.
  void set_preferred_size(QSize s) { preferred_ = s; updateGeometry(); }
  QSize sizeHint() const override { return preferred_.isValid() ? preferred_ : natural_size(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* make(const ui::ControlState& s);
  bool add_widget(const ui::ControlState& s);
  bool is_toolbar_button(int control) const;
  void connect_input(QWidget* w, const ui::ControlState& s);
  void restack();
  int depth(int control) const;
  void refresh_visibility();
  void apply_common(QWidget* w, const ui::ControlState& s);

  uint64_t window_;
  std::shared_ptr<const ui::WindowSpec> spec_;
  std::map<int, QWidget*> widgets_;
  std::map<const QWidget*, int> controls_;
  std::map<int, ui::ControlState> states_;
  bool applying_focus_ = false;
  int model_focus_ = 0;
  QSize preferred_;
};

}  // namespace vel::qt
