// The two-dimensional overlay's tables: the display-list interpreter's op
// dispatch.
#include <algorithm>
#include <vector>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// Ops 129..159 by their case bodies, then the byte that skips and the 0 op.
constexpr uint32_t kOpCases[31] = {0xB93E2, 0xB944E, 0xB9495, 0xB94BC, 0xB94DD, 0xB94F8, 0xB954E,
                                   0xB957C, 0xB95A3, 0xB95BE, 0xB95D9, 0xB9642, 0xB9661, 0xB9680,
                                   0xB969D, 0xB96CB, 0xB96FA, 0xB972A, 0xB975C, 0xB9826, 0xB98AF,
                                   0xB990F, 0xB996F, 0xB99CF, 0xB9A4D, 0xB9ACD, 0xB9BA2, 0xB9C6A,
                                   0xB9DA5, 0xB9DC7, 0xB9DFF};
constexpr uint32_t kSkipByte = 0xB9C5F, kEndOp = 0xB9C60;
constexpr uint32_t kOpJumpTable = 0xB9E34, kOpByteTable = 0xB9EB8;

}  // namespace

void WriteOverlayTables() {
  // A sprite's axis letters 'X'..'z': x, y and z (either case) store the
  // angle about that axis, in the routine's order; every other letter does
  // nothing.
  WriteRankedTable(0xB322C, 0xB31F0, {0, 1, 2, 3});
  Bytes letters('z' - 'X' + 1, 3);
  for (uint8_t axis = 0; axis < 3; ++axis) {
    letters[axis] = axis;              // 'X', 'Y', 'Z'
    letters['x' - 'X' + axis] = axis;  // 'x', 'y', 'z'
  }
  PutBytes(0xB323C, letters);
  // The 33 case bodies lie in ascending order; the jump table lists them so.
  std::vector<uint32_t> bodies(kOpCases, kOpCases + 31);
  bodies.push_back(kSkipByte);
  bodies.push_back(kEndOp);
  std::sort(bodies.begin(), bodies.end());
  auto number = [&](uint32_t body) {
    return static_cast<uint8_t>(std::find(bodies.begin(), bodies.end(), body) - bodies.begin());
  };
  for (uint32_t i = 0; i < bodies.size(); ++i) Put32(kOpJumpTable + 4 * i, bodies[i]);
  Bytes ops(160, number(kSkipByte));
  ops[0] = number(kEndOp);
  for (uint32_t k = 0; k < 31; ++k) ops[129 + k] = number(kOpCases[k]);
  PutBytes(kOpByteTable, ops);
}

}  // namespace title
