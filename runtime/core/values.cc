/*
 * Implements the value helpers of program code and their C-linkage Vel$ entry points; each Vel$
 * function forwards to its vel:: counterpart, and SHORTPATH also copies the text into a caller's
 * buffer.
 */
#include "runtime/core/values.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

namespace vel {

int32_t random_between(int32_t low, int32_t high) {
  // One generator per thread, seeded once on first use, so threads never share or lock generator
  // state.
  thread_local std::mt19937 gen{std::random_device{}()};
  if (low > high) std::swap(low, high);
  return std::uniform_int_distribution<int32_t>(low, high)(gen);
}

double log_e(double x) { return x > 0 ? std::log(x) : 0; }

double real_power(double x, double y) {
  const double r = std::pow(x, y);
  return std::isnan(r) ? 0 : r;
}

std::string short_path() {
  std::string buf(4096, '\0');
  // getcwd fails when the path needs more than 4096 bytes or the directory cannot be reached; "."
  // is returned then.
  if (!getcwd(buf.data(), buf.size())) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace vel

extern "C" {
int32_t Vel$RANDOM(int32_t low, int32_t high) { return vel::random_between(low, high); }
double Vel$LOGE(double x) { return vel::log_e(x); }
double Vel$realpower(double x, double y) { return vel::real_power(x, y); }
uint32_t Vel$SHORTPATH(char* buf, uint32_t size) {
  const std::string p = vel::short_path();
  if (buf && size) {
    const size_t n = std::min<size_t>(p.size(), size - 1);
    std::memcpy(buf, p.data(), n);
    buf[n] = '\0';
  }
  // The full length is returned even when the text was cut, so a result of size or more tells the
  // caller the buffer was too small; a null buf or size 0 only reports the length.
  return static_cast<uint32_t>(p.size());
}
}
