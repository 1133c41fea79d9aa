/*
 * Puts message boxes and pop-up menus to the registered Front and blocks the calling runtime
 * thread on a Reply until it answers; with no front it asks the headless answerer or, lacking one,
 * uses a default answer. The front pointer and the active window and thread are atomics readable
 * from any thread; the headless answerers sit behind a mutex.
 */
#include "runtime/ui/dialogs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/core/thread.h"
#include "runtime/ui/reply.h"
#include "runtime/ui/window.h"

namespace vel::ui {
namespace {

std::atomic<Front*> g_front{nullptr};

struct Answers {
  std::mutex m;
  HeadlessAnswers a;
};
Answers& answers() {
  // Allocated once and never deleted, so it outlives every static destructor.
  static Answers* a = new Answers;
  return *a;
}

// Own buttons: the default if it lies in 1..count, else 1. Standard buttons: the default bit if
// offered, else the lowest offered bit up to Help, else Ok; buttons with bits 4 and 8 and default
// 0 give 4.
int default_answer(const MessageBoxRequest& r) {
  if (!r.texts.empty())
    return r.default_button >= 1 && r.default_button <= int(r.texts.size()) ? r.default_button : 1;
  if (r.default_button & r.buttons) return r.default_button;
  for (int bit = 1; bit <= button::Help; bit <<= 1)
    if (r.buttons & bit) return bit;
  return button::Ok;
}

void sync_current_window() {
  if (Window* w = Window::current()) w->sync_screen();
}

}  // namespace

std::atomic<uint64_t> g_active_window{0};
std::atomic<int> g_active_thread{0};

void set_front(Front* f) { g_front = f; }

void set_active_window(uint64_t window, int thread) {
  g_active_window = window;
  g_active_thread = thread;
}
uint64_t active_window() { return g_active_window.load(); }
int active_window_thread() { return g_active_thread.load(); }
Front* front() { return g_front.load(); }

void set_headless_answers(HeadlessAnswers a) {
  std::lock_guard lock(answers().m);
  answers().a = std::move(a);
}

std::vector<std::string> MessageBoxRequest::lines() const {
  // Splits on "|": an empty text gives one empty line, "a||b" gives three.
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '|') out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

int ask(MessageBoxRequest request) {
  request.thread = current_thread();
  // A box with neither own texts nor standard buttons gets Ok.
  if (request.texts.empty() && request.buttons == 0) request.buttons = button::Ok;
  Front* f = front();
  if (!f) {
    std::function<int(const MessageBoxRequest&)> fn;
    {
      std::lock_guard lock(answers().m);
      // The answerer is copied under the lock and called outside it, so it may itself call
      // `set_headless_answers`.
      fn = answers().a.message_box;
    }
    return fn ? fn(request) : default_answer(request);
  }
  sync_current_window();
  auto reply = std::make_shared<detail::Reply<int>>();
  // Worked out before `request` is moved into the front.
  const int fallback = default_answer(request);
  f->message_box(std::move(request), [reply](int v) { reply->set(v); });
  int answer = 0;
  // The screen ended while asking: answer as headless.
  return reply->wait(f, &answer) ? answer : fallback;
}

int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                int default_button) {
  MessageBoxRequest r;
  r.text = std::string(text);
  r.caption = std::string(caption);
  r.icon = icon;
  r.buttons = buttons;
  r.default_button = default_button;
  return ask(std::move(r));
}

int message_box_texts(std::string_view text, std::string_view caption, Icon icon,
                      std::string_view buttons, int default_button) {
  MessageBoxRequest r;
  r.text = std::string(text);
  r.caption = std::string(caption);
  r.icon = icon;
  r.default_button = default_button;
  std::string cur;
  for (char c : buttons) {
    if (c == '|') {
      r.texts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last text is pushed after the loop, so "A|" gives "A" and an empty text, and an empty
  // string one empty text.
  r.texts.push_back(cur);
  return ask(std::move(r));
}

int popup(std::string_view menu_text, int x, int y) {
  PopupRequest r;
  r.thread = current_thread();
  r.menu = parse_popup(menu_text);
  r.x = x;
  r.y = y;
  // A menu with no items answers 0 without asking anyone.
  if (r.menu.count == 0) return 0;
  Front* f = front();
  int chosen = 0;
  if (!f) {
    std::function<int(const PopupRequest&)> fn;
    {
      std::lock_guard lock(answers().m);
      fn = answers().a.popup;
    }
    chosen = fn ? fn(r) : 0;
  } else {
    sync_current_window();
    auto reply = std::make_shared<detail::Reply<int>>();
    // A copy is kept because `r` is moved into the front; it is put back for the check below.
    PopupMenu menu = r.menu;
    f->popup(std::move(r), [reply](int v) { reply->set(v); });
    if (!reply->wait(f, &chosen)) chosen = 0;
    r.menu = std::move(menu);
  }
  // Only an enabled item counts as a choice.
  const PopupItem* it = r.menu.find(chosen);
  return it && !it->disabled ? chosen : 0;
}

}  // namespace vel::ui
