/*
 * Measures texts in dialog units and keeps the last published screen facts, which every reader and
 * publisher reads and writes under one mutex. measure_texts asks the front for all texts in one
 * call and waits for the reply. A failed wait, or a reply with the wrong number of sizes, falls
 * back to the character-count approximation.
 */
#include "runtime/ui/metrics.h"

#include <cmath>
#include <mutex>

#include "runtime/ui/front.h"
#include "runtime/ui/reply.h"

namespace vel::ui {
namespace {

// Windows' default system colours (0x00BBGGRR), by colour number.
constexpr int32_t kDefaultColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, kNoColor, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

struct Published {
  std::mutex m;
  ScreenInfo info;
};
Published& published() {
  static Published* p = new Published;  // never destroyed: threads may outlive statics
  return *p;
}

}  // namespace

ScreenInfo::ScreenInfo() {
  for (int i = 0; i < 31; ++i) colors[i] = kDefaultColors[i];
}

TextSize approximate_text_size(const Font& font, std::string_view text) {
  // Example: a 12-point font gives scale 12/9 ≈ 1.333 and per_char ≈ 5.33 units, or 5.87 at weight
  // 600 or more; a size of 0 or less counts as the base size.
  const double scale = (font.size > 0 ? font.size : kBaseFontSize) / double(kBaseFontSize);
  const double per_char = 4.0 * scale * (font.weight >= 600 ? 1.1 : 1.0);
  size_t widest = 0, line = 0;
  int lines = 1;
  // A '\r' directly before '\n' is not counted, so "ab\r\n" is 2 wide and 2 lines high; any other
  // '\r' counts as a character.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      line = 0;
    } else if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
      widest = std::max(widest, ++line);
    }
  }
  TextSize t;
  // The epsilon keeps a product that should be whole, but lands a hair above it in floating point,
  // from rounding up one unit.
  t.width = static_cast<int>(std::ceil(widest * per_char - 1e-9));
  t.height = static_cast<int>(std::ceil(8.0 * scale - 1e-9)) * lines;
  return t;
}

void Front::measure_texts(Font font, std::vector<std::string> texts,
                          std::function<void(std::vector<TextSize>)> reply) {
  std::vector<TextSize> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(approximate_text_size(font, t));
  reply(std::move(out));
}

std::vector<TextSize> measure_texts(const Font& font, const std::vector<std::string>& texts) {
  if (texts.empty()) return {};
  if (Front* f = front()) {
    // The callback holds its own copy of the shared pointer, so the reply outlives this call if
    // the front answers after the wait has ended.
    auto reply = std::make_shared<detail::Reply<std::vector<TextSize>>>();
    f->measure_texts(font, texts, [reply](std::vector<TextSize> v) { reply->set(std::move(v)); });
    std::vector<TextSize> out;
    if (reply->wait(f, &out) && out.size() == texts.size()) return out;
  }
  std::vector<TextSize> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(approximate_text_size(font, t));
  return out;
}

TextSize measure_text(const Font& font, std::string_view text) {
  return measure_texts(font, {std::string(text)}).front();
}

ScreenInfo screen_info() {
  std::lock_guard lock(published().m);
  return published().info;
}

int32_t system_color(int index) {
  if (index < 0 || index > 30) return kNoColor;
  std::lock_guard lock(published().m);
  return published().info.colors[index];
}

void publish_screen_info(const ScreenInfo& info) {
  std::lock_guard lock(published().m);
  published().info = info;
}

void reset_screen_info() { publish_screen_info(ScreenInfo()); }

}  // namespace vel::ui
