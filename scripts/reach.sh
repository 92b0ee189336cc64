#!/usr/bin/env bash
# The reach report: which of the game's routines the whole runs of the
# program on the synthetic title execute.
#
#   bash scripts/reach.sh                 every whole run (CTest label "title")
#   bash scripts/reach.sh -R MatchRun     any other choice of CTest tests
#
# Builds the program with the game's routines counted (-DTARNWICK_COVERAGE=ON)
# in build-reach, runs the chosen tests against it, then prints, per folder
# of game/ and in total, the guest routines (sub_XXXXXXXX) executed at least
# once over those defined, and lists the ones never executed in
# build-reach/reach-never.txt (folder, routine, source file).
#
# Environment: REACH_BUILD (build folder, default build-reach), REACH_JOBS
# (compile jobs, default 6), REACH_TEST_JOBS (tests at once, default 3),
# REACH_KEEP=1 (add to the counts of the last report instead of starting
# afresh: a new test's share on top of the others without running them again).
# Needs gcov from the compiler that built it (g++ 12's gcov).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${REACH_BUILD:-$root/build-reach}
jobs=${REACH_JOBS:-6}
test_jobs=${REACH_TEST_JOBS:-3}
tests=("$@")
[ ${#tests[@]} -eq 0 ] && tests=(-L title)

export CCACHE_BASEDIR=$root
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_COVERAGE=ON -DTARNWICK_BENCH=OFF > /dev/null
# The whole runs' programs and what they run (the program and the builder).
mapfile -t runs < <(ninja -C "$build" -t targets all | sed -n 's/^\(title_[a-z0-9_]*_run\): .*/\1/p')
cmake --build "$build" -j "$jobs" --target tarnwick title_builder "${runs[@]}"

objects=$build/game/CMakeFiles/tarnwick_game.dir
[ "${REACH_KEEP:-0}" = 1 ] || find "$objects" -name '*.gcda' -delete
(cd "$build" && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
  VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json \
  ctest --output-on-failure -j "$test_jobs" "${tests[@]}") || echo "reach: some tests failed; the figures count what ran"

python3 - "$objects" "$build/reach-never.txt" <<'PY'
import collections, json, pathlib, subprocess, sys

objects, never_file = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
defined = collections.Counter()
executed = collections.Counter()
never = []
for note in sorted(objects.rglob("*.gcno")):
    folder = note.relative_to(objects).parts[0]
    out = subprocess.run(["gcov", "--json-format", "--stdout", "--object-directory",
                          str(note.parent), str(note)],
                         capture_output=True, text=True, check=True, cwd=note.parent).stdout
    seen = set()
    for line in out.splitlines():
        if not line.strip():
            continue
        for source in json.loads(line)["files"]:
            for f in source["functions"]:
                name = f["name"]
                if not name.startswith("__imp__sub_") or name in seen:
                    continue
                seen.add(name)
                defined[folder] += 1
                if f["execution_count"] > 0:
                    executed[folder] += 1
                else:
                    never.append((folder, name[len("__imp__"):], source["file"]))

def row(name, hit, total):
    share = 100.0 * hit / total if total else 0.0
    print(f"{name:<20} {hit:>5} of {total:<5} {share:5.1f}%")

print(f"{'folder':<20} routines executed")
for folder in sorted(defined):
    row(folder, executed[folder], defined[folder])
row("total", sum(executed.values()), sum(defined.values()))
never_file.write_text("".join(f"{f} {n} {s}\n" for f, n, s in sorted(never)))
print(f"never executed: {never_file}")
PY
