// An open window and its accept loop.
//
// A procedure opens a window on its runtime thread, then loops on accept(), which
// hands it one event at a time; the procedure acts on it and loops again:
//
//     Window w(form_spec());            // OPEN
//     while (w.accept()) {              // ACCEPT
//       if (w.accepted() == kOk) { w.update(); save(); w.post(ev::CloseWindow); }
//       if (w.event() == ev::CloseWindow && !may_close()) w.cycle();
//     }                                 // the window is closed here
//
// What a caller may rely on:
//   - The first events of every window are OpenWindow, then Selected for the first
//     control that takes the focus (if any).
//   - Events come in the order they happened; events POSTed by any thread go to the
//     innermost window of that thread (or to the window named in them).
//   - A window opened while another is open on the same thread is nested and modal
//     for that thread: its accept loop runs until it closes; the outer window gets
//     no input meanwhile, and events posted to it wait until it is innermost again.
//   - CloseWindow and CloseDown close the window when the procedure loops again
//     (accept() then returns false), unless it called cycle() for that event.
//   - Use variables are the procedure's: DISPLAY (display()) copies them to the
//     screen and UPDATE (update()) back; leaving a changed entry updates its use
//     variable before Accepted is reported. String and progress controls follow
//     their use variables by themselves on each loop.
//   - A window must be used by the thread that opened it. A thread that is not yet
//     a runtime thread becomes one when it opens a window.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/picture.h"
#include "runtime/core/thread.h"
#include "runtime/ui/control_state.h"
#include "runtime/ui/events.h"
#include "runtime/ui/front.h"
#include "runtime/ui/input.h"
#include "runtime/ui/list_model.h"
#include "runtime/ui/properties.h"
#include "runtime/ui/window_spec.h"

namespace vel::ui {

namespace detail {
struct Mailbox;
}

class Window {
 public:
  explicit Window(const WindowSpec& spec);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  uint64_t id() const { return id_; }
  int thread() const { return thread_; }
  bool is_open() const { return open_; }
  const WindowSpec& spec() const { return *spec_; }

  // --- the accept loop ------------------------------------------------------------
  // Waits for the next event; false when the window has closed.
  bool accept();
  int event() const { return current_.code; }          // EVENT()
  int field() const { return current_.control; }       // FIELD()
  int accepted() const { return current_.code == ev::Accepted ? current_.control : 0; }
  const Event& event_data() const { return current_; }
  int keycode() const { return keycode_; }             // KEYCODE()
  // Skips the runtime's own action for the current event (a CloseWindow that the
  // procedure refuses, a default button's press).
  void cycle() { cycled_ = true; }
  // Closes now; accept() returns false from then on.
  void close();
  // POST to this window (from its own thread; other threads use ui::post()).
  void post(int event, int control = 0, int64_t a = 0, int64_t b = 0);
  // PRESSKEY: the key as if typed, handled by the next accept().
  void press_key(int key);

  // --- screen and use variables ---------------------------------------------------
  // control 0: all controls. first..last: a range of field numbers.
  void display(int control = 0);
  // Entry text to use variable. Returns the picture's status for a single control
  // (Ok for all), leaving the variable unchanged on error.
  PictureStatus update(int control = 0);
  void select(int control);  // SELECT: focus to the control, Selected follows
  void enable(int first, int last = 0);
  void disable(int first, int last = 0);
  void hide(int first, int last = 0);
  void unhide(int first, int last = 0);
  void set_alert(int control, int key);     // control 0: window-wide
  void clear_alerts(int control, int key = 0);  // key 0: all of the control's

  // --- properties -----------------------------------------------------------------
  // False when the control does not exist, the property does not apply or the value
  // is refused (a format that does not parse).
  bool set_prop(int control, Prop p, std::string_view value, int index = 0);
  std::string prop(int control, Prop p, int index = 0) const;
  int64_t prop_int(int control, Prop p, int index = 0) const;
  bool set_use(int control, const FieldRef& use);
  bool set_rows(int control, RowSource* rows);

  const ControlState* control(int id) const;
  std::vector<int> control_ids() const;
  int focus() const { return focus_; }
  ListModel* list(int control);
  // The page of a list as the screen would draw it now.
  ListPage list_page(int control);

  // Tells the front what changed now (the accept loop does it before it waits;
  // dialogs do it before they ask).
  void sync_screen() { follow_uses(); flush(); }

  // The innermost window of the calling thread (null when none).
  static Window* current();

 private:
  struct Ctl {
    ControlState st;
    FieldRef use;
    std::unique_ptr<ListModel> list;
    ListPage sent_page;   // the last page the front got
    bool dirty = false;
    bool touched = false;  // entry text changed since it got the focus
    Picture picture;
    bool has_picture = false;
    int use_column = 1;  // drop lists: the field of the row copied into use
    std::string value;   // radios: the value they put in the option's use
  };

  void build(const WindowSpec& spec);
  void add_control(ControlSpec& cs, int* next_id);
  void add_menu(std::vector<MenuSpec>& items, int* next_id);
  Ctl* find(int id);
  const Ctl* find(int id) const;
  void touch(Ctl& c) { c.dirty = true; }
  void range(int first, int last, void (*fn)(Window&, Ctl&));
  bool is_shown(const Ctl& c) const;
  bool can_focus(const Ctl& c) const;
  int next_focus(int from, int step) const;
  void move_focus(int to, bool report_accept);
  bool leave_field();
  void display_one(Ctl& c);
  PictureStatus update_one(Ctl& c);
  void follow_uses();
  void set_picture(Ctl& c, std::string_view pic);
  bool set_list_prop(Ctl& c, Prop p, std::string_view v, int index);
  std::string list_prop(const Ctl& c, Prop p, int index) const;

  void queue_event(int code, int control, int64_t a = 0, int64_t b = 0);
  void finish_current();
  void dispatch(const Event& e);
  void handle_input(Input& in);
  void handle_key(Ctl* t, int k);
  void handle_press(int control);
  int default_button() const;
  bool find_check_required(const Ctl& button) const;
  void flush();
  WindowView view();
  bool wait(Event* e);
  void restart_timer();

  uint64_t id_ = 0;
  int thread_ = 0;
  bool open_ = false;
  bool announced_ = false;
  std::shared_ptr<WindowSpec> spec_;
  std::shared_ptr<detail::Mailbox> mailbox_;
  std::vector<Ctl> ctls_;
  std::unordered_map<int, size_t> index_;
  std::vector<int> alerts_;  // window-wide

  std::string caption_;
  Rect at_;
  std::vector<std::string> status_;
  int timer_ = 0;
  std::chrono::steady_clock::time_point next_timer_;
  bool header_dirty_ = false;
  bool focus_dirty_ = false;
  int focus_ = 0;

  std::deque<Event> pending_;  // events ready for the procedure
  std::deque<Event> held_;     // posted while a nested window was open
  Event current_;
  bool cycled_ = false;
  bool started_ = false;
  int keycode_ = 0;
  int mouse_x_ = 0, mouse_y_ = 0, mouse_field_ = 0, list_zone_ = 0, list_column_ = 0,
      list_row_ = 0, key_state_ = 0;
};

// POST(event, control, thread): to the innermost window of runtime thread `thread`
// (0: the calling thread). False when that thread does not exist.
bool post(int event, int control = 0, int thread = 0);

}  // namespace vel::ui
