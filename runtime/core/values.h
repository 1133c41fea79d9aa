// The small value functions of program code: RANDOM, LOGE, powers, SHORTPATH.
#pragma once
#include <cstdint>
#include <string>

namespace vel {

// A random integer from low to high inclusive (the bounds in either order), from a
// per-thread generator seeded from the system's entropy.
int32_t random_between(int32_t low, int32_t high);
// Natural logarithm; 0 for a non-positive argument (the runtime does not stop the
// program on a domain error).
double log_e(double x);
// x raised to y; 0 when the result is not a real number (a negative base with a
// fractional exponent).
double real_power(double x, double y);
// The working directory. Linux has no 8.3 names, so it is given as it is.
std::string short_path();

}  // namespace vel

extern "C" {
int32_t Vel$RANDOM(int32_t low, int32_t high);
double Vel$LOGE(double x);
double Vel$realpower(double x, double y);
// Writes the working directory into buf (NUL terminated, cut to size); returns its
// full length.
uint32_t Vel$SHORTPATH(char* buf, uint32_t size);
}
