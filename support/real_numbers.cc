/*
 * Rounds doubles through the fraction left by truncation, which is never positive for negative
 * input.
 */
#include "support/real_numbers.h"

#include <cmath>

namespace tarno::support {

double IntPart(double x) { return std::trunc(x); }

double RoundReal(double x) { return (x - std::trunc(x) >= 0.5) ? std::ceil(x) : std::floor(x); }

}  // namespace tarno::support
