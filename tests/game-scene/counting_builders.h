// The node-matrix builders of this binary count their calls and forward to
// the real ones: one call is one rebuilt node.
#pragma once

namespace scene_test {
int& BuilderCalls();
}  // namespace scene_test
