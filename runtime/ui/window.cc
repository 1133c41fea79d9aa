#include "runtime/ui/window.h"

#include <algorithm>

#include "runtime/ui/mailbox.h"
#include "runtime/ui/mdi.h"
#include "runtime/ui/program.h"

namespace vel::ui {
namespace {

// The windows open on each runtime thread, innermost last.
ThreadData<std::vector<Window*>> t_windows;

Window* find_open(uint64_t id) {
  for (Window* w : *t_windows)
    if (w->id() == id) return w;
  return nullptr;
}

}  // namespace

bool takes_focus(ControlType t) {
  switch (t) {
    case ControlType::Entry: case ControlType::Button: case ControlType::Check:
    case ControlType::List: case ControlType::Combo: case ControlType::Spin:
    case ControlType::Text: case ControlType::Radio: case ControlType::DropList:
    case ControlType::DropCombo: case ControlType::Sheet:
      return true;
    default:
      return false;
  }
}

Window* Window::current() {
  auto& v = *t_windows;
  return v.empty() ? nullptr : v.back();
}

Window::Window(const WindowSpec& spec) {
  thread_ = current_thread();
  if (thread_ == 0) thread_ = adopt_current_thread();
  id_ = detail::next_window_id();
  build(spec);
  mailbox_ = std::make_shared<detail::Mailbox>();
  detail::register_mailbox(id_, thread_, mailbox_);
  t_windows->push_back(this);
  open_ = true;
  display();
  // The first events: the window is open, and the first control takes the focus.
  queue_event(ev::OpenWindow, 0);
  const int first = next_focus(0, 1);
  if (first) {
    focus_ = first;
    queue_event(ev::Selected, first);
  }
  restart_timer();
}

Window::~Window() { close(); }

void Window::close() {
  if (!open_) return;
  // The frame's children, on their own threads, close before it does.
  if (spec_->kind == WindowKind::Application) close_other_threads_windows(*this);
  open_ = false;
  // Helpers attached to the window let go of it before it goes.
  std::vector<WindowObserver*> watching;
  watching.swap(observers_);
  for (WindowObserver* o : watching) o->closing(*this);
  // Hosted OLE objects go while the window is still the thread's current one, in
  // the order their controls were made.
  for (Ctl& c : ctls_) c.ole.reset();
  detail::unregister_mailbox(id_);
  auto& v = *t_windows;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (announced_)
    if (Front* f = front()) f->window_closed(id_);
  // Events posted to the outer window while this one was open reach it now.
  if (Window* outer = current()) {
    for (Event& e : outer->held_) outer->pending_.push_back(e);
    outer->held_.clear();
  }
}

void Window::queue_event(int code, int control, int64_t a, int64_t b) {
  Event e;
  e.code = code;
  e.control = control;
  e.a = a;
  e.b = b;
  e.window = id_;
  pending_.push_back(e);
}

void Window::post(int event, int control, int64_t a, int64_t b) {
  Event e;
  e.code = event;
  e.control = control;
  e.a = a;
  e.b = b;
  e.window = id_;
  post_event(thread_, e);
}

void Window::press_key(int key) {
  Input in;
  in.kind = Input::Kind::Key;
  in.a = key;
  send_input(id_, std::move(in));
}

void Window::forward_key(int key) {
  Input in;
  in.kind = Input::Kind::ForwardKey;
  in.a = key;
  send_input(id_, std::move(in));
}

void Window::restart_timer() {
  if (timer_ <= 0) timer_ = 0;
  next_timer_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer_ * 10);
}

// The runtime's own action for the event the procedure has just handled.
void Window::finish_current() {
  const Event e = current_;
  const bool cycled = cycled_;
  current_ = Event{};
  cycled_ = false;
  if (!started_ || cycled) return;
  if (e.code == ev::CloseWindow || e.code == ev::CloseDown) {
    close();
    return;
  }
  if (e.code == ev::Accepted) {
    const Ctl* c = find(e.control);
    if (c && c->st.action == StdAction::Close) queue_event(ev::CloseWindow, 0);
    else if (c && c->st.action != StdAction::None)
      if (Front* f = front()) f->std_action(c->st.action, id_);
  }
}

