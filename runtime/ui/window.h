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
//     Closing an application frame first closes the windows of the other threads
//     (CloseDown to each) and waits for them (mdi.h).
//   - Use variables are the procedure's: DISPLAY (display()) copies them to the
//     screen and UPDATE (update()) back; leaving a changed entry updates its use
//     variable before Accepted is reported. String and progress controls follow
//     their use variables by themselves on each loop.
//   - A window must be used by the thread that opened it. A thread that is not yet
//     a runtime thread becomes one when it opens a window.
//   - Controls can be made and removed while the window is open (CREATE, DESTROY):
//     a made control comes hidden, after the others in the focus order; removing a
//     container removes what sits in it.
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
#include "runtime/ui/metrics.h"
#include "runtime/ui/ole_hook.h"
#include "runtime/ui/properties.h"
#include "runtime/ui/window_observer.h"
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
  // FORWARDKEY: the runtime's own handling of a key (Tab moves on, Enter presses the
  // default button, ...) even when it is an alert key; handled by the next accept().
  void forward_key(int key);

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
  // The control Tab (step 1) or Shift+Tab (step -1) would move the focus to from
  // `from` (0: from before the first), going round; 0 when none can take the focus.
  int next_field(int from, int step = 1) const;

  // --- controls made and removed at run time (CREATE, DESTROY, SETPOSITION) --------
  // A new control of `type` in `parent` (0: the window; else a group, option, sheet,
  // tab or panel; a tab needs a sheet, a radio an option). It is hidden until
  // unhidden. Returns its field number: `id`, or when that is 0 the highest field
  // number in use plus one. 0 when refused: the window is closed, the type cannot be
  // made (menus, items, toolbars), the id is in use, or the parent does not fit.
  int create_control(ControlType type, int parent = 0, int id = 0);
  // The same from a whole declaration (its `hidden` counts as given).
  int create_control(const ControlSpec& spec);
  // Removes controls first..last (last 0: just first) and whatever sits in them;
  // menu items and toolbar buttons stay. Events the window holds for them are
  // dropped (events posted by other threads that are still on their way arrive); if
  // the focus was on one, it moves to the next control (Selected follows). Returns
  // how many controls went.
  int destroy_control(int first, int last = 0);
  // Moves and sizes a control (0: the window itself); kKeep leaves a value as it is.
  static constexpr int kKeep = INT32_MIN;
  bool set_position(int control, int x, int y, int w = kKeep, int h = kKeep);
  Rect position(int control) const;

  // --- fonts and texts ------------------------------------------------------------
  // The font a control is drawn in (its own over the window's; 0: the window's).
  Font font(int control) const;
  // The size of a text in that font (metrics.h).
  TextSize text_size(int control, std::string_view text) const;

  // --- the menu bar's look --------------------------------------------------------
  bool has_menu_bar() const { return spec_ && !spec_->menubar.empty(); }
  // Colours of the menu bar and its menus; false (nothing styled) when the window has
  // no menu bar.
  bool set_menu_style(const MenuStyle& style);
  const MenuStyle& menu_style() const { return menu_style_; }

  // --- properties -----------------------------------------------------------------
  // False when the control does not exist, the property does not apply or the value
  // is refused (a format that does not parse).
  bool set_prop(int control, Prop p, std::string_view value, int index = 0);
  std::string prop(int control, Prop p, int index = 0) const;
  int64_t prop_int(int control, Prop p, int index = 0) const;
  bool set_use(int control, const FieldRef& use);
  bool set_rows(int control, RowSource* rows);

  const ControlState* control(int id) const;
  // The hosted object of an OLE control (null for other controls, or when no OLE
  // hook was installed when the control was made).
  OleControl* ole(int control) const;
  std::vector<int> control_ids() const;
  int focus() const { return focus_; }
  ListModel* list(int control);
  // The page of a list as the screen would draw it now.
  ListPage list_page(int control);

  // Tells the front what changed now (the accept loop does it before it waits;
  // dialogs do it before they ask).
  void sync_screen() { follow_uses(); flush(); }

  // Helpers watching the accept loop (window_observer.h), in the order added. Adding
  // one twice adds it once.
  void add_observer(WindowObserver* o);
  void remove_observer(WindowObserver* o);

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
    bool checks_required = false;  // buttons: refuse while a required entry is blank
    bool on_toolbar = false;       // a toolbar button: pressed, never focused
    std::unique_ptr<OleControl> ole;  // OLE controls: the hosted object
  };

  void build(const WindowSpec& spec);
  void add_control(ControlSpec& cs, int* next_id, bool on_toolbar = false);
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
  int highest_id() const;
  void reindex();
  void drop_events_of(const std::vector<int>& ids);
  void handle_press(int control);
  int default_button() const;
  void flush();
  WindowView view();
  bool wait(Event* e);
  bool observers_take(const Event& e);
  void observers_idle();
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
  bool geometry_dirty_ = false;
  bool style_dirty_ = false;
  bool focus_dirty_ = false;
  MenuStyle menu_style_;
  std::vector<int> destroyed_;  // removed since the front was last told
  int focus_ = 0;

  std::vector<WindowObserver*> observers_;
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
