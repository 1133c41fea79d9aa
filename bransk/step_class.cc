#include "bransk/step_class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "runtime/core/text.h"

namespace bransk {

namespace {

// The characters a text order is stepped over, in the order a text key sorts them.
constexpr std::string_view kAlphabet = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int clamp_percent(double p) { return static_cast<int>(std::clamp(std::lround(p), 0L, 100L)); }

}  // namespace

void STEPCLASS::SETLIMITS(const vel::FieldRef& low, const vel::FieldRef& high) {
  low_ = vel::load_real(low);
  high_ = vel::load_real(high);
}

int STEPCLASS::PERCENT(const vel::FieldRef& value) const {
  if (high_ <= low_) return 0;
  return clamp_percent((vel::load_real(value) - low_) * 100.0 / (high_ - low_));
}

std::string STEPCLASS::VALUE(int percent) const {
  const double v = low_ + (high_ - low_) * std::clamp(percent, 0, 100) / 100.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", std::floor(v));
  return buf;
}

int STEPSTRINGCLASS::PERCENT(const vel::FieldRef& value) const {
  const std::string text = vel::upper(vel::load_text(value));
  double at = 0, scale = 1;
  // Two characters give the thumb 1/37th of a step: finer than a screen can show.
  for (size_t i = 0; i < 2; ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    size_t k = kAlphabet.find(c);
    if (k == std::string_view::npos) k = c < '0' ? 0 : kAlphabet.size() - 1;
    scale /= static_cast<double>(kAlphabet.size());
    at += static_cast<double>(k) * scale;
  }
  return clamp_percent(at * 100.0 * kAlphabet.size() / (kAlphabet.size() - 1));
}

std::string STEPSTRINGCLASS::VALUE(int percent) const {
  // Rounded down, so that the rows found start at or before the thumb.
  const size_t k = static_cast<size_t>(
      std::floor(std::clamp(percent, 0, 100) / 100.0 * static_cast<double>(kAlphabet.size() - 1) + 1e-9));
  if (k == 0) return "''";
  return "'" + std::string(1, kAlphabet[k]) + "'";
}

}  // namespace bransk
