// The same frames drawn through ncursesw, for comparison: every cell with mvadd_wch and one
// refresh() a frame, the output going to a scratch file whose growth is the byte count.
// Built only where ncursesw's development files are installed.
#ifndef TARNO_BENCH_CURSES_COUNTER_H_
#define TARNO_BENCH_CURSES_COUNTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarno::bench {

class CursesCounter {
 public:
  // Starts a curses screen for terminal type `term`, 80 columns by `rows`; null with a
  // reason when curses cannot (no such terminal description).
  static std::unique_ptr<CursesCounter> Start(const std::string& term, int rows,
                                              std::string* error);
  ~CursesCounter();

  // Draws rows x 80 cells (character byte, attribute byte) and returns the bytes the
  // refresh wrote. A change of `rows` resizes the curses screen first.
  size_t Draw(const uint8_t* cells, int rows);

 private:
  CursesCounter() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarno::bench

#endif  // TARNO_BENCH_CURSES_COUNTER_H_
