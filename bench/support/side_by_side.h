// A figure and its plain host equivalent timed in alternation inside one
// benchmark, so that both see the same load and their ratio is printed
// directly as a counter (a median over repetitions like any other).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace benchsupport {

class SideBySide {
 public:
  // Runs and times one piece of the measured work.
  template <class F>
  void Subject(F&& work) {
    subject_ += Time(work);
  }
  // Runs and times one piece of the plain equivalent.
  template <class F>
  void Plain(F&& work) {
    plain_ += Time(work);
  }
  double subject_seconds() const { return subject_; }
  double plain_seconds() const { return plain_; }
  // Subject time over plain time, as the counter `name`.
  void Report(benchmark::State& state, const std::string& name) const {
    state.counters[name] = plain_ > 0 ? subject_ / plain_ : 0.0;
  }

 private:
  template <class F>
  static double Time(F& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  double subject_ = 0, plain_ = 0;
};

}  // namespace benchsupport
