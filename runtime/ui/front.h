// The screen's side of the window runtime.
//
// The model (Window, dialogs, reports) runs on runtime threads and never draws. It
// tells the front what changed through this interface, always from a runtime thread
// and always with copies, so the front may queue them to its own thread and return.
// The front turns user input into Input messages (input.h) for the window's thread.
//
// Without a front (tests, batch runs) the model runs alone: windows work the same,
// message boxes and pop-up menus are answered by the headless answerer, and reports
// cannot be rendered (render_report returns an error).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/control_state.h"
#include "runtime/ui/list_model.h"
#include "runtime/ui/metrics.h"
#include "runtime/ui/popup.h"
#include "runtime/ui/report_page.h"
#include "runtime/ui/window_spec.h"

namespace vel::ui {

// A window as the front first sees it. The spec has every field number filled in.
struct WindowView {
  uint64_t id = 0;
  int thread = 0;
  uint64_t owner = 0;  // the window it is nested in on the same thread (0: none);
                       // input to the owner is ignored until this one closes
  std::shared_ptr<const WindowSpec> spec;
  std::string caption;
  Rect at;
  std::vector<std::string> status;
  int focus = 0;
  MenuStyle menu_style;
  std::vector<ControlState> controls;  // every control, toolbar button and menu item
  std::vector<ListPage> lists;
};

// What changed since the last view or update. The front applies it in this order:
// destroyed controls go, then the header, then the controls (an id it does not know
// is a control created at run time: it makes a widget for it), then the list pages,
// then the focus.
struct WindowUpdate {
  uint64_t id = 0;
  bool header_changed = false;  // caption, at, status below are meaningful
  std::string caption;
  Rect at;
  std::vector<std::string> status;
  // The program moved or sized the window (at is where it wants it). Not set for
  // moves and sizes the user made, which the front reported itself.
  bool geometry_changed = false;
  bool menu_style_changed = false;
  MenuStyle menu_style;
  bool focus_changed = false;
  int focus = 0;
  std::vector<int> destroyed;  // controls removed at run time
  std::vector<ControlState> controls;
  std::vector<ListPage> lists;
};

enum class Icon : uint8_t { None, Information, Exclamation, Question, Hand, Asterisk };

// Standard message-box buttons; a box with standard buttons answers with one of them.
namespace button {
constexpr int Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64,
              Help = 128;
}

struct MessageBoxRequest {
  int thread = 0;
  std::string caption;  // Windows-1250
  std::string text;     // Windows-1250; "|" starts a new line
  Icon icon = Icon::None;
  int buttons = button::Ok;          // used when texts is empty
  std::vector<std::string> texts;    // own button texts; the answer is 1-based index
  int default_button = 0;            // a button bit, or an index into texts; 0: the first
  // The lines of the text ("|" split).
  std::vector<std::string> lines() const;
};

struct PopupRequest {
  int thread = 0;
  PopupMenu menu;
  int x = -1, y = -1;  // screen position in pixels; -1: at the mouse
};

class Front {
 public:
  virtual ~Front() = default;
  virtual void window_opened(WindowView view) = 0;
  virtual void window_updated(WindowUpdate update) = 0;
  virtual void window_closed(uint64_t id) = 0;
  // reply must be called exactly once, from any thread; the asking runtime thread
  // waits for it.
  virtual void message_box(MessageBoxRequest request, std::function<void(int)> reply) = 0;
  virtual void popup(PopupRequest request, std::function<void(int)> reply) = 0;
  // reply(0, "") on success, else an error number and a text.
  virtual void render_report(std::shared_ptr<const ReportDocument> doc, ReportOutput out,
                             std::function<void(int, std::string)> reply) = 0;
  // A standard action asked for by program code (print set-up, tile, ...).
  virtual void std_action(StdAction action, uint64_t window) {}
  // The sizes of texts (Windows-1250) in a font (metrics.h), one per text, in order;
  // reply from any thread, exactly once. The default answers with the headless
  // approximation at once.
  virtual void measure_texts(Font font, std::vector<std::string> texts,
                             std::function<void(std::vector<TextSize>)> reply);
  // The program has ended (its main code returned, or HALT): the front leaves its loop.
  virtual void program_ended(int exit_code) {}
};

// The front in use, null when headless. Set once at start-up, before any window opens.
void set_front(Front* f);
Front* front();

// The child window the user works in now, as the front last reported it (the frame
// forwards toolbar presses to its thread). 0 when none.
void set_active_window(uint64_t window, int thread);
uint64_t active_window();
int active_window_thread();

// How dialogs are answered without a front. Defaults: a message box answers its
// default button; a pop-up menu answers 0 (closed without a choice).
struct HeadlessAnswers {
  std::function<int(const MessageBoxRequest&)> message_box;
  std::function<int(const PopupRequest&)> popup;
};
void set_headless_answers(HeadlessAnswers answers);

}  // namespace vel::ui