bool Window::accept() {
  if (!open_) return false;
  finish_current();
  started_ = true;
  for (;;) {
    if (!open_) return false;
    if (program_halting() && !pending_.empty() && pending_.front().code != ev::CloseDown) {
      pending_.clear();
      queue_event(ev::CloseDown, 0);
    }
    if (!pending_.empty()) {
      // The screen learns of the window before the procedure hears its first event,
      // so windows it starts from OpenWindow open after (and inside) this one.
      if (!announced_) sync_screen();
      current_ = pending_.front();
      pending_.pop_front();
      if (current_.code == ev::Timer) restart_timer();
      if (observers_take(current_)) {
        current_ = Event{};
        continue;
      }
      return true;
    }
    observers_idle();
    if (!open_) return false;
    if (!pending_.empty()) continue;
    follow_uses();
    flush();
    Event e;
    if (!wait(&e)) {
      queue_event(ev::Timer, 0);
      continue;
    }
    dispatch(e);
  }
}

void Window::add_observer(WindowObserver* o) {
  if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
    observers_.push_back(o);
}

void Window::remove_observer(WindowObserver* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

// A copy is walked: an observer may add or remove observers while it is called.
bool Window::observers_take(const Event& e) {
  const std::vector<WindowObserver*> now = observers_;
  for (WindowObserver* o : now)
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end() && o->take_event(*this, e))
      return true;
  return false;
}

void Window::observers_idle() {
  const std::vector<WindowObserver*> now = observers_;
  for (WindowObserver* o : now)
    if (open_ && std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->idle(*this);
}

bool Window::wait(Event* e) {
  if (program_halting()) {
    queue_event(ev::CloseDown, 0);
    *e = Event{};
    e->code = 0;
    return true;
  }
  if (timer_ <= 0) {
    // Wake now and then so that a halting program is noticed without a post.
    while (!wait_event(e, 500))
      if (program_halting()) return true;
    return true;
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      next_timer_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  return wait_event(e, static_cast<int>(left.count()));
}

void Window::dispatch(const Event& e) {
  if (e.code == 0) return;
  const bool mine = e.window == 0 || e.window == id_;
  if (e.code == detail::kInputEvent) {
    if (!mine) {
      // Input for an outer window while this one is open is ignored.
      if (Window* outer = find_open(e.window)) outer->mailbox_->clear();
      return;
    }
    Input in;
    while (open_ && mailbox_->take(&in)) handle_input(in);
    return;
  }
  if (mine) {
    pending_.push_back(e);
    pending_.back().window = id_;
    return;
  }
  if (Window* outer = find_open(e.window)) outer->held_.push_back(e);
}

WindowView Window::view() {
  WindowView v;
  v.id = id_;
  v.thread = thread_;
  auto& stack = *t_windows;
  auto it = std::find(stack.begin(), stack.end(), this);
  if (it != stack.end() && it != stack.begin()) v.owner = (*(it - 1))->id();
  v.spec = spec_;
  v.caption = caption_;
  v.at = at_;
  v.status = status_;
  v.focus = focus_;
  v.menu_style = menu_style_;
  for (Ctl& c : ctls_) {
    v.controls.push_back(c.st);
    c.dirty = false;
    if (c.list) {
      c.sent_page = c.list->page(c.st.id);
      v.lists.push_back(c.sent_page);
    }
  }
  header_dirty_ = geometry_dirty_ = style_dirty_ = focus_dirty_ = false;
  destroyed_.clear();
  return v;
}

// Tells the front what changed since it was last told.
void Window::flush() {
  Front* f = front();
  if (!f) return;
  if (!announced_) {
    announced_ = true;
    f->window_opened(view());
    return;
  }
  WindowUpdate u;
  u.id = id_;
  if (header_dirty_ || geometry_dirty_) {
    u.header_changed = true;
    u.geometry_changed = geometry_dirty_;
    u.caption = caption_;
    u.at = at_;
    u.status = status_;
    header_dirty_ = geometry_dirty_ = false;
  }
  if (style_dirty_) {
    u.menu_style_changed = true;
    u.menu_style = menu_style_;
    style_dirty_ = false;
  }
  u.destroyed.swap(destroyed_);
  if (focus_dirty_) {
    u.focus_changed = true;
    u.focus = focus_;
    focus_dirty_ = false;
  }
  for (Ctl& c : ctls_) {
    if (c.dirty) {
      u.controls.push_back(c.st);
      c.dirty = false;
    }
    if (c.list) {
      ListPage p = c.list->page(c.st.id);
      if (!(p == c.sent_page)) {
        c.sent_page = p;
        u.lists.push_back(std::move(p));
      }
    }
  }
  if (u.header_changed || u.menu_style_changed || u.focus_changed || !u.destroyed.empty() ||
      !u.controls.empty() || !u.lists.empty())
    f->window_updated(std::move(u));
}

bool post(int event, int control, int thread) {
  Event e;
  e.code = event;
  e.control = control;
  return post_event(thread ? thread : current_thread(), e);
}

}  // namespace vel::ui
