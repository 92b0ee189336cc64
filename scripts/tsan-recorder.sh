#!/bin/sh
# Builds the recorder's tests with ThreadSanitizer in a build folder of its
# own (build-tsan, or the folder given) and runs them. The recorder, the
# recording renderer and the tests are instrumented; the rest of the runtime
# is linked uninstrumented.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
CCACHE_BASEDIR=$PWD cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_BENCH=OFF -DTARNWICK_TSAN_RECORDER=ON >/dev/null
cmake --build "$dir" -j"${JOBS:-3}" --target gpu_recorder_test gpu_recorder_alloc_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$dir"/tests/gpu-recorder/gpu_recorder_test
"$dir"/tests/gpu-recorder/gpu_recorder_alloc_test
