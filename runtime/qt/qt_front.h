// The Qt front: shows the model's windows, dialogs and reports, and sends the user's
// input back. Every ui::Front call arrives on a runtime thread and is queued to the
// Qt thread; nothing of the model is touched from here except through Input.
// Text measuring is the one call answered on the asking thread's behalf at once when
// it comes from the Qt thread itself (a queued call there would wait on itself).
// The front publishes the screen's facts (ui::publish_screen_info) when it is made
// and whenever the screens change.
#pragma once
#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <map>
#include <memory>

#include "runtime/qt/window_host.h"
#include "runtime/ui/front.h"

namespace vel::qt {

class QtFront : public QObject, public ui::Front {
 public:
  QtFront();
  ~QtFront() override;

  void window_opened(ui::WindowView view) override;
  void window_updated(ui::WindowUpdate update) override;
  void window_closed(uint64_t id) override;
  void message_box(ui::MessageBoxRequest request, std::function<void(int)> reply) override;
  void popup(ui::PopupRequest request, std::function<void(int)> reply) override;
  void render_report(std::shared_ptr<const ui::ReportDocument> doc, ui::ReportOutput out,
                     std::function<void(int, std::string)> reply) override;
  void std_action(ui::StdAction action, uint64_t window) override;
  void measure_texts(ui::Font font, std::vector<std::string> texts,
                     std::function<void(std::vector<ui::TextSize>)> reply) override;
  void program_ended(int exit_code) override;

  // Qt thread only: the window with this id (null when not shown), and all of them.
  WindowHost* host(uint64_t id) const;
  std::vector<WindowHost*> hosts() const;
  WindowHost* frame() const { return frame_; }
  // Made on first use (a QPrinter needs the application to exist).
  QPrinter& printer();
  void do_std_action(ui::StdAction action, WindowHost* from);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void open_on_qt(const ui::WindowView& view);
  void close_on_qt(uint64_t id);
  void place(WindowHost* h, const ui::WindowView& view);
  void publish_screen();

  // QPointer: a child window's widgets go with the frame when the frame closes first.
  std::map<uint64_t, QPointer<WindowHost>> hosts_;
  std::map<uint64_t, uint64_t> owners_;  // nested window -> window it disables
  QPointer<WindowHost> frame_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace vel::qt
