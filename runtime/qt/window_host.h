// One window on the screen: a main window with the model's menu bar, toolbar and
// status bar around its Form (or, for the application frame, around the MDI area
// that holds the child windows).
#pragma once
#include <QMainWindow>
#include <QMdiSubWindow>
#include <functional>
#include <map>

#include "runtime/ui/front.h"

class QMdiArea;
class QLabel;

namespace vel::qt {

class Form;

class WindowHost : public QMainWindow {
 public:
  using StdActionFn = std::function<void(ui::StdAction, WindowHost*)>;
  WindowHost(const ui::WindowView& view, StdActionFn std_action, QWidget* parent = nullptr);

  uint64_t id() const { return id_; }
  int thread() const { return thread_; }
  Form* form() const { return form_; }
  QMdiArea* mdi() const { return mdi_; }
  const ui::WindowSpec& spec() const { return *spec_; }
  void update(const ui::WindowUpdate& u);
  // The model closed the window: let the close through.
  void model_closed() { model_closed_ = true; }
  bool is_model_closed() const { return model_closed_; }
  // The user asked to close: tell the model, which decides.
  void request_close();
  // Tell the model of the window's place and size (dialog units) and of its being
  // the active window; each only when it changed since last told.
  void report_geometry(QPoint pos);
  void report_active(bool active);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void build_menus(const std::vector<ui::MenuSpec>& items, QWidget* into);
  void build_toolbar();
  void connect_press(QAction* a, int id, ui::StdAction action);
  void apply_item(const ui::ControlState& s);
  void set_header(const std::string& caption, const std::vector<std::string>& status);
  void apply_geometry(const ui::Rect& at);
  void apply_menu_style(const ui::MenuStyle& style);

  uint64_t id_;
  int thread_;
  std::shared_ptr<const ui::WindowSpec> spec_;
  StdActionFn std_action_;
  Form* form_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  std::map<int, QAction*> actions_;
  std::vector<QLabel*> status_;
  bool model_closed_ = false;
  QSize told_size_;
  QPoint told_pos_{-1, -1};
  int told_active_ = -1;
  bool applying_geometry_ = false;
};

// The frame around a child window inside the MDI area; its close box asks the model.
class ChildFrame : public QMdiSubWindow {
 public:
  explicit ChildFrame(WindowHost* host);
  WindowHost* host() const { return host_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  WindowHost* host_;
};

}  // namespace vel::qt
