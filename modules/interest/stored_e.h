// The base of the powers of the compound method and of the rate conversion.
#pragma once

namespace lorvik {

// The constant as the module stores it, not the exact value of e (2.718281828459045...):
// results computed through it differ from the exact powers by about 1e-12 of their
// size, far below a cent, and a recalculation gives the rows stored before.
inline constexpr double kStoredE = 2.71828182846;

}  // namespace lorvik
