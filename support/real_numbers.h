// Rounding helpers for real numbers.
#ifndef TARNO_SUPPORT_REAL_NUMBERS_H_
#define TARNO_SUPPORT_REAL_NUMBERS_H_

namespace tarno::support {

// The integral part, toward zero.
double IntPart(double x);
// The next integer up when the fraction (toward zero) is 0.5 or more, otherwise the
// next integer down: 2.5 gives 3, 2.49 gives 2, -2.3 gives -3.
double RoundReal(double x);

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_REAL_NUMBERS_H_
