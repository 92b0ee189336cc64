// One TextList line: a format and the words after it, with floats widened
// to doubles as the game passes them to the formatter.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/context.h"
#include "runtime/cpu/x87_real.h"

namespace mode_nine {

class PrintLine {
 public:
  explicit PrintLine(uint32_t format) { words_.push_back(format); }
  PrintLine& Word(uint32_t w) {
    words_.push_back(w);
    return *this;
  }
  PrintLine& Double(double d);
  PrintLine& Double(x87::Real r) { return Double(r.value()); }
  // Prints and returns the print's result.
  uint32_t Print(X86Context& ctx) const;

 private:
  std::vector<uint32_t> words_;
};

// A label line: the text alone.
uint32_t PrintLabel(X86Context& ctx, uint32_t text);

// The instance's root position through sub_0008CEF0 after the text at
// 0x1486F0, then its heading in the view's angle unit (model placement and
// the node dump print the same two lines).
void PrintPlacement(X86Context& ctx, uint32_t instance);

}  // namespace mode_nine
