// golden_compare <picture> <golden>: status 0 when the picture matches the
// golden one within the renderer's tolerance, 1 (with what differs) when not.
#include <cstdio>

#include "tests/title/golden_compare.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_compare <picture> <golden>\n");
    return 2;
  }
  const wholerun::GoldenDifference d = wholerun::CompareWithGolden(argv[1], argv[2], 0);
  if (!d.problem.empty()) {
    std::fprintf(stderr, "golden_compare: %s\n", d.problem.c_str());
    return 1;
  }
  if (d.differing != 0) {
    std::fprintf(stderr, "golden_compare: %zu bytes of %s differ from %s\n", d.differing, argv[1],
                 argv[2]);
    return 1;
  }
  return 0;
}
