// Message boxes and pop-up menus answered for the class-library tests, headless: every
// request is kept, and the answers come from a list (then the box's default button).
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/ui/front.h"

namespace bransk::test {

class UiAnswers {
 public:
  UiAnswers() {
    vel::ui::set_front(nullptr);
    vel::ui::set_headless_answers(
        {[this](const vel::ui::MessageBoxRequest& r) {
           std::lock_guard<std::mutex> lock(mu_);
           boxes.push_back(r);
           if (box_answers.empty()) return r.default_button ? r.default_button : vel::ui::button::Ok;
           int a = box_answers.front();
           box_answers.pop_front();
           return a;
         },
         [this](const vel::ui::PopupRequest& r) {
           std::lock_guard<std::mutex> lock(mu_);
           popups.push_back(r);
           if (popup_answers.empty()) return 0;
           int a = popup_answers.front();
           popup_answers.pop_front();
           return a;
         }});
  }
  ~UiAnswers() { vel::ui::set_headless_answers({}); }
  UiAnswers(const UiAnswers&) = delete;
  UiAnswers& operator=(const UiAnswers&) = delete;

  // The texts of the message boxes shown so far, "caption: text".
  std::vector<std::string> shown() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  std::deque<int> box_answers, popup_answers;
  std::vector<vel::ui::MessageBoxRequest> boxes;
  std::vector<vel::ui::PopupRequest> popups;

 private:
  std::mutex mu_;
};

}  // namespace bransk::test
